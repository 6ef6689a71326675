// Erasing and editing the parts of a route from the place-fittings page: the selected fitting,
// all fittings, all tubes, the state of all parts, the next placement of a fitting, the edit of
// its parameters, and the bend sections registered after a route is loaded.
#include <algorithm>
#include <cmath>

#include "bendassydlg.h"
#include "jointdlg.h"
#include "fitcatalog.h"
#include "fitpoint.h"
#include "resource.h"
#include "routing/routecmd.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"
#include "tmtyp/numbertext.h"
#include "tmtyp/nativegate.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/placement.h"
#include "tmtyp/sketchgate.h"
#include "tmtyp/threed.h"

namespace {

using FitPart = trmCmdPiping::FitPart;

constexpr UINT kRouteStateFittingsErased = 0x800;
constexpr UINT kRouteStatePartsChanged = 0x200;
// Tested against an object's own flags, so it has nothing to do with kRouteStatePartsChanged,
// which has the same value but belongs to the state word of the route header.
constexpr DWORD kReadOnlyFlag = 0x200;
constexpr DWORD kTurnedPartFlags = 0x3;
// Used for comparing points as well as unit directions in this module, so a change here shifts
// both kinds of test.
const TmGeTol kModuleTol(1e-4, 1e-4);

// The placements already shown for the part last turned; they last as long as the module.
struct TriedPlacements {
    // The list below is valid for this part alone; ChangeFittingPlacement empties it as soon as
    // another part is current.
    trmWorkID partId;
    TrmArray<PointWithAxes> shown;
};
TriedPlacements gTried;

// The result is empty for a null id, and also when the object does not offer the part interface,
// so callers test it before use.
FitPart PartOf(const trmWorkID& id) {
    if (id.IsNull())
        return FitPart();
    return FitPart(static_cast<IUnknown*>(gpTmObjManager->getObject(id)));
}

// An object that is gone or lacks the entity interface counts as not read-only, so it never blocks
// an erase.
bool IsReadOnly(const trmWorkID& id) {
    TComQIPtr<ITmIface00000002> entity(static_cast<IUnknown*>(gpTmObjManager->getObject(id)));
    return entity && (entity->getFlags() & kReadOnlyFlag);
}

// Callers pass a list of their own, so taking tubes out of the route does not disturb the index of
// this loop.
void RemoveTubes(TmRouteManager& route, const TrmArray<RouteTube>& tubes) {
    for (INT i = 0; i < tubes.GetSize(); ++i)
        route.RemoveTubeOfObject(tubes.GetAt(i).objectId);
}

// The direction from the point along the segment towards its other end.
TmGeVector3d AwayFrom(const TmRouteSegment& segment, const TmGePoint3d& at) {
    TmGePoint3d start, end;
    if (const TmGeLineSeg3d* line = segment.geometry.AsLineSeg()) {
        start = line->startPoint();
        end = line->endPoint();
    } else if (const TmGeCircArc3d* arc = segment.geometry.AsArc()) {
        start = arc->startPoint();
        end = arc->endPoint();
    }
    // For a segment from (0,0,0) to (10,0,0), the point (0,0,0) gives (1,0,0) and the point
    // (10,0,0) gives (-1,0,0). A point at neither end is treated as the end point. For an arc this
    // is the direction of the chord, not of the tangent.
    return (start.isEqualTo(at, kModuleTol) ? end - start : start - end).normal();
}

// Unlike AwayFrom, this keeps the segment's stored sense from start to end. SearchTurn only needs
// it to find a rotation axis, where the sign does not matter.
TmGeVector3d OwnDirection(const TmRouteSegment& segment) {
    const TmGeLineSeg3d* line = segment.geometry.AsLineSeg();
    if (line)
        return (line->endPoint() - line->startPoint()).normal();
    const TmGeCircArc3d* arc = segment.geometry.AsArc();
    return arc ? (arc->endPoint() - arc->startPoint()).normal() : TmGeVector3d();
}

}  // namespace

// A selected part takes precedence over the hovered one. The result may still have a null objectId
// when neither is set, so callers check it before using the part.
RoutePartRef trmCmdPiping::CurrentPart() const {
    if (!m_currentPart.objectId.IsNull() || m_hoveredFitting.IsNull())
        return m_currentPart;
    RoutePartRef hovered;
    m_route.LookupPart(m_hoveredFitting, hovered);
    return hovered;
}

// What every erase ends with: problems of vanished parts dropped and the warning refreshed.
void trmCmdPiping::AfterPartsErased(bool refresh) {
    if (refresh)
        m_route.RefreshPointMarkers(true, true, 1);
    m_route.PruneProblemParts();
    m_route.UpdateProblemFlags();
    if (m_wizard)
        m_wizard->UpdateWarningButton();
}

// Works in two stages: first the part, or the tubes at a bare point, is removed, then whatever the
// route still records at that point. Both stages meet in pointId, which stays -1 when there is
// nothing to erase; the call then returns false.
bool trmCmdPiping::EraseStaleParts(bool refresh) {
    ClearEditHistory();
    const RoutePartRef part = CurrentPart();
    bool result = false;
    INT pointId = -1;
    // Without a usable part the selected point itself is the target. Its tubes are taken out only
    // if the point carries neither a part link nor part data.
    if (part.objectId.IsNull() || part.pointId == -1) {
        pointId = m_selectedFittingPoint;
        TmRoutePoint point;
        if (pointId != -1 && m_route.GetPoint(pointId, point) &&
            !(point.flags & (kRoutePointPartLink | kRoutePointPartData))) {
            TrmArray<RouteTube> tubes;
            m_route.GetTubesStartingAt(pointId, tubes);
            RemoveTubes(m_route, tubes);
            m_route.GetTubesEndingAt(pointId, tubes);
            RemoveTubes(m_route, tubes);
        }
    } else {
        // Checked before the route or the document is touched, so a refusal leaves the part, its
        // placement and the selection as they were.
        if (PartOf(part.objectId) && IsReadOnly(part.objectId)) {
            gpTmContext->showMessage(ResString(IDS_ERASE_READ_ONLY));
            return false;
        }
        pointId = part.pointId;
        m_route.ErasePart(part.objectId);
        result = m_route.RemoveFittingPlacement(pointId);
    }
    if (pointId != -1) {
        TmRoutePoint point;
        // The point is read again after the erase, because UpdatePoint below writes the whole
        // record back and would otherwise restore flags from before it.
        if (!m_route.GetPoint(pointId, point)) {
            result = false;
        } else {
            // The link bit has to be tested on the flags as read, before the mask is taken off
            // them.
            if (point.flags & kRoutePointPartLink)
                m_route.RemovePartLink(pointId);
            point.flags &= ~kRouteSketchPointMask;
            result = m_route.UpdatePoint(pointId, point);
        }
        // These removals go by point and not by category, so they run whatever kind of fitting
        // stood here.
        m_route.RemoveAssembledBend(pointId);
        m_route.RemovePlaneFitting(pointId);
        // Erased here, a joint is gone for the next build too; one the host erased is laid anew.
        m_route.RemoveTubeJoint(pointId);
        m_route.GetHeader().state |= kRouteStateFittingsErased;
    }
    // Keeps the next CurrentPart call from returning the part that has just been erased.
    m_currentPart.Reset();
    AfterPartsErased(refresh);
    return result;
}

// The first read-only part that blocks erasing everything, told to the user; false when none.
bool trmCmdPiping::ReportReadOnlyPart(const trmWorkIDArray& objects) {
    for (INT i = 0; i < objects.GetSize(); ++i) {
        const trmWorkID& id = objects.GetAt(i);
        if (!IsReadOnly(id))
            continue;
        TrmStringW text = ResString(IDS_ERASE_READ_ONLY);
        // Only an object that is a fitting part can be excused by the 3D site or named in the
        // message. Any other read-only object blocks the erase and is reported by the general text
        // alone.
        if (FitPart part = PartOf(id)) {
            // A part the host keeps read-only for its own reasons does not stand in the way.
            if (gp3dSite && gp3dSite->isReadOnly(id))
                continue;
            TrmStringW name;
            GetObjectName(part, name);
            text += u"\n";
            text += name;
        }
        gpTmContext->showMessage(text);
        return true;
    }
    return false;
}

// All or nothing: the read-only check covers every listed object before the first record is
// removed. After that come placements, tubes and link accessories, then the document objects, and
// last the route's own lists.
bool trmCmdPiping::EraseRouteParts(bool refresh) {
    ClearEditHistory();
    trmWorkIDArray objects;
    // The ids are collected up front because the loop that removes the objects runs after the
    // placements they belong to have been taken out of the route.
    m_route.ListAllPartObjects(objects);
    if (ReportReadOnlyPart(objects))
        return false;
    TrmArray<RoutePartRef> parts;
    m_route.ListParts(parts);
    for (INT i = 0; i < parts.GetSize(); ++i) {
        const RoutePartRef& part = parts.GetAt(i);
        m_route.RemoveFittingPlacement(part.pointId);
        if (part.category == kCategoryAssembledBend)
            m_route.RemoveAssembledBend(part.pointId);
        if (part.category == kCategoryFlangeJoint)
            m_route.RemovePlaneFitting(part.pointId);
    }
    trmWorkIDArray tubes;
    m_route.ListTubeObjects(tubes);
    for (INT i = 0; i < tubes.GetSize(); ++i)
        m_route.RemoveTubeOfObject(tubes.GetAt(i));
    // This is a reference to the route's live data, not a copy, so the RemoveAll calls further
    // down empty the route itself.
    RouteReferences& references = m_route.GetReferences();
    for (INT i = 0; i < references.links.GetSize(); ++i)
        TmRouteManager::RemoveLinkAccessories(references.links.ElementAt(i));
    if (refresh) {
        m_route.ClearPointPartBits();
        m_route.RebuildPointLinks();
        m_route.RefreshPointMarkers(true, true, 1);
    }
    // An object may already have gone with an earlier step or by the host's hand, so each id is
    // looked up again before it is removed.
    for (INT i = 0; i < objects.GetSize(); ++i)
        if (gpTmObjManager->getObject(objects.GetAt(i)))
            gpTmObjManager->removeObject(objects.GetAt(i));
    // Cleared only after the objects are gone. The links are not among these lists: they stay in
    // the route and have lost just their accessories.
    references.parts.RemoveAll();
    references.fittings.RemoveAll();
    references.bends.RemoveAll();
    references.joints.RemoveAll();
    references.partPlacements.RemoveAll();
    references.tubes.RemoveAll();
    references.tubeKeys.RemoveAll();
    RouteProblemLists& problems = m_route.GetProblemParts();
    problems.diameterFittings.RemoveAll();
    problems.diameterPortParts.RemoveAll();
    problems.misplacedParts.RemoveAll();
    UINT& state = m_route.GetHeader().state;
    // The problem bits go because the problem lists are now empty. The erased bit is cleared with
    // them but set again on the next line, so a state of 0xA00 ends as 0x800.
    state &= ~(kRouteStateBadDiameter | kRouteStateMisplaced | kRouteStateFittingsErased | kRouteStatePartsChanged);
    state |= kRouteStateFittingsErased;
    if (m_wizard)
        m_wizard->UpdateWarningButton();
    return true;
}

// The fittings stay in place and lose only what their ports hold; that is cleared first, while the
// tubes still exist, and then the tubes themselves are removed.
bool trmCmdPiping::EraseRouteTubes() {
    ClearEditHistory();
    TrmArray<RoutePartRef> parts;
    m_route.ListParts(parts);
    for (INT i = 0; i < parts.GetSize(); ++i)
        m_route.ClearFittingPorts(parts.GetAt(i).pointId);
    trmWorkIDArray tubes;
    m_route.ListTubeObjects(tubes);
    for (INT i = 0; i < tubes.GetSize(); ++i)
        m_route.RemoveTubeOfObject(tubes.GetAt(i));
    m_route.GetReferences().tubes.RemoveAll();
    m_route.GetReferences().tubeKeys.RemoveAll();
    return true;
}

bool trmCmdPiping::SetRoutePartsState(bool active) {
    // Stored before the parts are listed, so the chosen state is kept even when the listing fails
    // and the method returns false.
    m_partsActive = active ? 1 : 0;
    trmWorkIDArray objects;
    if (!m_route.ListAllPartObjects(objects))
        return false;
    // The batch must be closed by endBatch, so a return added inside the loop would leave it open.
    gpTmNativeGate->beginBatch();
    for (INT i = 0; i < objects.GetSize(); ++i) {
        // The pointer serves only as a test that the id still leads to an entity; the state itself
        // is set through the id.
        TComQIPtr<ITmEntity> entity(static_cast<IUnknown*>(gpTmObjManager->getObject(objects.GetAt(i))));
        if (entity)
            gpTmNativeGate->setEntityState(objects.GetAt(i), active ? 1.0 : 0.0);
    }
    gpTmNativeGate->endBatch();
    return true;
}

bool trmCmdPiping::RegisterBendPieces(TmRouteManager& route) {
    // A host without assemblies (the DWG-type host) has no occurrences to ask after: the bends
    // keep what they hold.
    if (!m_sketchGate)
        return true;
    bool lastOk = true;
    TrmArray<AssembledBendSettings> bends;
    // The bends are copied out first because SetAssembledBend writes into the same collection that
    // ForEachEntry walks.
    ForEachEntry(route.GetReferences().bends, [&](INT, const AssembledBendSettings& b) { bends.Add(b); });
    for (INT i = 0; i < bends.GetSize(); ++i) {
        AssembledBendSettings& bend = bends.ElementAt(i);
        if (bend.sectionCount <= 1)
            continue;
        for (INT k = 0; k < bend.sections.GetSize(); ++k) {
            BendPiece& piece = bend.sections.ElementAt(k);
            trmWorkID partId;
            // A section that cannot be resolved is traced and passed over, keeping its old
            // secondId, while the rest are still registered. The return value therefore tells of
            // the last section tried, not of all of them.
            lastOk = SUCCEEDED(m_sketchGate->resolveOccurrence(piece.partId, partId));
            if (!lastOk) {
                TrmTraceW(u"ERRCONTINUE : ", kTrmKindError, kTrmColourError, __FILE__, __LINE__);
                continue;
            }
            // partId remains the occurrence in the assembly, and secondId receives the part that
            // this occurrence shows. The part is what gets registered with the route, under the
            // point of its bend.
            piece.secondId = partId;
            RoutePartRef part;
            part.objectId = partId;
            part.category = kCategoryAssembledBend;
            part.pointId = bend.pointId;
            route.AddPart(part);
        }
        route.SetAssembledBend(bend.pointId, bend);
    }
    return lastOk;
}

namespace {

bool InDocument(const trmWorkID& id) {
    return !id.IsNull() && gpTmObjManager->getObject(id);
}

// How many sections of a sectioned bend are still in the document: an occurrence and the part it
// shows.
INT SectionsPresent(IRouteSketchGate* gate, const AssembledBendSettings& bend) {
    // The recorded count and the stored list can differ. With a count of 5 and 3 stored sections
    // only 3 are looked at, which keeps the index in range.
    const INT pieces = std::min(bend.sectionCount, bend.sections.GetSize());
    INT present = 0;
    for (INT k = 0; k < pieces; ++k) {
        const trmWorkID& occurrence = bend.sections.GetAt(k).partId;
        trmWorkID part;
        if (InDocument(occurrence) && gate && SUCCEEDED(gate->resolveOccurrence(occurrence, part)) && InDocument(part))
            ++present;
    }
    return present;
}

}  // namespace

// A sectioned bend that lost a section to the host's erase would leave the route a gap at its
// corner: the bend is taken out whole (its other sections and its sub-assembly with it), as
// erasing its sub-assembly takes it, so that the corner is free for a fitting, and the person is
// told where. A bend erased whole by the host leaves nothing to tell.
void trmCmdPiping::TakeOutBrokenBends() {
    // Without the host's assembly no section can be told missing: nothing is taken out.
    if (!m_sketchGate)
        return;
    // Copied because RemoveAssembledBend below takes entries out of the collection being walked.
    TrmArray<AssembledBendSettings> bends;
    ForEachEntry(m_route.GetReferences().bends, [&](INT, const AssembledBendSettings& b) { bends.Add(b); });
    for (INT i = 0; i < bends.GetSize(); ++i) {
        const AssembledBendSettings& bend = bends.GetAt(i);
        // With 5 sections, 5 present means the bend is intact and is left alone, while 4 present
        // means it is taken out. A bend with no stored sections compares 0 with 0 and also counts
        // as intact.
        const INT present = bend.sectionCount > 1 ? SectionsPresent(m_sketchGate, bend) : 0;
        TmRoutePoint point;
        if (bend.sectionCount <= 1 || present == std::min(bend.sectionCount, bend.sections.GetSize()) ||
            !m_route.GetPoint(bend.pointId, point))
            continue;
        // Must be worked out before the removals below, which may take the sub-assembly out of the
        // document. If no section and no sub-assembly is left, the bend is cleaned up silently.
        const bool told = present > 0 || InDocument(bend.partId);
        m_route.RemoveFittingPlacement(bend.pointId);
        m_route.RemoveAssembledBend(bend.pointId);
        point.flags &= ~kRouteSketchPointMask;
        m_route.UpdatePoint(bend.pointId, point);
        m_route.GetHeader().state |= kRouteStateFittingsErased;
        if (!told || !gpTmContext)
            continue;
        // The point is stored in route coordinates, so a copy is transformed to give the user the
        // place in world coordinates.
        TmGePoint3d at = point.Position();
        m_route.TransformPointCopy(at, kRouteToWorld);
        TrmStringW text;
        text.Format(ResString(IDS_BEND_SECTION_GONE), FormatNumberInWords(at.x, u"%.1lf").GetString(),
                    FormatNumberInWords(at.y, u"%.1lf").GetString(), FormatNumberInWords(at.z, u"%.1lf").GetString());
        gpTmContext->showMessage(text.GetString());
    }
}

namespace {

// A fitting's frame and ports as the placement search turns them.
struct TurnFrame {
    TmGePoint3d origin;
    TmGeVector3d x, y;
    TrmArray<TmGePoint3d> points;
    TrmArray<TmGeVector3d> directions;

    void Apply(const TmGeMatrix3d& m) { TransformPortSet(m, origin, x, y, points, directions); }
    // The axes are brought to unit length so that placements recorded at different times can be
    // compared with one another.
    PointWithAxes Placement() const { return PointWithAxes{origin, x.normal(), y.normal()}; }
};

struct TurnSearch {
    TurnFrame frame;
    // Both arrays run parallel to frame.points: entry l holds the size of port l.
    TrmArray<double> diameters, walls;
    TrmArray<TmGeVector3d> legs;  // from the point towards each segment's other end
    // The route point, which is also the fixed centre of every turn in SearchPass and FlipOver.
    TmGePoint3d at;
};

bool Tried(const PointWithAxes& placement) {
    for (INT i = 0; i < gTried.shown.GetSize(); ++i)
        if (gTried.shown.GetAt(i) == placement)
            return true;
    return false;
}

// A route end: the port after the one lying along the segment is turned onto it. The turn is the
// signed one from the port to the segment, checked afterwards.
bool TurnNextPortOntoEnd(TurnSearch& s) {
    TurnFrame& f = s.frame;
    const INT count = f.points.GetSize();
    INT along = -1;
    for (INT i = 0; i < count && along < 0; ++i)
        if (f.directions.GetAt(i).angleTo(s.legs.GetAt(0)) <= 1e-5)
            along = i;
    // Steps cyclically, so repeated calls go through all ports: with three ports, 0 leads to 1 and
    // 2 leads back to 0. If no port lies along the segment, port 1 is taken. The caller guarantees
    // at least two ports.
    const INT port = along < 0 ? 1 % count : (along + 1) % count;
    f.Apply(TmGeMatrix3d::translation(s.at - f.points.GetAt(port)));
    const TmGeVector3d from = f.directions.GetAt(port).normal(), to = s.legs.GetAt(0);
    TmGeVector3d axis = from.crossProduct(to);
    // The cross product vanishes when the port points exactly along or against the segment. For
    // the opposite case any perpendicular axis will do, and the normal of the fitting's own plane
    // keeps the fitting in that plane.
    if (axis.isZeroLength())
        axis = f.x.crossProduct(f.y);
    if (!from.isEqualTo(to, kModuleTol))
        f.Apply(TmGeMatrix3d::rotation(from.angleTo(to), axis, f.origin));
    // The rotation was about the frame's origin and has carried the port away from the route
    // point, so it is moved back.
    f.Apply(TmGeMatrix3d::translation(s.at - f.points.GetAt(port)));
    return f.directions.GetAt(port).normal().isEqualTo(to, kModuleTol);
}

// Every leg needs a port in its direction, seen from the route point, whose diameter and wall also
// match the pipeline. The port's position decides, not its stored direction. A port without size
// entries never matches.
bool LegsMeetPorts(trmCmdPiping& command, const TurnSearch& s) {
    for (INT k = 0; k < s.legs.GetSize(); ++k) {
        bool found = false;
        for (INT l = 0; l < s.frame.points.GetSize() && !found; ++l) {
            const TmGeVector3d a = (s.frame.points.GetAt(l) - s.at).normal();
            found = a.isEqualTo(s.legs.GetAt(k), kModuleTol) && l < s.diameters.GetSize() && l < s.walls.GetSize() &&
                    command.SizeMatches(s.diameters.GetAt(l), s.walls.GetAt(l));
        }
        if (!found)
            return false;
    }
    return true;
}

// One pass: the turns add up (1, then 2 more, 3 more ...), which reaches every non-zero multiple
// of the step once. A placement shown before ends the pass unfound.
bool SearchPass(trmCmdPiping& command, TurnSearch& s, const TmGeVector3d& axis, double step, INT n) {
    s.frame.Apply(TmGeMatrix3d::rotation(step, axis, s.at));
    for (INT j = 1; j < n; ++j) {
        if (LegsMeetPorts(command, s)) {
            if (Tried(s.frame.Placement()))
                return false;
            gTried.shown.Add(s.frame.Placement());
            return true;
        }
        // With a step of 90 degrees and n = 4, the placements tested lie at 90, then 90 + 180 =
        // 270, then 270 + 270 = 540, which is 180. The last increment is a full turn. The starting
        // placement itself is not tested.
        s.frame.Apply(TmGeMatrix3d::rotation((j + 1) * step, axis, s.at));
    }
    return false;
}

// A half turn about the fitting's own x axis brings its other face up, which no rotation within
// the plane of the route can do.
void FlipOver(TurnSearch& s) {
    s.frame.Apply(TmGeMatrix3d::rotation(M_PI, s.frame.x, s.at));
}

bool SearchTurn(trmCmdPiping& command, TurnSearch& s, const TrmArray<TmRouteSegment>& segments, INT category) {
    const TmGeVector3d d0 = OwnDirection(segments.GetAt(0)), d1 = OwnDirection(segments.GetAt(1));
    TmGeVector3d axis = d0.crossProduct(d1);
    // Two segments in line have no common normal. A third segment then defines the plane, as at a
    // branch; without one, the normal of the fitting's own frame is used.
    if (d0.isParallelTo(d1, kModuleTol))
        axis = segments.GetSize() > 2 ? d0.crossProduct(OwnDirection(segments.GetAt(2)))
                                      : s.frame.x.crossProduct(s.frame.y);
    // Both choices make one full circle: 8 steps of 45 degrees for category 5 and 4 steps of 90
    // degrees for the others.
    const double step = category == 5 ? M_PI / 4 : M_PI / 2;
    const INT n = category == 5 ? 8 : 4;
    if (SearchPass(command, s, axis, step, n))
        return true;
    FlipOver(s);
    if (SearchPass(command, s, axis, step, n))
        return true;
    // An empty list means that no placement has fitted at all, so another round could not find one
    // either.
    if (gTried.shown.GetSize() == 0)
        return false;
    // Every placement was shown: the cycle starts again.
    gTried.shown.RemoveAll();
    FlipOver(s);
    return SearchPass(command, s, axis, step, n);
}

}  // namespace

// The search runs on a copy of the part's frame and ports, and the part itself is moved only once
// a fitting placement is found. Each further call for the same part yields the next placement not
// yet shown.
bool trmCmdPiping::ChangeFittingPlacement() {
    // A named local, so that it lives until the method is left by whichever return.
    JoinedPipesWatch joined(*this);
    const RoutePartRef current = CurrentPart();
    if (current.objectId != gTried.partId) {
        gTried.shown.RemoveAll();
        gTried.partId = current.objectId;
    }
    RoutePartRef ref;
    if (!m_route.FindPart(current.objectId, ref))
        return false;
    // Parts of these categories are not turned here; the call reports success and leaves them as
    // they are.
    if (ref.category == kCategoryBends || (ref.category >= kCategoryAssembledBend && ref.category <= 41))
        return true;
    FittingPlacement placement;
    FitPart part = PartOf(ref.objectId);
    TmRoutePoint point;
    TrmArray<TmRouteSegment> segments;
    if (!m_route.GetFittingPlacement(ref.pointId, placement) || !part ||
        !m_route.GetPointWithSegments(ref.pointId, point, segments) || segments.GetSize() == 0)
        return false;
    TmParamList params;
    part->getParameters(params, 1);
    TurnSearch s;
    // Two ports are the least that can be exchanged, and TurnNextPortOntoEnd divides by the port
    // count.
    if (!GetFittingPorts(params, ref.category, s.frame.points, s.frame.directions) ||
        !GetPortSizes(params, ref.category, s.diameters, s.walls) || s.frame.points.GetSize() < 2)
        return false;
    s.frame.origin = part->origin;
    s.frame.x = part->xAxis;
    s.frame.y = part->yAxis;
    s.at = point.Position();
    for (INT k = 0; k < segments.GetSize(); ++k)
        s.legs.Add(AwayFrom(segments.GetAt(k), s.at));
    const bool found = segments.GetSize() == 1 ? TurnNextPortOntoEnd(s) : SearchTurn(*this, s, segments, ref.category);
    if (!found) {
        // Forgetting the shown placements lets the next call begin a fresh search.
        gTried.shown.RemoveAll();
        return false;
    }
    // The constraints hold the part where it was, so they are deleted before it is moved.
    if (m_sketchGate && placement.objectIds.GetSize() > 0)
        m_sketchGate->deleteConstraints(placement.objectIds);
    // Moved as a whole, so that its work planes go with it.
    const TmGeVector3d x = s.frame.x.normal(), y = s.frame.y.normal();
    part->transformBy(TmGeMatrix3d::alignCoordSys(part->origin, part->xAxis, part->yAxis,
                                                  part->xAxis.crossProduct(part->yAxis), s.frame.origin, x, y,
                                                  x.crossProduct(y)));
    part->flags |= kTurnedPartFlags;
    part->RefreshGeometry();
    gpTmObjManager->highlightObject(ref.objectId, 0);
    return true;
}

namespace {

// Fills at most two legs, although count reports all segments at the point. When the point cannot
// be read, count is 0 and the legs stay as the caller passed them.
void ChosenSegments(TmRouteManager& route, INT pointId, TmGePoint3d& at, TmGeVector3d (&legs)[2], INT& count) {
    TmRoutePoint point;
    TrmArray<TmRouteSegment> segments;
    count = route.GetPointWithSegments(pointId, point, segments) ? segments.GetSize() : 0;
    at = point.Position();
    for (INT i = 0; i < count && i < 2; ++i)
        legs[i] = AwayFrom(segments.GetAt(i), at);
    // At a route end the missing leg is taken as the straight continuation: (1,0,0) is paired with
    // (-1,0,0).
    if (count == 1)
        legs[1] = -legs[0];
}

}  // namespace

bool trmCmdPiping::EditAssembledBend(INT pointId) {
    AssembledBendSettings bend;
    m_route.GetAssembledBend(pointId, bend);
    TmGePoint3d at;
    TmGeVector3d legs[2];
    INT count = 0;
    ChosenSegments(m_route, pointId, at, legs, count);
    // The dialog checks the values against the corner and the pipeline as they are now, also for
    // a bend read back, whose record keeps none of these bounds.
    fitpoint::Legs lengths;
    const PipelineSettings& settings = m_route.GetPipelineSettings();
    if (fitpoint::ReadLegs(m_route, pointId, lengths) && lengths.count == 2) {
        bend.radiusMin = bend.tubeDiameter = settings.GetMainSize();
        bend.tubeWallThickness = settings.s;
        // The shorter leg limits the radius, less the shortest straight piece that must remain.
        // Legs of 500 and 300 with a minimum segment of 50 allow a radius of up to 250.
        bend.radiusMax = std::min(lengths.lengths[0], lengths.lengths[1]) - settings.minSegmentLength;
    }
    AssembledBendDialog dialog;
    dialog.SetParameters(bend, false);
    if (RunBendDialog(dialog, at, legs[0], legs[1]) != 1)
        return false;
    AssembledBendSettings fresh;
    dialog.GetParameters(fresh);
    // What gets stored is bend after this call, not fresh. If the call returns false, the route
    // keeps its old record.
    if (!UpdateAssembledBend(bend, fresh))
        return false;
    m_route.SetAssembledBend(pointId, bend);
    return true;
}

bool trmCmdPiping::EditTubeJoint(INT pointId) {
    TubeJointParams joint;
    m_route.GetTubeJoint(pointId, joint);
    TmGePoint3d at;
    TmGeVector3d legs[2];
    INT count = 0;
    ChosenSegments(m_route, pointId, at, legs, count);
    // The dialog holds the values to the legs as they are now, also for a joint read back.
    fitpoint::Legs lengths;
    const PipelineSettings& settings = m_route.GetPipelineSettings();
    // The limit comes from the free lengths of the legs, whereas EditAssembledBend uses their full
    // lengths.
    if (fitpoint::ReadLegs(m_route, pointId, lengths) && lengths.count == 2)
        SetJointBounds(joint, settings.GetMainSize(), settings.s, std::min(lengths.free[0], lengths.free[1]),
                       settings.minSegmentLength);
    TubeJointDialog dialog;
    dialog.SetParameters(joint);
    dialog.SetPlacement(m_route.GetDrawContext(), at, legs[0]);
    if (dialog.Run(m_wizard ? m_wizard->Window() : nullptr, nullptr) != 1)
        return false;
    // Starts as a copy of the joint, so a value the dialog does not hand back keeps its present
    // setting.
    TubeJointParams fresh = joint;
    dialog.GetParameters(fresh);
    if (!UpdateTubeJoint(joint, fresh))
        return false;
    m_route.SetTubeJoint(pointId, joint);
    return true;
}

bool trmCmdPiping::EditPlaneFitting(INT pointId) {
    RoutePartPlacement stored;
    m_route.GetPlaneFitting(pointId, stored);
    TComQIPtr<ITmPlacementService> flanges(gpTmObjManager->createObject(CLSID_TmPlacementService).Get());
    TmRoutePoint point;
    TrmArray<TmRouteSegment> segments;
    if (!flanges || !m_route.GetPointWithSegments(pointId, point, segments))
        return false;
    // The service edits a copy, so that the stored placement is still there to compare with.
    RoutePartPlacement copy = stored;
    if (FAILED(flanges->editCopy(copy.placement, segments.GetSize() == 1, 0)))
        return false;
    // If both objects are still the same ones, nothing was edited; returning false spares the
    // caller the regeneration and the refresh.
    if (copy.placement.objectIds[0] == stored.placement.objectIds[0] &&
        copy.placement.objectIds[1] == stored.placement.objectIds[1])
        return false;
    if (!UpdatePlaneFitting(stored, copy))
        return false;
    m_route.SetPlaneFitting(pointId, stored);
    return true;
}

// A standard fitting edits itself; it then goes back onto its point and its tubes follow its ports.
bool trmCmdPiping::EditStandardFitting(const RoutePartRef& ref) {
    TmRoutePoint point;
    TrmArray<TmRouteSegment> segments;
    FittingPlacement placement;
    FitPart part = PartOf(ref.objectId);
    // The edit comes last in this chain, so it is not started for a part whose point or placement
    // cannot be found.
    if (!part || !m_route.GetPointWithSegments(ref.pointId, point, segments) ||
        !m_route.GetFittingPlacement(ref.pointId, placement) || FAILED(part->onEdit(point.Position(), 0)))
        return false;
    part->RefreshGeometry();
    TrmArray<trmGeomEnt> curves;
    for (INT i = 0; i < segments.GetSize(); ++i)
        curves.Add(segments.GetAt(i).geometry);
    TmParamList params;
    if (!RepositionFitting(part, params, ref.category, curves, point.Position()))
        return false;
    part->RefreshGeometry();
    // Repositioning has moved the part, so the parameters are emptied and read anew; the port
    // positions must come from the part's final place.
    params.items.RemoveAll();
    part->getParameters(params, 1);
    TrmArray<TmGePoint3d> points;
    TrmArray<TmGeVector3d> directions;
    TrmArray<double> diameters, walls;
    if (!GetFittingPorts(params, ref.category, points, directions) ||
        !GetPortSizes(params, ref.category, diameters, walls))
        return false;
    // Capped at the number of port slots in the placement record, which the loop below writes by
    // index.
    const INT count = std::min(FittingPortCount(m_catalogue, ref.category), kFittingPortSlots);
    if (points.GetSize() < count || diameters.GetSize() < count)
        return false;
    for (INT i = 0; i < count; ++i) {
        placement.ports[i].position = points.GetAt(i);
        placement.ports[i].direction = directions.GetAt(i);
        placement.ports[i].portDiameter = diameters.GetAt(i);
    }
    // Stored before the tubes are updated, because UpdateTubePath is given only a key and not the
    // new ports. A port whose tube has no key is passed over.
    m_route.SetFittingPlacement(ref.pointId, placement);
    for (INT i = 0; i < count; ++i) {
        TrmStringW key;
        if (m_route.GetTubeKey(placement.ports[i].tubeObjectId, key))
            UpdateTubePath(key);
    }
    return true;
}

bool trmCmdPiping::EditPointFitting() {
    ClearEditHistory();
    JoinedPipesWatch joined(*this);
    RoutePartRef ref = CurrentPart();
    // The same fallback to the selected point as in EraseStaleParts. Should a standard fitting
    // then be tried with an empty ref, EditStandardFitting finds no part and returns false.
    const INT pointId = ref.objectId.IsNull() || ref.pointId == -1 ? m_selectedFittingPoint : ref.pointId;
    if (pointId == -1)
        return false;
    AssembledBendSettings bend;
    TubeJointParams joint;
    RoutePartPlacement flange;
    RoutePartLink link;
    bool edited = false;
    // The records are asked in a fixed order: bend, joint, plane fitting, then link. A point with
    // none of them is taken to hold a standard fitting. The locals serve as probes, and the edit
    // methods read their own copies.
    if (m_route.GetAssembledBend(pointId, bend))
        edited = EditAssembledBend(pointId);
    else if (m_route.GetTubeJoint(pointId, joint))
        edited = EditTubeJoint(pointId);
    else if (m_route.GetPlaneFitting(pointId, flange))
        edited = EditPlaneFitting(pointId);
    else if (!m_route.GetPartLink(pointId, link))
        edited = EditStandardFitting(ref);
    else if ((edited = InsertCuttingIn(pointId, &link)))
        m_route.SetPartLink(pointId, link);
    if (!edited)
        return false;
    gpTmObjManager->regenAll();
    // A record that was not found keeps its -1, so this tells which kind was edited. A standard
    // fitting needs no relinking here, as EditStandardFitting has already updated the tubes at its
    // ports.
    if (bend.pointId != -1 || joint.pointId != -1 || flange.locationA != -1)
        LinkTubes();
    AfterPartsErased(true);
    return true;
}
