// The position number a person types: its bounds and the words of its refusal.
#include "positionnumber.h"

#include <cmath>

#include "bomsheetmodule.h"
#include "resource.h"

std::optional<INT> ReadPositionNumber(const TrmStringW& text) {
    const std::optional<double> read = ReadSpecNumber(text);
    // "2.5" or a number past the whole numbers is no position: it is not cut to another one.
    if (!read || *read != std::floor(*read) || *read < 0 || *read > kLargestPosition)
        return std::nullopt;
    return static_cast<INT>(*read);
}

TrmStringW PositionRefusal(const TrmStringW& typed) {
    TrmStringW message;
    message.Format(LoadModuleString(IDS_POSITION_REFUSED).GetString(), typed.GetString());
    return message;
}
