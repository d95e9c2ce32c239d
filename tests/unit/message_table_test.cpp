/*
 * Checks the packed message table once it has been unpacked through LoadMessageTableForTests. The
 * decoder must stop exactly at the packed length, with the two guard bytes after the table
 * untouched. The offsets rise strictly from 0 to the main dialog's template, which follows the
 * last text at a 4-byte boundary. The tests compare every named text, check that unnamed slots are
 * empty and that OEM conversion touched only the texts. Finally they read the template back field
 * by field.
 */
#include "base/message_table.h"
#include "message_table_data.h"
#include "platform/win32.h"
#include "tests/support/test_messages.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// text[5617] and text[5618] hold the guards, so an unpacked length must stay at or below 5617.
const uint32_t kTableLimit = 5617; // the unpack block less its two guard bytes
// The 642-byte template padded with 8 zero bytes; the last test checks both sizes.
const uint32_t kDialogEntrySize = 650;
const uint32_t kDialogTemplateSize = 642;

const TestMessageUnpack& UnpackTable() {
    return LoadMessageTableForTests();
}

std::string Text(int id) {
    return GetMessageText(id);
}

// The unpacked length ends exactly at the template's end, so the dialog entry is the table's last.
TEST(MessageTable, PackedStreamFollowsTheOffsetsAndUnpacksToTheWholeTable) {
    const TestMessageUnpack& result = UnpackTable();
    // The program hands its decoder the stream's length; the stream must end exactly there.
    EXPECT_EQ(result.inflateResult, Z_STREAM_END);
    EXPECT_EQ(result.inputLeft, 0u);
    EXPECT_EQ(result.unpackedLength, MessageTable.offsets[MSG_MAIN_DIALOG] + kDialogEntrySize);
    EXPECT_LE(result.unpackedLength, kTableLimit);
    EXPECT_EQ(static_cast<uint8_t>(MessageTable.text[5617]), TEST_GUARD_FIRST);
    EXPECT_EQ(static_cast<uint8_t>(MessageTable.text[5618]), TEST_GUARD_SECOND);

    EXPECT_EQ(MessageTable.offsets, PackedMessageTable.offsets);
    // The packed bytes start right after the offsets array, which holds MSG_ENTRY_COUNT + 1
    // entries.
    EXPECT_EQ(MessageTable.packed,
              reinterpret_cast<const uint8_t*>(PackedMessageTable.offsets + MSG_ENTRY_COUNT + 1));
    EXPECT_EQ(MessageTable.packedLength, sizeof PackedMessageTable.packed);
}

TEST(MessageTable, HoldsNoZipSignatureInTheProgramsData) {
    const uint8_t signatures[][4] = {
        {'P', 'K', 3, 4}, {'P', 'K', 1, 2},     {'P', 'K', 5, 6},
        {'P', 'K', 7, 8}, {'P', 'K', '0', '0'},
    };
    // Slides over every byte position of the whole packed object; i + 4 <= size keeps each 4-byte
    // compare inside it.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&PackedMessageTable);
    for (size_t i = 0; i + 4 <= sizeof PackedMessageTable; ++i) {
        for (const uint8_t* signature : signatures) {
            ASSERT_NE(std::memcmp(bytes + i, signature, 4), 0) << "at byte " << i;
        }
    }
}

// Strict rise means no text below the dialog is shared or out of order, and the extra last offset
// is 0.
TEST(MessageTable, OffsetsRiseToTheAlignedTemplateAfterTheLastText) {
    UnpackTable();
    const uint32_t* offsets = MessageTable.offsets;
    EXPECT_EQ(offsets[0], 0u);
    EXPECT_EQ(GetMessageText(0), MessageTable.text);
    for (int id = 0; id < MSG_MAIN_DIALOG; ++id) {
        EXPECT_LT(offsets[id], offsets[id + 1]) << "id " << id;
    }
    EXPECT_EQ(offsets[MSG_ENTRY_COUNT], 0u);
    char* lastText = GetMessageText(MSG_THIS_FILE);
    // No padding lies between the last text's NUL and the template, so the texts' lengths must
    // land the template on a multiple of 4, both as an offset and as an address.
    EXPECT_EQ(GetMessageText(MSG_MAIN_DIALOG), lastText + std::strlen(lastText) + 1);
    EXPECT_EQ(offsets[MSG_MAIN_DIALOG] % 4, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(GetMessageText(MSG_MAIN_DIALOG)) % 4, 0u);
}

TEST(MessageTable, QuotedTextsReadByteForByte) {
    UnpackTable();
    struct Case {
        int id;
        const char* text;
    };
    const Case cases[] = {
        {MSG_INCOMPLETE_STUB,
         "This is an incomplete self-extractor;\nplease re-create the file and try again."},
        {MSG_INSERT_DISK, "Please insert disk %d in drive %s."},
        {MSG_BAD_DISK_LABEL, "The disk in the drive appears to be\nmissing or has an incorrect "
                             "label.\nInsert disk number %d."},
        {MSG_NO_PASSWORD, "No password specified"},
        {MSG_BAD_PASSWORD, "Incorrect password specified"},
        {MSG_SWITCH_NOAUTO, "NOAUTO"},
        {MSG_SETUP_TITLE, "Setup"},
        {MSG_SWITCH_AUTO, "AUTO"},
        {MSG_OLD_WINDOWS, "This 32-bit self-extracting Zip file requires Windows 95, 98 or NT"},
        {MSG_ASK_ABORT, "Abort unzip operation?"},
        {MSG_UNZIP_ABORTED, "Unzip Aborted"},
        {MSG_ASK_OVERWRITE, "File %s already exists.  Overwrite file?"},
        {MSG_NO_FOLDER, "No folder specified."},
        {MSG_UNZIP_DONE, "%d file(s) unzipped successfully"},
        {MSG_INTRO, "To unzip all files in %s to the specified folder press the Unzip button."},
        {MSG_CANT_CREATE, "Can't create output file: %s"},
        {MSG_BAD_METHOD, "Unsupported compression method"},
        {MSG_BAD_CRC, "ZIP damaged: file %s: Bad CRC %08lx (should be %08lx).  Possible cause: "
                      "file transfer error."},
        {MSG_BAD_HEADER, "Invalid ZIP header.  Possible cause: file transfer error."},
        {MSG_CANT_MAKE_FOLDER, "Could not create \"%s\" - unzip operation cancelled."},
        {MSG_UNZIPPING, "Unzipping %s"},
        {MSG_WRITE_ERROR, "Error writing to %s.  Possible cause: disk full."},
        {MSG_READ_ERROR, "Error reading %s.  Possible cause: bad disk or file transfer error."},
        {MSG_IO_ERROR, "I/O error on file.  Possible cause: file transfer error."},
        {MSG_HELP, "To unzip all files in %s press the \"Unzip\" button. Files will be unzipped to "
                   "the folder specified in the \"Unzip To Folder\" field. This folder will be "
                   "created if it does not exist.\n\nYou can also unzip this file with a standard "
                   "zip utility like Kolbex or PKUNZIP."},
        {MSG_DAMAGED, "Zip file is damaged, truncated, or has been changed since it was created.   "
                      "If you downloaded this file, try downloading again."},
        {MSG_BAD_DRIVE, "Drive %s is not a valid drive, unzip operation cancelled."},
        {MSG_BROWSE_TITLE, "Unzip to Folder:"},
        {MSG_TEMP_FOLDER, "TEMP"},
        {MSG_NAME_TOO_LONG, "Zip contains filenames longer than are allowed by\nWindows. Kolbex "
                            "Self-Extractor cannot process this\nZip file."},
        {MSG_THIS_FILE, "this self-extractor file"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(c.id), c.text) << "id " << c.id;
    }
}

TEST(MessageTable, FreelyWordedTextsKeepTheirRules) {
    UnpackTable();
    const std::string missing = Text(MSG_ARCHIVER_MISSING);
    const std::string opening = "Kolbex not found on your system.\n\n";
    ASSERT_EQ(missing.compare(0, opening.size(), opening), 0) << missing;
    const std::string paragraph = missing.substr(opening.size());
    EXPECT_NE(paragraph.find("ZIP and UNZIP"), std::string::npos);
    EXPECT_NE(paragraph.find("drag-and-drop"), std::string::npos);
    EXPECT_NE(paragraph.find("web site"), std::string::npos);
    EXPECT_EQ(paragraph.find("www"), std::string::npos) << "no address is given";
    EXPECT_EQ(paragraph.find("http"), std::string::npos) << "no address is given";
    EXPECT_EQ(paragraph.find('\n'), std::string::npos) << "one paragraph";

    // The About box shows its text without formatting it.
    const std::string about = Text(MSG_ABOUT);
    EXPECT_EQ(about.find('%'), std::string::npos);
    EXPECT_NE(about.find("self-extracting Zip file was created"), std::string::npos);
    EXPECT_NE(about.find("Kolbex Self-Extractor"), std::string::npos);
    EXPECT_NE(about.find('\n'), std::string::npos) << "a few lines";
}

TEST(MessageTable, UnnamedSlotsHoldEmptyTexts) {
    UnpackTable();
    // Ids that have no name, each of which must unpack to an empty string.
    for (int id : {2, 3, 12, 14, 15, 18, 19, 20, 23, 24, 25, 26, 33, 40, 41, 42, 44, 46, 47}) {
        EXPECT_EQ(Text(id), "") << "id " << id;
    }
}

TEST(MessageTable, ConversionCoversTheTextsButNeverTheTemplate) {
    const TestMessageUnpack& result = UnpackTable();
    const uint32_t textEnd = MessageTable.offsets[MSG_MAIN_DIALOG];
    // The template's style word alone has bytes above 0x7F, which a conversion would change.
    const uint8_t* asUnpacked = result.raw.data();
    int high = 0;
    for (uint32_t i = textEnd; i < textEnd + kDialogEntrySize; ++i) {
        high += asUnpacked[i] > 0x7F;
    }
    // Without a byte above 0x7F, a converted template would look the same and the memcmp below
    // could not catch it.
    ASSERT_GT(high, 0);
    EXPECT_EQ(std::memcmp(MessageTable.text + textEnd, asUnpacked + textEnd, kDialogEntrySize), 0);

    // Only the text range, offsets 0 up to the template, must equal its OEM-to-ANSI conversion.
    std::vector<char> converted(asUnpacked, asUnpacked + textEnd);
    OemToCharBuffA(converted.data(), converted.data(), textEnd);
    EXPECT_EQ(std::memcmp(MessageTable.text, converted.data(), textEnd), 0);
}

// The main dialog's template read back field by field.
struct TemplateReader {
    const uint8_t* start;
    size_t position;
};

uint16_t ReadU16(TemplateReader& r) {
    // Little-endian: the byte at position is the low one.
    uint16_t value = static_cast<uint16_t>(r.start[r.position] | r.start[r.position + 1] << 8);
    r.position += 2;
    return value;
}

uint32_t ReadU32(TemplateReader& r) {
    uint32_t low = ReadU16(r);
    // The low word comes first in the template.
    return low | static_cast<uint32_t>(ReadU16(r)) << 16;
}

// A NUL-terminated UTF-16 string of ASCII characters; anything wider shows as '?'.
std::string ReadText(TemplateReader& r) {
    std::string text;
    // Consumes the terminating zero unit as well, so position ends after the string.
    for (uint16_t c = ReadU16(r); c != 0; c = ReadU16(r)) {
        text += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return text;
}

struct ExpectedItem {
    uint16_t id;
    const char* className; // predefined classes as "#128" and so on
    uint32_t style;
    int16_t rect[4];
    const char* text;
};

// Items in the order the template stores them; rect is x, y, width, height in dialog units.
const ExpectedItem kMainDialogItems[] = {
    {101, "#130", 0x50020080, {6, 6, 162, 24}, ""},
    {105, "#130", 0x50020000, {6, 32, 74, 8}, "Unzip to &folder: "},
    {106, "#129", 0x50810080, {6, 40, 108, 12}, ""},
    {115, "#128", 0x50010000, {118, 39, 50, 14}, "&Browse..."},
    {102, "#128", 0x50010003, {6, 56, 161, 10}, "&Overwrite files without prompting"},
    {111, "#128", 0x50010003, {6, 70, 166, 10}, ""},
    {1, "#128", 0x50010001, {174, 6, 50, 14}, "&Unzip"},
    {113, "#128", 0x50010000, {174, 24, 50, 14}, "Run &Kolbex"},
    {2, "#128", 0x50010000, {174, 42, 50, 14}, "&Close"},
    {112, "#128", 0x50010000, {174, 60, 50, 14}, "&About"},
    {104, "#128", 0x50010000, {174, 78, 50, 14}, "&Help"},
    {103, "#130", 0x50020080, {17, 82, 153, 8}, ""},
    {109, "#130", 0x50020081, {0, 101, 230, 8}, ""},
    {201, "meter", 0x50800000, {6, 98, 218, 12}, ""},
};

// Header order: style, extended style, item count, four rect words, menu, class, title, point
// size, font name.
TEST(MainDialogTemplate, ReadsBackAsTheDialogAndItsFourteenControls) {
    UnpackTable();
    TemplateReader r{reinterpret_cast<const uint8_t*>(GetMessageText(MSG_MAIN_DIALOG)), 0};
    EXPECT_EQ(ReadU32(r), 0x90C800C4u);
    EXPECT_EQ(ReadU32(r), 0u);
    const uint16_t itemCount = ReadU16(r);
    ASSERT_EQ(itemCount, std::size(kMainDialogItems));
    const int16_t dialogRect[4] = {94, 23, 230, 114};
    for (int16_t v : dialogRect) {
        EXPECT_EQ(static_cast<int16_t>(ReadU16(r)), v);
    }
    EXPECT_EQ(ReadU16(r), 0u) << "no menu";
    EXPECT_EQ(ReadU16(r), 0u) << "the platform's dialog class";
    EXPECT_EQ(ReadText(r), "") << "title";
    EXPECT_EQ(ReadU16(r), 8u) << "point size";
    EXPECT_EQ(ReadText(r), "MS Sans Serif");

    for (const ExpectedItem& item : kMainDialogItems) {
        SCOPED_TRACE("control " + std::to_string(item.id));
        // Each item starts on a 4-byte boundary from the template's start, which itself is
        // 4-aligned: position 42 rounds to 44, 44 stays 44.
        r.position = (r.position + 3) & ~size_t{3};
        EXPECT_EQ(ReadU32(r), item.style);
        EXPECT_EQ(ReadU32(r), 0u) << "extended style";
        for (int16_t v : item.rect) {
            EXPECT_EQ(static_cast<int16_t>(ReadU16(r)), v);
        }
        EXPECT_EQ(ReadU16(r), item.id);
        std::string className;
        // A 0xFFFF word marks a predefined class given by number; otherwise the class is a string
        // such as "meter".
        if (r.start[r.position] == 0xFF && r.start[r.position + 1] == 0xFF) {
            r.position += 2;
            className = "#" + std::to_string(ReadU16(r));
        } else {
            className = ReadText(r);
        }
        EXPECT_EQ(className, item.className);
        EXPECT_EQ(ReadText(r), item.text);
        EXPECT_EQ(ReadU16(r), 0u) << "creation data";
    }
    // The last item's creation-data word ends the template at byte 642; bytes 642 to 649 must be
    // the zero padding.
    EXPECT_EQ(r.position, kDialogTemplateSize);
    for (uint32_t i = kDialogTemplateSize; i < kDialogEntrySize; ++i) {
        EXPECT_EQ(r.start[i], 0) << "byte " << i;
    }
}

} // namespace
