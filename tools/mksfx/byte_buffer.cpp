/*
 * Reads a whole file into a byte vector, and writes one through a private temporary file beside
 * the target that is renamed over it only once every byte is in. The target is then either left as
 * it was or replaced whole. Each failure leaves one line in `error` naming the path.
 */
#include "tools/mksfx/byte_buffer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

bool ReadWholeFile(const std::string& path, Bytes& bytes, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // Cleared only after the open succeeds; after a read error the vector holds what was read.
    bytes.clear();
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = path + ": read error";
        return false;
    }
    return true;
}

bool WriteFileWhole(const std::string& path, const Bytes& bytes, std::string& error) {
    std::string temporary = path + ".mksfx-XXXXXX";
    // mkstemp rewrites the trailing XXXXXX in place, so it needs a writable, terminated copy.
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    int descriptor = mkstemp(name.data());
    if (descriptor < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked; the loop resumes from `done`.
        ssize_t wrote = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) {
            error = path + ": " + std::strerror(errno);
            close(descriptor);
            unlink(name.data());
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    // mkstemp makes the file private; an image is an ordinary file for whoever runs it.
    if (fchmod(descriptor, 0644) != 0 || close(descriptor) != 0 ||
        std::rename(name.data(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        // The temporary is removed whichever of the three steps failed; a failed rename leaves the
        // target untouched.
        unlink(name.data());
        return false;
    }
    return true;
}
