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
// Whether two names name one set: capitals aside, as a person reads them ("Shared", "shared").
// The set editor refuses a name taken so, and the store keeps one set of each such name.
bool SameSetName(LPCWSTR a, LPCWSTR b);

// Appends the stored sets of the class in the order they were written, one of each name (the
// one stored last, SameSetName), and gives the active set's name (empty when none is stored). Without a
// store or key nothing is read.
void LoadParamSets(REFCLSID classId, std::vector<ParamSet>& sets, TrmStringW& active);
// What a save did to other sessions' changes: the names of the sets whose change by another
// session this session's change replaced, of those another session deleted or renamed that this
// session's change brought back, and of those another session changed that this one deleted,
// which were kept as the other session stored them.
struct ParamSetConflicts {
    std::vector<TrmStringW> replaced;
    std::vector<TrmStringW> restored;
    std::vector<TrmStringW> keptDeleted;
};
// Writes the change from `read` (the class's sets as this session read them) to sets[first..]
// over the sets stored now, one set of each name (SameSetName): a set this session added or
// changed is as this session has it, one it deleted is gone unless another session changed it
// meanwhile (that change stays), one it kept as read stays as stored now (another session's
// change or deletion of it stands), and sets another session stored under new names stay after
// this session's. Stores `active` as the active set when given. Without a store or key nothing
// is written.
ParamSetConflicts SaveParamSets(REFCLSID classId, const std::vector<ParamSet>& read, const std::vector<ParamSet>& sets,
                                size_t first, const TrmStringW* active);
