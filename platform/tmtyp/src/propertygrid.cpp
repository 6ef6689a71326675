// The property grid of the stand-in host: lists the named properties of an object of the active
// document through the entity's own property operations, and sets one from the text a person
// types, read as the type the property has now (a number stays a number, a text a text), for
// the script verb and for the host's command alike.
#include "tmtyp/propertygrid.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tmtyp/document.h"
#include "tmtyp/events.h"
#include "tmtyp/objbase.h"
#include "tmtyp/objmanager.h"
#include "win/eventlog.h"
#include "win/oleauto.h"
#include "win/propertygrid.h"
#include "win/text.h"

namespace {

std::string StatusText(HRESULT status) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
    return text;
}

// A text that reads as a whole finite number (blanks at both ends aside).
bool ReadFiniteNumber(LPCWSTR text, TRMVariant& number) {
    return number.ParseText(TRMVT_DOUBLE, text) && std::isfinite(number.ToDouble());
}

// Whether the number, rounded, is a value of the whole-number type T.
template <class T>
bool InRange(double number) {
    const double rounded = std::round(number);
    return rounded >= static_cast<double>(std::numeric_limits<T>::min()) &&
           rounded <= static_cast<double>(std::numeric_limits<T>::max());
}

ITmEntity* EntityOf(int number) {
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
    return document ? dynamic_cast<ITmEntity*>(document->objectByNumber(number)) : nullptr;
}

// A value the grid or the object turns down is what a person sees refused: the grid goes on and
// shows the value the property keeps (standard output, and the event log under "properties").
void TellRefusal(int object, const std::u16string& name, const std::u16string& value, HRESULT status) {
    TRMVariant kept;
    if (ITmEntity* entity = EntityOf(object); !entity || FAILED(entity->GetProperty(name.c_str(), kept)))
        kept.SetEmpty();
    const std::string line = "property " + trm::ToUtf8(name) + " refused \"" + trm::ToUtf8(value) + "\"" +
                             (status == DISP_E_TYPEMISMATCH ? " (not a value of its kind)" : "") + ": it keeps " +
                             trm::ToUtf8(kept.ToText().GetString());
    trm::LogEvent("properties", line);
    std::cout << line << "\n";
}

class PropertyGrid final : public trm::IPropertyGrid {
public:
    bool List(int object, std::vector<std::u16string>& lines) override {
        ITmEntity* entity = EntityOf(object);
        TrmArray<TrmStringW> names;
        if (!entity || FAILED(entity->GetPropertyNames(names)))
            return entity != nullptr;
        for (INT i = 0; i < names.GetSize(); ++i) {
            TRMVariant value;
            const HRESULT status = entity->GetProperty(names.ElementAt(i), value);
            std::u16string line(names.ElementAt(i).GetString());
            line += u" = ";
            line += SUCCEEDED(status) ? value.ToText().GetString() : u"?";
            lines.push_back(line);
        }
        return true;
    }

    std::string Set(int object, const std::u16string& name, const std::u16string& value) override {
        if (!EntityOf(object))
            return "no such object";
        const HRESULT status = trm::SetTypedProperty(object, name, value);
        if (status == S_OK)
            return "";
        if (status == S_FALSE || status == DISP_E_TYPEMISMATCH) {
            TellRefusal(object, name, value, status);
            return "";
        }
        return "the object refused " + trm::ToUtf8(name) + " = " + trm::ToUtf8(value) + " (" + StatusText(status) + ")";
    }
};

PropertyGrid gGrid;
const bool gGridInstalled = (trm::SetPropertyGrid(&gGrid), true);

}  // namespace

namespace trm {

std::optional<TRMVariant> TypedLike(const TRMVariant& current, const std::u16string& typed) {
    const LPCWSTR text = typed.c_str();
    TRMVariant number;
    switch (current.GetType()) {
    case TRMVT_INT:
        if (!ReadFiniteNumber(text, number) || !InRange<INT>(number.ToDouble()))
            return std::nullopt;
        return TRMVariant(number.ToInt());
    case TRMVT_DOUBLE:
        if (!ReadFiniteNumber(text, number))
            return std::nullopt;
        return number;
    case TRMVT_UINT:
        // Words such as colours are also typed in hexadecimal ("0xFF0000").
        if (number.ParseText(TRMVT_UINT, text))
            return number;
        if (!ReadFiniteNumber(text, number) || !InRange<UINT>(number.ToDouble()))
            return std::nullopt;
        return TRMVariant(number.ToUInt());
    case TRMVT_BOOL:
        if (number.ParseText(TRMVT_BOOL, text))
            return number;
        if (!ReadFiniteNumber(text, number))
            return std::nullopt;
        return TRMVariant(number.ToBool());
    default:
        return TRMVariant(TrmStringW(text));
    }
}

HRESULT SetTypedProperty(int object, const std::u16string& name, const std::u16string& typed) {
    ITmEntity* entity = EntityOf(object);
    if (!entity)
        return E_INVALIDARG;
    TRMVariant current;
    entity->GetProperty(name.c_str(), current);
    const std::optional<TRMVariant> value = TypedLike(current, typed);
    if (!value)
        return DISP_E_TYPEMISMATCH;
    const HRESULT status = entity->SetProperty(name.c_str(), *value);
    if (FAILED(status))
        return status;
    // The grid's edit ends here: sinks that apply changes made outside their commands (a
    // route tube's new size) hear it as the end of the host's edit.
    gpTmObjManager->updateObject(entity, 0);
    TmFireCommand(u"edit", false);
    return status;
}

}  // namespace trm
