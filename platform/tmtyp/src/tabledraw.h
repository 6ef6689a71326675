// The picture of a drawing table: its cell borders as lines and its cell texts, read through
// the table's own interface.
#pragma once

#include "win/types.h"

class ITmTable;
struct ITmGraphics;

namespace trm {

// Sizes are multiplied by the table's scale.
HRESULT DrawTable(ITmTable& table, double scale, ITmGraphics* graphics);

}  // namespace trm
