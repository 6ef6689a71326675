// Reading the platform's formatted texts into plain, underlined and stacked runs.
#include "tmtyp/formattedtext.h"

namespace trm {

namespace {

// Turns marked-up text into runs by scanning it once from left to right. ReadFormattedText handles
// the codes that switch underlining and open a stacked element, and leaves everything else to
// ReadCharacter, which resolves escapes and moves the position on by at least one character.
// Append joins neighbouring characters of one kind, so runs follow changes of kind.
// FormattedPlainText builds on these runs.
bool IsHex(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// Length of a "\U+XXXX" escape at `at` (0 when there is none) and its character.
size_t UnicodeEscape(std::u16string_view text, size_t at, char16_t& character) {
    if (text.substr(at, 3) != u"\\U+" || at + 7 > text.size())
        return 0;
    unsigned code = 0;
    for (size_t i = at + 3; i < at + 7; ++i) {
        const char16_t c = text[i];
        if (!IsHex(c))
            return 0;
        // Setting bit 0x20 lowers a letter, so A and a both give 10: "\U+00B0" becomes 11 * 16 =
        // 176.
        code = code * 16 + (c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10);
    }
    character = static_cast<char16_t>(code);
    return 7;
}

// One character of a run at `at`, escapes resolved; `at` moves past it.
char16_t ReadCharacter(std::u16string_view text, size_t& at, std::u16string_view escapable) {
    char16_t character = 0;
    // The resolved character is plain content: an escaped semicolon does not close a stacked
    // element.
    if (const size_t length = UnicodeEscape(text, at, character)) {
        at += length;
        return character;
    }
    if (text[at] == u'\\' && at + 1 < text.size() && escapable.find(text[at + 1]) != std::u16string_view::npos) {
        at += 2;
        return text[at - 1];
    }
    return text[at++];
}

// A stacked element whose "\S" stands at `at`; false (nothing read) without its closing ';'.
bool ReadStacked(std::u16string_view text, size_t& at, FormattedRun& run) {
    // A cursor of its own leaves `at` in place on failure, so the caller then reads the "\S" as
    // ordinary characters.
    size_t cursor = at + 2;
    std::u16string* part = &run.text;
    while (cursor < text.size()) {
        if (text[cursor] == u';') {
            at = cursor + 1;
            return true;
        }
        // Only the first bare caret divides: "\S1^2^3;" gives "1" above and "2^3" below.
        if (text[cursor] == u'^' && part == &run.text) {
            part = &run.lower;
            ++cursor;
            continue;
        }
        *part += ReadCharacter(text, cursor, u"\\^;");
    }
    return false;
}

void Append(std::vector<FormattedRun>& runs, FormattedRun::Kind kind, char16_t character) {
    // Switching codes with nothing between them leave no empty run: "a\L\lb" gives one plain run
    // "ab".
    if (runs.empty() || runs.back().kind != kind)
        runs.push_back(FormattedRun{kind, {}, {}});
    runs.back().text += character;
}

}  // namespace

std::vector<FormattedRun> ReadFormattedText(std::u16string_view text) {
    std::vector<FormattedRun> runs;
    bool underline = false;
    for (size_t at = 0; at < text.size();) {
        const std::u16string_view code = text.substr(at, 2);
        if (code == u"\\L" || code == u"\\l") {
            underline = code[1] == u'L';
            at += 2;
            continue;
        }
        FormattedRun stacked{FormattedRun::kStacked, {}, {}};
        if (code == u"\\S" && ReadStacked(text, at, stacked)) {
            runs.push_back(std::move(stacked));
            continue;
        }
        Append(runs, underline ? FormattedRun::kUnderlined : FormattedRun::kPlain, ReadCharacter(text, at, u"\\"));
    }
    return runs;
}

std::u16string FormattedPlainText(std::u16string_view text) {
    std::u16string plain;
    for (const FormattedRun& run : ReadFormattedText(text)) {
        plain += run.text;
        // Keeps the two parts apart, so "\S1^2;" reads "1 2" and not "12".
        if (run.kind == FormattedRun::kStacked && !run.text.empty() && !run.lower.empty())
            plain += u' ';
        plain += run.lower;
    }
    return plain;
}

}  // namespace trm
