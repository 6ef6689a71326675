// What a gear part must be: every value within its part's table, the limits that join two
// values included (a cutting head's size counts while the bevel part's tooth form is II).
#pragma once

#include <optional>

#include "gearpartvalues.h"

class ITmIfaceEB98CA4F;

// A value of a gear part outside its part's table: the value's row and what the part holds.
struct GearTableBreak {
    const GearPartValue* value = nullptr;
    double held = 0;
};

// The first value of the part outside its table; none for a part within it, or no gear part.
std::optional<GearTableBreak> FindGearTableBreak(const ITmIfaceEB98CA4F& part);

// Registers the check of the gear parts (the parts whose scripts name the behaviour "gear"), or
// takes it back.
void RegisterGearPartCheck(bool on);
