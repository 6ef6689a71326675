// The position number a person types, read and refused alike by every door that takes one: the
// leader's property grid, the position editor and the specification editor.
#pragma once

#include <optional>

#include "utb/trmstring.h"
#include "win/types.h"

// The largest position: the records keep positions as 32-bit whole numbers.
inline constexpr INT kLargestPosition = 2147483647;

// A typed position (blanks around it aside): a whole number from 0 to kLargestPosition, 0 being
// no number at all; nothing for any other text ("2.5", "-3", "1e12", "abc", a blank).
std::optional<INT> ReadPositionNumber(const TrmStringW& text);

// What a door takes besides the positions from 1 on: the leader's property grid takes 0 too,
// which takes the number off a leader's record; the specification editor's cells do not.
enum class PositionDoor { FromOne, ZeroTakesNumberOff };

// The words of a refused position, naming what was typed and what the door takes.
TrmStringW PositionRefusal(const TrmStringW& typed, PositionDoor door);
