#include "tools/mksfx/command_line.h"

#include "engine/records.h"

#include <vector>

const char kMksfxHelp[] =
    "Usage: mksfx [options] STUB ARCHIVE OUTPUT\n"
    "\n"
    "Makes the self-extracting image OUTPUT from the built stub STUB (a PE32 or PE32+ program\n"
    "that holds the parameter record) and the ZIP file ARCHIVE. The archive is rewritten into\n"
    "the image's last section, _kolbex_, with its offsets moved so that ordinary unzip tools\n"
    "still read the image. Entries whose sizes stand only in a data descriptor get them in\n"
    "their local header too.\n"
    "\n"
    "Options:\n"
    "  --folder TEXT        folder offered for unzipping (\".\" is the program's own folder);\n"
    "                       without it the program picks its temporary folder\n"
    "  --message TEXT       message shown in a box before the main dialog\n"
    "  --ask yesno|okcancel the message asks Yes/No or OK/Cancel; No or Cancel ends the\n"
    "                       program (needs --message)\n"
    "  --title TEXT         caption of the message box\n"
    "  --title-on-dialog    the title (or \"Setup\" when empty) is the main dialog's caption\n"
    "  --creation TEXT      text that the program's -info switch shows\n"
    "  --auto               unzip at once and close (the NOAUTO switch turns it off)\n"
    "  --overwrite          overwrite existing files without asking\n"
    "  --password           ask for the password before unzipping\n"
    "  --crc-after-headers  the stub's CRC-32 check leaves out the DOS and PE headers\n"
    "  --span BYTES DIR     write a set spanned over disks of BYTES bytes (64 or more) instead:\n"
    "                       DIR/disk1, DIR/disk2, ... each hold that disk's files and a file\n"
    "                       `label` with its volume label (\"PKBACK# 001\", ...). Disk 1 holds\n"
    "                       the program, named as OUTPUT with the extension .EXE, and the\n"
    "                       archive begins in NAME.ZIP on each disk; OUTPUT receives a copy of\n"
    "                       disk 1's program. DIR must not exist or be empty\n"
    "  --span-exe           with --span: the archive continues in NAME.EXE on every disk,\n"
    "                       from the program's own file on disk 1\n"
    "  --help               show this text\n"
    "\n"
    "Refused with one line on standard error and exit status 1: archives the stub cannot\n"
    "extract (ZIP64, methods other than stored and deflated, strong or AES encryption, names\n"
    "longer than 200 bytes, more than 4 GB uncompressed), a stub without the parameter record,\n"
    "a file that is not a ZIP archive. A wrong command line exits with status 2. OUTPUT is\n"
    "written whole or not at all.\n";

namespace {

bool ParseBytes(const char* text, uint64_t& value) {
    if (*text == '\0') {
        return false;
    }
    value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || value > 0xFFFFFFFFu) {
            return false;
        }
        value = value * 10 + static_cast<uint64_t>(*p - '0');
    }
    return value <= 0xFFFFFFFFu;
}

} // namespace

bool ParseCommandLine(int argc, char** argv, MksfxOptions& o, std::string& error) {
    o = MksfxOptions();
    std::string ask;
    bool title = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Options that take a value take the next argument, whatever it looks like.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            return true;
        } else if (arg == "--folder") {
            if (!value(o.texts.folder)) {
                return false;
            }
        } else if (arg == "--message") {
            if (!value(o.texts.message)) {
                return false;
            }
        } else if (arg == "--ask") {
            if (!value(ask)) {
                return false;
            }
        } else if (arg == "--title") {
            if (!value(o.texts.title)) {
                return false;
            }
            title = true;
        } else if (arg == "--creation") {
            if (!value(o.texts.creation)) {
                return false;
            }
        } else if (arg == "--title-on-dialog") {
            o.flags |= SF_TITLE_ON_DIALOG;
        } else if (arg == "--auto") {
            o.flags |= SF_AUTO_UNZIP;
        } else if (arg == "--overwrite") {
            o.flags |= SF_OVERWRITE_NO_PROMPT;
        } else if (arg == "--password") {
            o.flags |= SF_ASK_PASSWORD;
        } else if (arg == "--crc-after-headers") {
            o.flags |= SF_CRC_AFTER_HEADERS;
        } else if (arg == "--span") {
            std::string bytes;
            if (!value(bytes) || !value(o.spanFolder)) {
                error = "--span needs BYTES and DIR";
                return false;
            }
            if (!ParseBytes(bytes.c_str(), o.spanBytes) || o.spanBytes < 64) {
                error = "--span: BYTES must be a whole number from 64 to 4294967295";
                return false;
            }
            o.span = true;
        } else if (arg == "--span-exe") {
            o.spanExe = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 3) {
        error = "expected STUB ARCHIVE OUTPUT (see --help)";
        return false;
    }
    o.stub = positional[0];
    o.archive = positional[1];
    o.output = positional[2];
    if (!ask.empty()) {
        if (o.texts.message.empty()) {
            error = "--ask needs --message";
            return false;
        }
        if (ask == "yesno") {
            o.flags |= SF_PREMESSAGE_ASK;
        } else if (ask == "okcancel") {
            o.flags |= SF_PREMESSAGE_ASK | SF_PREMESSAGE_OKCANCEL;
        } else {
            error = "--ask takes yesno or okcancel";
            return false;
        }
    }
    if (title) {
        o.flags |= SF_CUSTOM_TITLE;
    }
    if (o.spanExe && !o.span) {
        error = "--span-exe needs --span";
        return false;
    }
    return true;
}
