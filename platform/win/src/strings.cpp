/*
 * Serves the Win32 string and code-page calls on UTF-16 text: comparing, measuring and copying
 * strings, converting to and from narrow text, and reading numbers. A conversion first maps the
 * caller's code-page argument to a page known here, then goes through a lookup table for a
 * single-byte page or through the UTF-8 routines of trm. The tables are built on first use and
 * only read after that. The number readers turn wide text into UTF-8 and leave the parsing to the
 * C library.
 */
#include "win/strings.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "win/debug.h"
#include "win/text.h"

namespace {

constexpr UINT kAnsiPage = 1251;
constexpr UINT kOemPage = 866;

// A single-byte code page as two tables, filled once from iconv.
struct SingleBytePage {
    std::array<char16_t, 256> toWide{};
    std::unordered_map<char16_t, char> toByte;
};

// Starts each byte at its own value and replaces it where iconv delivers exactly one UTF-16 unit,
// so a failed iconv_open leaves an identity table.
SingleBytePage BuildPage(const char* iconvName) {
    SingleBytePage page;
    iconv_t cd = iconv_open("UTF-16LE", iconvName);
    for (int byte = 0; byte < 256; ++byte) {
        // A byte the page leaves undefined (0x98 of Windows-1251) keeps its own value as a C1
        // control, so that every byte survives a round trip.
        page.toWide[byte] = static_cast<char16_t>(byte);
        char in = static_cast<char>(byte);
        unsigned char out[4];
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(out);
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        // Two of the four output bytes left over means one UTF-16 unit was written. Byte 0xC0 of
        // Windows-1251 gives 0x10 0x04, joined low byte first into U+0410.
        if (cd != reinterpret_cast<iconv_t>(-1) && iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != std::size_t(-1) &&
            outLeft == 2)
            page.toWide[byte] = static_cast<char16_t>(out[0] | (out[1] << 8));
    }
    if (cd != reinterpret_cast<iconv_t>(-1))
        iconv_close(cd);
    // emplace keeps the first entry for a character, so the lowest byte would win if two bytes
    // shared one.
    for (int byte = 0; byte < 256; ++byte)
        page.toByte.emplace(page.toWide[byte], static_cast<char>(byte));
    return page;
}

// The first call builds both pages, whichever is asked for. CP_UTF8 and 0 give null, so callers
// deal with UTF-8 before they come here.
const SingleBytePage* SingleByte(UINT page) {
    static const SingleBytePage ansi = BuildPage("CP1251");
    static const SingleBytePage oem = BuildPage("CP866");
    if (page == kAnsiPage)
        return &ansi;
    if (page == kOemPage)
        return &oem;
    return nullptr;
}

// The page a code-page argument stands for; 0 when the stand-in does not know it.
UINT ResolvePage(UINT codePage) {
    switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
        return kAnsiPage;
    case CP_OEMCP:
        return kOemPage;
    case kAnsiPage:
    case kOemPage:
    case CP_UTF8:
        return codePage;
    default:
        return 0;
    }
}

// Converts unit by unit for a single-byte page, so a surrogate pair becomes two default
// characters. An unknown page gives an empty string. UTF-8 never reports the default as used,
// because ToUtf8 has its own replacement.
std::string Encode(UINT page, std::u16string_view text, char defaultChar, bool& usedDefault) {
    usedDefault = false;
    if (page == CP_UTF8)
        return trm::ToUtf8(text);
    const SingleBytePage* table = SingleByte(page);
    if (!table)
        return {};
    std::string out;
    out.reserve(text.size());
    for (char16_t unit : text) {
        auto found = table->toByte.find(unit);
        if (found != table->toByte.end()) {
            out += found->second;
        } else {
            out += defaultChar;
            usedDefault = true;
        }
    }
    return out;
}

// Hands a converted text to a Windows-style output buffer: a size of 0 asks for the size.
template <class Char>
int Deliver(const std::basic_string<Char>& text, Char* out, int outSize) {
    // The count includes a terminator only if InputOf put one into the text; none is added here. A
    // buffer of exactly the text's size is enough, and a shorter one is left untouched.
    if (outSize == 0)
        return static_cast<int>(text.size());
    if (text.size() > static_cast<std::size_t>(outSize)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(text.begin(), text.end(), out);
    return static_cast<int>(text.size());
}

template <class Char>
bool IsValidRequest(const Char* text, int textLength, const void* out, int outSize) {
    // A length of 0 is refused, and -1 is the one negative length let through. The output pointer
    // may be null only when the call just asks for the size.
    return text && textLength != 0 && textLength >= -1 && outSize >= 0 && (outSize == 0 || out);
}

template <class Char>
std::basic_string_view<Char> InputOf(const Char* text, int textLength) {
    if (textLength != -1)
        return {text, static_cast<std::size_t>(textLength)};
    // With -1 the terminator belongs to the input, so "abc" is converted as four characters and
    // the output ends in a null as well.
    return {text, std::char_traits<Char>::length(text) + 1};
}

// Folds by fixed offsets: U+042F becomes U+044F (+0x20) and U+0401 becomes U+0451 (+0x50). U+00D7,
// the multiplication sign, lies among the Latin capitals but is no letter. Other characters stay
// as they are.
char16_t FoldCase(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x410 && c <= 0x42F))
        return static_cast<char16_t>(c + 0x20);
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<char16_t>(c + 0x50);
    return c;
}

int Sign(int value) {
    return (value > 0) - (value < 0);
}

}  // namespace

int lstrcmpW(LPCWSTR a, LPCWSTR b) {
    // Compares code units, not by a locale's order. A null string counts as empty, and Sign cuts
    // the result to -1, 0 or 1.
    return Sign(trm::View(a).compare(trm::View(b)));
}

int lstrcmpiW(LPCWSTR a, LPCWSTR b) {
    std::u16string_view left = trm::View(a);
    std::u16string_view right = trm::View(b);
    const std::size_t common = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < common; ++i) {
        const char16_t x = FoldCase(left[i]);
        const char16_t y = FoldCase(right[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // The common part is equal after folding, so the shorter string sorts first.
    if (left.size() == right.size())
        return 0;
    return left.size() < right.size() ? -1 : 1;
}

int lstrlenW(LPCWSTR text) {
    return static_cast<int>(trm::StrLen(text));
}

LPWSTR lstrcpynW(LPWSTR destination, LPCWSTR source, int maxLength) {
    if (!destination || maxLength <= 0)
        return destination;
    std::u16string_view text = trm::View(source);
    // maxLength counts the terminator: 4 with "abcdef" copies "abc" and a null, and 1 writes just
    // the null.
    const std::size_t count = std::min(text.size(), static_cast<std::size_t>(maxLength - 1));
    std::copy_n(text.data(), count, destination);
    destination[count] = u'\0';
    return destination;
}

UINT GetACP() {
    return kAnsiPage;
}

UINT GetOEMCP() {
    return kOemPage;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int textLength, LPWSTR wide, int wideSize) {
    const UINT page = ResolvePage(codePage);
    if (!page || !IsValidRequest(text, textLength, wide, wideSize)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string_view input = InputOf(text, textLength);
    // Without the flag, malformed UTF-8 is not an error; DecodeUtf8 turns it into U+FFFD.
    if (page == CP_UTF8 && (flags & MB_ERR_INVALID_CHARS) && trm::InvalidUtf8At(input) != std::string_view::npos) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return Deliver(trm::FromCodePage(page, input), wide, wideSize);
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR text, int textLength, LPSTR narrow, int narrowSize,
                        LPCSTR defaultChar, BOOL* usedDefaultChar) {
    const UINT page = ResolvePage(codePage);
    if (!page || !IsValidRequest(text, textLength, narrow, narrowSize)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    bool usedDefault = false;
    std::string out = Encode(page, InputOf(text, textLength), defaultChar ? *defaultChar : '?', usedDefault);
    // Written before Deliver runs, so the caller gets the answer for a size query or a too small
    // buffer too.
    if (usedDefaultChar)
        *usedDefaultChar = usedDefault ? TRUE : FALSE;
    return Deliver(out, narrow, narrowSize);
}

BOOL CharToOemW(LPCWSTR text, LPSTR oem) {
    if (!text || !oem) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string out = trm::ToCodePage(kOemPage, trm::View(text));
    // The buffer needs one byte for each UTF-16 unit plus one for the terminator. The text is
    // fully converted before the copy, so both pointers may name the same memory.
    std::memcpy(oem, out.c_str(), out.size() + 1);
    return TRUE;
}

BOOL CharToOemBuffW(LPCWSTR text, LPSTR oem, DWORD length) {
    if (!text || !oem) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string out = trm::ToCodePage(kOemPage, std::u16string_view(text, length));
    // Exactly length bytes are written, with no terminator; a null inside the text is converted
    // like any other character.
    std::memcpy(oem, out.data(), out.size());
    return TRUE;
}

// ---- Numbers in wide text ----

namespace {

bool IsTextConversion(char c) {
    return c == 's' || c == 'S' || c == 'c' || c == 'C' || c == '[' || c == 'n';
}

// The pattern for the C library: long is 32-bit here, so "l" of an integer conversion goes and
// "I64" becomes "ll"; the pattern ends before a text conversion, which is not served.
std::string NarrowPattern(std::u16string_view pattern) {
    const std::string wide = trm::ToUtf8(pattern);
    std::string out;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        out += wide[i];
        if (wide[i] != '%')
            continue;
        std::size_t j = i + 1;
        if (j < wide.size() && wide[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        std::string spec;
        // Collects a suppressing star and the field width, which stay in front of the size prefix.
        while (j < wide.size() && (wide[j] == '*' || (wide[j] >= '0' && wide[j] <= '9')))
            spec += wide[j++];
        if (wide.compare(j, 3, "I64") == 0) {
            spec += "ll";
            j += 3;
        } else if (wide.compare(j, 2, "ll") == 0 || wide.compare(j, 2, "hh") == 0) {
            spec += wide.substr(j, 2);
            j += 2;
        } else if (j < wide.size() && (wide[j] == 'l' || wide[j] == 'h' || wide[j] == 'L')) {
            // "%ld" loses its l because the caller's long has 32 bits, while "%lf" keeps it, since
            // there it selects double.
            const bool integer = j + 1 < wide.size() && std::strchr("diuxXo", wide[j + 1]);
            if (!(wide[j] == 'l' && integer))
                spec += wide[j];
            ++j;
        }
        // Drops the '%' already copied and ends the pattern: "%d %s" becomes "%d ", so the
        // conversions before the text one are still stored and counted.
        if (j >= wide.size() || IsTextConversion(wide[j])) {
            out.pop_back();
            return out;
        }
        out += spec + wide[j];
        i = j;
    }
    return out;
}

}  // namespace

int _wtoi(LPCWSTR text) {
    // Numbers are ASCII: the UTF-8 bytes of any other character end them as they end the text.
    const long long value = std::strtoll(trm::ToUtf8(trm::View(text)).c_str(), nullptr, 10);
    // strtoll saturates at 64 bits and this clamp at 32, so "3000000000" gives 2147483647. Text
    // without a number gives 0.
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

double _wtof(LPCWSTR text) {
    return std::strtod(trm::ToUtf8(trm::View(text)).c_str(), nullptr);
}

int swscanf(LPCWSTR text, LPCWSTR format, ...) {
    // The same value as the C library's EOF, which vsscanf returns when the input ends before the
    // first conversion.
    if (!text || !format)
        return -1;
    const std::string narrow = trm::ToUtf8(trm::View(text));
    const std::string pattern = NarrowPattern(trm::View(format));
    va_list args;
    va_start(args, format);
    const int stored = std::vsscanf(narrow.c_str(), pattern.c_str(), args);
    va_end(args);
    return stored;
}

namespace trm {

std::u16string FromCodePage(UINT codePage, std::string_view text) {
    const UINT page = ResolvePage(codePage);
    if (page == CP_UTF8)
        return FromUtf8(text);
    // An unknown code page was resolved to 0, has no table and yields an empty string.
    const SingleBytePage* table = SingleByte(page);
    if (!table)
        return {};
    std::u16string out(text.size(), u'\0');
    // The cast to unsigned char keeps bytes from 0x80 up from becoming negative indexes where char
    // is signed.
    std::transform(text.begin(), text.end(), out.begin(),
                   [table](char byte) { return table->toWide[static_cast<unsigned char>(byte)]; });
    return out;
}

std::string ToCodePage(UINT codePage, std::u16string_view text) {
    bool usedDefault = false;
    return Encode(ResolvePage(codePage), text, '?', usedDefault);
}

}  // namespace trm
