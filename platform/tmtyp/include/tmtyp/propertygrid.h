// The host's property grid: one property of a document object set as a person types it into
// the grid. The script verb "property" and the host's "property" command both go through it.
#pragma once

#include <optional>
#include <string>

#include "tmtyp/values.h"
#include "win/types.h"

namespace trm {

// The typed text read as the type `current` has (a number stays a number, a text a text);
// none when a number is held and the text is no finite number of its range (or, for a
// boolean, neither a number nor "true"/"false").
std::optional<TRMVariant> TypedLike(const TRMVariant& current, const std::u16string& typed);

// Object `object` of the active document (its script number, or MonitorAnswer::kLastObject - N
// for "last-N") takes the typed text as property `name`, read as the type the property has now
// (a number stays a number, a text a text); the object is updated and the host's edit ends, as
// the event sinks hear. E_INVALIDARG without such an object, DISP_E_TYPEMISMATCH (the object
// untouched) for a text that is no value of the property's kind, else the object's own status.
HRESULT SetTypedProperty(int object, const std::u16string& name, const std::u16string& typed);

}  // namespace trm
