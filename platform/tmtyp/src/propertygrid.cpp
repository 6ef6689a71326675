// The property grid of the stand-in host: lists the named properties of an object of the active
// document through the entity's own property operations, and sets one from the text a person
// types, read as the type the property has now (a number stays a number, a text a text), for
// the script verb and for the host's command alike.
#include "tmtyp/propertygrid.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tmtyp/document.h"
#include "tmtyp/events.h"
#include "tmtyp/objbase.h"
#include "tmtyp/objmanager.h"
#include "win/propertygrid.h"
#include "win/text.h"

namespace {

std::string StatusText(HRESULT status) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
    return text;
}

ITmEntity* EntityOf(int number) {
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
    return document ? dynamic_cast<ITmEntity*>(document->objectByNumber(number)) : nullptr;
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
        return "the object refused " + trm::ToUtf8(name) + " = " + trm::ToUtf8(value) + " (" + StatusText(status) + ")";
    }
};

PropertyGrid gGrid;
const bool gGridInstalled = (trm::SetPropertyGrid(&gGrid), true);

}  // namespace

namespace trm {

std::optional<double> ParseTypedNumber(std::u16string_view typed) {
    std::string text = ToUtf8(typed);
    for (char& c : text)
        if (c == ',')
            c = '.';
    const char* start = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    if (end == start)
        return std::nullopt;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

TRMVariant TypedLike(const TRMVariant& current, const std::u16string& typed) {
    const TRMVariant text{TrmStringW(typed.c_str())};
    switch (current.GetType()) {
    case TRMVT_INT:
        return TRMVariant(text.ToInt());
    case TRMVT_DOUBLE:
        return TRMVariant(text.ToDouble());
    case TRMVT_UINT:
        return TRMVariant(text.ToUInt());
    case TRMVT_BOOL:
        return TRMVariant(text.ToBool());
    default:
        return text;
    }
}

HRESULT SetTypedProperty(int object, const std::u16string& name, const std::u16string& typed) {
    ITmEntity* entity = EntityOf(object);
    if (!entity)
        return E_INVALIDARG;
    TRMVariant current;
    entity->GetProperty(name.c_str(), current);
    const HRESULT status = entity->SetProperty(name.c_str(), TypedLike(current, typed));
    if (FAILED(status))
        return status;
    // The grid's edit ends here: sinks that apply changes made outside their commands (a
    // route tube's new size) hear it as the end of the host's edit.
    gpTmObjManager->updateObject(entity, 0);
    TmFireCommand(u"edit", false);
    return status;
}

}  // namespace trm
