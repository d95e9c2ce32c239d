// respack: turns the readable resources into the packed forms that the program carries in its
// data, written as generated C++ sources that every build of the program compiles.
#include "base/message_table.h"
#include "tools/respack/dialog_template.h"
#include "tools/respack/generated_source.h"
#include "tools/respack/message_texts.h"
#include "tools/respack/packing.h"
#include "tools/respack/resource_lexer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The unpack buffer ends in two guard bytes that the table must not reach.
const uint32_t kTableLimit = MESSAGE_TEXT_BLOCK_SIZE - 2;

// The block that the program unpacks the password dialog's template into (600 bytes, the shell's
// PASSWORD_TEMPLATE_BLOCK_SIZE); the unit tests hold the two figures together.
const size_t kPasswordTemplateLimit = 600;

const char kUsage[] =
    "usage: respack --messages FILE --main-dialog FILE [--password-dialog FILE] --output-dir DIR\n"
    "\n"
    "Packs the message texts and the main dialog's template into one raw Deflate stream and\n"
    "writes message_table_data.h and message_table_data.cpp into DIR. With --password-dialog\n"
    "the same files also hold the password dialog's template, packed as a stream of its own.\n";

// An empty string means the option was not given; only passwordDialog may stay empty.
struct Options {
    std::string messages;
    std::string mainDialog;
    std::string passwordDialog;
    std::string outputDir;
};

// The slot that takes the NULs which put the template on a 4-byte boundary: the last one that
// the texts leave empty, so every listed text keeps its exact bytes.
size_t PaddingSlot(const MessageTexts& messages) {
    // Counts down from MSG_MAIN_DIALOG - 1 to 0; the id-- > 0 form tests 0 without an unsigned
    // wraparound.
    for (size_t id = MSG_MAIN_DIALOG; id-- > 0;) {
        if (!messages.listed[id]) {
            return id;
        }
    }
    Fail("no empty message slot is left to align the dialog template");
}

void CheckTable(const std::vector<uint32_t>& offsets, const std::vector<uint8_t>& table,
                const MessageTexts& messages, size_t templateSize) {
    auto check = [](bool holds, const char* what) {
        if (!holds) {
            Fail(std::string("message table: ") + what);
        }
    };
    // The offsets are one per text, one for the template, then a closing 0, and this count has to
    // equal MSG_ENTRY_COUNT + 1.
    check(offsets.size() == MSG_ENTRY_COUNT + 1, "wrong number of offsets");
    check(offsets[0] == 0, "the first text does not start the table");
    check(offsets[MSG_ENTRY_COUNT] == 0, "the offsets do not end in 0");
    for (size_t id = 0; id < MSG_MAIN_DIALOG; ++id) {
        check(offsets[id] < offsets[id + 1], "the offsets do not rise");
        // strlen stops at the first NUL, so a text holding a NUL or a wrong offset shows up as a
        // length mismatch.
        const char* text = reinterpret_cast<const char*>(&table[offsets[id]]);
        check(std::strlen(text) == messages.texts[id].size() &&
                  std::memcmp(text, messages.texts[id].data(), messages.texts[id].size()) == 0,
              "a text is not where its offset points");
    }
    check(offsets[MSG_MAIN_DIALOG] % 4 == 0, "the dialog template is not on a 4-byte boundary");
    check(table[offsets[MSG_MAIN_DIALOG] - 1] == 0, "the last text does not end the text part");
    // The table must be exactly texts, padding, template and DLG_TEMPLATE_SLACK, with nothing
    // after.
    check(table.size() == offsets[MSG_MAIN_DIALOG] + templateSize + DLG_TEMPLATE_SLACK,
          "the template entry does not end the table");
    if (table.size() > kTableLimit) {
        Fail("message table: " + std::to_string(table.size()) + " bytes, more than the " +
             std::to_string(kTableLimit) + " that the program can unpack");
    }
}

GeneratedRecord PackMessageTable(const Options& options) {
    MessageTexts messages;
    ReadMessageTexts(options.messages, MSG_MAIN_DIALOG, messages);
    DialogDescription dialog;
    ReadDialogDescription(options.mainDialog, dialog);
    std::vector<uint8_t> dialogTemplate = AssembleDialogTemplate(dialog);

    size_t textLength = 0;
    for (const std::string& text : messages.texts) {
        textLength += text.size() + 1;
    }
    // DialogBoxIndirectParamA wants the template on a DWORD boundary; the table block is.
    size_t paddingSlot = PaddingSlot(messages);
    // E.g. texts totalling 1234 bytes with their NULs: 1234 % 4 = 2, so 2 extra NULs put the
    // template at 1236; a multiple of 4 gives (4 - 0) % 4 = 0.
    size_t padding = (4 - textLength % 4) % 4;

    std::vector<uint32_t> offsets;
    std::vector<uint8_t> table;
    for (size_t id = 0; id < messages.texts.size(); ++id) {
        const std::string& text = messages.texts[id];
        offsets.push_back(static_cast<uint32_t>(table.size()));
        table.insert(table.end(), text.begin(), text.end());
        // The padding slot gets its own NUL plus the padding, so it still reads as the same string
        // and the texts behind it shift by that much.
        table.insert(table.end(), id == paddingSlot ? 1 + padding : 1, 0);
    }
    // This entry, index MSG_MAIN_DIALOG, is the template's offset; the 0 after it closes the list.
    offsets.push_back(static_cast<uint32_t>(table.size()));
    offsets.push_back(0);
    table.insert(table.end(), dialogTemplate.begin(), dialogTemplate.end());
    table.insert(table.end(), DLG_TEMPLATE_SLACK, 0);
    CheckTable(offsets, table, messages, dialogTemplate.size());

    std::vector<uint8_t> offsetBytes;
    for (uint32_t offset : offsets) {
        // Each offset low byte first, the bytes that precede the packed stream in the generated
        // record, so PackResource can test the seam between them.
        for (int shift = 0; shift < 32; shift += 8) {
            offsetBytes.push_back(static_cast<uint8_t>(offset >> shift));
        }
    }
    PackedResource packed;
    PackResource("message table", table, offsetBytes, packed);

    GeneratedRecord record;
    record.baseName = "message_table_data";
    record.typeName = "PackedMessageTableData";
    record.objectName = "PackedMessageTable";
    record.comment = "The message table's offsets and, right behind them, the table itself packed.";
    // The offsets array goes in before the packed one, which sets their order in the generated
    // struct.
    record.arrays.push_back({"uint32_t", "offsets", offsets,
                             "where each entry starts in the unpacked table, then a 0"});
    record.arrays.push_back({"uint8_t", "packed",
                             std::vector<uint32_t>(packed.stream.begin(), packed.stream.end()),
                             "the whole table as one raw Deflate stream"});
    std::printf("respack: message table of %zu bytes (template %zu), packed to %zu bytes (%s)\n",
                table.size(), dialogTemplate.size(), packed.stream.size(), packed.settings.c_str());
    return record;
}

// The password dialog's template and its slack of zeros, as one stream that the program unpacks
// for each prompt and hands its decoder whole.
GeneratedRecord PackPasswordDialog(const Options& options) {
    DialogDescription dialog;
    ReadDialogDescription(options.passwordDialog, dialog);
    std::vector<uint8_t> unpacked = AssembleDialogTemplate(dialog);
    const size_t templateSize = unpacked.size();
    // The slack zeros are part of what is unpacked, so they count against the 600-byte limit.
    unpacked.insert(unpacked.end(), DLG_TEMPLATE_SLACK, 0);
    if (unpacked.size() > kPasswordTemplateLimit) {
        Fail("password dialog: " + std::to_string(unpacked.size()) + " bytes, more than the " +
             std::to_string(kPasswordTemplateLimit) + " that the program can unpack");
    }
    PackedResource packed;
    // An empty prefix means only the stream itself is scanned for signatures.
    PackResource("password dialog", unpacked, std::vector<uint8_t>(), packed);

    GeneratedRecord record;
    record.baseName = "message_table_data";
    record.typeName = "PackedPasswordDialogData";
    record.objectName = "PasswordDialogTemplate";
    record.comment = "The password dialog's template, packed; unpacked anew for every prompt.";
    record.arrays.push_back({"uint8_t", "packed",
                             std::vector<uint32_t>(packed.stream.begin(), packed.stream.end()),
                             "the template and 8 zero bytes as one raw Deflate stream"});
    std::printf("respack: password dialog of %zu bytes (template %zu), packed to %zu bytes (%s)\n",
                unpacked.size(), templateSize, packed.stream.size(), packed.settings.c_str());
    return record;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    // Each option takes the next argument as its value; a repeated option keeps the last one.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        std::string* value = arg == "--messages"          ? &options.messages
                             : arg == "--main-dialog"     ? &options.mainDialog
                             : arg == "--password-dialog" ? &options.passwordDialog
                             : arg == "--output-dir"      ? &options.outputDir
                                                          : nullptr;
        // Both an unknown argument and an option without a value exit with status 2 and the usage
        // text.
        if (value == nullptr || i + 1 >= argc) {
            std::fprintf(stderr, "respack: %s %s\n%s", arg.c_str(),
                         value ? "needs a value" : "is not an option", kUsage);
            return 2;
        }
        *value = argv[++i];
    }
    if (options.messages.empty() || options.mainDialog.empty() || options.outputDir.empty()) {
        std::fprintf(stderr, "respack: --messages, --main-dialog and --output-dir are needed\n%s",
                     kUsage);
        return 2;
    }
    // The message table comes first, so its baseName names the output files; the password record
    // shares that name.
    std::vector<GeneratedRecord> records{PackMessageTable(options)};
    if (!options.passwordDialog.empty()) {
        records.push_back(PackPasswordDialog(options));
    }
    // Writes both files through temporaries, or ends the program if either cannot be written.
    WriteGeneratedRecords(options.outputDir, records);
    return 0;
}
