// Tubes along a route: one pipe part per run between two run ends, its path written from the
// run's lines and arcs, its ends moved onto the ports of the fittings there and bound to them,
// its end kinds and thread or flare lengths following the joints; and the removal of the host
// constraints of every placement and tube.
#include <algorithm>
#include <cmath>

#include "fitcatalog.h"
#include "fitpoint.h"
#include "pipe/pipetools.h"
#include "route/routerules.h"
#include "routing/routecmd.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/sketchgate.h"

namespace {

using FitPart = trmCmdPiping::FitPart;

constexpr double kPi = 3.14159265358979323846;
constexpr UINT kPointPlacementBits = 0x3a00;
constexpr UINT kPointTrimming = 0x100;
constexpr UINT kPointJoint = 0x400;
constexpr UINT kRouteStatePartsChanged = 0x200;
constexpr DWORD kBoundPartFlags = 0x2001;
constexpr INT kFlaringForward = 4;
constexpr INT kFlaringBackward = 5;
constexpr INT kFlaredEnd = 8;
// A half-turn arc is written as two arcs around a straight piece at least this long.
constexpr double kShortestPiece = 0.001;
constexpr double kHalfTurnStep = kPi / 18000.0;
const TmGeTol kModuleTol(1e-4, 1e-4);

void Trace(LPCWSTR text, INT line) {
    TrmTraceW(text, kTrmKindError, kTrmColourError, __FILE__, line);
}

void TraceContinue(INT line) {
    Trace(u"ERRCONTINUE : ", line);
}

TmGeVector3d LineDirection(const TmRouteSegment& segment) {
    const TmGeLineSeg3d* line = segment.geometry.AsLineSeg();
    return line ? line->endPoint() - line->startPoint() : TmGeVector3d();
}

TmPathPointM2 EntryAt(const TmGePoint3d& p) {
    TmPathPointM2 entry;
    entry.x = p.x, entry.y = p.y, entry.z = p.z;
    return entry;
}

TmPathPointM2 ArcEntryAt(const TmGePoint3d& p, const TmGeCircArc3d& arc, double bulge) {
    TmPathPointM2 entry = EntryAt(p);
    const TmGePoint3d c = arc.center();
    entry.radius = arc.radius();
    entry.bulge = bulge;
    entry.cx = c.x, entry.cy = c.y, entry.cz = c.z;
    return entry;
}

// An arc as the run passes it: from the run point `from`, forwards or against its own sense.
struct RunArc {
    const TmGeCircArc3d& arc;
    bool forward;

    TmGePoint3d At(double t) const { return arc.evalPoint(forward ? arc.startAng() + t : arc.endAng() - t); }
    // Negative when the run turns clockwise about the arc's normal.
    double Sense() const {
        TmGeVector3d tangent;
        arc.evalPoint(forward ? arc.startAng() : arc.endAng(), tangent);
        if (!forward)
            tangent = -tangent;
        const TmGePoint3d start = At(0.0);
        return tangent.crossProduct(arc.center() - start).dotProduct(arc.normal()) < 0.0 ? -1.0 : 1.0;
    }
};

// The entries of one arc of the run, starting at `from`.
void AddArcEntries(TrmArray<TmPathPointM2>& path, const TmGePoint3d& from, const TmRouteSegment& segment,
                   INT fromId) {
    const TmGeCircArc3d& arc = *segment.geometry.AsArc();
    const RunArc run{arc, segment.startPointId == fromId};
    double sweep = arc.endAng() - arc.startAng();
    if (sweep > kPi)
        sweep = 2.0 * kPi - sweep;
    const double sense = run.Sense();
    if (std::fabs(sweep - kPi) > 1e-4) {
        path.Add(ArcEntryAt(from, arc, sense * std::tan(sweep / 4.0)));
        return;
    }
    // A bulge of half a turn cannot be turned into a point and a radius.
    double a = kPi / 2.0;
    while (a > 0.0 && run.At(a).distanceTo(run.At(kPi - a)) < kShortestPiece)
        a -= kHalfTurnStep;
    const double bulge = sense * std::tan(a / 4.0);
    path.Add(ArcEntryAt(from, arc, bulge));
    path.Add(EntryAt(run.At(a)));
    path.Add(ArcEntryAt(run.At(kPi - a), arc, bulge));
}

void SetNumber(FitPart& part, LPCWSTR name, double value) {
    TmParamItem item;
    item.SetName(name);
    item.SetDouble(value);
    part->setParam(item);
}

HRESULT Bind(FitPart& tube, const trmWorkID& to, INT end, const TmGePoint3d* endPoint) {
    TmParamList params;
    TmParamItem item;
    item.SetName(u"rPart");
    item.SetDouble(end);
    params.Add(item);
    if (endPoint) {
        item.SetName(u"pntEnd");
        item.SetPoint(*endPoint);
        params.Add(item);
    }
    trmWorkIDArray ids;
    ids.Add(to);
    tube->flags |= kBoundPartFlags;
    return tube->connectTo(ids, 0, &params);
}

const RouteObjectEntry* AccessoryOf(const RoutePort& port, INT category) {
    for (INT i = 0; i < port.attachedObjects.GetSize(); ++i)
        if (port.attachedObjects.GetData()[i].code == category)
            return &port.attachedObjects.GetData()[i];
    return nullptr;
}

}  // namespace

HRESULT WriteTubePath(CManipulationTools& tools) {
    // Without the plug-in's ex-data service (not registered) no path can be written.
    if (!tools.m_pExDataMgr)
        return E_POINTER;
    const HRESULT converted = tools.m_pExDataMgr->ConvertM2ToM1(&tools.m_PathM2, &tools.m_PathM1);
    if (FAILED(converted))
        return converted;
    return tools.WritePath(kWritePathM1, kFormM1);
}

HRESULT WriteStraightTubePath(CManipulationTools& tools, const TmGePoint3d& start, const TmGePoint3d& end) {
    tools.m_PathM2.Add(EntryAt(start));
    tools.m_PathM2.Add(EntryAt(end));
    return WriteTubePath(tools);
}

HRESULT OpenTubeTools(FitPart& part, TObjPtr<CManipulationTools>& tools, const TmGePoint3d& start,
                      const TmGeVector3d& direction, const TmGePoint3d& end) {
    tools.Attach(new CManipulationTools(part));
    const HRESULT loaded = tools->LoadPipeParameters();
    if (FAILED(loaded))
        return loaded;
    tools->m_Ends.startPoint = start;
    tools->m_Ends.startDir = direction;
    tools->m_Ends.endPoint = end;
    tools->ClearPath();
    tools->InitCoordSystem();
    return S_OK;
}

bool trmCmdPiping::BuildTubes(const TrmArray<TrmStringW>* keys) {
    TubeBuild build;
    if (!StartTubeBuild(build))
        return false;
    for (INT i = 0; i < m_tubeRuns.GetSize(); ++i)
        BuildRunTube(build, m_tubeRuns.GetAt(i), keys);
    return true;
}

// The tubes of the runs that begin or end at one of the points, where they have none.
bool trmCmdPiping::BuildTubesAtPoints(const std::vector<INT>& pointIds) {
    TubeBuild build;
    if (!StartTubeBuild(build))
        return false;
    const auto listed = [&](INT id) { return std::find(pointIds.begin(), pointIds.end(), id) != pointIds.end(); };
    for (INT i = 0; i < m_tubeRuns.GetSize(); ++i) {
        const RoutePath& run = m_tubeRuns.GetAt(i);
        const INT last = run.pointIds.GetSize() - 1;
        if (last > 0 && (listed(run.pointIds.GetAt(0)) || listed(run.pointIds.GetAt(last))))
            BuildRunTube(build, run, nullptr);
    }
    return true;
}

// What every tube of one build shares, and the route's runs as they are now.
bool trmCmdPiping::StartTubeBuild(TubeBuild& build) {
    INT before = 0, after = 0;
    if (!GetNeighbourCategories(m_catalogue, m_route.GetPipelineSettings(), kCategoryPipes, &before, &after))
        return false;
    build.direct = IsPassThroughCategory(m_catalogue, before);
    build.before = before;
    m_route.CollectTubePaths(m_tubeRuns);
    if (m_entityObject)
        build.routeId = m_entityObject->getWorkID().ToString();
    return true;
}

bool trmCmdPiping::ReadRun(const RoutePath& run, TrmArray<TmRoutePoint>& points, TrmArray<TmRouteSegment>& segments) {
    for (INT i = 0; i < run.pointIds.GetSize(); ++i) {
        TmRoutePoint& point = points.ElementAt(points.Add(TmRoutePoint()));
        if (!m_route.GetPoint(run.pointIds.GetAt(i), point))
            return false;
    }
    for (INT i = 0; i < run.segmentIds.GetSize(); ++i) {
        TmRouteSegment& segment = segments.ElementAt(segments.Add(TmRouteSegment()));
        if (!m_route.GetSegment(run.segmentIds.GetAt(i), segment))
            return false;
    }
    return points.GetSize() > 0 && segments.GetSize() > 0 && segments.GetAt(0).geometry.AsLineSeg() &&
           segments.GetAt(segments.GetSize() - 1).geometry.AsLineSeg();
}

void trmCmdPiping::BuildRunTube(const TubeBuild& build, const RoutePath& run, const TrmArray<TrmStringW>* keys) {
    TrmArray<TmRoutePoint> points;
    TrmArray<TmRouteSegment> segments;
    if (!ReadRun(run, points, segments))
        return;
    TubeEnd start, end;
    if (!ResolveTubeEnd(build, points.GetAt(0), segments.GetAt(0), start) ||
        !ResolveTubeEnd(build, points.GetAt(points.GetSize() - 1), segments.GetAt(segments.GetSize() - 1), end))
        return;
    RouteTube tube;
    INT* key = tube.key.values;
    key[0] = run.pointIds.GetAt(0);
    key[1] = run.pointIds.GetAt(run.pointIds.GetSize() - 1);
    key[2] = run.segmentIds.GetAt(0);
    key[3] = run.segmentIds.GetAt(run.segmentIds.GetSize() - 1);
    key[4] = start.port;
    key[5] = end.port;
    if (m_route.HasTube(tube.KeyText()) || (keys && !keys->Contains(tube.KeyText())))
        return;
    FitPart part;
    if (!PlaceRunTube(build, points, segments, start, end, part)) {
        if (part)
            gpTmObjManager->removeObject(part->getWorkID());
        return;
    }
    // A line lies in one tube: tubes left along the run's lines under other keys (runs that ended
    // where this one now passes, at a fitting the host erased or before an edit, or an end
    // re-threaded onto the point of a fitting an edit left misplaced, whose port its key still
    // names) give way to the run's own, once it is placed.
    RemoveTubesAlong(run.segmentIds);
    FinishRunTube(part, start, end);
    tube.objectId = part->getWorkID();
    tube.path = run;
    RecordRunTube(tube, start, end);
}

// The point, direction and bound object of one end of a run, from the fitting, bend, joint or
// link at its point; false when the run cannot get a tube.
bool trmCmdPiping::ResolveTubeEnd(const TubeBuild& build, const TmRoutePoint& point, const TmRouteSegment& segment,
                                  TubeEnd& end) {
    end.pointId = point.id;
    end.point = point.Position();
    end.direction = LineDirection(segment);
    if (segment.startPointId != point.id)
        end.direction = -end.direction;
    // A fitting an edit left misplaced takes no tube: the tube ends on its point.
    FittingPlacement placement;
    const bool misplaced =
        m_route.GetFittingPlacement(point.id, placement) && IsMisplacedFitting(m_route, placement.objectId);
    if (!misplaced && (point.flags & kPointPlacementBits)) {
        if (!ResolvePlacementEnd(build, point, segment, end))
            return false;
    } else if (!misplaced && (point.flags & (kPointTrimming | kPointJoint))) {
        if (!ResolveJointEnd(point, segment, end))
            return false;
    }
    if (end.object.IsNull())
        ResolveLinkEnd(build, point, end);
    return true;
}

// The port of a placement that serves the segment: -1 when none does.
static INT ServingPort(const FittingPlacement& placement, INT ports, INT segmentId) {
    for (INT i = 0; i < ports && i < kFittingPortSlots; ++i)
        if (placement.ports[i].portSegmentId == segmentId)
            return i;
    return -1;
}

bool trmCmdPiping::ResolvePlacementEnd(const TubeBuild& build, const TmRoutePoint& point,
                                       const TmRouteSegment& segment, TubeEnd& end) {
    FittingPlacement placement;
    if (!m_route.GetFittingPlacement(point.id, placement) || placement.objectId.IsNull()) {
        TraceContinue(__LINE__);
        return false;
    }
    const INT category = placement.category;
    const bool record = category >= kCategoryAssembledBend && category <= kCategoryFlangeJoint;
    AssembledBendSettings bend;
    TubeJointParams joint;
    RoutePartPlacement plane;
    if ((category == kCategoryAssembledBend && (!m_route.GetAssembledBend(point.id, bend) || bend.sectionCount == 0)) ||
        (category == kCategoryTubeJoints && !m_route.GetTubeJoint(point.id, joint)) ||
        (category == kCategoryFlangeJoint && !m_route.GetPlaneFitting(point.id, plane)))
        return false;
    const INT port = ServingPort(placement, record ? 2 : FittingPortCount(m_catalogue, category), segment.id);
    if (port < 0) {
        TraceContinue(__LINE__);
        return false;
    }
    TakePort(placement, port, end);
    if (category == kCategoryFlangeJoint) {
        end.object = plane.placement.objectIds[port];
    } else if (!record && build.direct) {
        end.object = placement.objectId;
    } else if (!record) {
        const RouteObjectEntry* accessory = AccessoryOf(placement.ports[port], build.before);
        end.object = accessory ? accessory->objectId : trmWorkID();
    }
    return true;
}

void trmCmdPiping::TakePort(const FittingPlacement& placement, INT port, TubeEnd& end) {
    end.point = placement.ports[port].position;
    end.direction = placement.ports[port].direction;
    end.port = port;
    end.atPlacement = true;
}

// A trimming of tubes or a joint of kinds 1, 4 and 5: the port serving the segment, and for a
// flaring joint the flare at the end it flares.
bool trmCmdPiping::ResolveJointEnd(const TmRoutePoint& point, const TmRouteSegment& segment, TubeEnd& end) {
    FittingPlacement placement;
    if (!m_route.GetFittingPlacement(point.id, placement))
        return true;
    AssembledBendSettings bend;
    TubeJointParams joint;
    const bool isJoint = (point.flags & kPointJoint) && m_route.GetTubeJoint(point.id, joint);
    if (!isJoint && !((point.flags & kPointTrimming) && m_route.GetAssembledBend(point.id, bend)))
        return true;
    const INT port = ServingPort(placement, 2, segment.id);
    if (port < 0) {
        TraceContinue(__LINE__);
        return false;
    }
    TakePort(placement, port, end);
    if (isJoint && ((joint.jointType == kFlaringForward && port == 0) ||
                    (joint.jointType == kFlaringBackward && port == 1))) {
        end.jointKind = joint.jointType;
        end.flareLength = joint.liningLength;
    }
    return true;
}

void trmCmdPiping::ResolveLinkEnd(const TubeBuild& build, const TmRoutePoint& point, TubeEnd& end) {
    const TrmArray<RouteConnectionLink>& links = m_route.GetReferences().links;
    for (INT i = 0; i < links.GetSize(); ++i) {
        const RouteConnectionLink& link = links.GetAt(i);
        if (link.pointId != point.id)
            continue;
        end.point = link.port.position;
        end.direction = link.port.direction;
        end.link = i;
        const RouteObjectEntry* accessory = build.direct ? nullptr : AccessoryOf(link.port, build.before);
        end.object = build.direct ? link.objectId : (accessory ? accessory->objectId : trmWorkID());
        return;
    }
}

// Steps up to the tube's path and its binding: false when the run is to be left without a tube.
bool trmCmdPiping::PlaceRunTube(const TubeBuild& build, const TrmArray<TmRoutePoint>& points,
                                const TrmArray<TmRouteSegment>& segments, TubeEnd& start, const TubeEnd& end,
                                FitPart& part) {
    if (!build.pipe.p)
        build.pipe.Attach(FetchPipeElement());
    if (!CreatePipelineTube(start.point, start.direction, part, build.pipe.p)) {
        TraceContinue(__LINE__);
        return false;
    }
    if (!build.routeId.IsEmpty()) {
        TmParamItem item;
        item.SetName(u"widRoute");
        item.SetText(build.routeId);
        part->setParam(item);
    }
    if (FAILED(gpTmObjManager->updateObject(part))) {
        TraceContinue(__LINE__);
        return false;
    }
    m_route.GetHeader().state |= kRouteStatePartsChanged;
    TObjPtr<CManipulationTools> tools;
    if (FAILED(OpenTubeTools(part, tools, start.point, start.direction, end.point))) {
        TraceContinue(__LINE__);
        return false;
    }
    if (!start.object.IsNull() && !BindTubeStart(part, tools, start, end))
        return false;
    BuildRunPath(*tools, points, segments, start.point, end.point);
    if (FAILED(WriteTubePath(*tools))) {
        TraceContinue(__LINE__);
        return false;
    }
    if (!end.object.IsNull() && FAILED(Bind(part, end.object, 1, &end.point))) {
        TraceContinue(__LINE__);
        return false;
    }
    return true;
}

// The start bound first, so that the host may move it onto the port; the path then starts there.
bool trmCmdPiping::BindTubeStart(FitPart& part, TObjPtr<CManipulationTools>& tools, TubeEnd& start,
                                 const TubeEnd& end) {
    if (FAILED(WriteStraightTubePath(*tools, start.point, end.point)) || FAILED(Bind(part, start.object, 0, nullptr))) {
        TraceContinue(__LINE__);
        return false;
    }
    start.point = part->origin;
    if (FAILED(OpenTubeTools(part, tools, start.point, start.direction, end.point))) {
        TraceContinue(__LINE__);
        return false;
    }
    return true;
}

void trmCmdPiping::BuildRunPath(CManipulationTools& tools, const TrmArray<TmRoutePoint>& points,
                                const TrmArray<TmRouteSegment>& segments, const TmGePoint3d& start,
                                const TmGePoint3d& end) {
    TrmArray<TmPathPointM2>& path = tools.m_PathM2;
    path.RemoveAll();
    for (INT i = 0; i < segments.GetSize(); ++i) {
        const TmRouteSegment& segment = segments.GetAt(i);
        const TmGePoint3d at = i == 0 ? start : points.GetAt(i).Position();
        if (segment.geometry.AsArc()) {
            AddArcEntries(path, at, segment, points.GetAt(i).id);
            continue;
        }
        const bool straightOn = i > 0 && segment.geometry.AsLineSeg() && segments.GetAt(i - 1).geometry.AsLineSeg() &&
                                LineDirection(segment).isParallelTo(LineDirection(segments.GetAt(i - 1)), kModuleTol);
        if (!straightOn)
            path.Add(EntryAt(at));
    }
    path.Add(EntryAt(end));
}

// The end kinds that the joints ask for, the thread or flare lengths, and the part's own update.
void trmCmdPiping::FinishRunTube(FitPart& part, const TubeEnd& start, const TubeEnd& end) {
    TObjPtr<CManipulationTools> tools;
    tools.Attach(new CManipulationTools(part));
    if (FAILED(tools->LoadPipeParameters()) || FAILED(tools->ReadPath())) {
        TraceContinue(__LINE__);
    } else {
        const bool flaredStart = start.jointKind == kFlaringForward || start.jointKind == kFlaringBackward;
        const bool flaredEnd = end.jointKind == kFlaringForward || end.jointKind == kFlaringBackward;
        const INT startKind = flaredStart ? kFlaredEnd : tools->m_StartKind;
        const INT endKind = flaredEnd ? kFlaredEnd : tools->m_EndKind;
        if (startKind != tools->m_StartKind || endKind != tools->m_EndKind) {
            tools->m_StartKind = startKind;
            tools->m_EndKind = endKind;
            tools->WritePath(kWritePathM1, kFormM1);
        }
    }
    const PipelineSettings& settings = m_route.GetPipelineSettings();
    const bool startBound = !start.object.IsNull(), endBound = !end.object.IsNull();
    if (settings.kind == kCylinderThread && (startBound || endBound)) {
        SetNumber(part, u"Thread1_On", startBound ? 1.0 : 0.0);
        SetNumber(part, u"Thread2_On", endBound ? 1.0 : 0.0);
        SetNumber(part, u"Thread1_Length", settings.l2);
        SetNumber(part, u"Thread2_Length", settings.l2Second);
    }
    if (settings.kind == kWeldJoint && start.jointKind != 0)
        SetNumber(part, u"ExFlare1_Length", start.flareLength);
    if (settings.kind == kWeldJoint && end.jointKind != 0)
        SetNumber(part, u"ExFlare2_Length", end.flareLength);
    part->runScriptEvent(u"OnMakeParameters", nullptr);
    part->RefreshGeometry();
}

void trmCmdPiping::RecordRunTube(const RouteTube& tube, const TubeEnd& start, const TubeEnd& end) {
    const TrmStringW key = tube.KeyText();
    m_route.SetTubeByKey(key, tube);
    m_route.SetTubeKey(tube.objectId, key);
    for (const TubeEnd* side : {&start, &end}) {
        FittingPlacement placement;
        if (side->atPlacement && side->port >= 0 && m_route.GetFittingPlacement(side->pointId, placement)) {
            placement.ports[side->port].tubeObjectId = tube.objectId;
            m_route.SetFittingPlacement(side->pointId, placement);
        } else if (side->link >= 0 && !side->object.IsNull()) {
            m_route.GetReferences().links.ElementAt(side->link).port.tubeObjectId = tube.objectId;
        }
    }
}

// The ids handed to the host are gone from it: the lists are emptied, so that nothing names them
// again; the next build or the host's update makes new ones.
bool trmCmdPiping::DeleteRouteConstraints() {
    TrmArray<FittingPlacement> placements;
    ForEachEntry(m_route.GetReferences().fittings, [&](INT, const FittingPlacement& placement) {
        if (placement.objectIds.GetSize() > 0)
            placements.Add(placement);
    });
    for (INT i = 0; i < placements.GetSize(); ++i) {
        FittingPlacement& placement = placements.ElementAt(i);
        if (m_sketchGate)
            m_sketchGate->deleteConstraints(placement.objectIds);
        placement.objectIds.RemoveAll();
        m_route.SetFittingPlacement(placement.pointId, placement);
    }
    TrmArray<TrmStringW> keys;
    TrmArray<RouteTube> tubes;
    ForEachEntry(m_route.GetReferences().tubes, [&](const TrmStringW& key, const RouteTube& tube) {
        if (tube.partIds.GetSize() == 0)
            return;
        keys.Add(key);
        tubes.Add(tube);
    });
    for (INT i = 0; i < tubes.GetSize(); ++i) {
        RouteTube& tube = tubes.ElementAt(i);
        if (m_sketchGate)
            m_sketchGate->deleteConstraints(tube.partIds);
        tube.partIds.RemoveAll();
        m_route.SetTubeByKey(keys.GetAt(i), tube);
    }
    return true;
}
