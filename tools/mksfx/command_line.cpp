/*
 * Turns mksfx's argument list into an MksfxOptions value, or into a one-line error that
 * ParseCommandLine hands back. getopt_long walks kOptions, and TakeOption stores each option's
 * value, with TakeSpan taking the second argument of --span. Values that were separate arguments
 * are recorded in ParseState, so a wrong count of file names can point at an option that swallowed
 * one. Rules that span several options are checked last, in CheckTogether, once every option and
 * the three file names are in.
 */
#include "tools/mksfx/command_line.h"

#include "base/records.h"
#include "tools/mksfx/code_page.h"

#include <getopt.h>
#include <sys/stat.h>

#include <vector>

// Text printed for --help; it restates rules kept in this file (--ask needs --message, --span-exe
// needs --span, a DIR beginning with '-' is refused, the --span BYTES ceiling), so it must change
// along with them.
const char kMksfxHelp[] =
    "Usage: mksfx [OPTION]... STUB ARCHIVE OUTPUT\n"
    "\n"
    "Makes OUTPUT, a Windows program that unzips the ZIP file ARCHIVE when it runs.\n"
    "STUB is the unzipping program as built: build/stub32/shell/kolbex32.exe for\n"
    "32-bit Windows, or build/stub64/shell/kolbex64.exe to run OUTPUT under Wine on\n"
    "a 64-bit machine. The archive is put after the program, and its offsets are\n"
    "moved so that unzip and other ZIP tools still read OUTPUT as a ZIP file.\n"
    "\n"
    "What the program shows and does:\n"
    "  --folder TEXT         folder offered for unzipping (\".\" is the folder the\n"
    "                        program is in); without it the program offers the TEMP\n"
    "                        folder\n"
    "  --message TEXT        message shown in a box before the main window\n"
    "  --ask yesno|okcancel  the message asks Yes/No or OK/Cancel; No or Cancel\n"
    "                        ends the program (needs --message)\n"
    "  --title TEXT          caption of the message box\n"
    "  --title-on-dialog     the --title text (or \"Setup\") is the main window's\n"
    "                        caption\n"
    "  --creation TEXT       text shown by OUTPUT -info\n"
    "  --auto                unzip at once without asking, then close\n"
    "  --overwrite           overwrite existing files without asking\n"
    "  --password            ask for the password before unzipping; set by itself\n"
    "                        when the archive holds encrypted entries\n"
    "  --crc-after-headers   the program's check of itself leaves out its PE headers\n"
    "  --codepage N          Windows code page the program shows the texts in: the\n"
    "                        ANSI code page of the Windows it runs on, one of 874,\n"
    "                        932, 936, 949, 950, 1250-1258 (default 1252); the texts\n"
    "                        are converted from your terminal's character set, and\n"
    "                        one that does not fit is refused\n"
    "\n"
    "Instead of one file, a set over floppy disks:\n"
    "  --span BYTES DIR      disks of BYTES bytes: DIR/disk1, disk2, ... each hold\n"
    "                        one disk's files and a file `label` with its\n"
    "                        volume label (\"PKBACK# 001\", ...). Disk 1 holds the\n"
    "                        program, named as OUTPUT with .EXE at its end; the\n"
    "                        archive goes into a file of that name ending in .ZIP\n"
    "                        on each disk. OUTPUT gets a copy of disk 1's program.\n"
    "                        DIR must not exist or be empty. BYTES is at least\n"
    "                        the size of STUB plus the bytes of the texts plus 10,\n"
    "                        more where an entry's header or comment is longer;\n"
    "                        a BYTES too small is refused with the least one\n"
    "  --span-exe            with --span: the archive goes into the .EXE file on\n"
    "                        every disk, after the program on disk 1\n"
    "\n"
    "  -h, --help            show this text and exit\n"
    "  --version             show the version and exit\n"
    "An option's value may follow it (--folder TEXT) or be joined to it with '='\n"
    "(--folder=TEXT); '--' ends the options.\n"
    "\n"
    "Running OUTPUT (on Linux: wine OUTPUT ...); switches may also start with '/':\n"
    "  OUTPUT                the main window: choose a folder, press Unzip\n"
    "  OUTPUT -auto          unzip into the offered folder without asking, close\n"
    "  OUTPUT -auto FOLDER   the same into FOLDER; quote a FOLDER with blanks\n"
    "  OUTPUT -noauto        show the main window even when made with --auto\n"
    "  OUTPUT -info          show the --creation text, then end\n"
    "\n"
    "Exit status:\n"
    "  0  OUTPUT was written\n"
    "  1  an input was refused or a file could not be read or written: an archive\n"
    "     the program could not unzip (ZIP64; methods other than stored and\n"
    "     deflated; strong or AES encryption; a name over 200 bytes or holding a NUL\n"
    "     byte; more than 4 GB), a STUB that is not the built program, an OUTPUT\n"
    "     that is the same file as STUB or ARCHIVE or a standard stream closed when\n"
    "     mksfx started, and with --span an OUTPUT that is DIR or a file in it\n"
    "  2  a wrong command line: an unknown option, a missing value, a code page not\n"
    "     listed at --codepage, a text too long for its place or not writable in the\n"
    "     code page, a --span BYTES too small, a DIR that begins with '-'\n"
    "Each failure is one line on standard error. OUTPUT is written whole or not at\n"
    "all; an OUTPUT that is a device or a pipe is written into as it is.\n"
    "An entry that the program will not unzip as named gets a warning line, and\n"
    "OUTPUT is made all the same: a name the program passes over (a '..' component,\n"
    "a device name such as CON or COM1), one Windows cannot create (< > : \" | ? *\n"
    "or a control character: the program stops unzipping there), a name in UTF-8\n"
    "(the program reads names in the Windows code page, so it comes out under\n"
    "another name).\n";

namespace {

// Values start at 256 so that none can equal a short option character or the '?' and ':'
// getopt_long returns; OptionError relies on optopt >= OPT_FOLDER to tell a long option from a
// short one.
enum : int {
    OPT_FOLDER = 256,
    OPT_MESSAGE,
    OPT_ASK,
    OPT_TITLE,
    OPT_TITLE_ON_DIALOG,
    OPT_CREATION,
    OPT_AUTO,
    OPT_OVERWRITE,
    OPT_PASSWORD,
    OPT_CRC_AFTER_HEADERS,
    OPT_CODEPAGE,
    OPT_SPAN,
    OPT_SPAN_EXE,
    OPT_HELP,
    OPT_VERSION,
};

// Every flag pointer is null, so getopt_long returns the val itself; OptionName also searches this
// table to turn a val back into its name, and the all-zero row ends it for getopt_long.
const option kOptions[] = {
    {"folder", required_argument, nullptr, OPT_FOLDER},
    {"message", required_argument, nullptr, OPT_MESSAGE},
    {"ask", required_argument, nullptr, OPT_ASK},
    {"title", required_argument, nullptr, OPT_TITLE},
    {"title-on-dialog", no_argument, nullptr, OPT_TITLE_ON_DIALOG},
    {"creation", required_argument, nullptr, OPT_CREATION},
    {"auto", no_argument, nullptr, OPT_AUTO},
    {"overwrite", no_argument, nullptr, OPT_OVERWRITE},
    {"password", no_argument, nullptr, OPT_PASSWORD},
    {"crc-after-headers", no_argument, nullptr, OPT_CRC_AFTER_HEADERS},
    {"codepage", required_argument, nullptr, OPT_CODEPAGE},
    {"span", required_argument, nullptr, OPT_SPAN},
    {"span-exe", no_argument, nullptr, OPT_SPAN_EXE},
    {"help", no_argument, nullptr, OPT_HELP},
    {"version", no_argument, nullptr, OPT_VERSION},
    {nullptr, 0, nullptr, 0},
};

// Switches without a value, each paired with the SF_ bit it sets; TakeOption ORs the bit in, so
// naming a switch twice changes nothing.
const uint32_t kSwitchFlags[][2] = {
    {OPT_TITLE_ON_DIALOG, SF_TITLE_ON_DIALOG},     {OPT_AUTO, SF_AUTO_UNZIP},
    {OPT_OVERWRITE, SF_OVERWRITE_NO_PROMPT},       {OPT_PASSWORD, SF_ASK_PASSWORD},
    {OPT_CRC_AFTER_HEADERS, SF_CRC_AFTER_HEADERS},
};

// A value that stood as an argument of its own after its option: when a file name is missing, it
// is the first suspect.
struct TakenValue {
    // option is written as "--name"; value is the argument it took.
    std::string option, value;
};

// What parsing needs beyond MksfxOptions: the --ask word is kept raw, because --message may come
// after it, and is checked in CheckTogether.
struct ParseState {
    std::string ask;
    std::vector<TakenValue> taken;
};

// Accepts only a non-empty run of decimal digits no greater than limit; signs and blanks fail, and
// leading zeros are allowed ("01252" gives 1252).
bool ParseNumber(const char* text, uint64_t limit, uint64_t& value) {
    value = 0;
    if (*text == '\0') {
        return false;
    }
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        // Checked after every digit, so value never exceeds limit before the next multiply: with
        // limit 4294967295, "4294967296" fails on its last digit instead of wrapping.
        if (value > limit) {
            return false;
        }
    }
    return true;
}

// Gives "?" when no entry has this val.
const char* OptionName(int value) {
    for (const option& o : kOptions) {
        if (o.val == value) {
            return o.name;
        }
    }
    return "?";
}

// What getopt_long could not take, said in one line.
std::string OptionError(int result, char** argv) {
    // The argument getopt_long last stepped over, which is the option as typed, joined value
    // included.
    std::string typed = argv[optind - 1];
    if (result == ':') {
        return typed + " needs a value";
    }
    // A long option given a value it does not take (--auto=x) leaves its own val in optopt.
    if (optopt >= OPT_FOLDER) {
        return std::string("--") + OptionName(optopt) + " takes no value";
    }
    // A nonzero optopt below 256 is an unknown short option character, such as -x.
    if (optopt != 0) {
        return std::string("unknown option -") + static_cast<char>(optopt) + " (see --help)";
    }
    // optopt is 0 for a long option that matches none, or more than one, of the names.
    return "unknown or ambiguous option " + typed + " (see --help)";
}

// The second value of --span BYTES DIR: getopt_long hands an option one value, so the next
// argument is taken here, whatever it looks like, as getopt_long takes the first. How small a
// disk may be depends on STUB, ARCHIVE and the texts, so that is checked once they are read.
bool TakeSpan(const char* bytes, int argc, char** argv, MksfxOptions& o, ParseState& state,
              std::string& error) {
    if (optind >= argc) {
        error = "--span needs BYTES and DIR";
        return false;
    }
    // DIR is consumed here by advancing optind, so getopt_long never sees it as an option or a
    // file name.
    o.spanFolder = argv[optind++];
    // Recorded before the checks below, so FileCountError can name it too.
    state.taken.push_back({"--span", o.spanFolder});
    // The ceiling is 0xFFFFFFFF; "4294967296" is refused.
    if (!ParseNumber(bytes, 0xFFFFFFFFu, o.spanBytes)) {
        error = "--span: BYTES must be a whole number of bytes, at most 4294967295";
        return false;
    }
    // Most likely an option written where DIR was forgotten (--span 100000 --span-exe).
    if (o.spanFolder[0] == '-') {
        error = "--span took '" + o.spanFolder + "' as DIR; write ./" + o.spanFolder +
                " for a folder of that name";
        return false;
    }
    // span is set only once both BYTES and DIR are accepted.
    o.span = true;
    return true;
}

bool TakeOption(int c, int argc, char** argv, MksfxOptions& o, ParseState& state,
                std::string& error) {
    // Switches return before the value bookkeeping, since they have no optarg.
    for (const auto& entry : kSwitchFlags) {
        if (static_cast<uint32_t>(c) == entry[0]) {
            o.flags |= entry[1];
            return true;
        }
    }
    // optarg points at a whole argv element only when the value was a separate argument: "--folder
    // out.exe" is recorded, "--folder=out.exe" is not, since its optarg points past the '='.
    if (optarg != nullptr && optind > 0 && optarg == argv[optind - 1]) {
        state.taken.push_back({std::string("--") + OptionName(c), optarg});
    }
    uint64_t number = 0;
    switch (c) {
    case OPT_FOLDER:
        o.texts.folder = optarg;
        return true;
    case OPT_MESSAGE:
        o.texts.message = optarg;
        return true;
    case OPT_ASK:
        state.ask = optarg;
        return true;
    case OPT_TITLE:
        o.texts.title = optarg;
        o.flags |= SF_CUSTOM_TITLE;
        return true;
    case OPT_CREATION:
        o.texts.creation = optarg;
        return true;
    case OPT_CODEPAGE:
        // The 65535 limit rejects huge numbers here, such as "70000", before IsAnsiCodePage is
        // asked.
        if (!ParseNumber(optarg, 65535, number)) {
            error = "--codepage takes the number of a code page: " + AnsiCodePages();
            return false;
        }
        if (!IsAnsiCodePage(number)) {
            error = "--codepage " + std::to_string(number) +
                    " is not a code page the program can use: it shows its texts in the ANSI "
                    "code page of the Windows it runs on, one of " +
                    AnsiCodePages();
            return false;
        }
        // The cast keeps every value, as ParseNumber allowed at most 65535.
        o.codePage = static_cast<uint32_t>(number);
        return true;
    case OPT_SPAN:
        return TakeSpan(optarg, argc, argv, o, state, error);
    case OPT_SPAN_EXE:
        o.spanExe = true;
        return true;
    default:
        // Reached by the '?' and ':' results of getopt_long, which OptionError tells apart.
        error = OptionError(c, argv);
        return false;
    }
}

// stat follows links; a missing path, a failed stat or a folder all give false.
bool IsFileHere(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// A forgotten option value makes the option take the next file name: said when a value is an
// existing file, or when just one name is missing.
std::string FileCountError(int count, const std::vector<TakenValue>& taken) {
    std::string error = "expected STUB ARCHIVE OUTPUT, got " + std::to_string(count) +
                        (count == 1 ? " file name" : " file names");
    std::string files, all;
    for (const TakenValue& t : taken) {
        std::string said = t.option + " took '" + t.value + "'";
        if (IsFileHere(t.value)) {
            files += (files.empty() ? "" : ", ") + said;
        }
        all += (all.empty() ? "" : ", ") + said;
    }
    // Values naming existing non-folder files come first; failing those, every recorded value is
    // suspect when exactly two names were given. Example: "--message stub.exe a.zip out.exe" gives
    // count 2 and names --message.
    std::string suspects = !files.empty() ? files : count == 2 ? all : "";
    if (count < 3 && !suspects.empty()) {
        error += "; a file name may have been taken as an option's value: " + suspects;
    }
    return error + " (see --help)";
}

// Runs after the files are counted, so a wrong count is reported before these rules.
bool CheckTogether(const std::string& ask, MksfxOptions& o, std::string& error) {
    if (!ask.empty()) {
        // An empty --message "" counts as no message.
        if (o.texts.message.empty()) {
            error = "--ask needs --message";
            return false;
        }
        if (ask == "yesno") {
            o.flags |= SF_PREMESSAGE_ASK;
        } else if (ask == "okcancel") {
            // okcancel sets both bits; yesno sets only the ask bit.
            o.flags |= SF_PREMESSAGE_ASK | SF_PREMESSAGE_OKCANCEL;
        } else {
            error = "--ask takes yesno or okcancel";
            return false;
        }
    }
    if (o.spanExe && !o.span) {
        error = "--span-exe needs --span";
        return false;
    }
    return true;
}

} // namespace

bool ParseCommandLine(int argc, char** argv, MksfxOptions& o, std::string& error) {
    // Reset first, so no value from an earlier call lingers on any return path.
    o = MksfxOptions();
    ParseState state;
    // With optind 0, glibc's getopt reinitialises its internal state, so a second call scans from
    // the start again.
    optind = 0; // a fresh scan
    // Keeps getopt_long from printing its own message; OptionError words the one line.
    opterr = 0; // each error is said once, here
    int c;
    // The leading ':' makes a missing value return ':' instead of '?'; "h" adds -h.
    while ((c = getopt_long(argc, argv, ":h", kOptions, nullptr)) != -1) {
        // Returns at once, without counting file names, so "mksfx --help" needs none; an option
        // before it that fails has already returned false.
        if (c == 'h' || c == OPT_HELP) {
            o.help = true;
            return true;
        }
        if (c == OPT_VERSION) {
            o.version = true;
            return true;
        }
        if (!TakeOption(c, argc, argv, o, state, error)) {
            return false;
        }
    }
    // getopt_long by default moves non-options to the end, so after the loop argv[optind] onward
    // are the file names, wherever they were typed.
    if (argc - optind != 3) {
        error = FileCountError(argc - optind, state.taken);
        return false;
    }
    o.stub = argv[optind];
    o.archive = argv[optind + 1];
    o.output = argv[optind + 2];
    return CheckTogether(state.ask, o, error);
}
