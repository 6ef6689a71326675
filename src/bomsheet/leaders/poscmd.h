// The "Position" command: a new position leader placed in the drawing, then filled in the
// position editor (or handed to the project system outside document mode).
#pragma once

#include "tmtyp/values.h"

void RunPositionCommand(TRMVariant* argument);
