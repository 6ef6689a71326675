/*
 * Converts between UTF-8 and UTF-16, and between the raw bytes of file names and UTF-16. The
 * conversions share one decoder, which always moves forward and reports bad input as U+FFFD, and
 * one encoder. Code that must tell valid bytes from bad ones encodes the decoded character again
 * and compares it with the bytes read. No state is kept between calls.
 */
#include "win/text.h"

namespace trm {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at `pos`, advancing it; malformed input yields U+FFFD.
char32_t DecodeUtf8(std::string_view s, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(s[pos++]);
    if (lead < 0x80)
        return lead;
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || lead > 0xF4)
        return kReplacement;
    // Keeps the payload bits of the lead byte: 5, 4 or 3 for one, two or three following bytes. E2
    // 82 AC starts with 2 and grows to 0x82, then 0x20AC.
    char32_t code = lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        // The byte that breaks the sequence is not consumed, so E2 82 41 gives U+FFFD and then
        // "A".
        if (pos >= s.size() || (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80)
            return kReplacement;
        code = (code << 6) | (static_cast<unsigned char>(s[pos++]) & 0x3F);
    }
    return code > 0x10FFFF ? kReplacement : code;
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::u16string FromUtf8(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t code = DecodeUtf8(utf8, pos);
        if (code < 0x10000) {
            out += static_cast<char16_t>(code);
            continue;
        }
        // Splits the 20 bits left into a surrogate pair: U+1F600 gives 0xF600, hence D83D and
        // DE00.
        code -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (code >> 10));
        out += static_cast<char16_t>(0xDC00 | (code & 0x3FF));
    }
    return out;
}

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        bool highSurrogate = code >= 0xD800 && code < 0xDC00;
        // Joins a high surrogate with the low one after it and skips that unit; a surrogate
        // without its partner becomes U+FFFD.
        if (highSurrogate && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (code >= 0xD800 && code < 0xE000) {
            code = kReplacement;
        }
        AppendUtf8(out, code);
    }
    return out;
}

// A byte that is no part of UTF-8 text stands for itself as a lone low surrogate, U+DC80 to U+DCFF:
// no well-formed text holds one, so the name's bytes come back as they were.
constexpr char16_t kByteMark = 0xDC00;

std::u16string FromFileName(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t start = pos;
        const char32_t code = DecodeUtf8(bytes, pos);
        std::string again;
        AppendUtf8(again, code);
        // The comparison catches what DecodeUtf8 lets through, such as C0 80, which decodes to 0
        // but encodes as the single byte 00. A real U+FFFD in the name encodes back to its own
        // bytes and is kept.
        if ((code >= 0xD800 && code < 0xE000) || bytes.substr(start, pos - start) != again) {
            out += static_cast<char16_t>(kByteMark + static_cast<unsigned char>(bytes[start]));
            // Only the first byte is marked; those after it are decoded afresh, as a valid
            // character may start there.
            pos = start + 1;
            continue;
        }
        out += FromUtf8(again);
    }
    return out;
}

std::string ToFileName(std::u16string_view name) {
    std::string out;
    out.reserve(name.size());
    std::size_t done = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        // The low half of a proper pair can lie in the same range, but belongs to a character and
        // is no marked byte.
        const bool pairEnd = i > 0 && name[i - 1] >= 0xD800 && name[i - 1] < 0xDC00;
        if (c < kByteMark + 0x80 || c > kByteMark + 0xFF || pairEnd)
            continue;
        out += ToUtf8(name.substr(done, i - done));
        out += static_cast<char>(c - kByteMark);
        // Everything before done has been written, so the next stretch of ordinary text starts
        // here.
        done = i + 1;
    }
    return out + ToUtf8(name.substr(done));
}

std::size_t InvalidUtf8At(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t code = DecodeUtf8(text, pos);
        std::string again;
        AppendUtf8(again, code);
        const bool surrogate = code >= 0xD800 && code < 0xE000;
        // Returns the offset where the bad sequence starts: 1 for "a" followed by FF.
        if (surrogate || text.substr(start, pos - start) != again)
            return start;
    }
    return std::string_view::npos;
}

std::size_t StrLen(const WCHAR* text) {
    if (!text)
        return 0;
    std::size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

// The view does not own its characters, so the text must outlive it. Null gives an empty view.
std::u16string_view View(const WCHAR* text) {
    return text ? std::u16string_view(text, StrLen(text)) : std::u16string_view();
}

}  // namespace trm
