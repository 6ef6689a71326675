// Fitting ports and orientation: the ports of a catalogue fitting are work planes among its
// parameters ("WP1", "WP2", ...; origin the port point, normal pointing into the tube). A new
// fitting is turned at its route point until every segment leaves through a port of the
// pipeline's size; a resized fitting is only moved back onto its point.
#include <cmath>

#include "fitcatalog.h"
#include "route/pipegeom.h"
#include "route/routegeom.h"
#include "routing/routecmd.h"

bool trmCmdPiping::s_sizeMismatch = false;

namespace {

using routegeom::CurveEnds;
using routegeom::CurveDirection;

using FitPart = trmCmdPiping::FitPart;

constexpr double kAngleTol = 1e-4;
constexpr double kFarAway = 1e308;
const TmGeTol kModuleTol(1e-4, 1e-4);

void Trace(LPCWSTR text, INT line) {
    TrmTraceW(text, kTrmKindError, kTrmColourError, __FILE__, line);
}

// The curve's direction leaving the point.
TmGeVector3d LeavingDirection(const trmGeomEnt& curve, const TmGePoint3d& point) {
    TmGePoint3d start, end;
    if (!CurveEnds(curve, start, end))
        return TmGeVector3d();
    return start.isEqualTo(point) ? (end - start).normal() : (start - end).normal();
}

bool IsZeroAngle(double angle) {
    return std::fabs(angle) <= kAngleTol;
}

// The orientation being searched: a copy of the part's frame and ports, moved by every trial.
struct WorkFrame {
    TmGePoint3d origin;
    TmGeVector3d x, y;
    TrmArray<TmGePoint3d> points;
    TrmArray<TmGeVector3d> directions;

    void Apply(const TmGeMatrix3d& m) { TransformPortSet(m, origin, x, y, points, directions); }
    void Move(const TmGeVector3d& by) { Apply(TmGeMatrix3d::translation(by)); }
    void Turn(double angle, const TmGeVector3d& axis, const TmGePoint3d& centre) {
        Apply(TmGeMatrix3d::rotation(angle, axis, centre));
    }
};

// Where the port axes of a fitting meet: between the two ports of a straight fitting, else
// where the axes of port 0 and the first port not parallel to it cross.
bool PortCentre(const WorkFrame& frame, TmGePoint3d& centre) {
    const TrmArray<TmGePoint3d>& p = frame.points;
    const TrmArray<TmGeVector3d>& d = frame.directions;
    INT other = 1;
    if (d.GetAt(0).isParallelTo(d.GetAt(1)))
        other = p.GetSize() >= 3 ? 2 : 1;
    if (d.GetAt(0).isParallelTo(d.GetAt(other))) {
        centre = MidPoint(p.GetAt(0), p.GetAt(1));
        return true;
    }
    return IntersectLines(p.GetAt(0), p.GetAt(0) + d.GetAt(0), p.GetAt(other), p.GetAt(other) + d.GetAt(other), centre,
                          kIntersectLines);
}

bool CentreOnPoint(WorkFrame& frame, const FitPart& part, const TmGePoint3d& point) {
    TmGePoint3d centre;
    if (frame.points.GetSize() < 2 || !PortCentre(frame, centre)) {
        TrmStringW text, name;
        TmParamItem item;
        if (part->parameters.Find(u"strTheName", item))
            name = item.text;
        text.Format(u"The updated fitting [%s] has not crossed lines of workplanes!", name.GetString());
        Trace(text, __LINE__);
        return false;
    }
    if (!centre.isEqualTo(point, kModuleTol))
        frame.Move(point - centre);
    return true;
}

bool ApplyFrame(const FitPart& part, const WorkFrame& frame) {
    const TmGeMatrix3d move =
        TmGeMatrix3d::alignCoordSys(part->origin, part->xAxis, part->yAxis, part->xAxis.crossProduct(part->yAxis),
                                    frame.origin, frame.x, frame.y, frame.x.crossProduct(frame.y));
    const HRESULT result = part->transformBy(move);
    part->flags |= 0x2003;
    return SUCCEEDED(result);
}

}  // namespace

bool trmCmdPiping::SizeMatches(double diameter, double wall) {
    const PipelineSettings& settings = m_route.GetPipelineSettings();
    const double main = settings.GetMainSize();
    if (settings.kind != kWeldJoint)
        return IsInRange(diameter, main, 1e-4);
    // Welded ends fit when their wall rings overlap.
    return IsOverlapTol(diameter, wall, main, settings.s);
}

bool trmCmdPiping::SetBendAngle(FitPart part, TmParamList& params, const TrmArray<trmGeomEnt>& curves,
                                const TmGePoint3d& point) {
    if (!part || curves.GetSize() != 2)
        return false;
    if (params.items.GetSize() == 0)
        part->getParameters(params, 1);
    const TmGeVector3d a = LeavingDirection(curves.GetAt(0), point), b = LeavingDirection(curves.GetAt(1), point);
    const double angle = 180.0 - a.angleTo(b) * 180.0 / M_PI;
    TmParamItem item;
    if (!params.Find(u"Ug", item))
        return false;
    if (IsInRange(item.number, angle, 1e-4))
        return true;
    params.SetDouble(u"Ug", angle);
    if (FAILED(part->setParameters(params, 1)))
        return false;
    part->getParameters(params, 1);
    // A part whose angle is restricted refuses other values.
    return params.Find(u"Ug", item) && IsInRange(item.number, angle, 1e-4);
}

bool trmCmdPiping::GetFittingPorts(const TmParamList& params, INT category, TrmArray<TmGePoint3d>& points,
                                   TrmArray<TmGeVector3d>& directions) {
    points.RemoveAll();
    directions.RemoveAll();
    const INT count = FittingPortCount(m_catalogue, category);
    if (count == 0) {
        Trace(u"Fitting has unsupported type!", __LINE__);
        return false;
    }
    // The bodies of cutting-ring and clamp-ring joints number their planes from 11.
    const INT kind = m_route.GetPipelineSettings().kind;
    const INT first = (kind == 5 || kind == 6) && category >= 2 && category <= 6 ? 11 : 1;
    for (INT i = 0; i < count; ++i) {
        TrmStringW key, text;
        key.Format(u"WP%d", first + i);
        TmParamItem item;
        if (!params.Find(key, item)) {
            text = u"The updated fitting hasn't needed workplane ";
            text += key;
            Trace(text, __LINE__);
            return false;
        }
        if (item.kind != kTmParamPointVector) {
            text.Format(u"The parameter %s hasn't type TRMPLANE!", key.GetString());
            Trace(text, __LINE__);
            return false;
        }
        points.Add(item.point);
        directions.Add(item.vector);
    }
    // A flange joint between work planes has only its second port in the route.
    if (category == kCategoryFlangeJoint) {
        points.ElementAt(0) = TmGePoint3d(kFarAway, kFarAway, kFarAway);
        directions.ElementAt(0) = TmGeVector3d(0, 0, 0);
    }
    return true;
}

bool trmCmdPiping::GetPortSizes(const TmParamList& params, INT category, TrmArray<double>& diameters,
                                TrmArray<double>& walls) {
    diameters.RemoveAll();
    walls.RemoveAll();
    const PipelineSettings& settings = m_route.GetPipelineSettings();
    TrmStringW prefix, wallPrefix;
    FittingDiameterParam(m_catalogue, prefix, settings.kind);
    if (prefix.IsEmpty()) {
        Trace(u"Fitting has unknown type of Pipeline!", __LINE__);
        return false;
    }
    const INT count = FittingPortCount(m_catalogue, category);
    if (count == 0) {
        Trace(u"Fitting has unsupported type!", __LINE__);
        return false;
    }
    FittingWallParam(m_catalogue, wallPrefix, settings.kind);
    TmParamItem diameter, wall;
    TrmStringW key, wallKey;
    if (category == kCategoryFlangeJoint) {
        key.Format(u"%s%d", prefix.GetString(), 2);
        wallKey.Format(u"%s%d", wallPrefix.GetString(), 2);
        if (params.Find(key, diameter) && params.Find(wallKey, wall)) {
            diameters.Add(0.0), diameters.Add(diameter.number);
            walls.Add(0.0), walls.Add(wall.number);
        } else if (params.Find(u"dn", diameter)) {
            diameters.Add(0.0), diameters.Add(diameter.number);
            walls.Add(0.0), walls.Add(settings.s);
        }
        return true;
    }
    for (INT k = 1; k <= count; ++k) {
        key.Format(u"%s%d", prefix.GetString(), k);
        if (!params.Find(key, diameter))
            continue;
        diameters.Add(diameter.number);
        wallKey.Format(u"%s%d", wallPrefix.GetString(), k);
        if (wallPrefix.IsEmpty())
            walls.Add(0.0);
        else if (params.Find(wallKey, wall))
            walls.Add(wall.number);
    }
    return true;
}

namespace {

// What the orientation works with: the ports with their sizes and the segments leaving the point.
struct PortSearch {
    WorkFrame frame;
    TrmArray<double> diameters;
    TrmArray<double> walls;
    TrmArray<TmGeVector3d> segments;
};

// Reads the ports, their sizes and the segment directions into the search; false when the part
// describes no ports of its category.
bool PreparePortSearch(trmCmdPiping& command, const FitPart& part, TmParamList& params, INT category,
                              const TrmArray<trmGeomEnt>& curves, const TmGePoint3d& point, PortSearch& search) {
    if (params.items.GetSize() == 0)
        part->getParameters(params, 1);
    WorkFrame& frame = search.frame;
    if (!command.GetFittingPorts(params, category, frame.points, frame.directions) ||
        !command.GetPortSizes(params, category, search.diameters, search.walls))
        return false;
    frame.origin = part->origin;
    frame.x = part->xAxis;
    frame.y = part->yAxis;
    for (INT k = 0; k < curves.GetSize(); ++k)
        search.segments.Add(LeavingDirection(curves.GetAt(k), point));
    return true;
}

// Whether port j has a size the pipeline takes.
bool PortFits(trmCmdPiping& command, const PortSearch& search, INT j) {
    return j < search.diameters.GetSize() && j < search.walls.GetSize() &&
           command.SizeMatches(search.diameters.GetAt(j), search.walls.GetAt(j));
}

// Every segment leaves through a port pointing its way with a size the pipeline takes.
bool EverySegmentHasPort(trmCmdPiping& command, const PortSearch& search, const TmGePoint3d& point) {
    for (INT k = 0; k < search.segments.GetSize(); ++k) {
        bool found = false;
        for (INT j = 0; j < search.frame.points.GetSize() && !found; ++j) {
            const TmGeVector3d toPort = (search.frame.points.GetAt(j) - point).normal();
            found = toPort.isEqualTo(search.segments.GetAt(k), kModuleTol) && PortFits(command, search, j);
        }
        if (!found)
            return false;
    }
    return true;
}

// A route end: port 0 goes onto the point, turned into the segment. The turn is the signed one
// about D0 x S0 and is checked afterwards, so a port that cannot be brought onto the segment is
// reported instead of a fitting placed askew.
bool OrientAtRouteEnd(trmCmdPiping& command, PortSearch& search, const TmGePoint3d& point) {
    WorkFrame& frame = search.frame;
    const TmGeVector3d segment = search.segments.GetAt(0);
    if (!point.isEqualTo(frame.points.GetAt(0), kModuleTol))
        frame.Move(point - frame.points.GetAt(0));
    const TmGeVector3d port = frame.directions.GetAt(0);
    const double angle = port.angleTo(segment);
    if (!IsZeroAngle(angle)) {
        TmGeVector3d axis = port.crossProduct(segment);
        if (axis.isZeroLength()) {
            // Opposite directions: any axis across the port turns it round.
            axis = frame.x.crossProduct(frame.y);
            if (axis.isZeroLength() || axis.isParallelTo(port))
                axis = port.perpVector();
        }
        frame.Turn(angle, axis, frame.origin);
    }
    if (!point.isEqualTo(frame.points.GetAt(0), kModuleTol))
        frame.Move(point - frame.points.GetAt(0));
    if (!frame.directions.GetAt(0).normal().isEqualTo(segment, kModuleTol)) {
        Trace(u"ERRBREAK : ", __LINE__);
        return false;
    }
    if (PortFits(command, search, 0))
        return true;
    trmCmdPiping::s_sizeMismatch = true;
    return false;
}

// Steps before the rotation search: the frame onto the point, its X along a segment and its
// plane onto the segments' plane; returns the axis of the search.
TmGeVector3d SeedFrame(WorkFrame& frame, const TrmArray<trmGeomEnt>& curves, const TmGePoint3d& point) {
    if (!point.isEqualTo(frame.origin, kModuleTol))
        frame.Move(point - frame.origin);
    double h = 0.0;
    for (INT k = 0; k < curves.GetSize(); ++k) {
        h = frame.x.angleTo(CurveDirection(curves.GetAt(k)));
        if (IsZeroAngle(h))
            break;
    }
    if (!IsZeroAngle(h))
        frame.Turn(h, frame.x.crossProduct(frame.y), frame.origin);
    const TmGeVector3d first = CurveDirection(curves.GetAt(0)), second = CurveDirection(curves.GetAt(1));
    TmGeVector3d normal = first.crossProduct(second);
    if (first.isParallelTo(second)) {
        if (curves.GetSize() < 3)
            return frame.x.crossProduct(frame.y);
        normal = first.crossProduct(CurveDirection(curves.GetAt(2)));
    }
    const double g = frame.x.crossProduct(frame.y).angleTo(normal);
    if (!IsZeroAngle(g) && !IsZeroAngle(g - M_PI))
        frame.Turn(g, frame.x, frame.origin);
    return normal;
}

// Turns the frame about the axis through the point in steps until the ports meet the segments;
// a second pass runs with the fitting turned over.
bool SearchRotation(trmCmdPiping& command, PortSearch& search, INT category, const TmGeVector3d& axis,
                           const TmGePoint3d& point) {
    const double step = category == 5 ? M_PI / 4 : category == kCategoryBends ? M_PI / 180 : M_PI / 2;
    const INT trials = static_cast<INT>(2 * M_PI / step + 1e-9);
    for (INT pass = 0; pass < 2; ++pass) {
        const WorkFrame start = search.frame;
        for (INT i = 0; i < trials; ++i) {
            search.frame = start;
            search.frame.Turn(i * step, axis, point);
            if (EverySegmentHasPort(command, search, point))
                return true;
        }
        search.frame = start;
        search.frame.Turn(M_PI, start.x, point);
    }
    trmCmdPiping::s_sizeMismatch = true;
    return false;
}

}  // namespace

bool trmCmdPiping::OrientFitting(FitPart part, TmParamList& params, INT category, const TrmArray<trmGeomEnt>& curves,
                                 const TmGePoint3d& point) {
    if (!part || curves.GetSize() == 0)
        return false;
    if (params.items.GetSize() == 0)
        part->getParameters(params, 1);
    if (category == kCategoryBends && curves.GetSize() == 2 && !SetBendAngle(part, params, curves, point))
        return false;
    PortSearch search;
    if (!PreparePortSearch(*this, part, params, category, curves, point, search))
        return false;
    if (curves.GetSize() == 1) {
        if (!OrientAtRouteEnd(*this, search, point))
            return false;
        return ApplyFrame(part, search.frame);
    }
    const TmGeVector3d axis = SeedFrame(search.frame, curves, point);
    if (!CentreOnPoint(search.frame, part, point) || !SearchRotation(*this, search, category, axis, point))
        return false;
    return ApplyFrame(part, search.frame);
}

bool trmCmdPiping::RepositionFitting(FitPart part, TmParamList& params, INT category,
                                     const TrmArray<trmGeomEnt>& curves, const TmGePoint3d& point) {
    PortSearch search;
    if (!part || curves.GetSize() == 0 || !PreparePortSearch(*this, part, params, category, curves, point, search))
        return false;
    WorkFrame& frame = search.frame;
    if (curves.GetSize() == 1) {
        INT port = 0;
        for (INT i = 0; i < frame.directions.GetSize(); ++i)
            if (std::fabs(frame.directions.GetAt(i).angleTo(search.segments.GetAt(0))) <= 1e-5) {
                port = i;
                break;
            }
        if (!point.isEqualTo(frame.points.GetAt(port), kModuleTol))
            frame.Move(point - frame.points.GetAt(port));
        return PortFits(*this, search, port) && ApplyFrame(part, frame);
    }
    frame.Move(point - frame.origin);
    if (!CentreOnPoint(frame, part, point) || !EverySegmentHasPort(*this, search, point))
        return false;
    return ApplyFrame(part, frame);
}
