// Platform parameters: the global values and each document's set in front of them.
#include "tmtyp/defparams.h"

#include <charconv>
#include <string>

#include "tmtyp/document.h"
#include "tmtyp/propertygrid.h"
#include "tmtyp/settingspages.h"
#include "tmtyp/events.h"
#include "win/eventlog.h"
#include "win/oleauto.h"
#include "win/text.h"
#include "win/userdriver.h"

namespace {

// Looks parameters up by number in layers and passes changes through checks. A set with a fallback
// answers from its own values and then from the fallback; a manager without one, asked in document
// scope, tries the active document's set first. The typed getters build on getValue and turn an
// absent parameter into false, zero or empty text. Typed text and the edit event both end in
// setValue, which asks the validators, stores the value and then announces it. The platform
// defaults are filled in at the first look-up that reaches the global manager.
ITmDefParamManager gGlobalParams;
// Runners by page id; showSettingsPage leaves a page without one to the user driver.
std::map<std::u16string, trm::SettingsPageRunner, std::less<>> gSettingsPages;

// The platform's own defaults: the display values of position leaders (origin mark size, text
// height, colour "by layer", oblique, separator, balloon diameter from the text height, head
// shape balloons, origin mark a dot, horizontal, automatic text place and order, text style,
// the size of the other mark), and the name of the default specification template.
void SetPlatformDefaults(ITmDefParamManager& params) {
    const std::pair<INT, TRMVariant> defaults[] = {
        {5043, TRMVariant(1.0)}, {5044, TRMVariant(3.5)}, {5045, TRMVariant(static_cast<INT>(0xFF000000))},
        {5046, TRMVariant(0.0)}, {5051, TRMVariant(u",")}, {5053, TRMVariant(0.0)},
        {5055, TRMVariant(2)},   {5056, TRMVariant(1)},   {5057, TRMVariant(0)},
        {5058, TRMVariant(0)},   {5059, TRMVariant(0)},   {5065, TRMVariant(u"Standard")},
        {6052, TRMVariant(1.0)}, {5042, TRMVariant(u"Simple")}};
    for (const auto& [id, value] : defaults) {
        // A value set before the first look-up is kept, since the defaults come in only at that
        // moment.
        if (!params.values().count(id))
            params.setDefaultValue(id, value);
    }
}

// Set at the first look-up rather than while the modules load, before the allocator is there.
bool gDefaultsPending = true;

// The constant exists for its initialiser, which registers the hook as the module loads. A reset
// empties the global values, lets the next look-up fill the defaults again, and points
// gpTmDefParamManager back at the global manager.
const bool gResetHooked = (trm::AddResetHook([] {
                               gGlobalParams.clear();
                               gDefaultsPending = true;
                               gpTmDefParamManager = &gGlobalParams;
                           }),
                           true);

// What a typed text reads as by its own form, for a parameter that holds no value to type it.
TRMVariant KindOfText(const std::u16string& typed) {
    const std::string text = trm::ToUtf8(typed);
    const char* end = text.data() + text.size();
    INT whole = 0;
    // The whole text must be read, not just its start. "12" is a whole number; "12.5" stops at the
    // point and "3000000000" overflows INT, so both go on to the double; "12 mm" and an empty text
    // fail both tests and count as text. The value returned shows the kind only, not the number
    // typed.
    if (const auto read = std::from_chars(text.data(), end, whole); read.ec == std::errc() && read.ptr == end)
        return TRMVariant(0);
    double number = 0.0;
    if (const auto read = std::from_chars(text.data(), end, number); read.ec == std::errc() && read.ptr == end)
        return TRMVariant(0.0);
    return TRMVariant(u"");
}

std::string ValueText(const TRMVariant& value) {
    return trm::ToUtf8(trm::View(value.ToText().GetString()));
}

}  // namespace

ITmDefParamManager* gpTmDefParamManager = &gGlobalParams;

namespace {

// The largest INT. A double holds it exactly, so the lower bound -kAnyWhole - 1 in the register is
// exactly -2147483648, with no integer overflow on the way.
constexpr double kAnyWhole = 2147483647.0;
// Three full bytes, 16777215.
constexpr double kLargestColour = 0xFFFFFF;
// Sizes on a drawing: far above ten thousand they cover any sheet.
constexpr double kLargestSize = 10000.0;

// The parameters the plug-ins read: the platform's own (leaders, the specification template),
// the pipe options, the route display and the piping command's switches.
constexpr TmParamSpec kRegister[] = {
    {1051, TmOptionKind::Switch, 0, 1},
    {1074, TmOptionKind::Switch, 0, 1},
    {5042, TmOptionKind::Text, 0, 0},
    {5043, TmOptionKind::Number, 0, kLargestSize},
    {5044, TmOptionKind::Number, 0.01, kLargestSize},
    // A colour word, or the platform's "by layer" and "by block" marks above the colours.
    {5045, TmOptionKind::Whole, -kAnyWhole - 1, kAnyWhole},
    {5046, TmOptionKind::Number, -85, 85},
    {5047, TmOptionKind::Text, 0, 0},
    {5051, TmOptionKind::Text, 0, 0},
    {5053, TmOptionKind::Number, 0, kLargestSize},
    {5055, TmOptionKind::Whole, 0, 3},
    {5056, TmOptionKind::Whole, 0, 3},
    {5057, TmOptionKind::Whole, 0, 2},
    {5058, TmOptionKind::Whole, 0, 2},
    {5059, TmOptionKind::Whole, 0, 1},
    {5061, TmOptionKind::Switch, 0, 1},
    {5062, TmOptionKind::Whole, 0, kAnyWhole},
    {5063, TmOptionKind::Switch, 0, 1},
    {5064, TmOptionKind::Switch, 0, 1},
    {5065, TmOptionKind::Text, 0, 0},
    {5066, TmOptionKind::Switch, 0, 1},
    {6052, TmOptionKind::Number, 0, kLargestSize},
    {14154, TmOptionKind::Number, 0, kLargestSize},
    {14155, TmOptionKind::Switch, 0, 1},
    {16001, TmOptionKind::Number, 0, 1000},
    {16002, TmOptionKind::Number, 0, 1000},
    {16003, TmOptionKind::Colour, 0, kLargestColour},
    {16005, TmOptionKind::Colour, 0, kLargestColour},
    {16006, TmOptionKind::Number, 1, kLargestSize},
    {16007, TmOptionKind::Whole, 1, 180},
    {16008, TmOptionKind::Switch, 0, 1},
    {16009, TmOptionKind::Switch, 0, 1},
    {16010, TmOptionKind::Colour, 0, kLargestColour},
    {16011, TmOptionKind::Colour, 0, kLargestColour},
    {16012, TmOptionKind::Colour, 0, kLargestColour},
    {16013, TmOptionKind::Colour, 0, kLargestColour},
    {16014, TmOptionKind::Colour, 0, kLargestColour},
    {16015, TmOptionKind::Colour, 0, kLargestColour},
    {16016, TmOptionKind::Colour, 0, kLargestColour},
    {16017, TmOptionKind::Colour, 0, kLargestColour},
    {16018, TmOptionKind::Colour, 0, kLargestColour},
    {16019, TmOptionKind::Colour, 0, kLargestColour},
    {16020, TmOptionKind::Colour, 0, kLargestColour},
    {16022, TmOptionKind::Whole, 1, 255},
    {22604, TmOptionKind::Switch, 0, 1},
    {22607, TmOptionKind::Switch, 0, 1},
    {22608, TmOptionKind::Text, 0, 0},
};

}  // namespace

// Null for a number that is not in the register. The result points into the constant table, so it
// stays valid and is not to be freed.
const TmParamSpec* TmRegisteredParam(INT id) {
    for (const TmParamSpec& spec : kRegister) {
        if (spec.id == id)
            return &spec;
    }
    return nullptr;
}

bool ITmDefParamManager::Find(INT id, INT scope, TRMVariant& value) {
    // Only the global manager holds the defaults; a document's set gets them through its fallback.
    if (this == &gGlobalParams && gDefaultsPending) {
        gDefaultsPending = false;
        SetPlatformDefaults(gGlobalParams);
    }
    if (m_fallback) {
        auto own = m_values.find(id);
        if (own != m_values.end()) {
            value = own->second;
            return true;
        }
        // The scope is dropped on purpose: in document scope a global fallback would turn to the
        // active document's set, which would fall back to it again without end.
        return m_fallback->Find(id, 0, value);
    }
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
    // The comparison with `this` keeps a manager from asking itself for ever. If the active
    // document holds 5.0 for 5044 and the global value is 3.5, document scope gives 5.0 and any
    // other scope 3.5.
    if (scope == kTmScopeDocument && document && document->getParams() != this &&
        document->getParams()->Find(id, scope, value))
        return true;
    auto found = m_values.find(id);
    if (found == m_values.end())
        return false;
    value = found->second;
    return true;
}

HRESULT ITmDefParamManager::getValue(TRMVariant& value, INT id, INT scope, INT) {
    // Emptied first, so that S_FALSE comes with an empty value and not with what the caller had in
    // it.
    value.SetEmpty();
    const bool found = Find(id, scope, value);
    trm::LogEvent("defparams", "getValue " + std::to_string(id) + " " + std::to_string(scope) + " -> " +
                                   (found ? ValueText(value) : std::string("absent")));
    return found ? S_OK : S_FALSE;
}

bool ITmDefParamManager::getBool(INT id, INT scope, INT reserved) {
    TRMVariant value;
    // An absent parameter and one that is stored as false look the same here; a caller who needs
    // the difference must use getValue.
    return getValue(value, id, scope, reserved) == S_OK && value.ToBool();
}

TrmStringW ITmDefParamManager::getString(INT id, INT scope, INT reserved) {
    TRMVariant value;
    return getValue(value, id, scope, reserved) == S_OK ? value.ToText() : TrmStringW();
}

INT ITmDefParamManager::getInt(INT id, INT scope, INT reserved) {
    TRMVariant value;
    return getValue(value, id, scope, reserved) == S_OK ? value.ToInt() : 0;
}

double ITmDefParamManager::getDouble(INT id, INT scope, INT reserved) {
    TRMVariant value;
    return getValue(value, id, scope, reserved) == S_OK ? value.ToDouble() : 0.0;
}

HRESULT ITmDefParamManager::setValue(INT id, const TRMVariant& value, INT scope, INT) {
    // The scope only tells validators and listeners what is being set: the value goes into this
    // manager whatever the scope, so a document's value has to be set on the document's own set.
    const TmParamKey key{id, scope};
    const HRESULT verdict = TmFireParamValidate(key, value);
    trm::LogEvent("defparams", "setValue " + std::to_string(id) + " " + ValueText(value) + " -> " +
                                   std::to_string(verdict));
    // Any answer but S_OK refuses the change, S_FALSE too, and is handed back to the caller with
    // the old value still in place.
    if (verdict != S_OK)
        return verdict;
    // Stored before the listeners are told, so that one who looks the parameter up on this manager
    // finds the new value.
    m_values[id] = value;
    TmFireParamChanged(key, value);
    return S_OK;
}

HRESULT ITmDefParamManager::typeValue(INT id, const std::u16string& typed, INT scope) {
    TRMVariant held;
    // The value in force, which may come from the fallback or the active document, sets the kind
    // the text is read as. Only when there is none does the text's own form decide.
    if (getValue(held, id, scope) != S_OK)
        held = KindOfText(typed);
    // Text that does not fit the kind ends here, before any validator is asked.
    const std::optional<TRMVariant> value = trm::TypedLike(held, typed);
    if (!value) {
        trm::LogEvent("defparams", "typeValue " + std::to_string(id) + " " + trm::ToUtf8(typed) + " -> not a value of its kind");
        return DISP_E_TYPEMISMATCH;
    }
    return setValue(id, *value, scope);
}

HRESULT ITmDefParamManager::editValue(INT id, HWND owner, INT scope) {
    TmParamEditRecord record;
    record.id = id;
    record.scope = scope;
    // The result is not needed: for an absent parameter the editor starts from an empty value.
    getValue(record.value, id, scope);
    TmFireDocumentEvent(kTmDocumentEventEditParameter, &record, owner);
    trm::LogEvent("defparams", "editValue " + std::to_string(id) + " -> " + std::to_string(record.result));
    // An edited value passes the same validators as any other, and their refusal is returned as it
    // is. An edit that did not end in S_OK changes nothing and gives S_FALSE.
    return record.result == S_OK ? setValue(id, record.value, scope) : S_FALSE;
}

HRESULT ITmDefParamManager::setDefaultValue(INT id, const TRMVariant& value) {
    // Goes in without validators or listeners and replaces a value already held, which is why
    // SetPlatformDefaults looks before it calls this.
    m_values[id] = value;
    return S_OK;
}

HRESULT ITmDefParamManager::resetValue(INT id) {
    // In a set with a fallback, the next look-up then gives the fallback's value. S_FALSE means
    // that this manager held none of its own.
    return m_values.erase(id) ? S_OK : S_FALSE;
}

INT ITmDefParamManager::showSettingsPage(HWND owner, LPCWSTR pageId, INT) {
    trm::PageWait wait;
    wait.title = trm::View(pageId);
    const auto page = gSettingsPages.find(wait.title);
    // A registered runner takes precedence over the user driver, and only its answer 1 counts as
    // confirmed.
    const bool confirmed = page != gSettingsPages.end() ? page->second(owner) == 1 : trm::GetUserDriver().SettingsPage(wait);
    trm::LogEvent("defparams", "showSettingsPage " + trm::ToUtf8(wait.title) + " -> " + (confirmed ? "OK" : "Cancel"));
    return confirmed ? 1 : 0;
}

void trm::SetSettingsPage(const std::u16string& pageId, SettingsPageRunner runner) {
    // An empty runner takes the page's entry away, after which the page goes to the user driver
    // again; removing an unknown page does nothing.
    if (runner)
        gSettingsPages[pageId] = runner;
    else
        gSettingsPages.erase(pageId);
}
