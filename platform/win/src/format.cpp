// printf formatting of wide strings. There is no printf for char16_t, so each conversion of a
// number goes through the narrow snprintf and is widened, while texts and characters are
// spliced in directly (a narrow one converted from the ANSI code page).
#include "win/format.h"

#include <charconv>
#include <cstdio>

#include "win/strings.h"
#include "win/text.h"

namespace {

// Argument width named by the length modifier. Default, Long32 and Wide are all read as a 32-bit
// int for numbers; Long32 and Wide matter for texts and characters, where they ask for the wide
// form.
enum class ArgSize { Default, Char, Short, Long32, Long64, Pointer, Wide };

// A narrow printf pattern held by value, so Narrow can return it without allocating.
struct NarrowPattern {
    char text[48];
};

// One parsed conversion. A width or precision of -1 means the pattern gave none, which differs
// from an explicit precision of 0.
struct Directive {
    std::string flags;
    int width = -1;
    int precision = -1;
    ArgSize size = ArgSize::Default;
    char conversion = 0;

    bool LeftAligned() const { return flags.find('-') != std::string::npos; }

    // The narrow pattern of this directive with `lengthModifier` in place of the caller's.
    NarrowPattern Narrow(const char* lengthModifier) const {
        NarrowPattern pattern{};
        char* out = pattern.text;
        // The last four bytes are held back for a two-letter length modifier, the conversion
        // character and the terminating zero, which the zeroed buffer supplies. Flags, width and
        // precision stop at this limit.
        char* const end = pattern.text + sizeof pattern.text - 4;
        *out++ = '%';
        for (char flag : flags) {
            if (out < end)
                *out++ = flag;
        }
        if (width >= 0)
            out = std::to_chars(out, end, width).ptr;
        if (precision >= 0 && out < end) {
            *out++ = '.';
            out = std::to_chars(out, end, precision).ptr;
        }
        // The caller's modifier was already applied when the argument was fetched, so the one
        // written here matches the widened value: "%-8hd" becomes "%-8lld".
        while (*lengthModifier)
            *out++ = *lengthModifier++;
        *out = conversion;
        return pattern;
    }
};

std::u16string FromAnsi(std::string_view text) {
    return trm::FromCodePage(CP_ACP, text);
}

// Walks the pattern once, pulling arguments in step with it. An instance serves one Run, which
// moves the result out, and the pattern's characters must outlive it.
class Formatter {
public:
    // Works on a copy of the argument list, so the caller's own list isn't advanced; the
    // destructor ends the copy.
    Formatter(std::u16string_view pattern, va_list args) : m_pattern(pattern) { va_copy(m_args, args); }
    ~Formatter() { va_end(m_args); }
    Formatter(const Formatter&) = delete;
    Formatter& operator=(const Formatter&) = delete;

    std::u16string Run() {
        while (m_pos < m_pattern.size()) {
            const WCHAR c = m_pattern[m_pos++];
            // A lone percent sign at the very end of the pattern has no conversion after it and is
            // copied as it is.
            if (c != u'%' || m_pos == m_pattern.size())
                m_out += c;
            else
                Convert();
        }
        return std::move(m_out);
    }

private:
    // Gives zero past the end, so the parsing code can look ahead without its own bounds checks.
    WCHAR Peek() const { return m_pos < m_pattern.size() ? m_pattern[m_pos] : u'\0'; }

    // Consumes the token if the pattern continues with it, and otherwise leaves the position
    // alone. substr shortens itself near the end, so a token cut off there doesn't match.
    bool Take(std::u16string_view token) {
        if (m_pattern.substr(m_pos, token.size()) != token)
            return false;
        m_pos += token.size();
        return true;
    }

    // A star takes the number from the arguments, so this must run in pattern order: width, then
    // precision, then the value itself. Without any digits the result is 0, which makes "%.f" a
    // precision of 0.
    int Number() {
        if (Take(u"*"))
            return va_arg(m_args, int);
        int value = 0;
        while (Peek() >= u'0' && Peek() <= u'9')
            value = value * 10 + (m_pattern[m_pos++] - u'0');
        return value;
    }

    Directive Parse() {
        Directive d;
        while (std::u16string_view(u"-+ #0").find(Peek()) != std::u16string_view::npos && Peek())
            d.flags += static_cast<char>(m_pattern[m_pos++]);
        // A width can't start with 0 here, because the loop above has already taken any leading
        // zero as a flag.
        if (Peek() == u'*' || (Peek() >= u'1' && Peek() <= u'9')) {
            d.width = Number();
            // A negative width from a star means left alignment: -6 becomes the flag '-' and the
            // width 6.
            if (d.width < 0) {
                d.flags += '-';
                d.width = -d.width;
            }
        }
        if (Take(u".")) {
            // A negative precision from a star counts as no precision at all.
            d.precision = Number();
            if (d.precision < 0)
                d.precision = -1;
        }
        d.size = ParseSize();
        // A character outside ASCII becomes '?', which Convert treats as unknown. At the end of
        // the pattern the conversion is zero, with the same outcome.
        d.conversion = Peek() < 0x80 ? static_cast<char>(Peek()) : '?';
        if (m_pos < m_pattern.size())
            ++m_pos;
        return d;
    }

    // Longer tokens are tried before their own prefixes: "hh" before "h", "ll" before "l", "I64"
    // and "I32" before "I". In another order "%lld" would read as "l" with a conversion of 'l'.
    ArgSize ParseSize() {
        if (Take(u"hh"))
            return ArgSize::Char;
        if (Take(u"h"))
            return ArgSize::Short;
        if (Take(u"ll") || Take(u"I64") || Take(u"q") || Take(u"j"))
            return ArgSize::Long64;
        if (Take(u"I32"))
            return ArgSize::Long32;
        if (Take(u"I") || Take(u"z") || Take(u"t"))
            return ArgSize::Pointer;
        if (Take(u"w"))
            return ArgSize::Wide;
        // long is 32-bit in the callers' contracts, and long double is a double.
        if (Take(u"l") || Take(u"L"))
            return ArgSize::Long32;
        return ArgSize::Default;
    }

    void Convert() {
        // Remembers where the directive began, so that an unknown one can be copied out unchanged.
        const std::size_t start = m_pos;
        const Directive d = Parse();
        switch (d.conversion) {
        case '%':
            m_out += u'%';
            break;
        case 'd':
        case 'i':
            Signed(d);
            break;
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            Unsigned(d);
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            AppendNarrow(d.Narrow(""), va_arg(m_args, double));
            break;
        case 'c':
        case 'C':
            Character(d);
            break;
        case 's':
        case 'S':
            Text(d);
            break;
        case 'p':
            AppendNarrow(d.Narrow(""), va_arg(m_args, void*));
            break;
        // The argument is still consumed, so that the conversions after it read their own values.
        case 'n':
            // Writing through a pointer taken from the pattern is never done.
            static_cast<void>(va_arg(m_args, void*));
            break;
        default:
            // An unknown directive appears in the output as written and takes no value argument,
            // though a star within it has already taken its own.
            m_out += u'%';
            m_out += m_pattern.substr(start, m_pos - start);
            break;
        }
    }

    // Char and short arguments arrive promoted to int and are narrowed here, so "%hhd" of 200
    // prints -56. All sizes are then widened to long long to share one pattern form.
    void Signed(const Directive& d) {
        long long value = 0;
        switch (d.size) {
        case ArgSize::Char:
            value = static_cast<signed char>(va_arg(m_args, int));
            break;
        case ArgSize::Short:
            value = static_cast<short>(va_arg(m_args, int));
            break;
        case ArgSize::Long64:
            value = va_arg(m_args, long long);
            break;
        case ArgSize::Pointer:
            value = va_arg(m_args, std::ptrdiff_t);
            break;
        default:
            value = va_arg(m_args, int);
            break;
        }
        AppendNarrow(d.Narrow("ll"), value);
    }

    // The unsigned twin of Signed: narrowing comes before widening, so "%hx" of -1 prints ffff.
    void Unsigned(const Directive& d) {
        unsigned long long value = 0;
        switch (d.size) {
        case ArgSize::Char:
            value = static_cast<unsigned char>(va_arg(m_args, unsigned));
            break;
        case ArgSize::Short:
            value = static_cast<unsigned short>(va_arg(m_args, unsigned));
            break;
        case ArgSize::Long64:
            value = va_arg(m_args, unsigned long long);
            break;
        case ArgSize::Pointer:
            value = va_arg(m_args, std::size_t);
            break;
        default:
            value = va_arg(m_args, unsigned);
            break;
        }
        AppendNarrow(d.Narrow("ll"), value);
    }

    // %c and %lc take a wide character, %hc and %C a narrow one; %lC and %wC a wide one.
    void Character(const Directive& d) {
        // A character is passed as an int whichever width it has, so it is fetched before the
        // choice between narrow and wide.
        const int value = va_arg(m_args, int);
        const bool narrow = d.conversion == 'c' ? d.size == ArgSize::Short
                                                : d.size != ArgSize::Long32 && d.size != ArgSize::Wide;
        if (!narrow) {
            const WCHAR c = static_cast<WCHAR>(value);
            Pad(std::u16string_view(&c, 1), d);
            return;
        }
        const char c = static_cast<char>(value);
        Pad(FromAnsi(std::string_view(&c, 1)), d);
    }

    // %s and %ls take a wide text, %hs and %S a narrow one; %lS and %wS a wide one.
    void Text(const Directive& d) {
        const bool narrow = d.conversion == 's' ? d.size == ArgSize::Short
                                                : d.size != ArgSize::Long32 && d.size != ArgSize::Wide;
        std::u16string text;
        if (narrow) {
            const char* value = va_arg(m_args, const char*);
            // A null pointer prints as "(null)", which the precision and width below then treat
            // like any other text.
            text = value ? FromAnsi(value) : u"(null)";
        } else {
            const WCHAR* value = va_arg(m_args, const WCHAR*);
            text = value ? std::u16string(trm::View(value)) : u"(null)";
        }
        // The precision counts UTF-16 units after conversion, not source bytes. A narrow text is
        // therefore read up to its terminator even when a precision is given.
        if (d.precision >= 0 && static_cast<std::size_t>(d.precision) < text.size())
            text.resize(static_cast<std::size_t>(d.precision));
        Pad(text, d);
    }

    // Fills with blanks up to the width and never cuts: "%5s" of "ab" gets three blanks in front,
    // "%-5s" three behind. The zero flag has no effect on texts.
    void Pad(std::u16string_view text, const Directive& d) {
        const std::size_t fill = d.width > 0 && static_cast<std::size_t>(d.width) > text.size()
                                     ? static_cast<std::size_t>(d.width) - text.size()
                                     : 0;
        if (!d.LeftAligned())
            m_out.append(fill, u' ');
        m_out += text;
        if (d.LeftAligned())
            m_out.append(fill, u' ');
    }

    template <class T>
    void AppendNarrow(const NarrowPattern& pattern, T value) {
        char small[128];
        const int length = std::snprintf(small, sizeof small, pattern.text, value);
        // Covers both an snprintf error and an empty result, such as "%.0d" of 0.
        if (length <= 0)
            return;
        std::string large;
        const char* text = small;
        // snprintf reports the full length even when it had to cut, so a second call with room for
        // the terminator gets it all. "%f" of 1e200 needs 208 characters and takes this path.
        if (static_cast<std::size_t>(length) >= sizeof small) {
            large.resize(static_cast<std::size_t>(length) + 1);
            std::snprintf(large.data(), large.size(), pattern.text, value);
            text = large.data();
        }
        // Going through unsigned char keeps a byte above 0x7F from being sign-extended into a
        // wrong wide character.
        for (int i = 0; i < length; ++i)
            m_out += static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
    }

    std::u16string_view m_pattern;
    std::size_t m_pos = 0;
    va_list m_args;
    std::u16string m_out;
};

}  // namespace

namespace trm {

std::u16string FormatV(std::u16string_view pattern, va_list args) {
    // The formatter lives for this one expression, so its view of the pattern stays valid
    // throughout.
    return Formatter(pattern, args).Run();
}

std::u16string Format(const WCHAR* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    std::u16string text = FormatV(View(pattern), args);
    va_end(args);
    return text;
}

}  // namespace trm
