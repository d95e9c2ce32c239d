// mksfx: turns a built stub and a ZIP archive into a self-extracting image, or a spanned set.
#include "base/records.h"
#include "tools/mksfx/code_page.h"
#include "tools/mksfx/command_line.h"
#include "tools/mksfx/entry_names.h"
#include "tools/mksfx/files.h"
#include "tools/mksfx/image_writer.h"
#include "tools/mksfx/interrupt.h"
#include "tools/mksfx/spanning.h"
#include "tools/mksfx/zip_archive.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

namespace {

enum : int {
    EXIT_REFUSED = 1,
    EXIT_COMMAND_LINE = 2,
};

int Say(int status, const std::string& line) {
    std::fprintf(stderr, "mksfx: %s\n", line.c_str());
    return status;
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The help or the version, on standard output; one that cannot be written whole (a full disk, a
// closed output) fails as an OUTPUT that cannot be written does.
int ShowText(bool help) {
    errno = 0;
    if (help) {
        std::fputs(kMksfxHelp, stdout);
    } else {
        std::printf("mksfx (Kolbex Self-Extractor) %s\n", KOLBEX_VERSION);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        return Say(EXIT_REFUSED,
                   std::string("standard output: ") + std::strerror(errno != 0 ? errno : EIO));
    }
    return 0;
}

// Writing OUTPUT over STUB or ARCHIVE would destroy the input while it is read. Said here, before
// anything is read, when OUTPUT names one by a path; what decides is BeginOutput, which refuses
// the inputs as opened, however OUTPUT reaches them (/dev/stdout, /proc/self/fd/N).
bool CheckOutputIsNew(const MksfxOptions& o, std::string& error) {
    for (const std::string* input : {&o.stub, &o.archive}) {
        if (SameFile(o.output, *input)) {
            error = o.output + ": is the same file as " + *input + "; choose another OUTPUT";
            return false;
        }
    }
    return true;
}

// A disk size that the command line gave, too small for these inputs.
bool CheckDiskSize(const MksfxOptions& o, const StubFile& stub, const Bytes& config,
                   const ZipArchive& archive, ByteView source, std::string& error) {
    if (!o.span) {
        return true;
    }
    uint64_t least = LeastDiskBytes(stub, config, archive, source);
    if (o.spanBytes < least) {
        error = "--span: BYTES must be at least " + std::to_string(least) +
                " for this STUB, ARCHIVE and texts (disk 1 holds the program, " +
                std::to_string(stub.bytes.size()) + " bytes), not " + std::to_string(o.spanBytes);
        return false;
    }
    return true;
}

// What the image will do differently from what the archive's writer meant, said before it is made.
void NoteArchive(const ZipArchive& archive, MksfxOptions& o) {
    for (const std::string& warning : NameWarnings(archive, o.codePage)) {
        Say(0, warning);
    }
    if (AnyEncrypted(archive) && (o.flags & SF_ASK_PASSWORD) == 0) {
        o.flags |= SF_ASK_PASSWORD;
        Say(0, "note: the archive holds encrypted entries, so the image asks for the password "
               "before unzipping (as with --password)");
    }
}

// OUTPUT in DIR itself (which can only be empty here) would be in the folder that the set takes
// the place of. OUTPUT that is DIR (both new: an existing DIR is a folder, which BeginOutput
// refuses) would be renamed over the set just moved there, and fail only once all is written.
bool CheckOutputBesideSet(const MksfxOptions& o, const OutputFile& program,
                          const WrittenSet& written, std::string& error) {
    if (program.target.empty()) {
        return true;
    }
    // "." after the folder part names the folder to stat, "." itself for a name alone.
    const std::string folder = FolderOf(program.target) + ".";
    if (SameFile(folder, written.folder)) {
        error = o.output + ": is in DIR " + o.spanFolder +
                ", which the set fills; choose OUTPUT outside it";
        return false;
    }
    if (BaseName(program.target) == BaseName(written.folder) &&
        SameFile(folder, FolderOf(written.folder) + ".")) {
        error = o.output + ": is DIR " + o.spanFolder +
                " itself, where the set goes; choose another OUTPUT";
        return false;
    }
    return true;
}

// Every write goes into a temporary (or into a device or pipe OUTPUT) first, and the moves that
// put the set and OUTPUT in place come last, together: a failure or an interrupt at any step
// leaves DIR and OUTPUT as they were.
int MakeSpannedSet(const MksfxOptions& o, const StubFile& stub, const Bytes& config,
                   const ZipArchive& archive, const InputFile& source) {
    std::string error;
    SpanRequest request = {o.spanBytes, o.spanFolder, o.spanExe, BaseName(o.output)};
    SpanPlan plan;
    WrittenSet written;
    OutputFile program;
    if (!PlanSpannedSet(stub, config, archive, source.bytes, o.flags, request, plan, error) ||
        !FindSetFolder(request, written, error) || !BeginOutput(o.output, program, error)) {
        return Say(EXIT_REFUSED, error);
    }
    if (!CheckOutputBesideSet(o, program, written, error)) {
        AbandonOutput(program);
        return Say(EXIT_REFUSED, error);
    }
    if (!WriteDiskSet(stub, config, archive, source, request, plan, written, error) ||
        !CopyProgram(written, request, program, error) || !CloseOutput(program, error)) {
        AbandonDiskSet(written);
        AbandonOutput(program);
        return Say(EXIT_REFUSED, error);
    }
    if (!PlaceDiskSet(written, request, program, error)) {
        return Say(EXIT_REFUSED, error);
    }
    return 0;
}

int MakeFromArchive(MksfxOptions& o, const StubFile& stub, const Bytes& config) {
    std::string error;
    InputFile source;
    if (!OpenInput(o.archive, source, error)) {
        return Say(EXIT_REFUSED, error);
    }
    ZipArchive archive;
    int status = 0;
    if (!ReadZipArchive(source, archive, error)) {
        status = Say(EXIT_REFUSED, o.archive + ": " + error);
    } else if (!CheckDiskSize(o, stub, config, archive, source.bytes, error)) {
        status = Say(EXIT_COMMAND_LINE, error);
    } else {
        NoteArchive(archive, o);
        if (o.span) {
            status = MakeSpannedSet(o, stub, config, archive, source);
        } else if (!WriteImage(stub, config, archive, source, o.flags, o.output, error)) {
            status = Say(EXIT_REFUSED, error);
        }
    }
    CloseInput(source);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_CTYPE, "");
    RemoveTemporariesOnInterrupt();
    MksfxOptions options;
    std::string error;
    Bytes config;
    if (!ParseCommandLine(argc, argv, options, error) ||
        (!options.help && !options.version &&
         (!ConvertTexts(options.texts, options.codePage, error) ||
          !MakeConfigBlock(options.texts, config, error)))) {
        return Say(EXIT_COMMAND_LINE, error);
    }
    if (options.help || options.version) {
        return ShowText(options.help);
    }
    // After the help, whose write into a closed standard output is a failure like any other.
    // Before any input is opened, so that none gets a standard descriptor.
    StubFile stub;
    if (!StandInForClosedStreams(error) || !CheckOutputIsNew(options, error) ||
        !LoadStub(options.stub, stub, error)) {
        return Say(EXIT_REFUSED, error);
    }
    return MakeFromArchive(options, stub, config);
}
