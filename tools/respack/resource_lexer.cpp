/*
 * Tokenizes a resource file held wholly in memory. OpenLexer loads the file and reads the first
 * token into lexer.current; TakeToken hands that token out and reads the next, so a parser always
 * sees one token ahead and the Expect functions check it before taking it. ReadToken skips blanks,
 * '#' comments and line feeds (counting lines), then dispatches on the first character to
 * ReadString, ReadNumber or the word loop. Any malformed input ends the program through FailAt
 * with the file and line, so callers never receive a bad token.
 */
#include "tools/respack/resource_lexer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

// Exits with status 1; the header declares both failure functions [[noreturn]], so callers need no
// return after them.
void Fail(const std::string& message) {
    std::fprintf(stderr, "respack: %s\n", message.c_str());
    std::exit(1);
}

void FailAt(const Lexer& lexer, int line, const std::string& message) {
    Fail(lexer.path + ":" + std::to_string(line) + ": " + message);
}

namespace {

bool IsWordStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsWordChar(char c) {
    return IsWordStart(c) || (c >= '0' && c <= '9');
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// One UTF-8 sequence starting at position; overlong forms, surrogates and stray bytes are refused.
char32_t DecodeUtf8(Lexer& lexer) {
    const std::string& s = lexer.source;
    unsigned char first = static_cast<unsigned char>(s[lexer.position++]);
    if (first < 0x80) {
        return first;
    }
    // Leads F0–F4 take three continuation bytes, E0–EF two, C2–DF one; 80–C1 are continuation
    // bytes or overlong two-byte leads and get -1.
    int more = first >= 0xF0 && first < 0xF5 ? 3 : first >= 0xE0 ? 2 : first >= 0xC2 ? 1 : -1;
    // F5–FF also match the E0 branch above, so they are refused here by value.
    if (first >= 0xF5 || more < 0) {
        FailAt(lexer, lexer.line, "invalid UTF-8");
    }
    // 0x3F >> more keeps the payload bits of the lead: 0x1F for one continuation byte, 0x0F for
    // two, 0x07 for three.
    char32_t value = first & (0x3F >> more);
    for (int i = 0; i < more; ++i) {
        if (lexer.position >= s.size() ||
            (static_cast<unsigned char>(s[lexer.position]) & 0xC0) != 0x80) {
            FailAt(lexer, lexer.line, "invalid UTF-8");
        }
        value = (value << 6) | (static_cast<unsigned char>(s[lexer.position++]) & 0x3F);
    }
    // The smallest value for each length refuses overlong forms: E0 80 80 gives value 0xE0 & 0x0F
    // = 0, then two zero payloads, and 0 < 0x800 fails.
    static const char32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[more] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        FailAt(lexer, lexer.line, "invalid UTF-8");
    }
    return value;
}

void ReadString(Lexer& lexer, Token& token) {
    const std::string& s = lexer.source;
    ++lexer.position; // the opening quote
    for (;;) {
        // A string cannot span lines; the error names token.line, where the string opened.
        if (lexer.position >= s.size() || s[lexer.position] == '\n' || s[lexer.position] == '\r') {
            FailAt(lexer, token.line, "unterminated string");
        }
        char c = s[lexer.position];
        if (c == '"') {
            ++lexer.position;
            return;
        }
        if (c == '\\') {
            char escape = lexer.position + 1 < s.size() ? s[lexer.position + 1] : '\0';
            lexer.position += 2;
            if (escape == 'n') {
                token.text += U'\n';
            } else if (escape == '"' || escape == '\\') {
                token.text += static_cast<char32_t>(escape);
            } else {
                FailAt(lexer, lexer.line, std::string("unknown escape \\") + escape);
            }
            continue;
        }
        // Raw tabs and other control bytes are refused; bytes 0x80 and up go to DecodeUtf8, which
        // advances position itself.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            FailAt(lexer, lexer.line, "control character in a string (use \\n for a line feed)");
        }
        token.text += DecodeUtf8(lexer);
    }
}

void ReadNumber(Lexer& lexer, Token& token) {
    const std::string& s = lexer.source;
    uint64_t value = 0;
    int base = 10;
    if (s.compare(lexer.position, 2, "0x") == 0 || s.compare(lexer.position, 2, "0X") == 0) {
        base = 16;
        lexer.position += 2;
    }
    size_t start = lexer.position;
    // Loops over all word characters, not only digits, so "12ab" fails as malformed instead of
    // splitting into a number and a word; in base 10 'a' gives 10, which is not below base.
    while (lexer.position < s.size() && IsWordChar(s[lexer.position])) {
        int digit = HexValue(s[lexer.position]);
        if (digit < 0 || digit >= base) {
            FailAt(lexer, token.line, "malformed number");
        }
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        // Checked after every digit, so value stays below 2^36 and cannot overflow uint64_t;
        // 4294967296 fails on its last digit.
        if (value > 0xFFFFFFFFu) {
            FailAt(lexer, token.line, "number too large");
        }
        ++lexer.position;
    }
    // Catches "0x" followed by no hex digit.
    if (lexer.position == start) {
        FailAt(lexer, token.line, "malformed number");
    }
    token.number = static_cast<uint32_t>(value);
}

void ReadToken(Lexer& lexer) {
    const std::string& s = lexer.source;
    for (;;) {
        if (lexer.position >= s.size()) {
            break;
        }
        char c = s[lexer.position];
        if (c == '\n') {
            ++lexer.line;
            ++lexer.position;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++lexer.position;
        } else if (c == '#') {
            while (lexer.position < s.size() && s[lexer.position] != '\n') {
                ++lexer.position;
            }
        } else {
            break;
        }
    }
    // At the end of the source the token stays TOKEN_END, and further reads keep yielding it.
    Token token{TOKEN_END, {}, 0, {}, lexer.line};
    if (lexer.position < s.size()) {
        char c = s[lexer.position];
        if (c == '"') {
            token.kind = TOKEN_STRING;
            ReadString(lexer, token);
        } else if (c >= '0' && c <= '9') {
            token.kind = TOKEN_NUMBER;
            ReadNumber(lexer, token);
        } else if (IsWordStart(c)) {
            token.kind = TOKEN_WORD;
            while (lexer.position < s.size() && IsWordChar(s[lexer.position])) {
                token.word += s[lexer.position++];
            }
        } else {
            // The language has no punctuation, so anything else, such as '{' or '-', ends the
            // program.
            FailAt(lexer, lexer.line, std::string("unexpected character '") + c + "'");
        }
    }
    lexer.current = token;
}

const char* KindName(TokenKind kind) {
    switch (kind) {
    case TOKEN_WORD:
        return "a word";
    case TOKEN_NUMBER:
        return "a number";
    case TOKEN_STRING:
        return "a string";
    case TOKEN_END:
        break;
    }
    return "the end of the file";
}

void Expect(const Lexer& lexer, TokenKind kind) {
    if (lexer.current.kind != kind) {
        FailAt(lexer, lexer.current.line,
               std::string("expected ") + KindName(kind) + ", found " +
                   KindName(lexer.current.kind));
    }
}

} // namespace

bool OpenLexer(Lexer& lexer, const std::string& path) {
    // Binary mode keeps '\r' bytes as they are; ReadToken skips them as blanks and ReadString
    // refuses them.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "respack: cannot open %s\n", path.c_str());
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    lexer.path = path;
    lexer.source = content.str();
    lexer.position = 0;
    lexer.line = 1;
    // Filling lexer.current here lets the first Expect call check a real token.
    ReadToken(lexer);
    return true;
}

Token TakeToken(Lexer& lexer) {
    Token token = lexer.current;
    ReadToken(lexer);
    return token;
}

std::string ExpectWord(Lexer& lexer) {
    Expect(lexer, TOKEN_WORD);
    return TakeToken(lexer).word;
}

uint32_t ExpectNumber(Lexer& lexer, uint32_t maximum) {
    Expect(lexer, TOKEN_NUMBER);
    Token token = TakeToken(lexer);
    // maximum is inclusive; the error uses the number's own line, as lexer.line may already be
    // past it.
    if (token.number > maximum) {
        FailAt(lexer, token.line, "number above " + std::to_string(maximum));
    }
    return token.number;
}

std::u32string ExpectString(Lexer& lexer) {
    Expect(lexer, TOKEN_STRING);
    return TakeToken(lexer).text;
}
