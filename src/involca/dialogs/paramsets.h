// Parameter sets: named, ordered choices of result parameters of one calculator class, and
// their storage in the platform's value lists, section "Involca.dll", per class under the keys
// "SetsList_" and "Active_" followed by the class id text. A set is stored as one value:
// its name and ";", then each id in decimal and ";" ("Base2;5;6;9;").
#pragma once

#include <vector>

#include "utb/trmstring.h"
#include "win/com.h"

struct ParamSet {
    TrmStringW name;
    std::vector<INT> ids;
};

// The stored form of a set, and a set read back from it (the first non-empty piece is the
// name, the others ids).
TrmStringW ParamSetText(const ParamSet& set);
ParamSet ParseParamSet(const TrmStringW& text);
// A name the stored form keeps whole: not empty and without ";".
bool IsStorableSetName(LPCWSTR name);

// Appends the stored sets of the class in the order they were written and gives the active
// set's name (empty when none is stored). Without a store or key nothing is read.
void LoadParamSets(REFCLSID classId, std::vector<ParamSet>& sets, TrmStringW& active);
// Writes the change from `read` (the class's sets as this session read them) to sets[first..]
// over the sets stored now: those it no longer holds are taken out, its new ones added after the
// stored ones, and sets stored meanwhile by another session stay. Stores `active` as the active
// set when given. Without a store or key nothing is written.
void SaveParamSets(REFCLSID classId, const std::vector<ParamSet>& read, const std::vector<ParamSet>& sets, size_t first,
                   const TrmStringW* active);
