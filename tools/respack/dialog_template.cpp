/*
 * Parses a dialog description file into a DialogDescription and assembles that into template
 * bytes. The file begins with the word dialog and its properties, followed by any number of
 * control blocks, each an id and its properties. ReadProperties serves both kinds of block, a null
 * item meaning the dialog. AssembleDialogTemplate then writes a header, the title and optional
 * font, and each control starting on a 4-byte boundary, every 16-bit unit little-endian.
 */
#include "tools/respack/dialog_template.h"

#include "tools/respack/resource_lexer.h"

namespace {

void ReadRect(Lexer& lexer, int16_t rect[4]) {
    for (int i = 0; i < 4; ++i) {
        rect[i] = static_cast<int16_t>(ExpectNumber(lexer, 0x7FFF));
    }
}

// Returns 0 for any other word; since 0 also marks a named class, the caller refuses unknown words
// rather than storing 0.
uint16_t ClassOrdinal(const std::string& name) {
    if (name == "Button") {
        return 0x0080;
    }
    if (name == "Edit") {
        return 0x0081;
    }
    if (name == "Static") {
        return 0x0082;
    }
    return 0;
}

// Reads the properties of the dialog or of one control up to the next "control" or the end.
void ReadProperties(Lexer& lexer, DialogDescription& dialog, DialogItem* item, int line) {
    // A property may appear more than once, the last one winning; these flags only record that the
    // required ones appeared.
    bool haveStyle = false;
    bool haveRect = false;
    bool haveClass = false;
    // The dialog's own properties end at the first control keyword, and a control's at the next
    // one; the caller consumes that word.
    while (lexer.current.kind == TOKEN_WORD && lexer.current.word != "control") {
        Token key = TakeToken(lexer);
        const std::string& word = key.word;
        // The conditional picks the item's field or the dialog's as the target of the assignment.
        if (word == "style") {
            (item ? item->style : dialog.style) = ExpectNumber(lexer, 0xFFFFFFFFu);
            haveStyle = true;
        } else if (word == "rect") {
            ReadRect(lexer, item ? item->rect : dialog.rect);
            haveRect = true;
        } else if (word == "title" && !item) {
            dialog.title = ExpectString(lexer);
        } else if (word == "font" && !item) {
            dialog.hasFont = true;
            dialog.pointSize = static_cast<uint16_t>(ExpectNumber(lexer, 0xFFFF));
            dialog.typeface = ExpectString(lexer);
        } else if (word == "text" && item) {
            item->text = ExpectString(lexer);
        } else if (word == "class" && item) {
            // A quoted string names a class as text; a bare word must be one of the three
            // ordinals.
            if (lexer.current.kind == TOKEN_STRING) {
                item->className = ExpectString(lexer);
                if (item->className.empty()) {
                    FailAt(lexer, key.line, "empty class name");
                }
            } else {
                std::string name = ExpectWord(lexer);
                item->classOrdinal = ClassOrdinal(name);
                if (item->classOrdinal == 0) {
                    FailAt(lexer, key.line,
                           "unknown class " + name + " (Button, Edit, Static or a quoted name)");
                }
            }
            haveClass = true;
        } else {
            FailAt(lexer, key.line, "unexpected property " + word);
        }
    }
    // A string or number where a property name belongs is refused here; a word can only be
    // control, since the loop ran until one.
    if (lexer.current.kind != TOKEN_WORD && lexer.current.kind != TOKEN_END) {
        FailAt(lexer, lexer.current.line, "expected a property");
    }
    // line is the line of the dialog or control keyword, so the message points at the block that
    // lacks a property.
    if (!haveStyle || !haveRect || (item && !haveClass)) {
        FailAt(lexer, line,
               item ? "a control needs a style, a rect and a class"
                    : "the dialog needs a style and a rect");
    }
}

// Little-endian: 0x1234 is written as 34 12.
void PutU16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

void PutRect(std::vector<uint8_t>& out, const int16_t rect[4]) {
    for (int i = 0; i < 4; ++i) {
        PutU16(out, static_cast<uint16_t>(rect[i]));
    }
}

// A NUL-terminated UTF-16LE string.
void PutText(std::vector<uint8_t>& out, const std::u32string& text) {
    for (char32_t c : text) {
        // Code points above the 16-bit range become a surrogate pair: U+1F600 gives v = 0xF600,
        // then 0xD83D and 0xDE00.
        if (c >= 0x10000) {
            uint32_t v = c - 0x10000;
            PutU16(out, 0xD800 + (v >> 10));
            PutU16(out, 0xDC00 + (v & 0x3FF));
        } else {
            PutU16(out, c);
        }
    }
    PutU16(out, 0);
}

// Items start on DWORD boundaries counted from the template's first byte, which the program
// places on a DWORD boundary of memory.
void AlignToDword(std::vector<uint8_t>& out) {
    // Example: a 38-byte header gets 2 zero bytes, so the next item starts at 40.
    while (out.size() % 4 != 0) {
        out.push_back(0);
    }
}

} // namespace

void ReadDialogDescription(const std::string& path, DialogDescription& dialog) {
    Lexer lexer;
    if (!OpenLexer(lexer, path)) {
        Fail("cannot read a dialog template");
    }
    // Resets every field, so hasFont and the items start empty even when the caller reuses a
    // description.
    dialog = DialogDescription{};
    int line = lexer.current.line;
    if (ExpectWord(lexer) != "dialog") {
        FailAt(lexer, line, "the file must begin with \"dialog\"");
    }
    ReadProperties(lexer, dialog, nullptr, line);
    // Refused either way: a font without DS_SETFONT, or DS_SETFONT without a font.
    if (dialog.hasFont != ((dialog.style & DLG_DS_SETFONT) != 0)) {
        FailAt(lexer, line, "a font needs DS_SETFONT in the style, and DS_SETFONT a font");
    }
    // Any word here is control, since ReadProperties stops only at that word or at a token that is
    // not a word.
    while (lexer.current.kind == TOKEN_WORD) {
        line = lexer.current.line;
        TakeToken(lexer); // "control"
        DialogItem item{};
        item.id = static_cast<uint16_t>(ExpectNumber(lexer, 0xFFFF));
        ReadProperties(lexer, dialog, &item, line);
        dialog.items.push_back(item);
    }
    // The control count is written as 16 bits in the template header.
    if (dialog.items.size() > 0xFFFF) {
        Fail(path + ": too many controls");
    }
}

std::vector<uint8_t> AssembleDialogTemplate(const DialogDescription& dialog) {
    std::vector<uint8_t> out;
    PutU32(out, dialog.style);
    PutU32(out, 0); // extended style
    PutU16(out, static_cast<uint32_t>(dialog.items.size()));
    PutRect(out, dialog.rect);
    PutU16(out, 0); // no menu
    PutU16(out, 0); // the platform's dialog class
    PutText(out, dialog.title);
    if (dialog.hasFont) {
        PutU16(out, dialog.pointSize);
        PutText(out, dialog.typeface);
    }
    for (const DialogItem& item : dialog.items) {
        // Padding falls after the header or the previous item's final zero, never inside an item.
        AlignToDword(out);
        PutU32(out, item.style);
        PutU32(out, 0); // extended style
        PutRect(out, item.rect);
        PutU16(out, item.id);
        if (item.classOrdinal != 0) {
            // 0xFFFF followed by an ordinal names a predefined class; otherwise the class name
            // follows as text.
            PutU16(out, 0xFFFF);
            PutU16(out, item.classOrdinal);
        } else {
            PutText(out, item.className);
        }
        PutText(out, item.text);
        PutU16(out, 0); // no creation data
    }
    return out;
}
