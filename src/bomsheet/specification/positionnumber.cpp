// The position number a person types: its bounds and the words of its refusal.
#include "positionnumber.h"

#include "bomsheetmodule.h"
#include "resource.h"
#include "spcquantities.h"

std::optional<INT> ReadPositionNumber(const TrmStringW& text) {
    return ReadWholeSpecNumber(text, 0, kLargestPosition);
}

TrmStringW PositionRefusal(const TrmStringW& typed, PositionDoor door) {
    const UINT words = door == PositionDoor::ZeroTakesNumberOff ? IDS_POSITION_REFUSED : IDS_POSITION_REFUSED_FROM_ONE;
    TrmStringW message;
    message.Format(LoadModuleString(words).GetString(), typed.GetString());
    return message;
}
