// The records a specification and its exports make: one size of room for the model's records
// and for the lines an export makes of them.
#pragma once

#include "trmspecification/specification.h"

// The fields a line record makes room for at once: a model record's fields and those the
// export adds (footnotes, wrapped texts) fit in them.
inline constexpr INT kSpcLineFields = 16;

// A new empty record (no fields, id -1) with room for kSpcLineFields fields; null when no
// memory is given.
CRecord* CreateSpcRecord();
