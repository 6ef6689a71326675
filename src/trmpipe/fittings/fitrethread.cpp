// Tube paths re-threaded from the route: a tube part keeps its own path, which is written anew
// from the points and segments it runs along (ends on the port points of the fittings there,
// collinear points dropped, arcs as bulged entries, a half turn as three entries), without the
// part being built again.
#include <cmath>

#include "fitcatalog.h"
#include "pipe/pipeexdata.h"
#include "pipe/pipetools.h"
#include "route/routegeom.h"
#include "route/routerules.h"
#include "routing/routecmd.h"
#include "tmtyp/objmanager.h"

namespace {

using routegeom::CurveDirection;
using routegeom::CurveEnds;

using FitPart = trmCmdPiping::FitPart;

constexpr DWORD kPathChangedFlags = 0x2001;
constexpr double kHalfTurnTol = 1e-4;
// The half turn is split where its two inner points lie at least this far apart.
constexpr double kMinSplitGap = 0.001;
constexpr double kSplitStep = 0.00017453292519943296;  // 0.01 degree

void Trace(LPCWSTR text, INT line) {
    TrmTraceW(text, kTrmKindError, kTrmColourError, __FILE__, line);
}

struct TubeRun {
    TrmArray<TmRoutePoint> points;
    TrmArray<TmRouteSegment> segments;
};

// The direction of the segment leaving the point along the run.
TmGeVector3d RunDirection(const TmRouteSegment& segment, INT fromPointId) {
    const TmGeVector3d d = CurveDirection(segment.geometry).normal();
    return segment.startPointId == fromPointId ? d : -d;
}

TmPathPointM2 PlainEntry(const TmGePoint3d& at) {
    TmPathPointM2 entry;
    entry.x = at.x, entry.y = at.y, entry.z = at.z;
    return entry;
}

TmPathPointM2 ArcEntry(const TmGePoint3d& at, const TmGeCircArc3d& arc, double sweep, double sign) {
    TmPathPointM2 entry = PlainEntry(at);
    const TmGePoint3d c = arc.center();
    entry.radius = arc.radius();
    entry.bulge = std::tan(sweep / 4) * sign;
    entry.cx = c.x, entry.cy = c.y, entry.cz = c.z;
    return entry;
}

// The sense of an arc as seen from its start: -1 when the centre lies beyond a half turn from the
// start tangent, measured about the arc's normal.
double ArcSign(const TmGeCircArc3d& arc, const TmGePoint3d& start) {
    TmGeVector3d tangent;
    arc.evalPoint(arc.startAng(), tangent);
    return tangent.angleTo(arc.center() - start, arc.normal()) > M_PI ? -1.0 : 1.0;
}

void AddArc(const TmGeCircArc3d& arc, const TmGePoint3d& from, TrmArray<TmPathPointM2>& path) {
    double sweep = arc.endAng() - arc.startAng();
    // Route arcs are never reflex; a sweep above a half turn is read from the other side.
    if (sweep > M_PI)
        sweep = 2 * M_PI - sweep;
    const double sign = ArcSign(arc, arc.startPoint());
    if (std::fabs(sweep - M_PI) > kHalfTurnTol) {
        path.Add(ArcEntry(from, arc, sweep, sign));
        return;
    }
    // A half turn has no bulge of its own: two arcs with a point between them.
    const double a0 = arc.startAng();
    double m = M_PI / 2;
    while (m > kSplitStep && arc.evalPoint(a0 + m).distanceTo(arc.evalPoint(a0 + M_PI - m)) < kMinSplitGap)
        m -= kSplitStep;
    path.Add(ArcEntry(from, arc, m, sign));
    path.Add(PlainEntry(arc.evalPoint(a0 + m)));
    path.Add(ArcEntry(arc.evalPoint(a0 + M_PI - m), arc, m, sign));
}

// One entry per segment at its first point along the run; the first point is the tube's start,
// a plain entry at the end closes the path.
void BuildPath(const TubeRun& run, const TmGePoint3d& start, const TmGePoint3d& end, TrmArray<TmPathPointM2>& path) {
    for (INT i = 0; i < run.segments.GetSize(); ++i) {
        const TmRouteSegment& segment = run.segments.GetAt(i);
        const TmGePoint3d at = run.points.GetAt(i < run.points.GetSize() ? i : run.points.GetSize() - 1).Position();
        if (const TmGeCircArc3d* arc = segment.geometry.AsArc()) {
            AddArc(*arc, at, path);
            continue;
        }
        if (i > 0 && run.segments.GetAt(i - 1).geometry.AsLineSeg() &&
            CurveDirection(run.segments.GetAt(i - 1).geometry)
                .isParallelTo(CurveDirection(segment.geometry), TmGeContext::gTol))
            continue;
        path.Add(PlainEntry(at));
    }
    TmPathPointM2& first = path.ElementAt(0);
    first.x = start.x, first.y = start.y, first.z = start.z;
    path.Add(PlainEntry(end));
}

// Cylinder-thread tubes are threaded at each end that is linked to a part.
void SetThreads(const PipelineSettings& settings, FitPart& part) {
    const trmWorkIDArray& links = part->links;
    const bool t1 = links.GetSize() > 0 && !links.GetAt(0).IsNull();
    const bool t2 = links.GetSize() > 1 && !links.GetAt(1).IsNull();
    if (!t1 && !t2)
        return;
    TmParamItem item;
    const std::pair<LPCWSTR, double> values[] = {{u"Thread1_On", t1 ? 1.0 : 0.0},
                                                 {u"Thread2_On", t2 ? 1.0 : 0.0},
                                                 {u"Thread1_Length", settings.l2},
                                                 {u"Thread2_Length", settings.l2Second}};
    for (const auto& [name, value] : values) {
        item.SetName(name);
        item.SetDouble(value);
        part->setParam(item);
    }
}

// The second reading: when it sees other end kinds than the writing had, those are kept and the
// path written again.
void CheckWrittenPath(FitPart& part) {
    TObjPtr<CManipulationTools> tools;
    tools.Attach(new CManipulationTools(part));
    tools->InitCoordSystem();
    if (FAILED(tools->LoadPipeParameters())) {
        Trace(u"ERRBREAK : ", __LINE__);
        return;
    }
    const INT startKind = tools->m_StartKind, endKind = tools->m_EndKind;
    if (FAILED(tools->ReadPath())) {
        Trace(u"ERRBREAK : ", __LINE__);
        return;
    }
    if (tools->m_StartKind == startKind && tools->m_EndKind == endKind)
        return;
    tools->m_StartKind = startKind;
    tools->m_EndKind = endKind;
    if (FAILED(tools->WritePath(kWritePathM1, kFormM1)))
        Trace(u"ERRBREAK : ", __LINE__);
}

}  // namespace

bool trmCmdPiping::GetFittingPortPoint(INT pointId, INT segmentId, TmGePoint3d& point) {
    FittingPlacement placement;
    if (!m_route.GetFittingPlacement(pointId, placement))
        return false;
    for (const RoutePort& port : placement.ports) {
        if (port.portSegmentId == segmentId) {
            point = port.position;
            return true;
        }
    }
    return false;
}

bool trmCmdPiping::UpdateTubePath(const TrmStringW& key) {
    RouteTube tube;
    if (!m_route.GetTube(key, tube) || tube.objectId.IsNull())
        return false;
    FitPart part(static_cast<IUnknown*>(gpTmObjManager->getObject(tube.objectId)));
    TubeRun run;
    if (!part || !ReadRun(tube.path, run.points, run.segments))
        return false;
    const TmRoutePoint& first = run.points.GetAt(0);
    const TmRoutePoint& last = run.points.GetAt(run.points.GetSize() - 1);
    const TmRouteSegment& firstSegment = run.segments.GetAt(0);
    const TmRouteSegment& lastSegment = run.segments.GetAt(run.segments.GetSize() - 1);
    // The check of the route judges the tube's ends by the same places.
    const TmGePoint3d start = TubeEndPlace(m_route, first, firstSegment);
    const TmGePoint3d end = TubeEndPlace(m_route, last, lastSegment);
    const TmGeVector3d startDir = RunDirection(firstSegment, first.id);
    const TmGeVector3d endDir = RunDirection(lastSegment, last.id);

    TObjPtr<CManipulationTools> tools;
    tools.Attach(new CManipulationTools(part));
    tools->InitCoordSystem();
    if (FAILED(tools->LoadPipeParameters()) || FAILED(tools->ReadPath()))
        return false;
    part->origin = start;
    part->xAxis = startDir;
    part->yAxis = startDir.perpVector();
    SetPipeEndParams(*part, end, endDir);
    tools->m_Ends = PipeEnds{startDir, endDir, start, end};
    tools->ClearPath();
    tools->InitCoordSystem();
    BuildPath(run, start, end, tools->m_PathM2);
    // A corner-and-bulge record is written from the entries as they are; the others take the
    // point-and-radius form.
    const bool converted = tools->m_pExDataMgr->ConvertM2ToM1(&tools->m_PathM2, &tools->m_PathM1) == S_OK;
    if ((!converted && tools->m_Version != 3) || FAILED(tools->WritePath(kWritePathM1, kFormM1)))
        return false;
    tools = TObjPtr<CManipulationTools>();
    part->flags |= kPathChangedFlags;
    CheckWrittenPath(part);
    if (m_route.GetPipelineSettings().kind == kCylinderThread)
        SetThreads(m_route.GetPipelineSettings(), part);
    part->flags |= kPathChangedFlags;
    const bool inEvent = (part->flags & kPartInScriptEvent) != 0;
    part->flags &= ~kPartInScriptEvent;
    part->runScriptEvent(u"OnMakeParameters", nullptr);
    part->RefreshGeometry();
    if (inEvent)
        part->flags |= kPartInScriptEvent;
    return true;
}
