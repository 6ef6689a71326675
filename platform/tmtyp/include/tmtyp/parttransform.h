// The move a part's behaviour hears with the "Transform" event: a part asks its behaviour before
// it moves (a copy not yet in a document too), the matrix in the event's list, so that a plug-in
// can refuse a move that would break what the part or the parts joined to it must be.
#pragma once

#include "trmgeometry.h"

namespace trm {

// The list the "Transform" event carries; TransformOf reads it back (false: the list carries no
// move).
TmParamList TransformList(const TmGeMatrix3d& matrix);
bool TransformOf(const TmParamList* list, TmGeMatrix3d& matrix);

}  // namespace trm
