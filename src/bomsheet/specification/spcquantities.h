// The quantities a person or a file sets in a specification and its style, each with its limits
// and the words that refuse it: the value of a user field by its type, and the number of empty
// lines between partitions. Every door (the grid's cells, pasted and imported values, the style
// editor's page, a style read back for an export) reads through these.
#pragma once

#include <optional>

#include "tmtyp/values.h"
#include "utb/trmstring.h"
#include "win/types.h"

// What a typed text gives: taken (with its value; an empty value clears the field), or refused
// with the words that say why, naming what was typed.
struct SpcTypedValue {
    bool taken = false;
    TRMVariant value;
    TrmStringW refusal;
};

// A text that no quantity here checks: taken as it is.
inline SpcTypedValue TakenAsTyped() {
    SpcTypedValue taken;
    taken.taken = true;
    return taken;
}

// A typed whole number from `least` to `most` ("." or "," allowed, as ReadSpecNumber reads);
// "2.5" or one past the bounds is none: it is never cut to another number.
std::optional<INT> ReadWholeSpecNumber(const TrmStringW& text, double least, double most);

// The text typed for field `fieldName` of value type `type`. An Integer field takes a whole
// number of 32 bits only ("1,5" and 2147483648 are refused); a Real one a finite number with
// "." or ","; an empty or blank text clears either. Other types take the text as given.
SpcTypedValue ReadFieldValueText(INT type, const TrmStringW& fieldName, const TrmStringW& text);

// A sheet of the specification form holds 32 lines: more empty lines between two partitions
// would only print blank sheets (and make an export run for minutes).
inline constexpr INT kMostEmptyLinesBetweenPartitions = 32;
// The text typed for "Number of empty lines between partitions"; `current` is named as kept.
SpcTypedValue ReadEmptyLinesText(const TrmStringW& text, INT current);
// The count an export uses: a stored style from elsewhere may hold any number.
INT BoundedEmptyLines(INT lines);
