// The text converter, recorded.
#include "tmtyp/textconverter.h"

#include <string>

#include "tmtyp/formattedtext.h"
#include "tmtyp/objmanager.h"
#include "win/eventlog.h"
#include "win/text.h"

namespace {

// A null text is written as the word null, so the log tells it apart from an empty string.
void Log(const std::string& what, LPCWSTR text) {
    trm::LogEvent("textconv", what + " " + (text ? trm::ToUtf8(text) : std::string("null")));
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
        // A null text clears the converter just as an empty one does, and it is not an error here,
        // unlike in the two add methods.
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
        // The part before the caret is left empty, so only the lower half of the stack is filled:
        // adding "2" to "H" stores H\S^2; and the semicolon ends the stack.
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
        // Upper and lower share one stack, so "+0.1" and "-0.2" append \S+0.1^-0.2; to the text.
        // Both are checked first, so a refused call leaves the text unchanged.
        m_text += u"\\S";
        m_text += upper;
        m_text += u'^';
        m_text += lower;
        m_text += u';';
        return S_OK;
    }

    // Stores the string as given, codes included, and leaves no log entry.
    HRESULT setFormattedText(LPCWSTR text) override {
        m_text = text ? text : u"";
        return S_OK;
    }

    HRESULT getPlainText(TrmStringW& text) override {
        // Worked out afresh on each call; the stored text keeps its codes.
        text = trm::FormattedPlainText(m_text).c_str();
        return S_OK;
    }

    static HRESULT Create(ITmObject** out) {
        *out = new TmTextConverter;
        return S_OK;
    }

private:
    std::u16string m_text;
};

// The comma expression makes the registration run during static initialization and yields true for
// the constant.
const bool gRegistered =
    (trm::RegisterPlatformClass(CLSID_TmTextConverter, &TmTextConverter::Create, u"Text converter"), true);

}  // namespace
