// The host's property grid: one property of a document object set as a person types it into
// the grid. The script verb "property" and the host's "property" command both go through it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tmtyp/values.h"
#include "win/types.h"

namespace trm {

// A typed number: blanks around a decimal number with "." or "," as separator, nothing else, and
// finite ("nan", "inf" and 1e999 are none).
std::optional<double> ParseTypedNumber(std::u16string_view typed);

// The typed text read as the type `current` has (a number stays a number, a text a text).
TRMVariant TypedLike(const TRMVariant& current, const std::u16string& typed);

// Object `object` of the active document (its script number, or MonitorAnswer::kLastObject - N
// for "last-N") takes the typed text as property `name`, read as the type the property has now
// (a number stays a number, a text a text); the object is updated and the host's edit ends, as
// the event sinks hear. E_INVALIDARG without such an object, else the object's own status.
HRESULT SetTypedProperty(int object, const std::u16string& name, const std::u16string& typed);

}  // namespace trm
