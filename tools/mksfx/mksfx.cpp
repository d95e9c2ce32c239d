// mksfx: turns a built stub and a ZIP archive into a self-extracting image, or a spanned set.
#include "tools/mksfx/command_line.h"
#include "tools/mksfx/image_writer.h"
#include "tools/mksfx/spanning.h"
#include "tools/mksfx/zip_archive.h"

#include <cstdio>

namespace {

int Refuse(const std::string& reason) {
    std::fprintf(stderr, "mksfx: %s\n", reason.c_str());
    return 1;
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int MakeImage(const MksfxOptions& o, const StubFile& stub, const Bytes& config,
              const ZipArchive& archive, const Bytes& source) {
    std::string error;
    Bytes payload;
    uint32_t endRecordAt = 0;
    if (!WriteZipPayload(archive, source, ImagePayloadOffset(stub, config.size(), 0), payload,
                         endRecordAt, error)) {
        return Refuse(o.archive + ": " + error);
    }
    Bytes image;
    RecordValues values = {endRecordAt, archive.totalUncompressed, o.flags};
    if (!BuildImage(stub, config, 0, payload, values, image, error) ||
        !WriteFileWhole(o.output, image, error)) {
        return Refuse(error);
    }
    return 0;
}

int MakeSpannedSet(const MksfxOptions& o, const StubFile& stub, const Bytes& config,
                   const ZipArchive& archive, const Bytes& source) {
    std::string error;
    SpanRequest request = {o.spanBytes, o.spanFolder, o.spanExe, BaseName(o.output)};
    DiskSet set;
    if (!LayOutSpannedSet(stub, config, archive, source, o.flags, request, set, error) ||
        !WriteDiskSet(set, request, error) || !WriteFileWhole(o.output, set.exeFiles[0], error)) {
        return Refuse(error);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    MksfxOptions options;
    std::string error;
    if (!ParseCommandLine(argc, argv, options, error)) {
        std::fprintf(stderr, "mksfx: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(kMksfxHelp, stdout);
        return 0;
    }
    StubFile stub;
    if (!LoadStub(options.stub, stub, error)) {
        return Refuse(error);
    }
    Bytes source;
    ZipArchive archive;
    if (!ReadWholeFile(options.archive, source, error)) {
        return Refuse(error);
    }
    if (!ReadZipArchive(source, archive, error)) {
        return Refuse(options.archive + ": " + error);
    }
    Bytes config;
    if (!MakeConfigBlock(options.texts, config, error)) {
        return Refuse(error);
    }
    return options.span ? MakeSpannedSet(options, stub, config, archive, source)
                        : MakeImage(options, stub, config, archive, source);
}
