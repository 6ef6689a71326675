// The one table of typed texts every door of a value is walked with: the texts no quantity
// takes, with the words each door must refuse them in, and the texts a coordinate or a length
// takes, with the value. An angle's own rows (whole turns, exact rests) follow.
#pragma once

#include <string>

namespace typedtable {

struct Refused {
    const char* text;
    const char* words;  // part of the refusal, the same at every door
};

// No coordinate, length or radius of a pipe or a route.
inline constexpr Refused kRefusedLengths[] = {
    {"", "No value was typed: the field is empty. Type a number."},
    {"   ", "No value was typed: the field is empty. Type a number."},
    {"abc", "The text \"abc\" is not a finite number. Type a number with a point or a comma"},
    {"nan", "The text \"nan\" is not a finite number."},
    {"inf", "The text \"inf\" is not a finite number."},
    {"-inf", "The text \"-inf\" is not a finite number."},
    {"1e999", "The text \"1e999\" is not a finite number."},
    {"1e-400", "The text \"1e-400\" is too small to tell from 0 and is not a representable number."},
    {"1e300", "The value \"1e300\" is too large for a length or a coordinate of a pipe: at most 1000000000"},
    {"-1e300", "The value \"-1e300\" is too large for a length or a coordinate of a pipe"},
    {"1e12", "The value \"1e12\" is too large for a length or a coordinate of a pipe"},
    {"-5e9", "The value \"-5e9\" is too large for a length or a coordinate of a pipe"},
    {"1000001e3", "The value \"1000001e3\" is too large for a length or a coordinate of a pipe"},
};

struct Taken {
    const char* text;
    double value;
};

// A coordinate takes these as they are: a comma is a decimal separator, the bounds are in.
inline constexpr Taken kTakenCoordinates[] = {
    {"1,5", 1.5}, {" -2.25 ", -2.25}, {"1e9", 1e9}, {"-1e9", -1e9}, {"0", 0},
};

// An angle is brought into one turn in degrees exactly: whole turns beyond one stay one turn
// (1e300 is a whole number of turns as a double holds it).
inline constexpr Taken kTakenAngles[] = {
    {"1e10", 280},   {"1e14", 280},   {"1e16", 280}, {"1e17", 280},  {"1e20", 280}, {"1e22", 280},
    {"1e300", 360},  {"-1e300", -360}, {"-5e9", -320}, {"725", 5},     {"-725", -5},  {"720", 360},
    {"1e12", 280},   {"1,5", 1.5},
};

// An angle is refused only where it is no finite number.
inline constexpr Refused kRefusedAngles[] = {
    {"", "No value was typed: the field is empty."},
    {"abc", "The text \"abc\" is not a finite number."},
    {"nan", "The text \"nan\" is not a finite number."},
    {"-inf", "The text \"-inf\" is not a finite number."},
    {"1e999", "The text \"1e999\" is not a finite number."},
    {"1e-400", "The text \"1e-400\" is too small to tell from 0"},
};

inline std::u16string Wide(const char* text) {
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

}  // namespace typedtable
