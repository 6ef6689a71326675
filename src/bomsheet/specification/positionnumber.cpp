// The position number a person types: its bounds and the words of its refusal.
#include "positionnumber.h"

#include "bomsheetmodule.h"
#include "resource.h"
#include "spcquantities.h"

std::optional<INT> ReadPositionNumber(const TrmStringW& text) {
    return ReadWholeSpecNumber(text, 0, kLargestPosition);
}

TrmStringW PositionRefusal(const TrmStringW& typed) {
    TrmStringW message;
    message.Format(LoadModuleString(IDS_POSITION_REFUSED).GetString(), typed.GetString());
    return message;
}
