// The sketch of a parametric part that carries no drawing of its own.
#pragma once

#include "tmtyp/drawcontext.h"
#include "tmtyp/parametricpart.h"

namespace trm::detail {

// The part's axis lines as a top view shows them: from each work plane (a connection port) to
// where the ports' axes meet, with a line across each port as wide as its diameter; a tube's
// ends (its origin and "pntEnd") joined when it runs straight, each end marked across.
HRESULT DrawPartSketch(ITmGraphics& graphics, const ITmIfaceEB98CA4F& part);

}  // namespace trm::detail
