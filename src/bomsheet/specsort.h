// The record comparators of the sorting.
#pragma once

#include "trmspecification/specification.h"

// Mark texts, then Name texts, compared exactly; absent fields read as empty.
INT CompareByMarkAndName(IRecord* a, IRecord* b);
// The order of standard parts; until the positions subsystem brings its designation rules
// this is the Mark and Name order.
INT CompareStandardParts(IRecord* a, IRecord* b);
