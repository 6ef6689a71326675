// The sketch of a parametric part that carries no drawing of its own.
#pragma once

#include "tmtyp/drawcontext.h"
#include "tmtyp/parametricpart.h"

#include <vector>

namespace trm::detail {

// A work plane of a part: a connection port, its point, its outward axis and its diameter.
struct PartPort {
    TmGePoint3d point;
    TmGeVector3d direction;
    double diameter = 0.0;
};

// The part's ports: its point-and-vector parameters, each with its own diameter ("rDnE2" for
// "WP2") or else the part's.
std::vector<PartPort> PartPorts(const TmParamList& parameters);
// The point nearest every port's axis; the ports' middle when the axes are all parallel.
TmGePoint3d PortsMeetingPoint(const std::vector<PartPort>& ports);
// The part's own diameter ("Dn", else "rDn"); 0 for none.
double PartDiameter(const TmParamList& parameters);

// The part's axis lines as a top view shows them: from each work plane (a connection port) to
// where the ports' axes meet, with a line across each port as wide as its diameter; a tube's
// ends (its origin and "pntEnd") joined when it runs straight, each end marked across.
HRESULT DrawPartSketch(ITmGraphics& graphics, const ITmIfaceEB98CA4F& part);

}  // namespace trm::detail
