// The creating tool's command line, run as a user types it: both forms of an option's value, "--",
// options among the file names, the one-line refusals with exit status 2, the help and the
// version, and the texts converted into the Windows code page.
#include "base/records.h"
#include "tests/unit/mksfx_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

class MksfxCommandLine : public MksfxFolder {
  protected:
    void SetUp() override {
        MksfxFolder::SetUp();
        Run("cd d && zip -qr ../in.zip .");
    }

    // The record's flags and the configuration block of out.exe.
    void ReadImage(uint32_t& flags, std::string& block) {
        Bytes image = ReadFileBytes(dir + "/out.exe");
        RecordView r = ReadRecord(image);
        flags = r.flags & ~uint32_t{SF_RESERVED_BIT3 | SF_RESERVED_BIT5};
        block.assign(image.begin() + r.configOffset, image.begin() + r.payloadOffset);
    }
};

TEST_F(MksfxCommandLine, OptionsSetFlagsAndTheConfigurationBlock) {
    struct Case {
        std::string options;
        uint32_t flags;
        std::string block;
    } cases[] = {
        {"--folder 'C:\\out' --creation 'made by test'", 0,
         std::string("C:\\out\0\0\0\0made by test\0", 23)},
        {"--folder='C:\\out' --creation='made by test'", 0,
         std::string("C:\\out\0\0\0\0made by test\0", 23)},
        {"--message Hi --ask yesno", SF_PREMESSAGE_ASK, std::string("\0\0Hi\0\0\0", 7)},
        {"--message=Hi --ask=okcancel", SF_PREMESSAGE_ASK | SF_PREMESSAGE_OKCANCEL,
         std::string("\0\0Hi\0\0\0", 7)},
        {"--title T --title-on-dialog", SF_CUSTOM_TITLE | SF_TITLE_ON_DIALOG,
         std::string("\0\0\0T\0\0", 6)},
        {"--auto --overwrite --password --crc-after-headers",
         SF_AUTO_UNZIP | SF_OVERWRITE_NO_PROMPT | SF_ASK_PASSWORD | SF_CRC_AFTER_HEADERS,
         std::string(5, '\0')},
        {"--title " + std::string(64, 't'), SF_CUSTOM_TITLE,
         std::string(3, '\0') + std::string(64, 't') + std::string(2, '\0')},
        // A value is taken as it is, whatever it looks like.
        {"--title -x --message=--auto", SF_CUSTOM_TITLE, std::string("\0\0--auto\0-x\0\0", 13)},
        {"--folder=", 0, std::string(5, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        CommandResult made =
            MksfxHere(c.options + " " + P("stub.exe") + " " + P("in.zip") + " " + P("out.exe"));
        ASSERT_EQ(made.status, 0) << made.err;
        uint32_t flags;
        std::string block;
        ReadImage(flags, block);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(block, c.block);
    }
}

// Options may stand anywhere among the file names; after "--" a name that begins with '-' is a
// file name.
TEST_F(MksfxCommandLine, OptionsAmongTheFileNamesAndAfterTheEndOfOptions) {
    Run("cp in.zip ./-dash.zip");
    struct Case {
        const char* arguments;
        uint32_t flags;
    } cases[] = {
        {"stub.exe in.zip out.exe --auto", SF_AUTO_UNZIP},
        {"stub.exe --overwrite in.zip --folder=x out.exe", SF_OVERWRITE_NO_PROMPT},
        {"--auto -- stub.exe -dash.zip out.exe", SF_AUTO_UNZIP},
        {"stub.exe in.zip -- out.exe", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Run("rm -f out.exe");
        CommandResult made = MksfxHere(c.arguments);
        ASSERT_EQ(made.status, 0) << made.err;
        uint32_t flags;
        std::string block;
        ReadImage(flags, block);
        EXPECT_EQ(flags, c.flags);
    }
    for (const char* span :
         {"--span 100000 set stub.exe in.zip out.exe", "stub.exe --span=100000 set in.zip out.exe",
          "stub.exe in.zip out.exe --span 100000 set"}) {
        SCOPED_TRACE(span);
        Run("rm -rf set out.exe");
        CommandResult made = MksfxHere(span);
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_TRUE(FileExists(dir + "/set/disk1/out.EXE"));
        EXPECT_EQ(ReadFileBytes(dir + "/out.exe"), ReadFileBytes(dir + "/set/disk1/out.EXE"));
    }
    // A folder whose name begins with '-', written so that it is no option.
    CommandResult dashed = MksfxHere("--span 100000 ./-set stub.exe in.zip out.exe");
    EXPECT_EQ(dashed.status, 0) << dashed.err;
    EXPECT_TRUE(FileExists(dir + "/-set/disk1/out.EXE"));
}

// Every command-line error: exit status 2, one line on standard error that names the program and
// what is wrong, and nothing written.
TEST_F(MksfxCommandLine, RefusesAWrongCommandLineWithStatusTwo) {
    const std::string files = " stub.exe in.zip out.exe";
    struct Case {
        std::string arguments;
        const char* said; // within the line
    } cases[] = {
        {"--ask maybe --message x" + files, "--ask takes yesno or okcancel"},
        {"--ask yesno" + files, "--ask needs --message"},
        {"--span 10 set" + files, "--span: BYTES must be at least "},
        {"--span 99999999999 set" + files, "--span: BYTES must be a whole number"},
        {"--span-exe" + files, "--span-exe needs --span"},
        // An option where DIR was forgotten is not taken as the folder's name.
        {"--span 100000 --span-exe" + files,
         "--span took '--span-exe' as DIR; write ./--span-exe for a folder of that name"},
        {"--span=100000 -set" + files, "--span took '-set' as DIR; write ./-set for a folder"},
        {"--bogus" + files, "--bogus"},
        {"-x" + files, "-x"},
        {"--auto=yes" + files, "--auto takes no value"},
        {"--help=x" + files, "mksfx: --help takes no value"},
        {"--version=1" + files, "mksfx: --version takes no value"},
        {"--title", "--title needs a value"},
        {files + " --span 100000", "--span needs BYTES and DIR"},
        {"stub.exe in.zip", "got 2 file names (see --help)"},
        {"stub.exe", "got 1 file name (see --help)"},
        // A forgotten value: the option took the next file name.
        {"--folder stub.exe in.zip out.exe",
         "got 2 file names; a file name may have been taken as an option's value: --folder took "
         "'stub.exe' (see --help)"},
        {"--title T --creation stub.exe in.zip out.exe",
         "got 2 file names; a file name may have been taken as an option's value: --creation took "
         "'stub.exe' (see --help)"},
        {"--message in.zip --folder stub.exe out.exe",
         "got 1 file name; a file name may have been taken as an option's value: --message took "
         "'in.zip', --folder took 'stub.exe' (see --help)"},
        {"--title T stub.exe in.zip",
         "got 2 file names; a file name may have been taken as an option's value: --title took "
         "'T' (see --help)"},
        {"--span 100000 stub.exe in.zip out.exe",
         "got 2 file names; a file name may have been taken as an option's value: --span took "
         "'stub.exe' (see --help)"},
        {"--title=T stub.exe in.zip", "got 2 file names (see --help)"},
        {"--title T stub.exe", "got 1 file name (see --help)"},
        {files + " more.exe", "got 4 file names"},
        {"", "got 0 file names"},
        {"--codepage 0" + files, "--codepage"},
        {"--codepage 1252x" + files, "--codepage"},
        {"--codepage 70000" + files, "--codepage"},
        {"--codepage 4242" + files, "--codepage 4242"},
        {"--codepage 65001" + files, "--codepage 65001 is not a code page the program can use: it "
                                     "shows its texts in the ANSI code page of the Windows it runs "
                                     "on, one of 874, 932"},
        {"--codepage 1200" + files, "--codepage 1200 is not a code page the program"},
        {"--codepage=65000" + files, "--codepage 65000 is not a code page the program"},
        // Values too long for their places in the program.
        {"--folder " + std::string(261, 'f') + files, "--folder is longer than 260"},
        {"--message " + std::string(514, 'm') + files, "--message is longer than 513"},
        {"--title " + std::string(65, 't') + files, "--title is longer than 64"},
        {"--creation " + std::string(512, 'c') + files, "--creation is longer than 511"},
        {"--folder " + std::string(260, 'f') + " --message " + std::string(513, 'm') +
             " --creation " + std::string(511, 'c') + files,
         "1256"},
        // Texts the code page cannot hold.
        {"--title '\xCE\xA9mega'" + files, "--title"},
        {"--codepage 1251 --folder 'C:\\caf\xC3\xA9'" + files, "--folder"},
        {"--creation '\xFF'" + files, "--creation"},
        {"--message '\xE2\x82\xAC' --codepage 932" + files, "--message"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.substr(0, 80));
        CommandResult made = MksfxHere(c.arguments);
        EXPECT_EQ(made.status, 2);
        EXPECT_EQ(made.err.rfind("mksfx: ", 0), 0u) << made.err;
        EXPECT_NE(made.err.find(c.said), std::string::npos) << made.err;
        EXPECT_EQ(made.err.find('\n'), made.err.size() - 1) << made.err;
        EXPECT_EQ(made.out, "");
        EXPECT_FALSE(FileExists(dir + "/out.exe"));
        EXPECT_FALSE(FileExists(dir + "/set"));
    }
    EXPECT_EQ(Run("ls -A | grep -c -e mksfx -e '^-' || true").out, "0\n")
        << "a temporary file or a folder named as an option was left";
}

// The program shows its texts through the ANSI code page of the Windows it runs on, so only a code
// page that Windows uses as one is taken. Any other would store the texts in bytes that the
// program shows as other characters: EBCDIC turns C:\Setup into C3 7A E0 E2 ..., and an OEM or
// ISO 8859 page differs from its ANSI twin above 0x7F.
TEST_F(MksfxCommandLine, TakesOnlyTheAnsiCodePagesOfWindows) {
    const std::string taken = "874, 932, 936, 949, 950, 1250-1258";
    const std::string cannot = " is not a code page the program can use: it shows its texts in the "
                               "ANSI code page of the Windows it runs on, one of " +
                               taken;
    for (const char* page : {"874", "932", "936", "949", "950", "1250", "1251", "1252", "1253",
                             "1254", "1255", "1256", "1257", "1258", "01252"}) {
        SCOPED_TRACE(page);
        Run("rm -f out.exe");
        CommandResult made = MksfxHere(std::string("--codepage ") + page +
                                       " --folder 'C:\\Setup' stub.exe in.zip out.exe");
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_EQ(made.err, "");
        uint32_t flags;
        std::string block;
        ReadImage(flags, block);
        EXPECT_EQ(block.substr(0, 9), std::string("C:\\Setup\0", 9));
    }
    struct Case {
        const char* page;
        std::string said; // the whole of standard error
    } refused[] = {
        // EBCDIC, OEM and Johab code pages, which this system converts to.
        {"500", "--codepage 500" + cannot},
        {"875", "--codepage 875" + cannot},
        {"1026", "--codepage 1026" + cannot},
        {"437", "--codepage 437" + cannot},
        {"850", "--codepage 850" + cannot},
        {"866", "--codepage 866" + cannot},
        {"1361", "--codepage 1361" + cannot},
        {"0500", "--codepage 500" + cannot},
        // ISO 8859, ASCII, Macintosh, EUC and GB18030, known here under other names only.
        {"28591", "--codepage 28591" + cannot},
        {"28605", "--codepage 28605" + cannot},
        {"20127", "--codepage 20127" + cannot},
        {"10000", "--codepage 10000" + cannot},
        {"51949", "--codepage 51949" + cannot},
        {"54936", "--codepage 54936" + cannot},
        // Unicode.
        {"65001", "--codepage 65001" + cannot},
        {"1200", "--codepage 1200" + cannot},
        // Beside the ranges, and no code page at all.
        {"873", "--codepage 873" + cannot},
        {"1249", "--codepage 1249" + cannot},
        {"1259", "--codepage 1259" + cannot},
        {"0", "--codepage 0" + cannot},
        {"1252x", "--codepage takes the number of a code page: " + taken},
        {"70000", "--codepage takes the number of a code page: " + taken},
        {"''", "--codepage takes the number of a code page: " + taken},
    };
    Run("rm -f out.exe");
    for (const Case& c : refused) {
        SCOPED_TRACE(c.page);
        CommandResult made = MksfxHere(std::string("--codepage ") + c.page +
                                       " --folder 'C:\\Setup' stub.exe in.zip out.exe");
        EXPECT_EQ(made.status, 2);
        EXPECT_EQ(made.err, "mksfx: " + c.said + "\n");
        EXPECT_FALSE(FileExists(dir + "/out.exe"));
    }
}

TEST_F(MksfxCommandLine, HelpAndVersion) {
    for (const char* asked : {"--help", "-h", "--auto --help stub.exe"}) {
        SCOPED_TRACE(asked);
        CommandResult help = MksfxHere(asked);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(help.out.rfind("Usage: mksfx [OPTION]... STUB ARCHIVE OUTPUT\n", 0), 0u);
        std::istringstream lines(help.out);
        std::string line;
        while (std::getline(lines, line)) {
            EXPECT_LE(line.size(), 80u) << line;
        }
        // What a user needs to know: which stub, how the image is run, what the statuses mean.
        for (const char* said :
             {"kolbex32.exe", "kolbex64.exe", "OUTPUT -auto FOLDER", "OUTPUT -noauto",
              "OUTPUT -info", "--folder=TEXT", "'--'", "Exit status", "  0  ", "  1  ", "  2  ",
              "--codepage N", "-h, --help", "--version",
              "the size of STUB plus the bytes of the texts plus 10"}) {
            EXPECT_NE(help.out.find(said), std::string::npos) << said;
        }
        // OUTPUT is the file mksfx writes; what runs and unzips, from OUTPUT or from a disk of a
        // spanned set, is the program. Read as flowing text, whatever the line breaks.
        std::string flowing;
        for (char c : help.out) {
            bool blank = c == ' ' || c == '\n';
            if (!blank || (!flowing.empty() && flowing.back() != ' ')) {
                flowing += blank ? ' ' : c;
            }
        }
        for (const char* said :
             {"a name the program passes over", "the program stops unzipping there",
              "the program reads names", "An entry that the program will not unzip",
              "an archive the program could not unzip", "the program offers the TEMP folder",
              "ends the program", "the program's check of itself", "the program shows the texts",
              "the folder the program is in"}) {
            EXPECT_NE(flowing.find(said), std::string::npos) << said;
        }
        // The least disk size depends on STUB: no fixed figure stands for it.
        EXPECT_EQ(help.out.find("64 or more"), std::string::npos);
        // No internal terms.
        for (const char* internal : {"parameter record", "_kolbex_", "section", "stub CRC"}) {
            EXPECT_EQ(help.out.find(internal), std::string::npos) << internal;
        }
    }
    CommandResult version = MksfxHere("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.out.rfind("mksfx (Kolbex Self-Extractor) ", 0), 0u) << version.out;
    EXPECT_EQ(version.out.find('\n'), version.out.size() - 1);
}

// The help and the version that cannot be written end as an OUTPUT that cannot be written does:
// status 1 and one line on standard error.
TEST_F(MksfxCommandLine, HelpAndVersionThatCannotBeWrittenFail) {
    const char* into[][2] = {
        {"> /dev/full", "No space left on device"},
        {">&-", "Bad file descriptor"},
    };
    for (const char* asked : {"--help", "--version"}) {
        for (const auto& i : into) {
            SCOPED_TRACE(std::string(asked) + " " + i[0]);
            CommandResult shown = MksfxHere(std::string(asked) + " " + i[0]);
            EXPECT_EQ(shown.status, 1);
            EXPECT_EQ(shown.err, std::string("mksfx: standard output: ") + i[1] + "\n");
        }
    }
}

// The texts are typed in UTF-8 (also when the locale says nothing) and stored in the code page;
// the limits count the code page's bytes.
TEST_F(MksfxCommandLine, TextsAreConvertedIntoTheCodePage) {
    // 64 characters of two UTF-8 bytes each fill the title's 64 bytes exactly.
    std::string wide;
    for (int i = 0; i < 64; ++i) {
        wide += "\xC3\xA9";
    }
    struct Case {
        std::string command; // environment and options
        std::string block;
    } cases[] = {
        {"LC_ALL=C --title 'Caf\xC3\xA9'", std::string("\0\0\0Caf\xE9\0\0", 9)},
        {"LC_ALL=C.UTF-8 --title 'Caf\xC3\xA9'", std::string("\0\0\0Caf\xE9\0\0", 9)},
        {"LC_ALL=C --creation '\xE2\x82\xAC 5'", std::string("\0\0\0\0\x80 5\0", 8)},
        {"LC_ALL=C --codepage 1251 --message '\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82'",
         std::string("\0\0\xCF\xF0\xE8\xE2\xE5\xF2\0\0\0", 11)},
        {"LC_ALL=C --codepage=932 --folder 'C:\\\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF'",
         std::string("C:\\\x83\x66\x81\x5B\x83\x5E\0\0\0\0\0", 14)},
        {"LC_ALL=C --codepage 874 --creation '\xE0\xB8\x81'", std::string("\0\0\0\0\xA1\0", 6)},
        {"LC_ALL=C --title '" + wide + "'",
         std::string(3, '\0') + std::string(64, '\xE9') + std::string(2, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.substr(0, 60));
        size_t blank = c.command.find(' ');
        CommandResult made =
            RunCommand("cd " + Quote(dir) + " && " + c.command.substr(0, blank) + " " + MKSFX_PATH +
                       c.command.substr(blank) + " stub.exe in.zip out.exe");
        ASSERT_EQ(made.status, 0) << made.err;
        uint32_t flags;
        std::string block;
        ReadImage(flags, block);
        EXPECT_EQ(block, c.block);
    }
}

} // namespace
