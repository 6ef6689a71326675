// The style manager of the host, recorded.
#include "tmtyp/stylemanager.h"

#include <memory>
#include <string>
#include <vector>

#include "office/office.h"
#include "win/eventlog.h"
#include "win/text.h"
#include "win/userdriver.h"

namespace {

// Keeps named text styles, two line kinds and the current style values in memory, and logs the
// queries made of them under "style". Callers reach the single static manager through
// gpTmStyleManager, get borrowed ITmTextStyle pointers from it and then read or change a style
// directly. Reset builds the starting state, both at construction and from the reset hook, and
// destroys the earlier styles, so a style pointer must not be kept across it.
constexpr double kCharAdvance = 0.7;

// The host's style settings as its XML holds them; the settings node is the drafting element,
// and the specification's styles object is found beside it.
constexpr const char* kStyleSettings = R"(<StyleSettings>
  <Drafting Standard="ESKD"/>
  <Specification>
    <SpecificationStylesObject UID="4EB7C0045C6353C2"/>
  </Specification>
</StyleSettings>)";

void Log(const std::string& text) {
    trm::LogEvent("style", text);
}

std::string Text(LPCWSTR text) {
    return text ? trm::ToUtf8(text) : std::string("null");
}

class TmTextStyle final : public ITmTextStyle {
public:
    TmTextStyle(LPCWSTR name, double height, double widthFactor)
        : m_name(name), m_height(height), m_widthFactor(widthFactor) {}

    HRESULT getName(TrmStringW& name) override {
        name = m_name;
        return S_OK;
    }

    // Only the font name is kept; the other values go to the log alone. A null style name means
    // this style, while a different name is refused and leaves the font as it was.
    HRESULT setFont(LPCWSTR styleName, LPCWSTR fontName, INT charset, bool bold, INT italic, INT pitch) override {
        Log("setFont " + Text(styleName) + " " + Text(fontName) + " " + std::to_string(charset) + " " +
            std::to_string(bold) + " " + std::to_string(italic) + " " + std::to_string(pitch));
        if (!fontName || (styleName && !(m_name == styleName)))
            return E_INVALIDARG;
        m_font = fontName;
        return S_OK;
    }

    HRESULT getFont(TrmStringW& fontName) override {
        fontName = m_font;
        return S_OK;
    }

    double getHeight() override { return m_height; }

    HRESULT setHeight(double height) override { return SetPositive(m_height, height); }

    double getWidthFactor() override { return m_widthFactor; }

    HRESULT setWidthFactor(double factor) override { return SetPositive(m_widthFactor, factor); }

    // The width is estimated from the text length, not from the font: five characters at height
    // 2.5 give 5 * 0.7 * 2.5 = 8.75.
    double getTextWidth(LPCWSTR text) override {
        return text ? static_cast<double>(trm::StrLen(text)) * kCharAdvance * m_height : 0.0;
    }

    bool Named(LPCWSTR name) const { return name && m_name == name; }

private:
    // A height or a width factor: a style takes only a positive one.
    static HRESULT SetPositive(double& field, double value) {
        // Zero is refused along with negatives, and the field then keeps its last value.
        if (value <= 0)
            return E_INVALIDARG;
        field = value;
        return S_OK;
    }

    TrmStringW m_name;
    TrmStringW m_font = u"txt";
    double m_height;
    double m_widthFactor;
};

class TmStyleManager final : public ITmStyleManager {
public:
    TmStyleManager() { Reset(); }

    void Reset() {
        // Clearing frees the style objects. Standard goes in first because the null-name lookup
        // and the default name both read the front of the list.
        m_styles.clear();
        m_styles.push_back(std::make_unique<TmTextStyle>(u"Standard", 2.5, 1.0));
        m_lines[0] = TmLineKind{0, 50};
        m_lines[1] = TmLineKind{0, 25};
        m_kind = 0;
        m_name = u"Standard";
        m_scale = 1.0;
        m_draftingMode = 0;
        IUnknown* node = nullptr;
        trm::LoadXmlNode(kStyleSettings, u"/StyleSettings/Drafting", &node);
        // setSettingsNode takes a reference of its own, so the local one is released afterwards. A
        // null node is passed on as well, since that drops the node held before.
        setSettingsNode(node);
        if (node)
            node->Release();
    }

    // A new style starts with height 2.5 and width factor 1.0; an existing one is returned with
    // its values unchanged. A null or empty name creates nothing.
    ITmTextStyle* ensureStyle(LPCWSTR name) override {
        Log("ensureStyle " + Text(name));
        if (!name || !*name)
            return nullptr;
        TmTextStyle* style = Find(name);
        return style ? style : addTextStyle(name, 2.5, 1.0);
    }

    // A null name asks for the first style, whereas an unknown name gives null and is not added.
    ITmTextStyle* getStyleByName(LPCWSTR name) override {
        Log("getStyleByName " + Text(name));
        return name ? Find(name) : m_styles.front().get();
    }

    HRESULT getDefaultStyle(INT kind, TrmStringW& name) override {
        Log("getDefaultStyle " + std::to_string(kind));
        return m_styles.front()->getName(name);
    }

    HRESULT getStyleName(INT kind, TrmStringW& name) override {
        Log("getStyleName " + std::to_string(kind));
        name.Empty();
        if (kind != 1)
            return E_INVALIDARG;
        return m_styles.front()->getName(name);
    }

    INT getLineType(INT kind, ITmDocument*) override {
        Log("getLineType " + std::to_string(kind));
        // Kinds count from 1 and the array from 0, so kind 2 reads m_lines[1]; any other kind
        // gives -1.
        return ValidLineKind(kind) ? m_lines[kind - 1].lineType : -1;
    }

    INT getLineWeight(INT kind, ITmDocument*) override {
        Log("getLineWeight " + std::to_string(kind));
        return ValidLineKind(kind) ? m_lines[kind - 1].lineWeight : -1;
    }

    HRESULT getSettingsNode(IUnknown** node, INT which) override {
        Log("getSettingsNode " + std::to_string(which));
        if (!node)
            return E_POINTER;
        *node = m_settingsNode;
        if (!m_settingsNode)
            return S_FALSE;
        // The caller receives a reference of its own and has to release it. With S_FALSE the node
        // is null and there is nothing to release.
        m_settingsNode->AddRef();
        return S_OK;
    }

    INT getCurrentKind() override {
        Log("getCurrentKind");
        return m_kind;
    }

    HRESULT getCurrentName(TrmStringW& name) override {
        Log("getCurrentName");
        name = m_name;
        return S_OK;
    }

    double getScale(bool current) override {
        Log(current ? "getScale current" : "getScale");
        return m_scale;
    }

    INT getDraftingMode() override {
        Log("getDraftingMode");
        return m_draftingMode;
    }

    // No search for an existing name is made here. Find returns the earliest match, so a later
    // style of the same name is not found by name.
    ITmTextStyle* addTextStyle(LPCWSTR name, double height, double widthFactor) override {
        m_styles.push_back(std::make_unique<TmTextStyle>(name, height, widthFactor));
        return m_styles.back().get();
    }

    void setLineKind(INT kind, const TmLineKind& values) override {
        if (ValidLineKind(kind))
            m_lines[kind - 1] = values;
    }

    // The dialog is a settings page of the platform.
    INT editStyles(INT command, INT first, INT second) override {
        trm::PageWait wait;
        wait.title = u"Drafting styles";
        const bool confirmed = trm::GetUserDriver().SettingsPage(wait);
        Log("editStyles " + std::to_string(command) + " " + std::to_string(first) + " " + std::to_string(second) + " -> " +
            (confirmed ? "OK" : "Cancel"));
        return confirmed ? 1 : 0;
    }

    void setCurrent(INT kind, LPCWSTR name, double scale, INT draftingMode) override {
        m_kind = kind;
        m_name = name ? name : u"";
        m_scale = scale;
        m_draftingMode = draftingMode;
    }

    // The new node is referenced before the old one is released, so passing the node already held
    // cannot destroy it between the two steps.
    void setSettingsNode(IUnknown* node) override {
        if (node)
            node->AddRef();
        if (m_settingsNode)
            m_settingsNode->Release();
        m_settingsNode = node;
    }

private:
    static bool ValidLineKind(INT kind) { return kind == 1 || kind == 2; }

    TmTextStyle* Find(LPCWSTR name) {
        for (const auto& style : m_styles) {
            if (style->Named(name))
                return style.get();
        }
        return nullptr;
    }

    // Held by unique_ptr so that style pointers given to callers stay valid when the vector grows.
    std::vector<std::unique_ptr<TmTextStyle>> m_styles;
    TmLineKind m_lines[2];
    INT m_kind = 0;
    TrmStringW m_name;
    double m_scale = 1.0;
    INT m_draftingMode = 0;
    IUnknown* m_settingsNode = nullptr;
};

TmStyleManager gStyleManager;

// The comma expression registers the hook during static initialisation and leaves true as the
// value. The hook also points the global back at this manager, in case it was redirected.
const bool gResetHooked = (trm::AddResetHook([] {
                               gStyleManager.Reset();
                               gpTmStyleManager = &gStyleManager;
                           }),
                           true);

}  // namespace

ITmStyleManager* gpTmStyleManager = &gStyleManager;
