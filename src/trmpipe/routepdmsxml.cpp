// Reading XML tags: plain files straight from their text in one pass, anything else through
// pugixml's tree. The plain reading is strict: whatever it is not sure the library reads the
// same way, it leaves to the library.
#include "routepdmsxml.h"

#include <array>
#include <cstring>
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
            if (*m_at != '<' || !IsNameStart(m_at[1]) || !Element())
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
        const size_t named = declaration.find("encoding");
        if (named == std::string_view::npos)
            return true;
        if (declaration.find("encoding", named + 1) != std::string_view::npos)
            return false;
        std::string_view value = declaration.substr(named + 8);
        while (!value.empty() && (IsSpace(value.front()) || value.front() == '=' || value.front() == '"' ||
                                  value.front() == '\''))
            value.remove_prefix(1);
        const size_t close = value.find_first_of("\"'");
        if (close == std::string_view::npos)
            return false;
        value = value.substr(0, close);
        return (value.size() == 5 && strncasecmp(value.data(), "utf-8", 5) == 0) ||
               (value.size() == 4 && strncasecmp(value.data(), "utf8", 4) == 0);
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

}  // namespace

bool ScanPlainXml(const std::string& text, XmlTagSink& sink) {
    return PlainScanner(text, sink).Scan();
}

bool ParseXmlTags(const std::string& text, XmlTagSink& sink, XmlFailure& failure) {
    pugi::xml_document document;
    // No parse_doctype: a document type declaration is skipped whole.
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size(), pugi::parse_default);
    if (!parsed) {
        failure.reason = parsed.description();
        failure.offset = parsed.offset;
        return false;
    }
    WalkElements(document, sink);
    return true;
}
