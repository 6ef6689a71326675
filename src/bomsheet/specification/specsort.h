// The record comparators of the sorting.
#pragma once

#include "trmspecification/specification.h"

// Mark texts, then Name texts, in the order of the user's language; absent fields read as empty.
INT CompareByMarkAndName(IRecord* a, IRecord* b);
// The order of standard parts: parts with a GOST or OST designation first, then by kind (the
// first word of the name), standard and sizes. Not antisymmetric for some pairs of standards,
// so it is used only by neighbour swaps.
INT CompareStandardParts(IRecord* a, IRecord* b);
