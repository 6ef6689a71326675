/*
 * Writes the stored state of route points and segments as text, so that a test can compare a whole
 * route with one string comparison. DescribeTables has Describe make one line of each entry and
 * joins the lines in id order; Describe builds on the small formatters for coordinates, directions
 * and ids. RegisterTrmPipeModule separately enters the test program as TrmPipe.dll with its
 * resource table.
 */
#include "route_test_support.h"

#include <cstdio>
#include <map>

#include "win/module.h"
#include "win/resource.h"

extern "C" const trm::ResourceTable* TrmModuleResources();

namespace routetest {

namespace {

const char gAnchor = 0;

std::string Format(const char* format, double x, double y, double z) {
    // Values that differ by less than about 1e-6 can read the same, and text beyond 127 characters
    // is cut.
    char text[128];
    std::snprintf(text, sizeof text, format, x, y, z);
    return text;
}

std::string Ids(const TrmArray<INT>& ids) {
    std::string text = "[";
    for (INT i = 0; i < ids.GetSize(); ++i)
        text += (i ? "," : "") + std::to_string(ids.GetAt(i));
    return text + "]";
}

std::string Point(const TmGePoint3d& p) {
    return Format("(%.6f %.6f %.6f)", p.x, p.y, p.z);
}

std::string Vector(const TmGeVector3d& v) {
    return Format("<%.6f %.6f %.6f>", v.x, v.y, v.z);
}

std::string Id(const trmWorkID& id) {
    return trm::ToUtf8(trm::View(id.ToString()));
}

}  // namespace

std::string Describe(const TmRoutePoint& point) {
    return "P" + std::to_string(point.id) + " " + Point(point.Position()) + " f" + std::to_string(point.flags) +
           " s" + Ids(point.startingSegments) + " e" + Ids(point.endingSegments) + " " + Vector(point.axisX) +
           Vector(point.axisY) + Vector(point.axisZ) + " " + Id(point.sketchIdA) + Id(point.sketchIdB);
}

std::string Describe(const TmRouteSegment& segment) {
    std::string shape = "k" + std::to_string(segment.geometry.kind);
    if (const TmGeLineSeg3d* line = segment.geometry.AsLineSeg())
        shape += Point(line->startPoint()) + Point(line->endPoint());
    // An arc shows only its two ends, so arcs of different bulge between the same ends read alike.
    if (const TmGeCircArc3d* arc = segment.geometry.AsArc())
        shape += Point(arc->startPoint()) + Point(arc->endPoint());
    return "S" + std::to_string(segment.id) + " " + shape + " " + std::to_string(segment.startPointId) + "->" +
           std::to_string(segment.endPointId) + " f" + std::to_string(segment.flags) + " " + Id(segment.sketchIdA) +
           Id(segment.sketchIdB);
}

std::string DescribeTables(TmRouteManager& route) {
    // Points and segments share this map, so an id used by both would keep only the segment's
    // line.
    std::map<INT, std::string> lines;
    ForEachEntry(route.GetGeometry().points, [&](INT id, const TmRoutePoint& point) { lines[id] = Describe(point); });
    ForEachEntry(route.GetGeometry().segments,
                 [&](INT id, const TmRouteSegment& segment) { lines[id] = Describe(segment); });
    std::string text;
    for (const auto& [id, line] : lines)
        text += line + "\n";
    return text;
}

void RegisterTrmPipeModule() {
    // The initialiser of a local static runs once, so repeated calls register nothing twice.
    static const bool registered = [] {
        trm::RegisterPlatformModule(u"TrmPipe.dll", &gAnchor, {});
        trm::RegisterModuleResources(u"TrmPipe.dll", TrmModuleResources());
        return true;
    }();
    (void)registered;
}

}  // namespace routetest
