// A small route for the fuzz targets of TRMPipe's loaders, and its five streams as saved.
#pragma once

#include "fuzztarget.h"
#include "route/routemgr.h"

namespace trm::fuzz {

// Points, a line and an arc, a header, pipeline settings with a fitting category, a fitting,
// a tube and problem lists.
void FillSampleRoute(TmRouteManager& route);

enum class RouteStream { Header, Geometry, Settings, Model, References, Count };
Bytes SaveRouteStream(TmRouteManager& route, RouteStream which);
HRESULT LoadRouteStream(TmRouteManager& route, RouteStream which, ITrmStream* stream);

}  // namespace trm::fuzz
