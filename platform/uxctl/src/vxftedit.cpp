// VxFtEdit: the content is kept as elements; the rich edit shows its plain text.
#include "uxctl/vxftedit.h"

#include "win/richedit.h"

namespace {

// Converts between a list of elements (text runs, underlined or not, and stacked pairs) and a
// formatted string with backslash codes. Inserting and loading change m_elements and then call
// ShowText, which puts the flattened text in the window; GetFormattedText and FindStacked read the
// elements, not the window. Underlined runs are written between \L and \l, a stacked pair as \S,
// the upper text, ^, the lower text and a semicolon.
void AppendEscaped(std::u16string& out, const std::u16string& text, std::u16string_view special) {
    for (char16_t ch : text) {
        // With backslash, ^ and ; as specials the text a^b becomes a\^b, which ReadUntil turns
        // back into a^b.
        if (special.find(ch) != std::u16string_view::npos)
            out += u'\\';
        out += ch;
    }
}

// Reads characters up to one of `stops` (not escaped); false at an unfinished escape.
bool ReadUntil(std::u16string_view text, std::size_t& at, std::u16string_view stops, std::u16string& out) {
    while (at < text.size() && stops.find(text[at]) == std::u16string_view::npos) {
        if (text[at] == u'\\') {
            if (++at >= text.size())
                return false;
        }
        out += text[at++];
    }
    // Also true when the text ran out without a stop, so the caller must still compare at with the
    // size.
    return true;
}

}  // namespace

BOOL VxFtEdit::Create(DWORD style, const RECT& rect, HWND parent, UINT id) {
    return CreateEx(0, RICHEDIT_CLASSW, u"", style | WS_CHILD, rect, CWnd::FromHandle(parent), id);
}

void VxFtEdit::ShowText() {
    if (m_hWnd)
        ::SetWindowTextW(m_hWnd, GetPlainText());
}

void VxFtEdit::Reset() {
    m_elements.clear();
    ShowText();
}

void VxFtEdit::InsertText(LPCWSTR text, BOOL underline) {
    if (!text || !*text)
        return;
    // Text with the same underline state joins the last run; a stacked pair is never extended, so
    // text after it starts a new element.
    if (!m_elements.empty() && !m_elements.back().stacked && m_elements.back().underline == !!underline)
        m_elements.back().text += text;
    else
        m_elements.push_back({false, !!underline, text, {}});
    ShowText();
}

void VxFtEdit::InsertStacked(LPCWSTR upper, LPCWSTR lower) {
    m_elements.push_back({true, false, upper ? upper : u"", lower ? lower : u""});
    ShowText();
}

TrmStringW VxFtEdit::GetFormattedText() const {
    std::u16string out;
    for (const Element& element : m_elements) {
        if (element.stacked) {
            out += u"\\S";
            AppendEscaped(out, element.text, u"\\^;");
            out += u'^';
            AppendEscaped(out, element.lower, u"\\^;");
            out += u';';
            continue;
        }
        if (element.underline)
            out += u"\\L";
        // Outside a stack only the backslash has a meaning, so ^ and ; are written as they are.
        AppendEscaped(out, element.text, u"\\");
        if (element.underline)
            out += u"\\l";
    }
    return out.c_str();
}

BOOL VxFtEdit::LoadFormattedText(LPCWSTR formatted) {
    const std::u16string_view text = formatted ? formatted : u"";
    std::vector<Element> elements;
    bool underline = false;
    std::size_t at = 0;
    // A malformed text empties the control; the earlier content is not kept.
    auto fail = [this] {
        Reset();
        return FALSE;
    };
    while (at < text.size()) {
        if (text.substr(at, 2) == u"\\L" || text.substr(at, 2) == u"\\l") {
            // The state lasts until the next switch and survives a stacked pair: \Lab\S1^2;c\l
            // gives an underlined ab, the pair 1 over 2 and an underlined c.
            underline = text[at + 1] == u'L';
            at += 2;
            continue;
        }
        if (text.substr(at, 2) == u"\\S") {
            at += 2;
            Element stacked{true, false, {}, {}};
            // The ++at steps over the ^ before the lower part is read. A missing ^ or ; shows as
            // at having reached the end.
            if (!ReadUntil(text, at, u"^", stacked.text) || at >= text.size() || !ReadUntil(text, ++at, u";", stacked.lower) ||
                at >= text.size())
                return fail();
            ++at;
            elements.push_back(std::move(stacked));
            continue;
        }
        Element run{false, underline, {}, {}};
        if (text[at] == u'\\') {
            // Here a backslash can only be the first of a doubled one, as the switches and \S were
            // taken above; any other pair, or a backslash at the very end, fails the load.
            if (at + 1 >= text.size() || text[at + 1] != u'\\')
                return fail();
            run.text = u"\\";
            at += 2;
        } else {
            run.text = text[at++];
        }
        // Characters arrive one at a time and are merged by the same rule as in InsertText, so a
        // loaded run is one element and not one per character.
        if (!elements.empty() && !elements.back().stacked && elements.back().underline == underline)
            elements.back().text += run.text;
        else
            elements.push_back(std::move(run));
    }
    m_elements = std::move(elements);
    ShowText();
    return TRUE;
}

BOOL VxFtEdit::FindStacked(TrmStringW& before, TrmStringW& upper, TrmStringW& lower) const {
    // Gathers the plain runs before the first pair, where the search stops. Without a pair the
    // three outputs stay untouched.
    std::u16string ahead;
    for (const Element& element : m_elements) {
        if (!element.stacked) {
            ahead += element.text;
            continue;
        }
        before = ahead.c_str();
        upper = element.text.c_str();
        lower = element.lower.c_str();
        return TRUE;
    }
    return FALSE;
}

TrmStringW VxFtEdit::GetPlainText() const {
    std::u16string out;
    for (const Element& element : m_elements) {
        if (!element.stacked) {
            out += element.text;
            continue;
        }
        out += element.text;
        // A space parts the halves only when both have text: 1 over 2 shows as "1 2", a lone 1 as
        // "1".
        if (!element.text.empty() && !element.lower.empty())
            out += u' ';
        out += element.lower;
    }
    return out.c_str();
}
