// The geometry of an imported PDMS branch: its sizes, its route frame and its route points and
// segments.
#include "routepdms.h"

#include <algorithm>
#include <cmath>

#include "route/routemgr.h"
#include "trmgeometry.h"

namespace {

void AddDistinct(std::vector<double>& values, double value) {
    if (std::find(values.begin(), values.end(), value) == values.end())
        values.push_back(value);
}

bool Holds(const std::vector<double>& values, double value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

bool SamePoint(const TmGePoint3d& a, const TmGePoint3d& b, double tolerance) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

const PdmsNode* NodeAt(const PdmsBranch& branch, const TmGePoint3d& point) {
    INT index = -1;
    return branch.FindNode(point, index) ? &branch.nodes.ElementAt(index) : nullptr;
}

template <class Parts, class Each>
void ForEach(const Parts& parts, Each each) {
    for (INT i = 0; i < parts.GetSize(); ++i)
        each(parts.ElementAt(i));
}

}  // namespace

// The reducer's outlet diameter is not in the file, so a reducer counts with its inlet only.
PdmsBranchSizes CheckTubeSizes(const PdmsBranch& branch) {
    std::vector<double> diameters, walls;
    const auto sizes = [&](const auto& parts) {
        ForEach(parts, [&](const auto& part) {
            AddDistinct(diameters, part.diameter);
            AddDistinct(walls, part.wall);
        });
    };
    sizes(branch.tubes);
    sizes(branch.valves);
    sizes(branch.olets);
    sizes(branch.bends);
    sizes(branch.tees);
    ForEach(branch.caps, [&](const PdmsCap& cap) { AddDistinct(diameters, cap.diameter); });
    ForEach(branch.reducers, [&](const PdmsRedu& reducer) {
        AddDistinct(diameters, reducer.inletDiameter);
        if (!Holds(walls, reducer.inletWall) && !Holds(walls, reducer.outletWall)) {
            walls.push_back(reducer.inletWall);
            AddDistinct(walls, reducer.outletWall);
        }
    });
    PdmsBranchSizes result;
    if (!diameters.empty())
        result.diameter = diameters.front();
    if (!walls.empty())
        result.wall = walls.front();
    result.uniform = diameters.size() == 1 && walls.size() == 1;
    result.otherDiameter = diameters.size() > 1 ? diameters[1] : result.diameter;
    result.otherWall = walls.size() > 1 ? walls[1] : result.wall;
    return result;
}

// The free end of a tube (a node holding that tube alone) starts the frame, X along the tube
// into the branch; without one, the first node with fewer than two parts gives the origin.
PdmsFrame ComputeBranchFrame(const PdmsBranch& branch, const TmGeTol& tolerance) {
    PdmsFrame frame;
    for (INT i = 0; i < branch.nodes.GetSize(); ++i) {
        const PdmsNode& node = branch.nodes.ElementAt(i);
        if (node.parts.GetSize() != 1 || node.parts.ElementAt(0).kind != kPdmsTubi)
            continue;
        const PdmsTubi& tube = branch.tubes.ElementAt(node.parts.ElementAt(0).index);
        const bool atStart = SamePoint(node.point, tube.start, tolerance.equalPoint());
        frame.origin = atStart ? tube.start : tube.end;
        frame.x = (atStart ? tube.end - tube.start : tube.start - tube.end).normal();
        frame.y = frame.x.perpVector();
        frame.z = frame.x.crossProduct(frame.y);
        return frame;
    }
    for (INT i = 0; i < branch.nodes.GetSize(); ++i) {
        if (branch.nodes.ElementAt(i).parts.GetSize() < 2) {
            frame.origin = branch.nodes.ElementAt(i).point;
            break;
        }
    }
    frame.z = frame.x.crossProduct(frame.y);
    return frame;
}

// The centre is where the normals of the two tangents at the ends meet; false when the ends and
// the corner are on one line.
bool BendCentre(const PdmsBend& bend, TmGePoint3d& centre) {
    const TmGeVector3d a = bend.start - bend.corner, b = bend.end - bend.corner;
    TmGeVector3d n = a.crossProduct(b);
    if (n.length() <= 1e-12)
        return false;
    n.normalize();
    const TmGeVector3d d1 = n.crossProduct(a), d2 = n.crossProduct(b);
    const TmGeVector3d across = d1.crossProduct(d2);
    const double denominator = across.dotProduct(across);
    if (denominator <= 1e-24)
        return false;
    const double t = (bend.end - bend.start).crossProduct(d2).dotProduct(across) / denominator;
    centre = bend.start + d1 * t;
    return true;
}

// The arc runs from the start to the end about the centre with the bend's own radius.
bool PdmsBendArc(const PdmsBend& bend, TmGeCircArc3d& arc) {
    TmGePoint3d centre;
    if (!BendCentre(bend, centre))
        return false;
    const TmGeVector3d u1 = bend.start - centre, u2 = bend.end - centre;
    arc.set(centre, u1.crossProduct(u2).normal(), u1.normal(), bend.radius, 0, u1.angleTo(u2));
    return true;
}

bool PdmsBendFitsItsEnds(const PdmsBend& bend) {
    TmGePoint3d centre;
    if (!(bend.radius > 0) || !std::isfinite(bend.radius) || !BendCentre(bend, centre))
        return false;
    // The files round their coordinates: a radius within a thousandth of the ends' is theirs.
    const double tolerance = std::max(1e-2, 1e-3 * bend.radius);
    const auto fits = [&](const TmGePoint3d& end) {
        const double distance = (end - centre).length();
        return std::isfinite(distance) && std::fabs(distance - bend.radius) <= tolerance;
    };
    return fits(bend.start) && fits(bend.end);
}

INT BuildBranchGeometry(PdmsBranch& branch, TmRouteManager& route) {
    if (branch.nodes.GetSize() == 0 || branch.tubes.GetSize() == 0)
        return 0;
    TmGePoint3d origin;
    TmGeVector3d x, y, z;
    route.GetCoordinateSystem(origin, x, y, z);
    for (INT i = 0; i < branch.nodes.GetSize(); ++i) {
        PdmsNode& node = branch.nodes.ElementAt(i);
        TmRoutePoint point;
        point.SetPosition(node.point);
        point.axisX = x;
        point.axisY = y;
        point.axisZ = z;
        if (route.AddPoint(point))
            node.routePointId = point.id;
    }
    INT segments = 0;
    const auto addSegment = [&](const PdmsPart& part, const trmGeomEnt& geometry) {
        const PdmsNode* start = NodeAt(branch, part.start);
        const PdmsNode* end = NodeAt(branch, part.end);
        if (!start || !end || start->routePointId < 0 || end->routePointId < 0) {
            TrmTraceW(u"ERRCONTINUE : ", kTrmKindError, kTrmColourError, __FILE__, __LINE__);
            return;
        }
        TmRouteSegment segment;
        segment.geometry = geometry;
        segment.startPointId = start->routePointId;
        segment.endPointId = end->routePointId;
        if (route.AddSegment(segment))
            ++segments;
    };
    ForEach(branch.tubes, [&](const PdmsTubi& tube) {
        trmGeomEnt line;
        line.SetLineSeg(TmGeLineSeg3d(tube.start, tube.end));
        addSegment(tube, line);
    });
    ForEach(branch.bends, [&](const PdmsBend& bend) {
        TmGeCircArc3d arc;
        if (!PdmsBendArc(bend, arc))
            return;
        trmGeomEnt geometry;
        geometry.SetArc(arc);
        addSegment(bend, geometry);
    });
    return segments;
}
