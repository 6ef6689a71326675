// The update of fittings and tubes after a route edit was committed to the host sketch: parts of
// removed points and tubes of removed segments go, fittings at points whose segments were only
// re-shaped are put back onto their points (or replaced by a catalogue part that fits), others
// are erased to be built again, and the tubes along changed segments are re-threaded. What was
// replaced or stayed misplaced is told in the platform's notification list, as is a person's pipe
// joined to a fitting that could not follow it (fitjoinedpipes.cpp).
#include <algorithm>
#include <vector>

#include "fitcatalog.h"
#include "pipe/pipetools.h"
#include "resource.h"
#include "route/routegeom.h"
#include "route/routeobj.h"
#include "route/routerules.h"
#include "routing/routecmd.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/sketchgate.h"

namespace {

using FitPart = trmCmdPiping::FitPart;

constexpr UINT kPointFittingPlaced = 0x3a00;
constexpr UINT kPointLeftAlone = 0x40;
constexpr UINT kPointTubesRebuilt = 0x18540;
constexpr UINT kRouteStatePartsChanged = 0x200;
constexpr INT kTrimmingOfTubes = 3;
constexpr INT kCuttingIn = 41;
constexpr INT kLevelInfo = 1;
constexpr INT kLevelWarning = 4;
constexpr DWORD kMovedPartFlags = 0x2003;
constexpr double kNearer = 1e-5;
const TmGeTol kModuleTol(1e-4, 1e-4);

enum class Touch { kNone, kChanged, kAdded, kRemoved };

void TraceContinue(INT line) {
    TrmTraceW(u"ERRCONTINUE : ", kTrmKindError, kTrmColourError, __FILE__, line);
}

FitPart PartOf(const trmWorkID& id) {
    if (id.IsNull())
        return FitPart();
    return FitPart(static_cast<IUnknown*>(gpTmObjManager->getObject(id)));
}

bool Holds(const TrmArray<INT>& sorted, INT id) {
    return std::binary_search(sorted.GetData(), sorted.GetData() + sorted.GetSize(), id);
}

// The first segment of the point (beginning there first, then ending there) in one of the lists
// decides; `lists` are tested in order for each segment.
Touch FirstTouch(const RouteSketchPoint& point, std::initializer_list<std::pair<const TrmArray<INT>*, Touch>> lists) {
    for (const TrmArray<INT>* ids : {&point.startingSegments, &point.endingSegments})
        for (INT i = 0; i < ids->GetSize(); ++i)
            for (const auto& [list, touch] : lists)
                if (Holds(*list, ids->GetAt(i)))
                    return touch;
    return Touch::kNone;
}

void SegmentIdsAt(const TmRoutePoint& point, TrmArray<INT>& ids) {
    for (INT i = 0; i < point.startingSegments.GetSize(); ++i)
        ids.Add(point.startingSegments.GetAt(i));
    for (INT i = 0; i < point.endingSegments.GetSize(); ++i)
        ids.Add(point.endingSegments.GetAt(i));
}

// The points a commit's segments reach: the ends of the segments added, changed (as they are
// now) and removed (as they were written), in id order. Only these can take the update.
std::vector<INT> PointsAtChangedSegments(const SketchDiff& diff) {
    std::vector<INT> ids;
    const auto addEnds = [&](const TrmArray<INT>& segmentIds, const TrmArray<RouteSketchSegment>& records) {
        for (INT i = 0; i < segmentIds.GetSize(); ++i) {
            if (const RouteSketchSegment* segment = FindSketchRecord(records, segmentIds.GetData()[i])) {
                ids.push_back(segment->startPointId);
                ids.push_back(segment->endPointId);
            }
        }
    };
    addEnds(diff.addedSegments, diff.newSegments);
    addEnds(diff.changedSegments, diff.newSegments);
    addEnds(diff.removedSegments, diff.writtenSegments);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// How the commit reached the point: through a segment added or changed at it now, else through
// one removed from it as it was written.
Touch PointTouch(const SketchDiff& diff, const RouteSketchPoint& now) {
    const RouteSketchPoint* before = FindSketchRecord(diff.writtenPoints, now.elementId);
    if (!before)
        return Touch::kNone;
    const Touch touch =
        FirstTouch(now, {{&diff.addedSegments, Touch::kAdded}, {&diff.changedSegments, Touch::kChanged}});
    return touch != Touch::kNone ? touch : FirstTouch(*before, {{&diff.removedSegments, Touch::kRemoved}});
}

// Debug builds: no point that the segments it lists tie to the commit is left out.
void CheckPointsAtChangedSegments(const SketchDiff& diff, const std::vector<INT>& ids) {
    const TrmArray<RouteSketchPoint>& points = diff.newPoints;
    for (INT i = 0; i < points.GetSize(); ++i) {
        const RouteSketchPoint& point = points.GetData()[i];
        const bool updated = !(point.flags & kSketchItemAdded) && !(point.pointFlags & kPointLeftAlone) &&
                             PointTouch(diff, point) != Touch::kNone;
        if (updated && !std::binary_search(ids.begin(), ids.end(), point.elementId))
            RouteUpdateMismatch("the points at changed segments");
    }
}

// Whether a segment of the run is still in the route: its lines then want a tube again.
bool RunKeepsASegment(const TmRouteManager& route, const RoutePath& run) {
    TmRouteSegment segment;
    for (INT i = 0; i < run.segmentIds.GetSize(); ++i) {
        if (route.GetSegment(run.segmentIds.GetAt(i), segment))
            return true;
    }
    return false;
}

}  // namespace

// A tube taken away at a touched point: its name and its key (its ends, end lines and ports).
struct DroppedTube {
    TrmStringW name;
    TrmStringW key;
};

// The groups of the notification list, each made when its first line comes.
struct FittingUpdateReport {
    ULONGLONG changed = 0;
    ULONGLONG misplaced = 0;
    ULONGLONG dropped = 0;
    // The lines at re-placed bends and at fittings left misplaced: their tubes are threaded again.
    TrmArray<INT> legs;
    std::vector<DroppedTube> droppedTubes;
    // Points whose fitting's legs left no tube beside it after the edit, with what was refused.
    std::vector<trmCmdPiping::FittingRefusal> givenWay;
    // The route's tubes were built before the edit: only then are tubes laid where a fitting gave way.
    bool built = false;
};

void trmCmdPiping::ReportChangedFitting(FittingUpdateReport& report, const TrmStringW& was, const TrmStringW& now) {
    if (!report.changed)
        report.changed = Notify(ResString(IDS_FITTINGS_CHANGED), kLevelInfo, 0);
    TrmStringW line;
    line.Format(ResString(IDS_FITTING_CHANGED), was.GetString(), now.GetString());
    Notify(line, kLevelInfo, report.changed);
}

void trmCmdPiping::ReportMisplacedFitting(FittingUpdateReport& report, const TrmStringW& name,
                                          const RoutePartRef& part) {
    if (!report.misplaced)
        report.misplaced = Notify(ResString(IDS_MISPLACED_FITTINGS), kLevelWarning, 0);
    TrmStringW line;
    line.Format(ResString(IDS_FITTING_NOT_REPOSITIONED), name.GetString());
    Notify(line, kLevelWarning, report.misplaced);
    m_route.GetHeader().state |= kRouteStateMisplaced;
    // A fitting left behind by an earlier commit, of this session or a saved one, is listed
    // already: the route's report names it once.
    RouteObjectEntry entry;
    entry.objectId = part.objectId;
    entry.code = part.category;
    m_route.GetProblemParts().misplacedParts.AddUnique(entry, [](const RouteObjectEntry& listed,
                                                                 const RouteObjectEntry& found) {
        return listed.objectId == found.objectId;
    });
    // The tubes at its point no longer end on its ports but on the point, where the route's rules
    // look for them.
    TmRoutePoint point;
    if (m_route.GetPoint(part.pointId, point))
        SegmentIdsAt(point, report.legs);
}

void trmCmdPiping::DropRemovedPoints() {
    const SketchDiff& diff = m_sketchDiff;
    for (INT i = 0; i < diff.removedPoints.GetSize(); ++i) {
        const INT id = diff.removedPoints.GetAt(i);
        const RouteSketchPoint* point = FindSketchRecord(diff.writtenPoints, id);
        if (!point) {
            TraceContinue(__LINE__);
            continue;
        }
        if (point->pointFlags & kRoutePointPartLink)
            m_route.RemovePartLink(id);
        if (point->pointFlags & kRoutePointPartData)
            m_route.RemovePartData(id);
        if (!(point->pointFlags & kPointFittingPlaced))
            continue;
        FittingPlacement placement;
        if (m_route.GetFittingPlacement(id, placement)) {
            m_route.ErasePart(placement.objectId);
            m_route.RemoveFittingPlacement(id);
        }
        m_route.RemoveAssembledBend(id);
        m_route.RemovePlaneFitting(id);
    }
}

void trmCmdPiping::RemoveTubesAlong(const TrmArray<INT>& segmentIds, FittingUpdateReport* report) {
    TrmArray<TrmStringW> keys;
    if (segmentIds.GetSize() == 0 || !m_route.FindTubesBySegments(segmentIds, keys))
        return;
    for (INT i = 0; i < keys.GetSize(); ++i) {
        RouteTube tube;
        // A tube whose lines all went with an erase is missed by none of the lines left.
        if (report && m_route.GetTube(keys.GetAt(i), tube) && RunKeepsASegment(m_route, tube.path))
            report->droppedTubes.push_back({PartText(tube.objectId, true), keys.GetAt(i)});
        RouteTubeKey key;
        const bool parsed = ParseLinkKey(keys.GetAt(i), key);
        m_route.RemoveTube(keys.GetAt(i));
        if (!parsed)
            continue;
        const INT* v = key.values;
        if (v[0] != -1 && v[4] != -1)
            m_route.ClearPortObjects(v[0], v[4]);
        if (v[1] != -1 && v[5] != -1)
            m_route.ClearPortObjects(v[1], v[5]);
    }
}

void trmCmdPiping::UpdateTouchedPoint(const RouteSketchPoint& now, FittingUpdateReport& report) {
    if (!FindSketchRecord(m_sketchDiff.writtenPoints, now.elementId)) {
        TraceContinue(__LINE__);
        return;
    }
    const Touch touch = PointTouch(m_sketchDiff, now);
    if (touch == Touch::kNone)
        return;
    bool arc = false;
    for (const TrmArray<INT>* ids : {&now.startingSegments, &now.endingSegments})
        for (INT i = 0; i < ids->GetSize() && !arc; ++i) {
            TmRouteSegment segment;
            arc = m_route.GetSegment(ids->GetAt(i), segment) && segment.geometry.AsArc();
        }
    TmRoutePoint point;
    TrmArray<TmRouteSegment> segments;
    if (!m_route.GetPointWithSegments(now.elementId, point, segments))
        return;
    FittingPlacement placement;
    const bool erase = touch != Touch::kChanged || arc;
    if (m_route.GetFittingPlacement(point.id, placement)) {
        if (!erase)
            return ReplaceFitting(placement, point, segments, report);
        // Built again by the next build.
        m_currentPart = placement;
        EraseStaleParts(false);
        return;
    }
    // The ports of a fitting the host erased here stood on the point's lines as they were: the
    // tubes re-threaded after the edit end on the point, as where no fitting ever stood.
    m_route.ForgetErasedFitting(point.id);
    if (!(now.pointFlags & kPointTubesRebuilt) && !erase)
        return;
    TrmArray<INT> ids;
    SegmentIdsAt(point, ids);
    RemoveTubesAlong(ids, &report);
    if (arc) {
        m_currentPart.Reset();
        m_selectedFittingPoint = point.id;
        EraseStaleParts(false);
    }
}

void trmCmdPiping::ReplaceFitting(const FittingPlacement& placement, const TmRoutePoint& point,
                                  const TrmArray<TmRouteSegment>& segments, FittingUpdateReport& report) {
    switch (placement.category) {
    case kCategoryAssembledBend: ReplaceAssembledBend(placement, point, report); break;
    case kCategoryFlangeJoint: {
        RoutePartPlacement stored;
        if (!m_route.GetPlaneFitting(point.id, stored))
            break;
        // The same parts and sizes: only the move and turn onto the point take effect.
        RoutePartPlacement copy = stored;
        UpdatePlaneFitting(copy, stored);
        m_route.SetPlaneFitting(point.id, copy);
        break;
    }
    case kCuttingIn: break;
    default:
        if (PartOf(placement.objectId))
            ReplaceStandardFitting(placement, point, segments, report);
        break;
    }
}

void trmCmdPiping::ReplaceAssembledBend(const FittingPlacement& placement, const TmRoutePoint& point,
                                        FittingUpdateReport& report) {
    AssembledBendSettings bend;
    if (!m_route.GetAssembledBend(point.id, bend))
        return;
    TrimTubeAtFitting(&bend, false);
    report.legs.AddUnique(bend.segmentId1);
    report.legs.AddUnique(bend.segmentId2);
    FittingPlacement newPlacement = placement;
    AssembledBendSettings newBend = bend;
    const bool rebuilt = BuildAssembledBend(point.id, &newPlacement, &newBend, false);
    if (rebuilt) {
        if (bend.bendType != kTrimmingOfTubes) {
            m_route.RemoveAssembledBend(point.id);
            ReportChangedFitting(report, bend.subAssemblyName, newBend.subAssemblyName);
        }
        m_route.AddFittingPlacement(newPlacement);
        m_route.AddAssembledBend(newBend);
        return;
    }
    // A trimming of tubes that cannot be rebuilt is left as it is, unreported.
    if (bend.bendType == kTrimmingOfTubes)
        return;
    FittingPlacement kept = placement;
    if (m_sketchGate && kept.objectIds.GetSize() > 0)
        m_sketchGate->deleteConstraints(kept.objectIds);
    kept.objectIds.RemoveAll();
    m_route.SetFittingPlacement(point.id, kept);
    ReportMisplacedFitting(report, bend.subAssemblyName, placement);
}

// The category a re-placed fitting takes: its own while the point allows it and it has ports
// enough, else the first the point allows.
static INT ChooseCategory(const FittingCatalogue& catalogue, const TmRoutePoint& point, INT category, INT segments) {
    for (INT i = 0; i < point.partNumbers.GetSize(); ++i)
        if (static_cast<INT>(point.partNumbers.GetAt(i)) == category &&
            (segments >= FittingPortCount(catalogue, category) || segments < 2))
            return category;
    return static_cast<INT>(point.partNumbers.GetAt(0));
}

// Tries the catalogue rows of the category (those marked 1, then those marked 2) until one can
// be copied to the point, sized and turned onto its segments, with legs that leave each segment
// its tube as the build requires; a part refused for its legs is kept in `m_fittingRefused`.
bool trmCmdPiping::FindReplacementPart(INT category, const TmRoutePoint& point,
                                       const TrmArray<TmRouteSegment>& segments, FitPart& found) {
    TrmArray<trmGeomEnt> curves;
    for (INT i = 0; i < segments.GetSize(); ++i)
        curves.Add(segments.GetAt(i).geometry);
    const TmGeVector3d x = routegeom::CurveDirection(curves.GetAt(0));
    const TmGeVector3d y = curves.GetSize() > 1 ? routegeom::CurveDirection(curves.GetAt(1)) : x.perpVector();
    TrmArray<double> values;
    for (const INT mark : {1, 2}) {
        TrmArray<double> marked;
        m_catalogue.CollectValues(m_route.GetPipelineSettings(), category, mark, &marked);
        for (INT i = 0; i < marked.GetSize(); ++i)
            values.Add(marked.GetAt(i));
    }
    for (INT i = 0; i < values.GetSize(); ++i) {
        const double value = values.GetAt(i);
        PartChoice choice;
        if (!m_partChoices.GetAt(m_partChoices.IndexOf(value), choice) || !choice.element.p ||
            !FitsPoint(category, point.id, value))
            continue;
        FitPart copy;
        if (FAILED(CopyParametricPart(FitPart(static_cast<IUnknown*>(choice.part.p)), point.Position(), x, y, copy)))
            continue;
        TmParamList params;
        if (ApplyPipelineParameters(copy, params, category, 1) && ApplyPipelineParameters(copy, params, category, 2) &&
            OrientFitting(copy, params, category, curves, point.Position())) {
            FittingPlacement trial;
            if (!FillPorts(copy, category, segments, trial) || LegsHoldFitting(point, segments, trial)) {
                found = copy;
                return true;
            }
            choice.element->getName(m_fittingRefused.name);
        }
        gpTmObjManager->removeObject(copy->getWorkID());
    }
    return false;
}

// Whether the new part describes every port of its category; checked before the old part is
// touched, so that a part that cannot be recorded never takes the old one's place.
bool trmCmdPiping::HasAllPorts(FitPart& part, INT category) {
    TmParamList params;
    part->getParameters(params, 1);
    TrmArray<TmGePoint3d> points;
    TrmArray<TmGeVector3d> directions;
    TrmArray<double> diameters, walls;
    const INT count = FittingPortCount(m_catalogue, category);
    return GetFittingPorts(params, category, points, directions) && GetPortSizes(params, category, diameters, walls) &&
           points.GetSize() == count && diameters.GetSize() == count && walls.GetSize() == count;
}

void trmCmdPiping::ReplaceStandardFitting(const FittingPlacement& placement, const TmRoutePoint& point,
                                          const TrmArray<TmRouteSegment>& segments, FittingUpdateReport& report) {
    FitPart old = PartOf(placement.objectId);
    TrmStringW oldName;
    GetObjectName(old, oldName);
    const INT n = segments.GetSize();
    if (n < 1 || n > 4 || point.partNumbers.GetSize() < 2)
        return KeepMisplaced(placement, old, oldName, report);
    const INT category = ChooseCategory(m_catalogue, point, placement.category, n);
    m_fittingRefused.pointId = -1;
    if (category == placement.category && MoveFittingInPlace(placement, old, point, segments))
        return;
    if (m_fittingRefused.pointId == point.id)
        m_fittingRefused.name = oldName;
    FitPart fresh;
    if (!FindReplacementPart(category, point, segments, fresh)) {
        // A fitting that turns onto the corner but whose legs leave a segment no tube gives way as
        // the build's does; one that no longer turns onto it stays, misplaced.
        if (m_fittingRefused.pointId == point.id)
            return GiveWay(placement, point, report);
        return KeepMisplaced(placement, old, oldName, report);
    }
    if (FAILED(gpTmObjManager->updateObject(fresh)) || FAILED(fresh->RefreshGeometry()) ||
        !HasAllPorts(fresh, category)) {
        TraceContinue(__LINE__);
        gpTmObjManager->removeObject(fresh->getWorkID());
        return KeepMisplaced(placement, old, oldName, report);
    }
    TakeReplacement(placement, old, fresh, category, point, segments);
    TrmStringW newName;
    GetObjectName(fresh, newName);
    ReportChangedFitting(report, oldName, newName);
}

// The part turned onto its point again, a bend's angle following the corner. It stays when its
// legs leave each segment its tube, its ports recorded where they now stand, so that the tubes
// re-threaded after it end on them.
bool trmCmdPiping::MoveFittingInPlace(const FittingPlacement& placement, FitPart& part, const TmRoutePoint& point,
                                      const TrmArray<TmRouteSegment>& segments) {
    TrmArray<trmGeomEnt> curves;
    for (INT i = 0; i < segments.GetSize(); ++i)
        curves.Add(segments.GetAt(i).geometry);
    TmParamList params;
    part->getParameters(params, 1);
    if (placement.category == kCategoryBends && curves.GetSize() == 2 &&
        SetBendAngle(part, params, curves, point.Position())) {
        part->RefreshGeometry();
        params.items.RemoveAll();
        part->getParameters(params, 1);
    }
    if (!OrientFitting(part, params, placement.category, curves, point.Position()))
        return false;
    FittingPlacement moved = placement;
    if (!FillPorts(part, placement.category, segments, moved))
        return true;
    if (!LegsHoldFitting(point, segments, moved))
        return false;
    InheritPortObjects(placement, moved);
    m_route.SetFittingPlacement(point.id, moved);
    return true;
}

// The new ports take the tubes and accessories of the old ports that served the same segments.
void trmCmdPiping::InheritPortObjects(const FittingPlacement& old, FittingPlacement& made) {
    const INT oldPorts = std::min(FittingPortCount(m_catalogue, old.category), kFittingPortSlots);
    for (RoutePort& port : made.ports) {
        port.tubeObjectId = trmWorkID();
        port.attachedObjects.RemoveAll();
        for (INT k = 0; k < oldPorts && port.portSegmentId != -1; ++k) {
            if (old.ports[k].portSegmentId != port.portSegmentId)
                continue;
            port.tubeObjectId = old.ports[k].tubeObjectId;
            port.attachedObjects = old.ports[k].attachedObjects;
            break;
        }
    }
}

// A fitting whose legs leave a segment at its point without a tube after the edit: it leaves the
// document and the route with its tubes, and what the build places where it refuses a fitting
// stands there instead; the tubes of the runs through the point are made again afterwards.
void trmCmdPiping::GiveWay(const FittingPlacement& placement, const TmRoutePoint& point, FittingUpdateReport& report) {
    FittingRefusal refused = m_fittingRefused;
    TrmArray<INT> ids;
    SegmentIdsAt(point, ids);
    RemoveTubesAlong(ids);
    if (m_sketchGate && placement.objectIds.GetSize() > 0)
        m_sketchGate->deleteConstraints(placement.objectIds);
    if (FitPart old = PartOf(placement.objectId))
        old->releaseConnections();
    m_route.RemoveFittingPlacement(point.id);
    m_route.GetHeader().state |= kRouteStatePartsChanged;
    TmRoutePoint cleared;
    if (m_route.GetPoint(point.id, cleared))
        PlaceFittingInstead(cleared, refused);
    report.givenWay.push_back(refused);
}

void trmCmdPiping::KeepMisplaced(const FittingPlacement& placement, FitPart& old, const TrmStringW& name,
                                 FittingUpdateReport& report) {
    old->releaseConnections();
    old->entries.RemoveAll();
    old->links.RemoveAll();
    if (m_sketchGate && placement.objectIds.GetSize() > 0)
        m_sketchGate->deleteConstraints(placement.objectIds);
    ReportMisplacedFitting(report, name, placement);
}

// The new part takes the old one's place: the old part goes from the document and the route, the
// new placement inherits the old ports' tubes and accessories, and those are bound to the new part.
void trmCmdPiping::TakeReplacement(const FittingPlacement& placement, FitPart& old, FitPart& fresh, INT category,
                                   const TmRoutePoint& point, const TrmArray<TmRouteSegment>& segments) {
    m_route.GetHeader().state |= kRouteStatePartsChanged;
    const trmWorkID oldId = old->getWorkID();
    trmWorkIDArray partners;
    for (INT i = 0; i < old->entries.GetSize(); ++i)
        for (const trmWorkID& id : {old->entries.GetAt(i).first, old->entries.GetAt(i).second})
            if (id != oldId && !id.IsNull())
                partners.AddUnique(id);
    if (m_sketchGate && placement.objectIds.GetSize() > 0)
        m_sketchGate->deleteConstraints(placement.objectIds);
    old->releaseConnections();
    FollowReplacement(*old, *fresh);
    gpTmObjManager->removeObject(oldId);
    m_route.ErasePart(oldId);
    m_route.RemoveAssembledBend(point.id);
    FittingPlacement made;
    FillPlacement(fresh, category, point, segments, made);
    InheritPortObjects(placement, made);
    for (INT i = 0; i < partners.GetSize(); ++i)
        ReconnectPartner(partners.GetAt(i), made, fresh);
    m_route.AddFittingPlacement(made);
    RoutePartRef part;
    part.objectId = made.objectId;
    part.category = category;
    part.pointId = point.id;
    m_route.AddPart(part);
}

// A tube at a port is bound at its nearer end, an accessory moved onto the port; both are linked
// to the new part.
void trmCmdPiping::ReconnectPartner(const trmWorkID& id, const FittingPlacement& placement, FitPart& fresh) {
    FitPart partner = PartOf(id);
    if (!partner) {
        TraceContinue(__LINE__);
        return;
    }
    trmWorkIDArray link;
    link.Add(fresh->getWorkID());
    for (const RoutePort& port : placement.ports) {
        if (port.tubeObjectId == id) {
            TmParamList params;
            partner->getParameters(params, 1);
            TmParamItem end;
            if (!params.Find(u"pntEnd", end))
                return;
            TmParamList connection;
            if (partner->origin.distanceTo(port.position) + kNearer < end.point.distanceTo(port.position)) {
                connection.SetDouble(u"rPart", 0);
                partner->origin = port.position;
            } else {
                connection.SetDouble(u"rPart", 1);
                SetPipeEndParams(*partner, port.position, end.vector);
            }
            if (FAILED(partner->linkTo(link, 0, &connection)))
                TraceContinue(__LINE__);
            return;
        }
        for (INT a = 0; a < port.attachedObjects.GetSize(); ++a) {
            if (port.attachedObjects.GetAt(a).objectId != id)
                continue;
            if (!partner->origin.isEqualTo(port.position, kModuleTol)) {
                const TmGeVector3d d = port.direction.normal(), q = d.perpVector();
                partner->transformBy(TmGeMatrix3d::alignCoordSys(partner->origin, partner->xAxis, partner->yAxis,
                                                                 partner->xAxis.crossProduct(partner->yAxis),
                                                                 port.position, d, q, d.crossProduct(q)));
                partner->flags |= kMovedPartFlags;
            }
            if (FAILED(partner->linkTo(link, 0, nullptr)))
                TraceContinue(__LINE__);
            return;
        }
    }
}

bool trmCmdPiping::UpdateAfterChange() {
    m_route.RebuildPointLinks();
    if (m_partChoices.GetSize() == 0) {
        LoadPartChoices();
        CheckFittingCategories(true);
    }
    FittingUpdateReport report;
    report.built = RouteTubesBuilt(m_route);
    JoinedPipesWatch joined(*this);
    DropRemovedPoints();
    RemoveTubesAlong(m_sketchDiff.removedSegments, &report);
    const std::vector<INT> ids = PointsAtChangedSegments(m_sketchDiff);
    if (kCheckRouteUpdates)
        CheckPointsAtChangedSegments(m_sketchDiff, ids);
    for (const INT id : ids) {
        // In place: a copy of the record would cost two lists.
        const RouteSketchPoint* point = FindSketchRecord(m_sketchDiff.newPoints, id);
        if (point && !(point->flags & kSketchItemAdded) && !(point->pointFlags & kPointLeftAlone))
            UpdateTouchedPoint(*point, report);
    }
    TubesWhereFittingsGaveWay(report);
    RethreadChangedTubes(report.legs);
    ThreadDroppedTubes(report);
    if (m_wizard && m_wizard->Window() && m_wizard->UpdateWarningButton())
        ReportBuildProblems();
    gpTmObjManager->regenAll();
    LinkTubes();
    return true;
}

// Where a fitting gave way the runs through its point get their tubes again, ending there, and the
// notification list names the fitting with what stands in its place, as the build does. A route
// whose tubes were never built gets none: a few would leave the rest of its lines without one.
void trmCmdPiping::TubesWhereFittingsGaveWay(FittingUpdateReport& report) {
    if (report.givenWay.empty())
        return;
    std::vector<INT> points;
    for (const FittingRefusal& refused : report.givenWay)
        points.push_back(refused.pointId);
    if (report.built)
        BuildTubesAtPoints(points);
    m_fittingsRefused = report.givenWay;
    ReportFittingsRefused();
}

// The tubes taken away at touched points are built again where the route still holds their
// run as it was (the same ends, end lines and ports), so that an edit of a length or a bend
// never ends with fewer tubes than before; a run that changed, or lost some of its lines to an
// erase, is left to the next build, which makes its tube as that run needs, and the tube is
// named with why it is gone.
void trmCmdPiping::ThreadDroppedTubes(FittingUpdateReport& report) {
    if (report.droppedTubes.empty())
        return;
    TrmArray<TrmStringW> keys;
    for (const DroppedTube& tube : report.droppedTubes)
        keys.Add(tube.key);
    BuildTubes(&keys);
    for (const DroppedTube& tube : report.droppedTubes) {
        if (m_route.HasTube(tube.key))
            continue;
        if (!report.dropped)
            report.dropped = Notify(ResString(IDS_TUBES_DROPPED), kLevelWarning, 0);
        TrmStringW line;
        line.Format(ResString(IDS_TUBE_DROPPED), tube.name.GetString());
        Notify(line, kLevelWarning, report.dropped);
    }
}

// The tubes along segments whose geometry changed, and along the lines at re-placed bends and at
// fittings left misplaced, follow.
void trmCmdPiping::RethreadChangedTubes(const TrmArray<INT>& legs) {
    TrmArray<INT> ids;
    for (INT i = 0; i < m_sketchDiff.changedSegments.GetSize(); ++i) {
        const INT id = m_sketchDiff.changedSegments.GetAt(i);
        const RouteSketchSegment* segment = FindSketchRecord(m_sketchDiff.newSegments, id);
        if (!segment)
            TraceContinue(__LINE__);
        else if (segment->flags & kSketchItemMoved)
            ids.Add(id);
    }
    // The legs come after the changed ids; the search sorts the list before it halves it.
    for (INT i = 0; i < legs.GetSize(); ++i)
        ids.AddUnique(legs.GetAt(i));
    TrmArray<TrmStringW> keys;
    if (ids.GetSize() == 0 || !m_route.FindTubesBySegments(ids, keys))
        return;
    for (INT i = 0; i < keys.GetSize(); ++i) {
        if (UpdateTubePath(keys.GetAt(i))) {
            ReportLongTube(keys.GetAt(i));
            continue;
        }
        TrmStringW text;
        text.Format(u"Can't update tube's path. Bad tube's key = [%s]", keys.GetAt(i).GetString());
        TrmTraceW(text, kTrmKindError, kTrmColourError, __FILE__, __LINE__);
    }
}
