// An entity's own parameter values, read through to its document's parameters when unset.
#include "tmtyp/entityparams.h"

#include <string>

#include "tmtyp/document.h"
#include "win/eventlog.h"
#include "win/text.h"

namespace {

// Keeps an entity's values in a map by id and answers every getter through one lookup, Find, so
// what counts as set is decided in a single place. The typed setters end in Set, which logs the
// value and stores it; resetValue takes the entry out, and reads reach the defaults again. An id
// found nowhere reads as 0, false or empty text, and only getString tells this apart, by S_FALSE.
void Log(const std::string& text) {
    trm::LogEvent("entity", text);
}

std::string ValueText(const TRMVariant& value) {
    return trm::ToUtf8(trm::View(value.ToText().GetString()));
}

}  // namespace

bool TmEntityParamSet::Find(INT id, TRMVariant& value) const {
    const auto own = m_values.find(id);
    if (own != m_values.end()) {
        value = own->second;
        return true;
    }
    // The global manager serves only an entity without a document; a document whose getParams
    // gives null means not found.
    ITmDefParamManager* defaults = m_document ? m_document->getParams() : gpTmDefParamManager;
    return defaults && defaults->getValue(value, id, 0) == S_OK;
}

INT TmEntityParamSet::getInt(INT id) {
    TRMVariant value;
    return Find(id, value) ? value.ToInt() : 0;
}

bool TmEntityParamSet::getBool(INT id) {
    TRMVariant value;
    return Find(id, value) && value.ToBool();
}

double TmEntityParamSet::getDouble(INT id) {
    TRMVariant value;
    return Find(id, value) ? value.ToDouble() : 0.0;
}

HRESULT TmEntityParamSet::getString(TrmStringW& text, INT id) {
    TRMVariant value;
    const bool found = Find(id, value);
    text = found ? value.ToText() : TrmStringW();
    return found ? S_OK : S_FALSE;
}

HRESULT TmEntityParamSet::Set(INT id, const TRMVariant& value) {
    Log("set " + std::to_string(id) + " " + ValueText(value));
    m_values[id] = value;
    return S_OK;
}

HRESULT TmEntityParamSet::setInt(INT id, INT value) {
    return Set(id, TRMVariant(value));
}

HRESULT TmEntityParamSet::setDouble(INT id, double value) {
    return Set(id, TRMVariant(value));
}

HRESULT TmEntityParamSet::setString(INT id, LPCWSTR text) {
    // A null text is stored as an empty string, which still counts as set and hides the document's
    // value.
    return Set(id, TRMVariant(text ? text : u""));
}

HRESULT TmEntityParamSet::resetValue(INT id) {
    Log("reset " + std::to_string(id));
    return m_values.erase(id) ? S_OK : S_FALSE;
}
