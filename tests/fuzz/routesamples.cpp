// The sample route of the fuzz targets, built through the route model's own calls.
#include "routesamples.h"

#include "tmtyp/objmanager.h"
#include "tmtyp/placement.h"

namespace trm::fuzz {

namespace {

// The id is read from the local point only after the route has taken it, and callers use that id
// to tie segments, fittings and the header to the point.
INT AddPoint(TmRouteManager& route, double x, double y, double z, UINT flags = 0) {
    TmRoutePoint point;
    point.SetPosition(TmGePoint3d(x, y, z));
    point.flags = flags;
    TRM_FUZZ_CHECK(route.AddPoint(point));
    return point.id;
}

// Writes the end ids into the caller's segment, so both points must be in the route already. The
// geometry is left as the caller set it and has to run between those same points.
INT AddSegment(TmRouteManager& route, TmRouteSegment& segment, INT start, INT end) {
    segment.startPointId = start;
    segment.endPointId = end;
    TRM_FUZZ_CHECK(route.AddSegment(segment));
    return segment.id;
}

// An object of the document, so that ids in the streams name something that exists.
trmWorkID Existing() {
    // Every call appends a new object, so the header, the fitting and the tube of one sample route
    // each name a different one.
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmPlacementService);
    TRM_FUZZ_CHECK(object.Get() && gpTmObjManager->appendObject(object.Get()) >= 0);
    return object.Get()->getWorkID();
}

void FillSettings(PipelineSettings& settings) {
    settings.kind = 4;
    settings.B = 20;
    settings.s = 2;
    settings.minBendRadius = 30;
    settings.minSegmentLength = 15;
    FittingCategory category;
    category.code = 3;
    FittingReference row;
    row.kind = 1;
    row.value = 1.5;
    // Matches category.code above, and FillReferences gives its fitting the same category 3, so
    // the references and the settings agree.
    row.categoryCode = 3;
    row.data->writeInt(1);
    category.references.Add(row);
    settings.categories.Add(category);
}

// Runs after the points and the segment exist, since their ids go into the fitting, the tube key
// and the blocked points.
void FillReferences(TmRouteManager& route, INT a, INT b, INT ab) {
    RouteReferences& references = route.GetReferences();
    FittingPlacement tee;
    tee.objectId = Existing();
    tee.pointId = b;
    tee.category = 3;
    tee.ports[0].portDiameter = 20;
    tee.ports[0].portSegmentId = ab;
    references.fittings.SetAt(b, tee);
    RouteTube tube;
    tube.objectId = Existing();
    tube.key = RouteTubeKey{{a, b, ab, ab, -1, 0}};
    // The path is rebuilt once the key is set and before the tube is stored, so the stored tube
    // has both.
    route.RebuildTubePath(tube);
    references.tubes.SetAt(tube.KeyText(), tube);
    // The reverse lookup, from object id to key text; it has to hold the same text under which the
    // tube was stored just above.
    references.tubeKeys.SetAt(tube.objectId, tube.KeyText());
    route.GetProblemParts().blockedPoints.Add(b);
}

}  // namespace

void FillSampleRoute(TmRouteManager& route) {
    const INT a = AddPoint(route, 0, 0, 0, 0x40);
    const INT b = AddPoint(route, 100, 0, 0);
    const INT c = AddPoint(route, 100, 100, 0);
    TmRouteSegment line;
    line.geometry.SetLineSeg(TmGeLineSeg3d(TmGePoint3d(0, 0, 0), TmGePoint3d(100, 0, 0)));
    const INT ab = AddSegment(route, line, a, b);
    TmRouteSegment arc;
    // The three points lie 50 from (100, 50, 0), which makes a half circle that starts at b and
    // ends at c, where the line and the last point meet it.
    arc.geometry.SetArc(TmGeCircArc3d(TmGePoint3d(100, 0, 0), TmGePoint3d(150, 50, 0), TmGePoint3d(100, 100, 0)));
    AddSegment(route, arc, b, c);
    RouteHeader& header = route.GetHeader();
    header.objectId = Existing();
    header.activePointId = b;
    header.activeSegmentId = ab;
    FillSettings(route.GetPipelineSettings());
    FillReferences(route, a, b, ab);
}

Bytes SaveRouteStream(TmRouteManager& route, RouteStream which) {
    TmStreamHolder stream;
    stream = NewStream().p;
    trmGeomEntArray drawables;
    // Stays a failure for Count, which saves nothing, so the check below aborts instead of
    // returning empty bytes.
    HRESULT status = E_INVALIDARG;
    switch (which) {
    case RouteStream::Header: status = route.SaveHeader(stream); break;
    case RouteStream::Geometry: status = route.SaveGeometry(stream, drawables); break;
    case RouteStream::Settings: status = route.SaveSettings(stream); break;
    case RouteStream::Model: status = route.SaveModel(stream); break;
    case RouteStream::References: status = route.SaveReferences(stream); break;
    case RouteStream::Count: break;
    }
    TRM_FUZZ_CHECK(SUCCEEDED(status));
    return BytesOf(stream);
}

// Hands back the loader's own status, where SaveRouteStream aborts on failure: a refused input is
// a normal result here.
HRESULT LoadRouteStream(TmRouteManager& route, RouteStream which, ITrmStream* stream) {
    switch (which) {
    case RouteStream::Header: return route.LoadHeader(stream);
    case RouteStream::Geometry: return route.LoadGeometry(stream);
    case RouteStream::Settings: return route.LoadSettings(stream);
    case RouteStream::Model: return route.LoadModel(stream);
    case RouteStream::References: return route.LoadReferences(stream);
    case RouteStream::Count: break;
    }
    return E_INVALIDARG;
}

}  // namespace trm::fuzz
