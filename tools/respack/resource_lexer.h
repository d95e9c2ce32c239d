// The small token language of the readable resource files: words, numbers, quoted strings and
// '#' comments to the end of the line. Strings are read as Unicode code points, so each resource
// decides how its texts are stored (OEM bytes for the messages, UTF-16 for the dialog templates).
#pragma once

#include <cstdint>
#include <string>

enum TokenKind {
    TOKEN_END,
    TOKEN_WORD,
    TOKEN_NUMBER,
    TOKEN_STRING,
};

struct Token {
    TokenKind kind;
    std::string word;    // TOKEN_WORD
    uint32_t number;     // TOKEN_NUMBER
    std::u32string text; // TOKEN_STRING, escapes resolved
    int line;
};

struct Lexer {
    std::string path;
    std::string source;
    size_t position;
    int line;
    Token current; // the token not yet taken
};

// Reads the whole file and the first token; false with a message on stderr when it cannot be read.
bool OpenLexer(Lexer& lexer, const std::string& path);

// Takes the current token and reads the next one. A malformed token ends the program.
Token TakeToken(Lexer& lexer);

// Each ends the program with a message naming the file and line when the next token is not of its
// kind.
std::string ExpectWord(Lexer& lexer);
uint32_t ExpectNumber(Lexer& lexer, uint32_t maximum);
std::u32string ExpectString(Lexer& lexer);

[[noreturn]] void FailAt(const Lexer& lexer, int line, const std::string& message);
[[noreturn]] void Fail(const std::string& message);
