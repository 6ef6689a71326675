// The picture of a drawing table: its cell borders as lines and its cell texts, read through
// the table's own interface.
#pragma once

#include "win/types.h"

class ITmTable;
struct ITmGraphics;

namespace trm {

HRESULT DrawTable(ITmTable& table, ITmGraphics* graphics);

}  // namespace trm
