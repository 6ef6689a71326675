// The host's property grid: one property of a document object set as a person types it into
// the grid. The script verb "property" and the host's "property" command both go through it.
#pragma once

#include <optional>
#include <string>

#include "tmtyp/objbase.h"
#include "tmtyp/values.h"
#include "win/types.h"

namespace trm {

// The typed text read as the type `current` has (a number stays a number, a text a text); none
// when the text is not a value of that type: "abc" or "nan" for a number, 1e20 for a whole one
// (which takes a number rounded to the nearest whole one). A decimal comma reads as a point.
// The text the grid shows for `current` (ShownText) gives `current` itself, all its digits kept.
std::optional<TRMVariant> TypedLike(const TRMVariant& current, const std::u16string& typed);
// The text the grid shows for a value: a whole number in all its digits (an id or a catalogue
// key differs from the next one in its last digit), any other number as "%g" shows a measure
// ("527.22") unless that reads as a whole number the value is further from than a
// computation's last digits, when it is shown as held ("5.0000001", but 77.99999999999997 as
// "78"), anything else as `TRMVariant::ToText` writes it. Typed back, the shown text gives the value
// back unchanged (TypedLike).
TrmStringW ShownText(const TRMVariant& value);
// What a value of the type `current` has is, for a message: "a number", "true or false", ...
std::string TypeWords(const TRMVariant& current);

// Object `object` of the active document (its script number, or MonitorAnswer::kLastObject - N
// for "last-N") takes the typed text as property `name`, read as the type the property has now
// (a number stays a number, a text a text); the object is updated and the host's edit ends, as
// the event sinks hear. E_INVALIDARG without such an object, DISP_E_TYPEMISMATCH (the object
// untouched) for a text that is not of the property's type, else the object's own status;
// `refusal` says why in words when it failed, and also when the object kept its value (S_FALSE,
// or kTmPropertyNotTaken for a value the part sets itself).
HRESULT SetTypedProperty(int object, const std::u16string& name, const std::u16string& typed, std::string& refusal);

// While the grid sets property `name` (SetTypedProperty), the text the person typed for it, so
// that an object refusing the value quotes it as typed ("4,0", "1e3"), as a dialog quotes its
// field, not as the number read from it; null at any other time and for any other name.
LPCWSTR TypedPropertyText(LPCWSTR name);

// The display name of an object: a part's own name, else its class's, in words.
std::string ObjectName(ITmObject* object);
// Object `number` of the active document could not be read when the document was opened (its
// record did not read as its class, or no plug-in knows the class) and is kept as its bytes: why
// it cannot be `english` / `russian` (a deed in the session's language). Empty for any other
// number, an object or none.
std::string KeptUnreadRefusal(int number, const char* english, const char* russian);

}  // namespace trm
