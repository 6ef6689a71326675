// What a value typed by a person or read from a file may be in TRMPipe, one description a
// quantity (a coordinate, a length, a straight, a radius, an angle, a point number): how its text
// reads, what it takes and the words it refuses in. Every door a value comes through (the command
// line, the pipe dialogs and their path list, the routing page, the value panel) reads it here, so
// that one text is taken or refused alike, in the same words, wherever it is typed.
#pragma once

#include "utb/trmstring.h"

// The path's geometry squares and sums lengths and coordinates and compares them within 1e-4:
// beyond this size nothing of that is left.
inline constexpr double kLargestTypedLength = 1e9;

enum class TypedQuantity {
    kNumber,      // any finite number (a count, a factor)
    kCoordinate,  // a coordinate or an offset: either sign, within kLargestTypedLength
    kLength,      // a length or a distance: within kLargestTypedLength, not below `least`
    kStraight,    // a straight of a pipe: not shorter than its least straight (`least`)
    kRadius,      // a bend radius: from the least radius (`least`) up to what its corner takes (`most`)
    kAngle,       // degrees, brought into one turn exactly before any use
    kPointNumber, // a row of a path: a whole number from `least` to `most`
};

// A quantity where it is typed: its kind and, where the place knows them, its bounds.
struct TypedLimits {
    TypedQuantity kind = TypedQuantity::kNumber;
    double least = -kLargestTypedLength;
    double most = kLargestTypedLength;
};

// Reads the text as a value of the quantity: true with the value taken (an angle brought into one
// turn), else false with the words that say what the text is and what the quantity may be.
bool ReadTypedValue(const TypedLimits& limits, LPCWSTR text, double& value, TrmStringW& refusal);
// ReadTypedValue whose refusal is shown to the person.
bool TakeTypedValue(const TypedLimits& limits, LPCWSTR text, double& value);

// An upper limit as the words show it: "80", "60.25", "79.9999" (never above the limit).
TrmStringW TypedLimitText(double limit);

// A bend radius a stored path may hold: 0 (no bend) or a number above 0 of a size the geometry
// takes. A record read back with another (-40, 1e300, NaN) is damaged.
bool IsStoredBendRadius(double radius);

// A typed turn of any size brought into one turn, exactly, in degrees: 725 is 5 and -725 is -5,
// 1e16 is 280, and a whole number of turns beyond one stays one whole turn (which a bend refuses).
double OneTurn(double degrees);

// Reads a typed decimal number with "." or "," as the decimal separator, blanks around it; false
// when the text is no number, more than one ("100abc") or not decimal ("0x10").
bool ReadTypedNumber(LPCWSTR text, double& value);
// ReadTypedNumber, false as well for a value that is not finite ("nan", "inf", "1e999") and for
// one too small to tell from 0 ("1e-400"), which is no number a double holds.
bool ReadFiniteNumber(LPCWSTR text, double& value);
// The message that a typed text is no finite number, naming the text and the field it was typed
// into where the caller knows it.
void ShowNotAFiniteNumber(LPCWSTR text, LPCWSTR field = nullptr);
// ReadFiniteNumber; a text that it refuses is named to the person, with its field if given.
bool TakeTypedNumber(LPCWSTR text, double& value, LPCWSTR field = nullptr);
// TakeTypedNumber for a length, a radius or a coordinate: one beyond kLargestTypedLength in size
// is named to the person (with its field if given) and refused as well.
bool TakeTypedLength(LPCWSTR text, double& value, LPCWSTR field = nullptr);
