// Reading XML tags: plain files straight from their text in one pass, anything else through
// pugixml's tree. The plain reading is strict: whatever it is not sure the library reads the
// same way, it leaves to the library.
#include "routepdmsxml.h"

#include <iconv.h>
#include <strings.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include <pugixml.hpp>

namespace {

// The kinds of character the reading tells apart, by one look-up per character.
enum CharKind : unsigned char {
    kSpace = 1,
    kNameStart = 2,  // names in ASCII only: the library takes any byte above 127 in a name as well
    kNameChar = 4,
    kQuote = 8,
    // What a plain attribute value does not hold: a reference or a tab or line break, which the
    // library changes; a '<', which it takes; the end of the text.
    kValueEnd = 16,
};

constexpr auto kCharKinds = [] {
    std::array<unsigned char, 256> kinds{};
    for (const unsigned char c : std::string_view(" \t\r\n"))
        kinds[c] |= kSpace;
    for (int c = 0; c < 256; ++c) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':')
            kinds[c] |= kNameStart | kNameChar;
        if ((c >= '0' && c <= '9') || c == '-' || c == '.')
            kinds[c] |= kNameChar;
    }
    kinds['"'] |= kQuote;
    kinds['\''] |= kQuote;
    for (const unsigned char c : std::string_view("&<\t\r\n\0", 6))
        kinds[c] |= kValueEnd;
    return kinds;
}();

bool Is(char c, unsigned kinds) {
    return (kCharKinds[static_cast<unsigned char>(c)] & kinds) != 0;
}

bool IsSpace(char c) {
    return Is(c, kSpace);
}

bool IsNameStart(char c) {
    return Is(c, kNameStart);
}

bool IsNameChar(char c) {
    return Is(c, kNameChar);
}

const char* SkipSpaces(const char* at) {
    while (IsSpace(*at))
        ++at;
    return at;
}

const char* SkipName(const char* at) {
    while (IsNameChar(*at))
        ++at;
    return at;
}

bool StartsWith(const char* at, std::string_view prefix) {
    // The text ends in a '\0', which no prefix holds: the comparison stops there.
    return std::strncmp(at, prefix.data(), prefix.size()) == 0;
}

bool SameName(std::string_view name, std::string_view known) {
    return name.size() == known.size() && strncasecmp(name.data(), known.data(), known.size()) == 0;
}

bool IsUtf8Name(std::string_view name) {
    return SameName(name, "utf-8") || SameName(name, "utf8");
}

bool StartsWithName(std::string_view name, std::string_view known) {
    return name.size() >= known.size() && strncasecmp(name.data(), known.data(), known.size()) == 0;
}

bool NamesUtf16(std::string_view name) {
    return StartsWithName(name, "utf-16") || StartsWithName(name, "utf16") || StartsWithName(name, "ucs-2");
}

bool NamesUtf32(std::string_view name) {
    return StartsWithName(name, "utf-32") || StartsWithName(name, "utf32") || StartsWithName(name, "ucs-4");
}

// The encodings the library reads a text of bytes in, whatever they are named: UTF-8, and the
// forms of UTF-16 and UTF-32, which it tells by the bytes alone and so reads as UTF-8 when the
// text is not in them.
bool ReadAsUtf8(std::string_view name) {
    return IsUtf8Name(name) || NamesUtf16(name) || NamesUtf32(name);
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether the bytes are UTF-8 throughout: each lead byte followed by the continuation bytes it
// announces, no overlong form, no surrogate, nothing past U+10FFFF.
bool IsUtf8(std::string_view text) {
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = at + text.size();
    while (at < end) {
        // Plain ASCII, nearly all of a plant file, is passed eight bytes at a time.
        std::uint64_t eight = 0;
        if (end - at >= 8 && (std::memcpy(&eight, at, 8), (eight & 0x8080808080808080ULL) == 0)) {
            at += 8;
            continue;
        }
        if (*at < 0x80) {
            ++at;
            continue;
        }
        const unsigned char lead = *at;
        const int count = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
        if (count == 0 || end - at <= count)
            return false;
        char32_t code = lead & (0x3F >> count);
        for (int i = 1; i <= count; ++i) {
            if ((at[i] & 0xC0) != 0x80)
                return false;
            code = code << 6 | (at[i] & 0x3F);
        }
        constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (code < kLeast[count] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        at += count + 1;
    }
    return true;
}

// The encoding's value in a declaration and where it stands; an empty value when none is
// named, nothing when the declaration names one twice or leaves the value open.
struct EncodingName {
    std::string_view value;
    size_t offset = 0;  // of the value in the declaration
};

// Where the pseudo-attribute "encoding" stands in a declaration: after a blank, followed by
// blanks and '='; npos when none does.
size_t FindEncodingAttribute(std::string_view declaration, size_t from) {
    for (size_t named = declaration.find("encoding", from); named != std::string_view::npos;
         named = declaration.find("encoding", named + 1)) {
        size_t after = named + 8;
        while (after < declaration.size() && IsSpace(declaration[after]))
            ++after;
        if (named > 0 && IsSpace(declaration[named - 1]) && after < declaration.size() && declaration[after] == '=')
            return named;
    }
    return std::string_view::npos;
}

std::optional<EncodingName> FindEncodingName(std::string_view declaration) {
    const size_t named = FindEncodingAttribute(declaration, 0);
    if (named == std::string_view::npos)
        return EncodingName{};
    if (FindEncodingAttribute(declaration, named + 1) != std::string_view::npos)
        return std::nullopt;
    size_t at = declaration.find('=', named) + 1;
    while (at < declaration.size() && IsSpace(declaration[at]))
        ++at;
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
        return std::nullopt;
    const size_t close = declaration.find(declaration[at], at + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    return EncodingName{declaration.substr(at + 1, close - at - 1), at + 1};
}

// The declaration at the start of a text of bytes (after a UTF-8 mark), without its "<?xml"
// and "?>", and where it starts; nothing when the text has none.
std::optional<std::pair<std::string_view, size_t>> LeadingDeclaration(std::string_view text) {
    const size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    if (text.substr(start, 5) != "<?xml" || text.size() <= start + 5 || !IsSpace(text[start + 5]))
        return std::nullopt;
    const size_t end = text.find("?>", start);
    if (end == std::string_view::npos)
        return std::nullopt;
    return std::make_pair(text.substr(start + 5, end - start - 5), start + 5);
}

// The text converted from `from` to UTF-8 whole; false for bytes the encoding does not have.
bool ConvertToUtf8(iconv_t converter, std::string& text) {
    std::string converted(text.size() * 4 + 16, '\0');
    char* in = text.data();
    size_t inLeft = text.size();
    char* out = converted.data();
    size_t outLeft = converted.size();
    if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
        return false;
    converted.resize(converted.size() - outLeft);
    text.swap(converted);
    return true;
}

class PlainScanner {
public:
    PlainScanner(const std::string& text, XmlTagSink& sink)
        : m_at(text.c_str()), m_end(text.c_str() + text.size()), m_sink(sink) {}

    bool Scan() {
        // The library reads a text only up to its first '\0'.
        if (std::memchr(m_at, '\0', static_cast<size_t>(m_end - m_at)))
            return false;
        if (StartsWith(m_at, "\xEF\xBB\xBF"))
            m_at += 3;
        if (StartsWith(m_at, "<?xml") && !Declaration())
            return false;
        bool element = false;
        for (;;) {
            m_at = SkipSpaces(m_at);
            if (m_at == m_end)
                return element;
            if (StartsWith(m_at, "<!--")) {
                if (!SkipPast(4, "-->"))
                    return false;
                continue;
            }
            // A second element is refused by the library's reading, with its place.
            if (element || *m_at != '<' || !IsNameStart(m_at[1]) || !Element())
                return false;
            element = true;
        }
    }

private:

    // Past the `skip` characters of the opening and then past the terminator.
    bool SkipPast(size_t skip, std::string_view terminator) {
        const std::string_view rest(m_at + skip, static_cast<size_t>(m_end - m_at) - skip);
        const size_t found = rest.find(terminator);
        if (found == std::string_view::npos)
            return false;
        m_at = rest.data() + found + terminator.size();
        return true;
    }

    // The declaration at the start: taken when it names no encoding or UTF-8, since the library
    // reads some other encodings it names (Latin-1) into UTF-8.
    bool Declaration() {
        if (!IsSpace(m_at[5]))
            return false;
        const std::string_view rest(m_at, static_cast<size_t>(m_end - m_at));
        const size_t end = rest.find("?>");
        if (end == std::string_view::npos)
            return false;
        const std::string_view declaration = rest.substr(5, end - 5);
        m_at += end + 2;
        if (declaration.find('<') != std::string_view::npos)
            return false;
        const std::optional<EncodingName> named = FindEncodingName(declaration);
        if (!named)
            return false;
        return named->value.empty() || IsUtf8Name(named->value);
    }

    // The element at '<' whole: its start, its content and its end.
    bool Element() {
        if (!StartTag())
            return false;
        while (!m_open.empty()) {
            // Mostly a few blanks lie between tags: a loop finds the next '<' sooner than a call.
            const char* at = m_at;
            while (*at != '<' && *at != '\0')
                ++at;
            if (*at == '\0')
                return false;
            m_at = at;
            const bool read = IsNameStart(m_at[1]) ? StartTag() : m_at[1] == '/' ? EndTag() : CommentOrCData();
            if (!read)
                return false;
        }
        return true;
    }

    // At "<!" within an element: a comment or CDATA passed over; false for anything else.
    bool CommentOrCData() {
        if (StartsWith(m_at, "<!--"))
            return SkipPast(4, "-->");
        return StartsWith(m_at, "<![CDATA[") && SkipPast(9, "]]>");
    }

    // At '<' before a name: the tag given, and the element left open unless the tag is empty.
    // The hot loops keep their place in a local: a member written through would be stored at
    // every character, since a character may alias it.
    bool StartTag() {
        const char* name = m_at + 1;
        const char* at = SkipName(name);
        const std::string_view tag(name, static_cast<size_t>(at - name));
        m_attributes.clear();
        for (;;) {
            const char* next = SkipSpaces(at);
            if (*next == '>') {
                m_at = next + 1;
                m_sink.Open(tag, m_attributes);
                m_open.push_back(tag);
                return true;
            }
            if (*next == '/') {
                if (next[1] != '>')
                    return false;
                m_at = next + 2;
                m_sink.Open(tag, m_attributes);
                m_sink.Close();
                return true;
            }
            // An attribute after a blank only: the library refuses one right after a value.
            if (next == at || !IsNameStart(*next))
                return false;
            at = Attribute(next);
            if (!at)
                return false;
        }
    }

    // The attribute at `at` taken; the character after it, or null when it is not plain.
    const char* Attribute(const char* at) {
        const char* name = at;
        at = SkipName(at);
        const std::string_view attribute(name, static_cast<size_t>(at - name));
        at = SkipSpaces(at);
        if (*at != '=')
            return nullptr;
        at = SkipSpaces(at + 1);
        const char quote = *at;
        if (!Is(quote, kQuote))
            return nullptr;
        const char* value = ++at;
        for (;;) {
            while (!Is(*at, kQuote | kValueEnd))
                ++at;
            if (*at == quote)
                break;
            if (Is(*at, kValueEnd))
                return nullptr;
            ++at;  // the other quote
        }
        // An attribute named twice makes no XML; the library's reading refuses it with its place.
        for (const XmlAttribute& known : m_attributes)
            if (known.name == attribute)
                return nullptr;
        m_attributes.push_back({attribute, std::string_view(value, static_cast<size_t>(at - value))});
        return at + 1;
    }

    // At "</": the end of the innermost open element, by its very name.
    bool EndTag() {
        const std::string_view name = m_open.back();
        m_at += 2;
        // The names are short: compared here rather than by a call.
        for (const char c : name)
            if (*m_at++ != c)
                return false;
        if (IsNameChar(*m_at))
            return false;
        m_at = SkipSpaces(m_at);
        if (*m_at != '>')
            return false;
        ++m_at;
        m_open.pop_back();
        m_sink.Close();
        return true;
    }

    const char* m_at;
    const char* const m_end;
    XmlTagSink& m_sink;
    std::vector<std::string_view> m_open;
    std::vector<XmlAttribute> m_attributes;
};

// The elements below `root` in document order, without recursion: a file may nest deeply.
void WalkElements(pugi::xml_node root, XmlTagSink& sink) {
    std::vector<XmlAttribute> attributes;
    pugi::xml_node node = root.first_child();
    while (node) {
        if (node.type() == pugi::node_element) {
            attributes.clear();
            for (pugi::xml_attribute attribute = node.first_attribute(); attribute;
                 attribute = attribute.next_attribute())
                attributes.push_back({attribute.name(), attribute.value()});
            sink.Open(node.name(), attributes);
            if (node.first_child()) {
                node = node.first_child();
                continue;
            }
            sink.Close();
        }
        // Only elements have children: every parent left here is an element that ends.
        while (!node.next_sibling() && node.parent() != root) {
            node = node.parent();
            sink.Close();
        }
        node = node.next_sibling();
    }
}

// The library reads a text only up to a 0 byte, which no XML text holds: the text after it
// would be lost without a word.
bool HoldsNoZeroByte(const std::string& text, XmlFailure& failure) {
    const void* zero = std::memchr(text.data(), '\0', text.size());
    if (!zero)
        return true;
    failure.fault = XmlFault::kZeroByte;
    failure.offset = static_cast<const char*>(zero) - text.data();
    return false;
}

// The library takes several elements at the top, and text beside them: no XML document has them.
bool IsOneDocument(const std::string& text, const pugi::xml_document& document, XmlFailure& failure) {
    bool element = false;
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
        const pugi::xml_node_type type = node.type();
        if (type != pugi::node_element && type != pugi::node_pcdata && type != pugi::node_cdata)
            continue;
        if (element || type != pugi::node_element) {
            failure.fault = XmlFault::kSecondRoot;
            // A text's place is its first character that is no blank.
            size_t offset = static_cast<size_t>(std::max<std::ptrdiff_t>(node.offset_debug(), 0));
            while (offset < text.size() && IsSpace(text[offset]))
                ++offset;
            failure.offset = static_cast<std::ptrdiff_t>(offset);
            return false;
        }
        element = true;
    }
    if (!element)
        failure.fault = XmlFault::kNoRoot;
    return element;
}

// The library keeps every attribute of an element, one named twice too, which no XML document
// has: false with the first such element and the name, before any tag is given. The names are
// sorted, so that an element of very many attributes costs no comparison of each pair.
bool NamesEachAttributeOnce(const pugi::xml_document& document, XmlFailure& failure) {
    std::vector<std::string_view> names;
    for (pugi::xml_node node = document.first_child(); node;) {
        names.clear();
        for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute())
            names.push_back(attribute.name());
        std::sort(names.begin(), names.end());
        const auto twice = std::adjacent_find(names.begin(), names.end());
        if (twice != names.end()) {
            failure.fault = XmlFault::kAttributeTwice;
            failure.element = std::string(*twice);
            failure.offset = std::max<std::ptrdiff_t>(node.offset_debug(), 0);
            return false;
        }
        // Depth first without recursion: a file may nest deeply.
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling())
            node = node.parent();
        if (node)
            node = node.next_sibling();
    }
    return true;
}

struct OpenElement {
    std::string_view name;
    size_t offset = 0;
};

// The innermost element a text leaves open where it ends, read from the text alone: the
// library tells a file cut short from a wrong end tag by no status of its own. Nothing where
// an end tag names another element than the open one, or where no element is open.
std::optional<OpenElement> OpenAtEnd(std::string_view text) {
    constexpr size_t npos = std::string_view::npos;
    std::vector<OpenElement> open;
    const auto innermost = [&]() -> std::optional<OpenElement> {
        return open.empty() ? std::nullopt : std::optional(open.back());
    };
    size_t at = 0;
    // Past `end`, or to the end of the text when it never comes.
    const auto skipPast = [&](std::string_view end) {
        const size_t found = text.find(end, at);
        at = found == npos ? text.size() : found + end.size();
    };
    while ((at = text.find('<', at)) != npos) {
        const std::string_view rest = text.substr(at);
        if (rest.starts_with("<!--")) {
            at += 4;
            skipPast("-->");
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            at += 9;
            skipPast("]]>");
            continue;
        }
        if (rest.starts_with("<?")) {
            at += 2;
            skipPast("?>");
            continue;
        }
        if (rest.starts_with("<!")) {
            // A document type, its internal subset in brackets.
            int depth = 0;
            for (++at; at < text.size() && (text[at] != '>' || depth > 0); ++at)
                depth += text[at] == '[' ? 1 : text[at] == ']' ? -1 : 0;
            ++at;
            continue;
        }
        const bool closing = rest.starts_with("</");
        const size_t nameAt = at + (closing ? 2 : 1);
        size_t nameEnd = nameAt;
        while (nameEnd < text.size() && (IsNameChar(text[nameEnd]) || static_cast<unsigned char>(text[nameEnd]) > 127))
            ++nameEnd;
        const std::string_view name = text.substr(nameAt, nameEnd - nameAt);
        if (closing) {
            if (open.empty())
                return std::nullopt;
            // An end tag cut within its name may still be the open element's.
            const bool cut = nameEnd == text.size();
            if (cut ? !open.back().name.starts_with(name) : name != open.back().name)
                return std::nullopt;
            at = text.find('>', nameEnd);
            if (at == npos)
                return innermost();
            open.pop_back();
            ++at;
            continue;
        }
        // A start tag runs to a '>' outside its quoted values; one cut short leaves its parent open.
        char quote = 0;
        size_t end = nameEnd;
        for (; end < text.size(); ++end) {
            const char c = text[end];
            if (quote)
                quote = c == quote ? 0 : quote;
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
        }
        if (end == text.size())
            return innermost();
        if (name.empty())
            return std::nullopt;
        if (text[end - 1] != '/')
            open.push_back({name, at});
        at = end + 1;
    }
    return innermost();
}

// A text the library refuses at its end (from its last '>' on: a wrong end tag is refused at its
// name), with an element still open, is cut short; its place is its last character that is no
// blank.
bool CutShort(std::string_view text, XmlFailure& failure) {
    const size_t lastClose = text.rfind('>');
    if (lastClose != std::string_view::npos && failure.offset < static_cast<std::ptrdiff_t>(lastClose))
        return false;
    const std::optional<OpenElement> open = OpenAtEnd(text);
    if (!open)
        return false;
    size_t last = text.size();
    while (last > 0 && IsSpace(text[last - 1]))
        --last;
    failure.fault = XmlFault::kCutShort;
    failure.offset = static_cast<std::ptrdiff_t>(last > 0 ? last - 1 : 0);
    failure.element = open->name;
    failure.elementOffset = static_cast<std::ptrdiff_t>(open->offset);
    return true;
}

XmlFault FaultOf(pugi::xml_parse_status status) {
    switch (status) {
    case pugi::status_end_element_mismatch: return XmlFault::kTagsMismatch;
    case pugi::status_no_document_element: return XmlFault::kNoRoot;
    default: return XmlFault::kSyntax;
    }
}

}  // namespace

bool ScanPlainXml(const std::string& text, XmlTagSink& sink) {
    return PlainScanner(text, sink).Scan();
}

bool ParseXmlTags(const std::string& text, XmlTagSink& sink, XmlFailure& failure) {
    if (!HoldsNoZeroByte(text, failure))
        return false;
    pugi::xml_document document;
    // No parse_doctype: a document type declaration is skipped whole. Read as a fragment, the
    // text beside the document element is kept, so that it can be refused. The text is UTF-8
    // whatever its first bytes look like: a text of UTF-16 whose units hold 0 bytes, once
    // converted, would be taken for UTF-16 again.
    const pugi::xml_parse_result parsed = document.load_buffer(
        text.data(), text.size(), pugi::parse_default | pugi::parse_fragment, pugi::encoding_utf8);
    if (!parsed) {
        failure.fault = FaultOf(parsed.status);
        failure.reason = parsed.description();
        failure.offset = parsed.offset;
        CutShort(text, failure);
        return false;
    }
    if (!IsOneDocument(text, document, failure) || !NamesEachAttributeOnce(document, failure))
        return false;
    WalkElements(document, sink);
    return true;
}

namespace {

// A text of 16- or 32-bit units, told by its byte order mark or, as the library tells it, by the
// 0 bytes around its first '<'.
struct WideForm {
    std::string_view start;
    const char* units;  // the encoding the units are converted from
    const char* shown;  // the form as the person is told it
    size_t mark;        // bytes of the byte order mark, passed over
};

std::optional<WideForm> WideFormOf(std::string_view text) {
    using namespace std::string_view_literals;
    // In the library's order: the marks of UTF-32 hold those of UTF-16, "<" of UTF-32 that of UTF-16.
    static constexpr WideForm kForms[] = {
        {"\0\0\xFE\xFF"sv, "UTF-32BE", "UTF-32", 4}, {"\xFF\xFE\0\0"sv, "UTF-32LE", "UTF-32", 4},
        {"\xFE\xFF"sv, "UTF-16BE", "UTF-16", 2},     {"\xFF\xFE"sv, "UTF-16LE", "UTF-16", 2},
        {"\0\0\0<"sv, "UTF-32BE", "UTF-32", 0},      {"<\0\0\0"sv, "UTF-32LE", "UTF-32", 0},
        {"\0<"sv, "UTF-16BE", "UTF-16", 0},          {"<\0"sv, "UTF-16LE", "UTF-16", 0},
    };
    for (const WideForm& form : kForms)
        if (text.starts_with(form.start))
            return form;
    return std::nullopt;
}

// A name as XML spells an encoding: a letter, then letters, digits, '.', '_' and '-'. Anything
// else (a blank, "//IGNORE" and other suffixes the conversion would act on) names none.
bool IsEncodingName(std::string_view name) {
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0])))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
    });
}

bool KnownEncoding(const char* name) {
    const iconv_t converter = iconv_open("UTF-8", name);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(converter);
    return true;
}

// The text converted from `from` to UTF-8 whole; false for an encoding the conversion does not
// know or bytes it does not have.
bool ConvertToUtf8(const char* from, std::string& text) {
    const iconv_t converter = iconv_open("UTF-8", from);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    const bool converted = ConvertToUtf8(converter, text);
    iconv_close(converter);
    return converted;
}

// A text of 16- or 32-bit units turned into UTF-8, so that it is read as every other text is: a
// 0 unit, a second element after it and the lines of a fault are found in it alike.
XmlEncodingResult ConvertWideText(const WideForm& form, std::string& text, std::string& encoding,
                                  std::string& written) {
    std::string converted = text.substr(form.mark);
    if (!ConvertToUtf8(form.units, converted)) {
        encoding = form.shown;
        return XmlEncodingResult::kBadBytes;
    }
    const auto declaration = LeadingDeclaration(converted);
    const std::optional<EncodingName> named = declaration ? FindEncodingName(declaration->first) : EncodingName{};
    if (named && !named->value.empty()) {
        const bool sameForm =
            std::string_view(form.shown) == "UTF-16" ? NamesUtf16(named->value) : NamesUtf32(named->value);
        if (!sameForm) {
            encoding = named->value;
            written = form.shown;
            return XmlEncodingResult::kFormConflict;
        }
        // Now in UTF-8, the text says so.
        converted.replace(declaration->second + named->offset, named->value.size(), "UTF-8");
    }
    text.swap(converted);
    return XmlEncodingResult::kConverted;
}

}  // namespace

XmlEncodingResult ConvertDeclaredEncoding(std::string& text, std::string& encoding, std::string& written) {
    encoding.clear();
    written.clear();
    if (text.starts_with("\xEF\xBB\xBF\xEF\xBB\xBF"))
        return XmlEncodingResult::kDoubleMark;
    if (const std::optional<WideForm> form = WideFormOf(text))
        return ConvertWideText(*form, text, encoding, written);
    const auto declaration = LeadingDeclaration(text);
    const std::optional<EncodingName> named = declaration ? FindEncodingName(declaration->first) : EncodingName{};
    // The mark of UTF-8 says how the text is written as plainly as the declaration does.
    if (text.starts_with("\xEF\xBB\xBF") && named && !named->value.empty() && !IsUtf8Name(named->value)) {
        encoding = named->value;
        return XmlEncodingResult::kMarkConflict;
    }
    // Read as UTF-8 by the library: a text that declares no encoding, or UTF-8, or a form of
    // UTF-16 or UTF-32 its bytes are not in, or whose declaration cannot be told. A byte that is
    // no UTF-8 (a file written in a single-byte encoding it does not name) would come in as U+FFFD.
    if (!named || named->value.empty() || ReadAsUtf8(named->value)) {
        if (IsUtf8(text))
            return XmlEncodingResult::kKept;
        encoding = named && !named->value.empty() ? named->value : "UTF-8";
        return XmlEncodingResult::kBadBytes;
    }
    encoding = named->value;
    if (!IsEncodingName(encoding) || !KnownEncoding(encoding.c_str()))
        return XmlEncodingResult::kUnknown;
    // The declaration is ASCII in every encoding read here: it is put back naming UTF-8.
    const size_t valueAt = declaration->second + named->offset;
    std::string body = text.substr(valueAt + encoding.size());
    // Letters outside ASCII in a single-byte or Asian encoding all but never make UTF-8 too:
    // a text of them that does is a UTF-8 text misnamed, whose names would come in garbled.
    if (IsUtf8(body) && !IsAscii(body)) {
        written = "UTF-8";
        return XmlEncodingResult::kFormConflict;
    }
    if (!ConvertToUtf8(encoding.c_str(), body))
        return XmlEncodingResult::kBadBytes;
    text = text.substr(0, valueAt) + "UTF-8" + body;
    return XmlEncodingResult::kConverted;
}
