// Where the values of user fields go when a specification takes another style: kept under the
// same id when the new style keeps that field with its type (a rename), else moved to the field
// of the same name and type; dropped only where neither is found.
#pragma once

#include <map>
#include <vector>

#include "utb/trmstring.h"
#include "win/types.h"

class CSpecification;
class IRecord;
class ISpecificationStyle;

// The first partition id a person's own partitions take.
inline constexpr INT kSpcFirstUserPartition = 100;

// A record in a partition of its own that `to` lacks: it leaves the partition and keeps its
// fields as they are, for the partition may come back.
bool LeavesItsPartition(IRecord* record, ISpecificationStyle* to);

// For each user field of `from` (id 1000 and up): the field of `to` its values go to, or -1.
std::map<INT, INT> CarryUserFields(ISpecificationStyle* from, ISpecificationStyle* to);
// Moves the user-field values of one record as `carry` says; values in fields that neither
// style has a column for stay.
void CarryRecordFields(IRecord* record, ISpecificationStyle* to, const std::map<INT, INT>& carry);

// A user field whose values a style change would drop, and in how many records.
struct SpcLostValues {
    TrmStringW field;
    INT records = 0;
};
// What the specification's records would lose by taking `to` in place of their style, in the
// old style's column order; empty when nothing is lost.
std::vector<SpcLostValues> ValuesLostWithStyle(CSpecification& specification, ISpecificationStyle* to);
// Asks whether the style may change when it would drop values, naming each field and how many
// records lose its value; true when nothing is lost or the person agrees.
bool AgreeToValuesLost(CSpecification& specification, ISpecificationStyle* to);
