// Where the values of user fields go when a specification takes another style: a value stays
// with the field that is the same field to the person. After the style editor (a copy of the
// style, numbered alike) that is the field of the same id, renamed or not, for a field the
// editor adds never takes the id of one deleted; else, and between styles numbered apart (a
// stored template, a style file), the field of the same name and type. A value with neither is
// dropped only after the question.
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

// A record in a partition of its own that `to` lacks: it leaves the partition (its values follow
// their fields as every record's do).
bool LeavesItsPartition(IRecord* record, ISpecificationStyle* to);

// For each user field of `from` (id 1000 and up): the field of `to` its values go to, or -1.
std::map<INT, INT> CarryUserFields(ISpecificationStyle* from, ISpecificationStyle* to);
// Before the style editor opens on the specification's style: a field it adds takes an id above
// every user-field id the records hold values under (a field deleted earlier whose values a
// record kept, for one).
void ReserveRecordFieldIds(CSpecification& specification);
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
