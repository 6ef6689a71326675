// The platform's formatted texts read as runs: what the text converter turns into plain text and
// what a drawing table shows in its cells.
//
// The form: plain characters; "\\" for a backslash; "\U+XXXX" for the character of that code;
// "\L" ... "\l" around an underlined run; "\S<upper>^<lower>;" for a stacked element, whose parts
// may escape "\", "^" and ";" with a backslash. Reading is lenient: any other backslash stays a
// character, and a stacked element without its ';' is read as plain text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trm {

struct FormattedRun {
    enum Kind { kPlain, kUnderlined, kStacked };
    Kind kind = kPlain;
    std::u16string text;   // the run, or the upper part of a stacked element
    std::u16string lower;  // the lower part of a stacked element
};

std::vector<FormattedRun> ReadFormattedText(std::u16string_view text);
// The runs one after the other; a stacked element's two parts with a blank between them when
// both have text.
std::u16string FormattedPlainText(std::u16string_view text);

}  // namespace trm
