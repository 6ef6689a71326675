// `gpTmDefParamManager`: the platform's parameters by id. The global manager holds the values
// plug-ins set at start-up and the user changed; each document has a set of its own (its
// `getParams`) that answers its own values first and the global ones behind them.
//
// Scopes: 0x8000 reads the active document's set, then the global values; any other scope
// reads the global values. Changes go through the event sinks: validated first (a refusal
// leaves the value), reported after. Calls are logged under the source "defparams".
#pragma once

#include <map>
#include <string>

#include "tmtyp/values.h"
#include "utb/trmstring.h"
#include "win/types.h"

inline constexpr INT kTmScopeDocument = 0x8000;
inline constexpr INT kTmScopeProperties = 8192;

class ITmDefParamManager {
public:
    ITmDefParamManager() = default;
    // A document's set answers its own values, then those of `fallback`.
    explicit ITmDefParamManager(ITmDefParamManager* fallback) : m_fallback(fallback) {}
    ITmDefParamManager(const ITmDefParamManager&) = delete;
    ITmDefParamManager& operator=(const ITmDefParamManager&) = delete;
    virtual ~ITmDefParamManager() = default;

    // 0 with the value; S_FALSE (and the empty value) when the parameter has none.
    virtual HRESULT getValue(TRMVariant& value, INT id, INT scope = kTmScopeDocument, INT reserved = 0);
    // The value converted; false, "" or 0 when absent.
    virtual bool getBool(INT id, INT scope = kTmScopeDocument, INT reserved = 0);
    virtual TrmStringW getString(INT id, INT scope = kTmScopeDocument, INT reserved = 0);
    virtual INT getInt(INT id, INT scope = kTmScopeDocument, INT reserved = 0);
    virtual double getDouble(INT id, INT scope = kTmScopeDocument, INT reserved = 0);
    // Asks the sinks, then stores and reports the change; a refusal answers the sinks' verdict.
    virtual HRESULT setValue(INT id, const TRMVariant& value, INT scope = kTmScopeDocument, INT reserved = 0);
    // The person types `typed` for the parameter in the platform's options: read as the type of
    // the value it holds (one that holds none reads a whole number, a number or else a text),
    // then set as setValue sets it, so a refusal keeps the value held. A text that is no value
    // of a number held is refused at once with DISP_E_TYPEMISMATCH.
    HRESULT typeValue(INT id, const std::u16string& typed, INT scope = kTmScopeDocument);
    // The person edits the value in the platform's parameter list: the sinks are offered the
    // edit first (document event 22, the dialogs owned by `owner`); a value that one of them
    // set (result 0) is stored as setValue stores it. S_FALSE when none set it.
    virtual HRESULT editValue(INT id, HWND owner, INT scope = kTmScopeDocument);
    // A default from a plug-in's start-up: stored without asking the sinks.
    virtual HRESULT setDefaultValue(INT id, const TRMVariant& value);
    // Forgets the value held here (a document's set then answers the global one).
    virtual HRESULT resetValue(INT id);
    // Shows the settings page named by `pageId` ("15002") through the user driver: 1 when the
    // person confirmed it, 0 when cancelled.
    virtual INT showSettingsPage(HWND owner, LPCWSTR pageId, INT flags);

    // The values held here (not those behind), by id.
    const std::map<INT, TRMVariant>& values() const { return m_values; }
    void clear() { m_values.clear(); }

private:
    bool Find(INT id, INT scope, TRMVariant& value);

    ITmDefParamManager* m_fallback = nullptr;
    std::map<INT, TRMVariant> m_values;
};

extern ITmDefParamManager* gpTmDefParamManager;

// The kinds of value a person types for a parameter in the platform's options.
enum class TmOptionKind { Switch, Whole, Colour, Number, Text };

// A parameter the plug-ins read, as the platform's options offer it: its kind and, for the
// numbers, the least and the largest value taken.
struct TmParamSpec {
    INT id;
    TmOptionKind kind;
    double least;
    double most;
};

// The parameter's entry in the platform's register; nullptr for an id no plug-in reads.
const TmParamSpec* TmRegisteredParam(INT id);
