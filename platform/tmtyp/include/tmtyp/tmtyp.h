// Values, ids, streams, preview primitives and the command record of the object library.
#pragma once

#include "tmtyp/command.h"
#include "tmtyp/ids.h"
#include "tmtyp/primitives.h"
#include "tmtyp/stream.h"
#include "tmtyp/values.h"
