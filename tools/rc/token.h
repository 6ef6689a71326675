// Tokens of a resource script after preprocessing.
#pragma once

#include <cstdint>
#include <string>

namespace rc {

struct Token {
    enum Kind { End, Ident, Number, String, Punct };
    Kind kind = End;
    std::string text;        // identifier or punctuation character
    std::uint32_t number = 0;
    std::u16string string;   // decoded text of a quoted string
    int file = 0;            // index into the preprocessor's file list
    int line = 0;

    bool Is(Kind k, const char* t) const { return kind == k && text == t; }
    bool IsPunct(char c) const { return kind == Punct && text.size() == 1 && text[0] == c; }
};

}  // namespace rc
