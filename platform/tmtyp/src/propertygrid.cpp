// The property grid of the stand-in host: lists the named properties of an object of the active
// document through the entity's own property operations, and sets one from the text a person
// types, read as the type the property has now (a number stays a number, a text a text), for
// the script verb and for the host's command alike.
#include "tmtyp/propertygrid.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tmtyp/document.h"
#include "tmtyp/events.h"
#include "tmtyp/objbase.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/stream.h"
#include "tmtyp/transactions.h"
#include "win/eventlog.h"
#include "win/oleauto.h"
#include "win/propertygrid.h"
#include "win/resource.h"
#include "win/script.h"
#include "win/strings.h"
#include "win/text.h"

namespace {

bool GridInRussian() {
    return PRIMARYLANGID(trm::UiLanguage()) == LANG_RUSSIAN;
}

// The grid's words in the session's language.
std::string GridWords(const std::string& english, const std::string& russian) {
    return GridInRussian() ? russian : english;
}

ITmEntity* EntityOf(int number) {
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
    return document ? dynamic_cast<ITmEntity*>(document->objectByNumber(number)) : nullptr;
}

// What the property holds now, for a message.
std::string Kept(ITmEntity& entity, const std::u16string& name) {
    TRMVariant kept;
    if (FAILED(entity.GetProperty(name.c_str(), kept)))
        kept.SetEmpty();
    return trm::ToUtf8(trm::View(trm::ShownText(kept).GetString()));
}

// A value the object turns down, keeping the one it holds, in words.
std::string KeptRefusal(ITmEntity& entity, const std::u16string& name, const std::u16string& value, const std::string& why) {
    const std::string named = trm::ToUtf8(name), quoted = "\"" + trm::Shortened(trm::ToUtf8(value)) + "\"";
    const std::string reason = why.empty() ? "" : " (" + why + ")";
    return GridWords("property " + named + " refused " + quoted + reason + ": it keeps " + Kept(entity, name),
                     "свойство " + named + ": значение " + quoted + " отклонено" + reason + "; остаётся " +
                         Kept(entity, name));
}

// A value the object turns down is a failed edit, as one it cannot take at all: the refusal is
// the edit's failure, said by whoever typed it (and kept in the event log under "properties").
std::string GridRefusal(HRESULT status, const std::string& refusal) {
    if (SUCCEEDED(status) && !refusal.empty())
        trm::LogEvent("properties", refusal);
    return refusal;
}

// The values a choice property takes, for a message: " (A0, A1, A2, A3 or A4)"; empty for a
// property that is no choice.
std::string ChoiceWords(ITmEntity& entity, const std::u16string& name) {
    TmPropertyInfo info;
    if (FAILED(entity.GetPropertyInfo(name.c_str(), &info)) || info.choices.GetType() != TRMVT_TEXTARRAY)
        return "";
    const TrmArray<TrmStringW>& choices = info.choices.TextArray();
    std::string words;
    for (INT i = 0; i < choices.GetSize(); ++i) {
        if (i > 0)
            words += i + 1 < choices.GetSize() ? ", " : GridWords(" or ", " или ");
        words += trm::ToUtf8(trm::View(choices.ElementAt(i).GetString()));
    }
    return words.empty() ? "" : " (" + words + ")";
}

// Why the object failed to take the value, in words.
std::string FailureWords(ITmEntity& entity, const std::u16string& name, const std::u16string& typed, HRESULT status) {
    const std::string named = trm::ToUtf8(name), value = "\"" + trm::Shortened(trm::ToUtf8(typed)) + "\"";
    const std::string kept = "; it keeps " + Kept(entity, name);
    const std::string held = Kept(entity, name);
    if (status == E_NOTIMPL)
        return GridWords(named + " is read-only: the object does not take it from the grid, and " + value + " is refused" + kept,
                     "свойство " + named + " только для чтения: объект не принимает его из списка свойств, и " + value +
                         " отклонено; остаётся " + held);
    if (status == E_INVALIDARG)
        return GridWords(value + " is not a value " + named + " takes" + ChoiceWords(entity, name) + kept,
                     value + " — не значение, которое принимает " + named + ChoiceWords(entity, name) + "; остаётся " + held);
    return GridWords("the object refused " + value + " for " + named + kept,
                 "объект отклонил значение " + value + " для " + named + "; остаётся " + held);
}

// Why the grid has no object `object` to set (or list): an object kept unread is named as such.
std::string NoEntity(int object, bool listed = false) {
    const std::string kept = listed ? trm::KeptUnreadRefusal(object, "listed in the property grid", "показать в списке свойств")
                                    : trm::KeptUnreadRefusal(object, "given a property", "изменить в списке свойств");
    return kept.empty() ? GridWords("no such object", "такого объекта нет") : kept;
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
            line += SUCCEEDED(status) ? trm::ShownText(value).GetString() : u"?";
            lines.push_back(line);
        }
        return true;
    }

    std::string Set(int object, const std::u16string& name, const std::u16string& value) override {
        if (!EntityOf(object))
            return NoEntity(object);
        std::string refusal;
        // Typed into the grid between commands, the edit is a step of the host's undo of its own,
        // as the host's property command is; one that changed nothing leaves the step before.
        if (gpTmTransManager->commandOpen())
            return GridRefusal(trm::SetTypedProperty(object, name, value, refusal), refusal);
        gpTmTransManager->beginCommand();
        const HRESULT status = trm::SetTypedProperty(object, name, value, refusal);
        gpTmTransManager->endCommand();
        if (gpTmTransManager->commandChangedNothing())
            gpTmTransManager->discardCommand();
        return GridRefusal(status, refusal);
    }

    std::string Missing(int object) override { return NoEntity(object, true); }
};

PropertyGrid gGrid;
const bool gGridInstalled = (trm::SetPropertyGrid(&gGrid), true);

}  // namespace

namespace trm {

namespace {

// The property the grid is setting and the text typed for it, while the object hears it.
struct TypedProperty {
    const std::u16string* name = nullptr;
    const std::u16string* typed = nullptr;
};
TypedProperty gTyped;

class TypingProperty {
public:
    TypingProperty(const std::u16string& name, const std::u16string& typed) : m_before(gTyped) { gTyped = {&name, &typed}; }
    ~TypingProperty() { gTyped = m_before; }
    TypingProperty(const TypingProperty&) = delete;
    TypingProperty& operator=(const TypingProperty&) = delete;

private:
    TypedProperty m_before;
};

// A number as typed, blanks at both ends aside and a decimal comma read as a point.
std::optional<double> TypedNumber(const std::u16string& typed) {
    std::string text = ToUtf8(typed);
    const std::size_t first = text.find_first_not_of(" \t");
    text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t") - first + 1);
    std::replace(text.begin(), text.end(), ',', '.');
    // "0x10" is a word's hexadecimal, not a measure: a number is typed in decimal digits.
    if (text.find_first_of("xX") != std::string::npos)
        return std::nullopt;
    double value = 0;
    if (!ParseFiniteNumber(text, value))
        return std::nullopt;
    return value;
}

// A whole number within [least, most]; a fraction is refused, not rounded to a value the
// person did not type.
std::optional<double> TypedWhole(const std::u16string& typed, double least, double most) {
    const std::optional<double> value = TypedNumber(typed);
    if (!value || *value != std::round(*value) || *value < least || *value > most)
        return std::nullopt;
    return *value;
}

std::optional<bool> TypedBool(const std::u16string& typed) {
    if (lstrcmpiW(typed.c_str(), u"true") == 0 || typed == u"1")
        return true;
    if (lstrcmpiW(typed.c_str(), u"false") == 0 || typed == u"0")
        return false;
    return std::nullopt;
}

}  // namespace

std::optional<TRMVariant> TypedLike(const TRMVariant& current, const std::u16string& typed) {
    switch (current.GetType()) {
    case TRMVT_INT:
        if (const auto value = TypedWhole(typed, INT_MIN, INT_MAX))
            return TRMVariant(static_cast<INT>(*value));
        return std::nullopt;
    case TRMVT_UINT:
        // Words such as colours are also typed in hexadecimal ("0xFF0000").
        if (TRMVariant hexadecimal; hexadecimal.ParseText(TRMVT_UINT, typed.c_str()))
            return hexadecimal;
        if (const auto value = TypedWhole(typed, 0, UINT_MAX))
            return TRMVariant(static_cast<UINT>(*value));
        return std::nullopt;
    case TRMVT_DOUBLE:
        // "%g" keeps six digits of a measure: the text shown for the value names the value.
        if (typed == View(ShownText(current).GetString()))
            return current;
        if (const auto value = TypedNumber(typed))
            return TRMVariant(*value);
        return std::nullopt;
    case TRMVT_BOOL:
        if (const auto value = TypedBool(typed))
            return TRMVariant(*value);
        return std::nullopt;
    default:
        return TRMVariant{TrmStringW(typed.c_str())};
    }
}

namespace {

// Whether "%g" writes the fraction `number` as a whole number it is further from than a
// computation's last digits: 5.0000001 as "5", not 77.99999999999997 as "78".
bool HidesAFraction(double number, const TrmStringW& shown) {
    constexpr double kLastDigits = 1e-9;
    double read = 0;
    return ParseFiniteNumber(ToUtf8(View(shown.GetString())), read) && read == std::round(read) &&
           std::fabs(number - read) > kLastDigits * std::max(1.0, std::fabs(read));
}

}  // namespace

TrmStringW ShownText(const TRMVariant& value) {
    if (value.GetType() != TRMVT_DOUBLE)
        return value.ToText();
    const double number = value.ToDouble();
    char digits[32];
    if (number != std::round(number)) {
        // A count stored as 5.0000001 is shown so, as the words that refuse it name it.
        const TrmStringW measure = value.ToText();
        if (!HidesAFraction(number, measure))
            return measure;
        const std::to_chars_result exact = std::to_chars(digits, digits + sizeof digits, number);
        return TrmStringW(FromUtf8(std::string_view(digits, exact.ptr)).c_str());
    }
    // Beyond 1e16 a double no longer holds every whole number: its shortest exact text says it.
    const std::to_chars_result written = std::fabs(number) < 1e16
                                             ? std::to_chars(digits, digits + sizeof digits, number, std::chars_format::fixed, 0)
                                             : std::to_chars(digits, digits + sizeof digits, number);
    const char* end = written.ptr;
    return TrmStringW(FromUtf8(std::string_view(digits, end)).c_str());
}

std::string TypeWords(const TRMVariant& current) {
    switch (current.GetType()) {
    case TRMVT_INT:
        return GridWords("a whole number", "целое число");
    case TRMVT_UINT:
        return GridWords("a whole number from 0 to " + std::to_string(UINT_MAX), "целое число от 0 до " + std::to_string(UINT_MAX));
    case TRMVT_DOUBLE:
        return GridWords("a finite number", "конечное число");
    case TRMVT_BOOL:
        return GridWords("true or false", "true или false");
    default:
        return GridWords("a text", "текст");
    }
}

LPCWSTR TypedPropertyText(LPCWSTR name) {
    if (!gTyped.name || !name || *gTyped.name != name)
        return nullptr;
    return gTyped.typed->c_str();
}

std::string ObjectName(ITmObject* object) {
    if (auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(object); part && !part->name.IsEmpty())
        return ToUtf8(part->name.GetString());
    TmClassInfo info;
    if (gpTmObjManager->findClass(*object->getClassID(), info) && !info.displayName.IsEmpty())
        return ToUtf8(info.displayName.GetString());
    return "an object of an unknown class";
}

std::string KeptUnreadRefusal(int number, const char* english, const char* russian) {
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
    ITmObject* object = document ? document->objectByNumber(number) : nullptr;
    if (!object)
        return "";
    const std::vector<trmWorkID>& unread = document->unreadObjects();
    TmClassInfo info;
    const bool kept = std::find(unread.begin(), unread.end(), object->getWorkID()) != unread.end() ||
                      !gpTmObjManager->findClass(*object->getClassID(), info);
    if (!kept)
        return "";
    const std::string named = std::to_string(object->platformPart()->number()) + " (" + ObjectName(object) + ")";
    if (GridInRussian())
        return "объект " + named + " не удалось прочитать при открытии документа, и он оставлен без изменений: его нельзя " +
               russian;
    return "object " + named + " could not be read when the document was opened and is kept unchanged: it cannot be " +
           english;
}

HRESULT SetTypedProperty(int object, const std::u16string& name, const std::u16string& typed, std::string& refusal) {
    refusal.clear();
    ITmEntity* entity = EntityOf(object);
    if (!entity) {
        refusal = NoEntity(object);
        return E_INVALIDARG;
    }
    TRMVariant current;
    const bool known = SUCCEEDED(entity->GetProperty(name.c_str(), current));
    const std::optional<TRMVariant> value = TypedLike(current, typed);
    if (!value) {
        const std::string quoted = "\"" + Shortened(ToUtf8(typed)) + "\"", named = ToUtf8(name),
                          held = ToUtf8(View(ShownText(current).GetString()));
        refusal = GridWords(quoted + " is not a value of " + named + ", which takes " + TypeWords(current) + "; it keeps " + held,
                        quoted + " — не значение " + named + ", оно принимает " + TypeWords(current) + "; остаётся " + held);
        return DISP_E_TYPEMISMATCH;
    }
    HRESULT status = S_OK;
    {
        const TypingProperty typing(name, typed);
        status = entity->SetProperty(name.c_str(), *value);
    }
    // A name the object neither reads nor takes is mistyped, not a value refused.
    if (FAILED(status) && !known) {
        const std::string quoted = "\"" + Shortened(ToUtf8(name)) + "\"";
        refusal = GridWords(quoted + " is not a property of the object (the action \"property N\" lists an object's properties)",
                        quoted + " — не свойство объекта (действие \"property N\" выводит свойства объекта)");
        return status;
    }
    if (FAILED(status)) {
        refusal = FailureWords(*entity, name, typed, status);
        return status;
    }
    // The object's own refusal keeps its old value, said in `refusal`: the edit did not do what
    // was asked.
    if (status == S_FALSE)
        refusal = KeptRefusal(*entity, name, typed, "");
    else if (status == kTmPropertyNotTaken)
        refusal = KeptRefusal(*entity, name, typed,
                              GridWords(ToUtf8(name) + " is read-only: the part sets it itself",
                                        "свойство " + ToUtf8(name) + " только для чтения: деталь задаёт его сама"));
    // The grid's edit ends here: sinks that apply changes made outside their commands (a
    // route tube's new size) hear it as the end of the host's edit.
    gpTmObjManager->updateObject(entity, 0);
    TmFireCommand(u"edit", false);
    return status;
}

}  // namespace trm
