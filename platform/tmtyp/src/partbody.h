// The body of a parametric part as a document's picture shows it.
#pragma once

#include <vector>

#include "documentscene.h"
#include "tmtyp/parametricpart.h"

namespace trm::detail {

// What the bodies of parts are built along: the route curves, and where tubes start.
struct PartContext {
    std::vector<SceneStroke> routes;
    std::vector<TmGePoint3d> tubeStarts;
};

// Adds the part's body to the scene: a tube ("pntEnd") as a run at its outside diameter along the
// path its path record keeps, straights and bends; without a record from its origin to its end,
// along the route curves that join them where it is bent (up to the next tube's start when its
// end was never set); a fitting as runs from each port to where the ports'
// axes meet, at the port's diameter, with a collar at each port; a section of an assembled bend
// as a run along its axis. False for a part with nothing to build a body from.
bool AddPartBody(const ITmIfaceEB98CA4F& part, const PartContext& context, DocumentScene& scene);
// A tube: a part with an end point and no ports.
bool IsTube(const ITmIfaceEB98CA4F& part);

}  // namespace trm::detail
