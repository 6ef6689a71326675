// The text converter, recorded.
#include "tmtyp/textconverter.h"

#include <string>

#include "tmtyp/objmanager.h"
#include "win/eventlog.h"
#include "win/text.h"

namespace {

void Log(const std::string& what, LPCWSTR text) {
    trm::LogEvent("textconv", what + " " + (text ? trm::ToUtf8(text) : std::string("null")));
}

bool IsHex(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// Length of a "\U+XXXX" escape at `at` (0 when there is none) and its character.
size_t UnicodeEscape(const std::u16string& text, size_t at, char16_t& character) {
    if (text.compare(at, 3, u"\\U+") != 0 || at + 7 > text.size())
        return 0;
    unsigned code = 0;
    for (size_t i = at + 3; i < at + 7; ++i) {
        const char16_t c = text[i];
        if (!IsHex(c))
            return 0;
        code = code * 16 + (c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10);
    }
    character = static_cast<char16_t>(code);
    return 7;
}

// Plain text of a run that holds no stacked text.
std::u16string PlainRun(const std::u16string& text) {
    std::u16string plain;
    for (size_t at = 0; at < text.size();) {
        char16_t character = 0;
        if (const size_t length = UnicodeEscape(text, at, character)) {
            plain += character;
            at += length;
        } else if (text.compare(at, 2, u"\\\\") == 0) {
            plain += u'\\';
            at += 2;
        } else {
            plain += text[at++];
        }
    }
    return plain;
}

std::u16string PlainText(const std::u16string& text) {
    std::u16string plain;
    size_t at = 0;
    while (at < text.size()) {
        const size_t stack = text.find(u"\\S", at);
        const size_t end = stack == std::u16string::npos ? std::u16string::npos : text.find(u';', stack);
        if (end == std::u16string::npos) {
            plain += PlainRun(text.substr(at));
            break;
        }
        plain += PlainRun(text.substr(at, stack - at));
        const std::u16string stacked = text.substr(stack + 2, end - stack - 2);
        const size_t caret = stacked.find(u'^');
        const std::u16string upper = PlainRun(stacked.substr(0, caret));
        const std::u16string lower = caret == std::u16string::npos ? std::u16string() : PlainRun(stacked.substr(caret + 1));
        plain += upper;
        if (!upper.empty() && !lower.empty())
            plain += u' ';
        plain += lower;
        at = end + 1;
    }
    return plain;
}

class TmTextConverter final : public ITmTextConverter {
public:
    TmTextConverter() { addInterface(IID_ITmTextConverter, static_cast<ITmTextConverter*>(this)); }

    const CLSID* getClassID() override { return &CLSID_TmTextConverter; }

    HRESULT getText(TrmStringW& text) override {
        text = m_text.c_str();
        return S_OK;
    }

    HRESULT setText(LPCWSTR text) override {
        Log("setText", text);
        m_text = text ? text : u"";
        return S_OK;
    }

    HRESULT setText2(LPCWSTR text) override {
        Log("setText2", text);
        m_text = text ? text : u"";
        return S_OK;
    }

    HRESULT addSubscript(LPCWSTR text) override {
        Log("addSubscript", text);
        if (!text)
            return E_INVALIDARG;
        m_text += u"\\S^";
        m_text += text;
        m_text += u';';
        return S_OK;
    }

    HRESULT addTolerance(LPCWSTR upper, LPCWSTR lower, INT) override {
        Log("addTolerance", upper);
        Log("addTolerance lower", lower);
        if (!upper || !lower)
            return E_INVALIDARG;
        m_text += u"\\S";
        m_text += upper;
        m_text += u'^';
        m_text += lower;
        m_text += u';';
        return S_OK;
    }

    HRESULT setFormattedText(LPCWSTR text) override {
        m_text = text ? text : u"";
        return S_OK;
    }

    HRESULT getPlainText(TrmStringW& text) override {
        text = PlainText(m_text).c_str();
        return S_OK;
    }

    static HRESULT Create(ITmObject** out) {
        *out = new TmTextConverter;
        return S_OK;
    }

private:
    std::u16string m_text;
};

const bool gRegistered =
    (trm::RegisterPlatformClass(CLSID_TmTextConverter, &TmTextConverter::Create, u"Text converter"), true);

}  // namespace
