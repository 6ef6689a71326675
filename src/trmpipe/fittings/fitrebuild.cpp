// Placed fittings rebuilt in place: an assembled bend or a joint of tubes made again with new
// values (its tubes take the new sizes and paths, the old parts go), and a work-plane fitting
// resized, moved and turned onto its point, with its tubes linked to new flange parts.
#include <cmath>
#include <utility>

#include "fitcatalog.h"
#include "route/routegeom.h"
#include "routing/routecmd.h"
#include "tmtyp/objmanager.h"

namespace {

using routegeom::CurveEnds;

using FitPart = trmCmdPiping::FitPart;

// Rebuilds a placed fitting in three ways that share one pattern: the placement is read from the
// route into a local copy, parts and tubes are changed, and the copy is stored back. A bend or a
// joint puts its point into an interim state, resizes the port tubes, builds new parts from the
// fresh settings, and erases the old parts last. Tube paths are threaded before the build and
// again after it, because their ends are read from the route. A plane fitting keeps its flange
// parts or takes new ones, and is resized, then placed, then relinked, with its ports read last
// from the final position.
constexpr UINT kPointVirtualFitting = 0x40;
constexpr UINT kPointBendWithSections = 0x200;
constexpr UINT kPointTrimmedBend = 0x100;
constexpr UINT kPointJoint = 0x400;
constexpr UINT kPointLinedJoint = 0x1000;
constexpr DWORD kTubeLinkFlags = 0x3001;
// Serves as a length tolerance for diameters and walls and, in PlaceSite, as an angle tolerance in
// radians.
constexpr double kSizeTol = 1e-4;
const TmGeTol kModuleTol(1e-4, 1e-4);

// A null id gives an empty part, so callers test the result before using it; a port without a tube
// is skipped this way.
FitPart PartOf(const trmWorkID& id) {
    if (id.IsNull())
        return FitPart();
    return FitPart(static_cast<IUnknown*>(gpTmObjManager->getObject(id)));
}

void SetNumber(FitPart& part, LPCWSTR name, double value) {
    TmParamItem item;
    item.SetName(name);
    item.SetDouble(value);
    part->setParam(item);
}

// Clears the whole group of fitting bits before setting the new ones, so a state from before the
// rebuild can't linger beside the new one. Flags outside the group are kept.
bool SetPointState(TmRouteManager& route, INT pointId, UINT bits) {
    TmRoutePoint point;
    if (!route.GetPoint(pointId, point))
        return false;
    point.flags = (point.flags & ~kRoutePointFittingBits) | bits;
    return route.UpdatePoint(pointId, point);
}

}  // namespace

// The tubes at the fitting's two ports take the size; route tubes are re-threaded and their keys
// kept for the pass after the rebuild.
static void ResizePortTubes(trmCmdPiping& command, const FittingPlacement& placement, double diameter,
                            TrmArray<TrmStringW>& keys) {
    for (INT i = 0; i < 2; ++i) {
        const trmWorkID& tubeId = placement.ports[i].tubeObjectId;
        FitPart tube = PartOf(tubeId);
        if (!tube)
            continue;
        SetNumber(tube, u"Dn", diameter);
        SetNumber(tube, u"s", command.Route().GetPipelineSettings().s);
        TrmStringW key;
        // A tube the route has no key for gets the new parameters but no new path, and isn't
        // listed for the second pass.
        if (command.Route().GetTubeKey(tubeId, key)) {
            command.UpdateTubePath(key);
            keys.Add(key);
        }
    }
}

// Must run after the new placement and point state are stored: UpdateTubePath works out the tube's
// ends from the route, so an earlier call would thread them to the places before the rebuild.
static void RethreadTubes(trmCmdPiping& command, const TrmArray<TrmStringW>& keys) {
    for (INT i = 0; i < keys.GetSize(); ++i)
        command.UpdateTubePath(keys.GetAt(i));
}

// Returns false with nothing changed when the route lacks the placement or the point. The caller's
// settings are updated in place.
bool trmCmdPiping::UpdateAssembledBend(AssembledBendSettings& bend, const AssembledBendSettings& fresh) {
    FittingPlacement placement;
    TmRoutePoint point;
    if (!m_route.GetFittingPlacement(bend.pointId, placement) || !m_route.GetPoint(bend.pointId, point))
        return false;
    // The copy keeps the old part ids, which are needed for erasing at the end, after the section
    // list has been emptied and the bend built again.
    const AssembledBendSettings old = bend;
    SetPointState(m_route, bend.pointId, kPointVirtualFitting);
    // Runs while the bend still holds its old settings, so it has to stay ahead of the lines that
    // copy the fresh ones.
    TrimTubeAtFitting(&bend, false);
    TrmArray<TrmStringW> keys;
    // The bend's tubes keep B even on a threaded pipeline, unlike the joints.
    ResizePortTubes(*this, placement, m_route.GetPipelineSettings().B, keys);
    bend.sectionCount = fresh.sectionCount;
    bend.bendType = fresh.bendType;
    bend.sections.RemoveAll();
    BuildAssembledBend(bend.pointId, &placement, &bend, true);
    m_route.SetFittingPlacement(bend.pointId, placement);
    // The state decides how ResolveTubeEnd later finds the tube's end. With sections, 0x200 leads
    // to ResolvePlacementEnd, which refuses a bend of zero sections; a bend without sections
    // therefore needs 0x100, which leads to ResolveJointEnd.
    SetPointState(m_route, bend.pointId, bend.sectionCount != 0 ? kPointBendWithSections : kPointTrimmedBend);
    RethreadTubes(*this, keys);
    m_route.ErasePart(old.partId);
    for (INT i = 0; i < old.sections.GetSize(); ++i)
        m_route.ErasePart(old.sections.GetAt(i).partId);
    return true;
}

// Follows the same order as UpdateAssembledBend, but a joint has a single part to erase and takes
// four values from the fresh settings.
bool trmCmdPiping::UpdateTubeJoint(TubeJointParams& joint, const TubeJointParams& fresh) {
    FittingPlacement placement;
    TmRoutePoint point;
    if (!m_route.GetFittingPlacement(joint.pointId, placement) || !m_route.GetPoint(joint.pointId, point))
        return false;
    const TubeJointParams old = joint;
    SetPointState(m_route, joint.pointId, kPointVirtualFitting);
    FixTubesAtJoint(&joint, false);
    TrmArray<TrmStringW> keys;
    ResizePortTubes(*this, placement, m_route.GetPipelineSettings().GetMainSize(), keys);
    joint.jointType = fresh.jointType;
    joint.liningThickness = fresh.liningThickness;
    joint.gapLength = fresh.gapLength;
    joint.liningLength = fresh.liningLength;
    BuildTubeJoint(joint.pointId, &placement, &joint, true);
    m_route.SetFittingPlacement(joint.pointId, placement);
    // Types 2 and 3 get 0x1000 and are resolved as placements when tubes are built. Other types
    // get 0x400 and go through ResolveJointEnd, where types 4 and 5 pick up their flare.
    const bool lined = joint.jointType == 2 || joint.jointType == 3;
    SetPointState(m_route, joint.pointId, lined ? kPointLinedJoint : kPointJoint);
    RethreadTubes(*this, keys);
    m_route.ErasePart(old.partId);
    return true;
}

namespace {

// The work-plane fitting as its update sees it: the point, the directions to the far ends of
// its segments, its two flange parts and what is attached to it.
struct PlaneFittingSite {
    TmGePoint3d at;
    // Unit vectors pointing away from the fitting's point.
    TmGeVector3d d1, d2;
    INT segmentCount = 0;
    FitPart first, second;
    trmWorkIDArray attached;
};

// The flange ids come from the record passed in, so with a fresh record the site holds the new
// parts. Fails unless the point has one or two segments and both flanges are found.
bool ReadSite(TmRouteManager& route, INT pointId, const RoutePartPlacement& record, PlaneFittingSite& site) {
    TmRoutePoint point;
    TrmArray<TmRouteSegment> segments;
    if (!route.GetPointWithSegments(pointId, point, segments) || segments.GetSize() < 1 || segments.GetSize() > 2)
        return false;
    site.at = point.Position();
    site.segmentCount = segments.GetSize();
    TmGeVector3d far[2];
    for (INT i = 0; i < segments.GetSize(); ++i) {
        TmGePoint3d start, end;
        CurveEnds(segments.GetAt(i).geometry, start, end);
        // Points outward whichever way the segment is stored. For a fitting at the origin, a
        // segment from (0,0,0) to (100,0,0) gives end - start, and one from (100,0,0) to (0,0,0)
        // gives start - end; both yield +X.
        far[i] = (start.isEqualTo(site.at, kModuleTol) ? end - start : start - end).normal();
    }
    site.d1 = far[0];
    // With one segment there is no second far end, so the second direction is taken as the
    // opposite of the first.
    site.d2 = segments.GetSize() == 2 ? far[1] : -far[0];
    site.first = PartOf(record.placement.objectIds[0]);
    site.second = PartOf(record.placement.objectIds[1]);
    for (const trmWorkIDArray* list : {&record.placement.idList0, &record.placement.idList1})
        for (INT i = 0; i < list->GetSize(); ++i)
            site.attached.Add(list->GetAt(i));
    return site.first && site.second;
}

bool IsFlat(const FitPart& part) {
    TmParamList params;
    part->getParameters(params, 1);
    return params.IsFlatFlange();
}

// Flanges and attached objects take the same matrix, which keeps their positions relative to each
// other. Ids that give no entity are skipped.
void TransformSite(PlaneFittingSite& site, const TmGeMatrix3d& matrix) {
    site.first->transformBy(matrix);
    site.second->transformBy(matrix);
    for (INT i = 0; i < site.attached.GetSize(); ++i)
        if (TComQIPtr<ITmEntity> entity{static_cast<IUnknown*>(gpTmObjManager->getObject(site.attached.GetAt(i)))})
            entity->transformBy(matrix);
}

void RefreshSite(PlaneFittingSite& site) {
    site.first->RefreshGeometry();
    site.second->RefreshGeometry();
    for (INT i = 0; i < site.attached.GetSize(); ++i)
        if (TComQIPtr<ITmEntity> entity{static_cast<IUnknown*>(gpTmObjManager->getObject(site.attached.GetAt(i)))})
            entity->RefreshGeometry();
}

// Moves and turns the pair so that the flange's first plane lies on the point and faces back
// along the first segment. The turn is signed and measured about the flange's own Z axis.
bool PlaceSite(PlaneFittingSite& site) {
    TmParamList params;
    site.first->getParameters(params, 1);
    TmParamItem wp1, wp2;
    if (!params.Find(u"WP1", wp1) || !params.Find(u"WP2", wp2))
        return false;
    // At a point with a single segment, a flange that isn't flat is set with its WP2 point on the
    // route point; otherwise WP1 is used. The angle is taken from WP1 in both cases.
    const bool fromSecond = site.segmentCount == 1 && !params.IsFlatFlange();
    const TmGePoint3d reference = fromSecond ? wp2.point : wp1.point;
    const TmGeVector3d z = site.first->xAxis.crossProduct(site.first->yAxis);
    const double turn = wp1.vector.angleTo(-site.d1, z);
    const bool moved = !site.at.isEqualTo(reference, kModuleTol);
    // The angle may come out near zero or near a full turn for the same alignment, so both count
    // as no turn: 6.28315 is about 0.00004 short of 2π and is ignored.
    const bool turned = std::fabs(turn) > kSizeTol && std::fabs(turn - 2 * M_PI) > kSizeTol;
    // The move comes first, bringing the reference onto the point; the turn about that point then
    // leaves it there. Turning first would swing the reference away, and the offset measured
    // beforehand would no longer fit.
    if (moved)
        TransformSite(site, TmGeMatrix3d::translation(site.at - reference));
    if (turned)
        TransformSite(site, TmGeMatrix3d::rotation(turn, z, site.at));
    if (moved || turned)
        RefreshSite(site);
    return true;
}

void ResizeFlange(FitPart& part, const TrmStringW& diameterKey, const TrmStringW& wallKey, double d, double s) {
    TmParamList params;
    part->getParameters(params, 1);
    TmParamItem item;
    if (!params.Find(diameterKey, item) || !params.Find(wallKey, item)) {
        params.SetDouble(u"dn", d);
        // A flange without port sizes keeps the tube's size it was placed for as "B" and "s":
        // a part takes only the names it has, so the port keys alone would leave it at the old size.
        for (const auto& [name, value] : {std::pair{u"B", d}, std::pair{u"s", s}})
            if (params.Find(name, item))
                params.SetDouble(name, value);
    }
    params.SetDouble(diameterKey, d);
    params.SetDouble(wallKey, s);
    part->setParameters(params, 1);
    part->RefreshGeometry();
}

}  // namespace

// A tube at the fitting drops the old flanges and is linked to the new one on its segment.
static void RelinkTube(trmCmdPiping& command, const trmWorkID& tubeId, const RoutePartPlacement& current,
                       const RoutePartPlacement& fresh) {
    FitPart tube = PartOf(tubeId);
    if (!tube)
        return;
    const trmWorkID& oldA = current.placement.objectIds[0];
    const trmWorkID& oldB = current.placement.objectIds[1];
    // Goes backwards because removing an entry shifts the later ones down.
    for (INT i = tube->entries.GetSize() - 1; i >= 0; --i) {
        const TmPartEntry& entry = tube->entries.GetAt(i);
        if (entry.first == oldA || entry.second == oldA || entry.first == oldB || entry.second == oldB)
            tube->entries.RemoveAt(i);
    }
    // Slots are blanked, not removed, since the index stands for the tube's end: SetThreads reads
    // slot 0 as the first end and slot 1 as the second.
    for (INT i = 0; i < tube->links.GetSize(); ++i)
        if (tube->links.GetAt(i) == oldA || tube->links.GetAt(i) == oldB)
            tube->links.ElementAt(i) = trmWorkID();
    TrmStringW key;
    RouteTube record;
    if (!command.Route().GetTubeKey(tubeId, key) || !command.Route().GetTube(key, record))
        return;
    // The key holds the two end points, then the two end segments. With 7, 9, 21, 25 and a fitting
    // at point 7 whose locationB is 21, end 0 matches and is linked to the first flange; end 1
    // lies at point 9 and is passed over.
    const INT* v = record.key.values;
    const INT pointId = fresh.locationA;
    for (INT end = 0; end < 2; ++end) {
        const INT segment = v[2 + end];
        if (v[end] != pointId || (segment != fresh.locationB && segment != fresh.locationC))
            continue;
        trmWorkIDArray ids;
        ids.Add(fresh.placement.objectIds[segment == fresh.locationB ? 0 : 1]);
        TmParamList params;
        // Tells the link which end of the tube is meant, 0 for the start and 1 for the end, as
        // Bind does for newly built tubes.
        params.SetDouble(u"rPart", end);
        tube->flags |= kTubeLinkFlags;
        tube->linkTo(ids, 0, &params);
        tube->RefreshGeometry();
    }
}

// The current record serves as the old state throughout, for comparing sizes, finding old links
// and erasing old flanges, so it is overwritten only as the last step.
bool trmCmdPiping::UpdatePlaneFitting(RoutePartPlacement& current, const RoutePartPlacement& fresh) {
    const INT pointId = current.locationA;
    FittingPlacement placement;
    PlaneFittingSite site;
    if (!m_route.GetFittingPlacement(pointId, placement) || !ReadSite(m_route, pointId, fresh, site))
        return false;
    const bool replaced = fresh.placement.objectIds[0] != current.placement.objectIds[0] ||
                          fresh.placement.objectIds[1] != current.placement.objectIds[1];
    const double d = fresh.placement.diameter, s = fresh.placement.wall;
    if (!IsInRange(d, current.placement.diameter, kSizeTol) || !IsInRange(s, current.placement.wall, kSizeTol)) {
        const INT kind = m_route.GetPipelineSettings().kind;
        TrmStringW diameterKey, wallKey;
        FittingDiameterParam(m_catalogue, diameterKey, kind);
        FittingWallParam(m_catalogue, wallKey, kind);
        diameterKey += u"2";
        wallKey += u"2";
        ResizeFlange(site.first, diameterKey, wallKey, d, s);
        ResizeFlange(site.second, diameterKey, wallKey, d, s);
        for (INT i = 0; i < 2; ++i) {
            FitPart tube = PartOf(placement.ports[i].tubeObjectId);
            if (!tube)
                continue;
            SetNumber(tube, u"Dn", d);
            SetNumber(tube, u"s", s);
            tube->RefreshGeometry();
        }
    }
    if (!PlaceSite(site))
        return false;
    if (replaced) {
        // Tubes let go of the old flanges before those are erased, and the old ids in the current
        // record are what identifies the links to drop.
        for (INT i = 0; i < 2; ++i)
            RelinkTube(*this, placement.ports[i].tubeObjectId, current, fresh);
        for (INT i = 0; i < 2; ++i) {
            m_route.ErasePart(current.placement.objectIds[i]);
            RoutePartRef part;
            part.objectId = fresh.placement.objectIds[i];
            part.category = kCategoryFlangeJoint;
            part.pointId = pointId;
            m_route.AddPart(part);
        }
        placement.objectId = fresh.placement.objectIds[0];
    }
    // The first flange alone decides which plane serves as the port for both. Ports are read after
    // PlaceSite so that they hold the final position, and a flange without that plane leaves its
    // port as it was.
    const LPCWSTR portKey = IsFlat(site.first) ? u"WP1" : u"WP2";
    const FitPart parts[2] = {site.first, site.second};
    for (INT i = 0; i < 2; ++i) {
        TmParamList params;
        parts[i]->getParameters(params, 1);
        TmParamItem plane;
        if (params.Find(portKey, plane)) {
            placement.ports[i].position = plane.point;
            placement.ports[i].direction = plane.vector;
        }
    }
    m_route.SetFittingPlacement(pointId, placement);
    current = fresh;
    return true;
}
