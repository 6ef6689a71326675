// The export kinds of a specification and the destination that serves each.
#pragma once

#include "win/types.h"

class CSpecification;

// 0 drawing tables, 1 Excel, 2 Kordapex documents, 3 DBF file, 5 document tree: the result of
// the destination's export (non-zero: done); 0 for any other kind.
INT RunSpecificationExport(CSpecification* specification, INT kind);
