// The strokes of drawable geometry: the points a curve of a geometry value is drawn through,
// shared by the drawing context's picture of an entity and the picture a display shows.
#pragma once

#include <vector>

#include "trmgeometry.h"

namespace trm::detail {

// The points the entity's curve is drawn through (a line, an arc, a polyline with its bulges, a
// dimension arrow's line or arc), appended; false for geometry that is no curve.
bool AppendStroke(const trmGeomEnt& entity, std::vector<TmGePoint3d>& points);

}  // namespace trm::detail
