// Dimension records and labels: the angle dimensions between the lines of a route (which sides
// may change, whether the angle is only a reference, the label text and its arc), how they are
// found at points and bends and kept in the manager's maps, and the value labels, axes and
// fitting markers drawn for points and segments.
#include "routemgr.h"

#include <algorithm>
#include <cmath>

#include "pipegeom.h"
#include "routegeom.h"

// A dimension that UpdatePointDimensions is still weighing. It has no label and is in no map yet,
// so an angle that only repeats others can be dropped before anything is drawn.
struct RouteDimensionCandidate {
    RouteDimension dimension;
    // Radians, measured between the two directions that lead away from the corner.
    double angle = 0.0;
};

namespace {

using routegeom::kPi;

// Tested on points and segments alike, since IsLocked takes their common base.
constexpr UINT kLocked = 0x4;
constexpr UINT kHighlighted = 0x8;
constexpr UINT kCapabilityBits = 0x3f;
// Cleared in UpdateDimension before the state is worked out again. It covers the capability bits
// (0x3f) and the active side bits (0x3f00); higher flag bits are kept.
constexpr UINT kLowBits = 0xffff;
// In radians, about 0.006 degrees.
constexpr double kAngleTolerance = 1e-4;
constexpr double kMarkerRadius = 15.0;
constexpr double kAxisLength = 25.0;
// The degree sign's Unicode number, passed to "%c" as a character and not written into the format
// text.
constexpr WCHAR kDegreeSign = 176;

// Wraps a curve as a dimension arrow entity. A curve that is not a circular arc is cast to a line
// segment without a further check, so callers may pass only these two types.
trmGeomEnt DimArrow(const TmGeCurve3d& curve, const TmGeVector3d& normal, bool s1, bool s2, bool s3) {
    trmDimArrow arrow;
    if (curve.type() == TmGe::kCircArc3d)
        arrow.setArc(static_cast<const TmGeCircArc3d&>(curve));
    else
        arrow.setLine(static_cast<const TmGeLineSeg3d&>(curve));
    arrow.normal = normal;
    arrow.s1 = s1;
    arrow.s2 = s2;
    arrow.s3 = s3;
    arrow.size = RouteLabelHeight();
    trmGeomEnt value;
    value.SetDimArrow(arrow);
    return value;
}

// A number in degrees with "%.3lf", without trailing zeros and without a bare separator.
TrmStringW DegreesText(double radians) {
    // A right angle gives "90.000", loses its zeros to "90." and then the separator, leaving "90";
    // 45.5 degrees gives "45.500" and then "45.5". The zeros of a whole number such as 90 survive
    // because the loop stops at the separator.
    TrmStringW number;
    number.Format(u"%.3lf", radians * 180.0 / kPi);
    const LPCWSTR text = number.GetString();
    INT length = number.GetLength();
    while (length > 0 && text[length - 1] == u'0')
        --length;
    if (length > 0 && text[length - 1] == DecimalPointChar())
        --length;
    return TrmStringW(text, length);
}

bool IsLocked(const TmRouteObject& element) {
    return (element.flags & kLocked) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Angle dimensions

// The line of a stored segment in world coordinates; false for anything else.
bool TmRouteManager::WorldLine(INT segmentId, TmGeLineSeg3d& line) const {
    // The stored shape is in route coordinates. It is copied before the transformation, so the
    // route's own geometry does not change.
    const TmRouteSegment* stored = FindSegment(segmentId);
    const TmGeLineSeg3d* local = stored ? stored->geometry.AsLineSeg() : nullptr;
    if (!local)
        return false;
    line = *local;
    TransformEntity(line, kRouteToWorld);
    return true;
}

// The corner and far points of both lines as the route stands now.
bool TmRouteManager::RefreshDimensionPoints(RouteDimension& dimension) const {
    // When either line is missing or no longer straight, the function returns before writing, so
    // the dimension keeps its earlier points.
    TmGeLineSeg3d a, b;
    if (!WorldLine(dimension.key.k0, a) || !WorldLine(dimension.key.k1, b))
        return false;
    // Filled for kind 2 only. There a bend lies between the lines and they share no point, so the
    // corner is where their extensions meet. Kind 1 lines share the route point key.k2 and need no
    // intersection.
    TmGePoint3d corner;
    if (dimension.dimensionFlags == 2 &&
        !IntersectLines(a.startPoint(), a.endPoint(), b.startPoint(), b.endPoint(), corner, kIntersectLines))
        return false;
    const auto cornerAtStart = [&](INT segmentId, const TmGeLineSeg3d& shape) {
        // The segment is known to exist here, because WorldLine has already found it under the
        // same id.
        if (dimension.dimensionFlags == 1)
            return FindSegment(segmentId)->startPointId == dimension.key.k2;
        // With a bend, the end nearer to the intersection is the one that touches the bend.
        return shape.startPoint().distanceTo(corner) < shape.endPoint().distanceTo(corner);
    };
    const bool firstAtStart = cornerAtStart(dimension.key.k0, a), secondAtStart = cornerAtStart(dimension.key.k1, b);
    // point0 and point2 are the ends at the corner, point1 and point3 the far ends. The
    // differences point1 - point0 and point3 - point2 therefore lead away from the corner
    // whichever way a segment is stored; the angle, arc and text rely on this.
    dimension.point0 = firstAtStart ? a.startPoint() : a.endPoint();
    dimension.point1 = firstAtStart ? a.endPoint() : a.startPoint();
    dimension.point2 = secondAtStart ? b.startPoint() : b.endPoint();
    dimension.point3 = secondAtStart ? b.endPoint() : b.startPoint();
    return true;
}

// Locks of both lines, of their ends at the vertex (k) and of their far ends (f).
bool TmRouteManager::DimensionLocks(const RouteDimension& dimension, bool (&locks)[6]) const {
    const TmRouteSegment* lines[2] = {FindSegment(dimension.key.k0), FindSegment(dimension.key.k1)};
    const TmGePoint3d* farPoints[2] = {&dimension.point1, &dimension.point3};
    for (INT i = 0; i < 2; ++i) {
        const TmRoutePoint* start = lines[i] ? FindPoint(lines[i]->startPointId) : nullptr;
        const TmRoutePoint* end = lines[i] ? FindPoint(lines[i]->endPointId) : nullptr;
        if (!start || !end)
            return false;
        TmGePoint3d endPosition = end->Position();
        TransformPointCopy(endPosition, kRouteToWorld);
        // For kind 2, key.k2 is the bend and not a point, so the vertex end is found by
        // elimination: if the segment's end lies at the far point, the vertex is at its start.
        // This needs far points that match the current route, hence the refresh before this call
        // in UpdateDimension.
        const bool vertexAtStart = dimension.dimensionFlags == 1 ? dimension.key.k2 == start->id
                                                                 : endPosition.isEqualTo(*farPoints[i]);
        locks[i] = IsLocked(*lines[i]);
        locks[2 + 2 * i] = IsLocked(vertexAtStart ? *start : *end);
        locks[3 + 2 * i] = IsLocked(vertexAtStart ? *end : *start);
    }
    return true;
}

namespace {

// Tells whether the locks leave the angle nothing to change. A line counts as fixed when it is
// locked itself or when both its ends are, and two fixed lines fix the angle. With a bend between
// them, one locked line and the locked near end of the other are already enough.
bool IsReference(const bool (&locks)[6], bool bendAnchor) {
    const bool l1 = locks[0], l2 = locks[1], k1 = locks[2], f1 = locks[3], k2 = locks[4], f2 = locks[5];
    return (l1 && (l2 || (k2 && f2))) || (l2 && k1 && f1) || (k1 && f1 && k2 && f2) ||
           (bendAnchor && ((l1 && k2) || (l2 && k1)));
}

UINT CapabilityBits(const bool (&locks)[6]) {
    const bool l1 = locks[0], l2 = locks[1], k1 = locks[2], f1 = locks[3], k2 = locks[4], f2 = locks[5];
    UINT bits = 0;
    bits |= !l1 && !k1 ? 0x01 : 0;
    bits |= !l2 && !k2 ? 0x02 : 0;
    bits |= !l1 && !f1 ? 0x04 | 0x10 : 0;
    bits |= !l2 && !f2 ? 0x08 | 0x20 : 0;
    // The lowest free bit wins, so moving the near end of a line is preferred to moving a far end.
    // The shift by 8 puts the choice into the range that ActiveSideMark reads.
    for (const UINT bit : {0x01u, 0x02u, 0x04u, 0x08u}) {
        if (bits & bit)
            return bits | (bit << 8);
    }
    // Reached only with no bit set, since 0x10 and 0x20 are set together with 0x04 and 0x08.
    return bits;
}

}  // namespace

// Formats the angle from the stored points, so these must be refreshed first. It fails when a line
// or one of its end points can no longer be found.
bool TmRouteManager::DimensionLabelText(const RouteDimension& dimension, TrmStringW& text) const {
    bool locks[6];
    if (!DimensionLocks(dimension, locks))
        return false;
    const TmGeVector3d u1 = (dimension.point1 - dimension.point0).normal();
    const TmGeVector3d u2 = (dimension.point3 - dimension.point2).normal();
    double angle = u1.angleTo(u2);
    // Two lines that go on from each other show no angle.
    if (IsGreaterOrEqualTol(angle, kPi, kAngleTolerance))
        angle -= kPi;
    const TrmStringW number = DegreesText(angle);
    // A reference angle is put in parentheses, so a fixed right angle reads "(90°)" and a
    // changeable one "90°".
    if (IsReference(locks, dimension.dimensionFlags == 2))
        text.Format(u"(%s%c)", number.GetString(), kDegreeSign);
    else
        text.Format(u"%s%c", number.GetString(), kDegreeSign);
    return true;
}

// Brings an existing label up to date: points first, then locks, then flags, then drawing. Each
// step reads what the one before it left in the dimension.
bool TmRouteManager::UpdateDimension(RouteDimension& dimension) {
    if (!dimension.label || dimension.label->getEntityCount() != 2)
        return false;
    bool locks[6];
    RefreshDimensionPoints(dimension);
    if (!DimensionLocks(dimension, locks))
        return false;
    dimension.flags &= ~kLowBits;
    // A reference angle gets no bits at all, so no side is active and ActiveSideMark falls back to
    // the plain arc.
    if (!IsReference(locks, dimension.dimensionFlags == 2))
        dimension.flags |= CapabilityBits(locks);
    DrawDimensionArc(dimension);
    return true;
}

bool TmRouteManager::DrawDimensionArc(RouteDimension& dimension) {
    if (!dimension.label || dimension.label->getEntityCount() != 2)
        return false;
    const TmGeVector3d d1 = dimension.point1 - dimension.point0, d2 = dimension.point3 - dimension.point2;
    const TmGeVector3d u1 = d1.normal(), u2 = d2.normal();
    // A quarter of the shorter line, so that the arc stays beside both lines. Lines of 400 and
    // 1000 with scale 1.1 give a radius of 110.
    double radius = std::min(d1.length(), d2.length()) * 0.25 * dimension.scale;
    TmGePoint3d centre = dimension.point0, meet;
    if (dimension.dimensionFlags == 2 &&
        IntersectLines(dimension.point0, dimension.point1, dimension.point2, dimension.point3, meet, kIntersectLines)) {
        // With a bend the arc is centred on the intersection of the extended lines. Adding the
        // distance from there to the line's near end moves the arc past the bend, alongside the
        // straight parts.
        radius += dimension.point0.distanceTo(meet);
        centre = meet;
    }
    const TmGeVector3d n = u1.crossProduct(u2);
    double angle = u1.angleTo(u2);
    if (IsGreaterOrEqualTol(angle, kPi, kAngleTolerance))
        angle -= kPi;
    // The arc is set through three points: on the first line, on the direction halfway between the
    // lines, and on the second line. The middle point makes it span the angle between the lines
    // and not the rest of the circle.
    TmGeVector3d middle(u1);
    middle.rotateBy(angle / 2.0, n);
    TmGe::ErrorCondition error = TmGe::kOk;
    TmGeCircArc3d arc;
    arc.set(centre + u1 * radius, centre + middle * radius, centre + u2 * radius, error);
    TrmStringW text;
    // On failure the label keeps its previous geometry, as nothing has been handed to it yet.
    if (error != TmGe::kOk || !DimensionLabelText(dimension, text))
        return false;
    const TmGeVector3d normal = arc.normal();
    trmGeomEntArray shape;
    // The order is fixed: entity 0 is the angle arc and carries the text, entity 1 is the side
    // mark and carries the selection state. The checks for exactly two entities depend on it.
    shape.Add(DimArrow(arc, normal, false, true, true));
    shape.GetData()[0].AsDimArrow()->text = text;
    shape.Add(ActiveSideMark(dimension, arc, normal));
    shape.setColor(RouteDisplayColour(kRouteColourDimension));
    shape.setVisible(annotationsShown);
    shape.GetData()[1].SetProperty259((dimension.flags & kRouteDimensionSelected) != 0);
    dimension.label->setGeometry(shape);
    dimension.label->show(annotationsShown);
    return true;
}

// The second arrow of a dimension label: half of a wider arc on the turning line's side, or a
// line beside the line along which the vertex slides.
trmGeomEnt TmRouteManager::ActiveSideMark(const RouteDimension& dimension, const TmGeCircArc3d& arc,
                                          const TmGeVector3d& normal) const {
    // These are the capability bits moved up by 8; CapabilityBits sets at most one of them.
    const UINT active = dimension.flags & 0x3f00;
    if (active & (0x400 | 0x800 | 0x1000 | 0x2000)) {
        TmGeCircArc3d wide(arc);
        wide.setRadius(arc.radius() + dimensionOffset);
        const double half = (arc.startAng() + arc.endAng()) / 2.0;
        // The arc starts on the first line, so that line's bits take the first half. For angles
        // from 0 to 1.5 the mark covers 0 to 0.75 for the first line and 0.75 to 1.5 for the
        // second.
        if (active & (0x400 | 0x1000))
            wide.setAngles(arc.startAng(), half);
        else
            wide.setAngles(half, arc.endAng());
        return DimArrow(wide, normal, false, true, true);
    }
    if (active & (0x100 | 0x200)) {
        // When the near end of the first line moves, the vertex slides along the second line, so
        // the mark is drawn beside the second one, and the other way round for 0x200.
        const bool second = (active & 0x100) != 0;
        const TmGePoint3d from = second ? dimension.point2 : dimension.point0;
        const TmGePoint3d to = second ? dimension.point3 : dimension.point1;
        TmGeVector3d side(normal);
        // Turning the plane's normal by a quarter turn about the line gives a direction that lies
        // in the plane of the angle and is square to the line.
        side.rotateBy(kPi / 2.0, (to - from).normal());
        const TmGeVector3d shift = side * (2.0 * dimensionOffset);
        const TmGePoint3d half = from + (to - from) * 0.5;
        return DimArrow(TmGeLineSeg3d(from + shift, half + shift), normal, true, true, true);
    }
    // With no active side the arc is repeated, which keeps the label at two entities.
    return DimArrow(arc, normal, false, true, true);
}

// ---------------------------------------------------------------------------------------------
// Finding and keeping dimensions

bool TmRouteManager::BuildDimensionLabel(RouteDimension& dimension) {
    if (!drawContext)
        return false;
    trmGeomEntArray shape;
    // Two placeholder arrows, because UpdateDimension and DrawDimensionArc refuse a label with any
    // other number of entities.
    shape.init(2, kTrmGeomDimArrow);
    ITmDrawable* drawable = nullptr;
    if (drawContext->createDrawable(shape, true, &drawable) < 0 || !drawable)
        return false;
    dimension.label = drawable;
    // Gives up the reference received from createDrawable, after the label has taken hold of the
    // object.
    drawable->Release();
    dimension.labelId = dimension.label->getId();
    RouteElementRef entry;
    entry.drawnKind = kTrmGeomDimArrow;
    // Leads from the drawn entity back to the dimension by its key, not by a pointer into the map.
    entry.dimensionKey = dimension.key;
    if (!dimension.labelId.IsNull())
        entityMap.SetAt(dimension.labelId, entry);
    // The state is recomputed and the label drawn in one pass.
    return UpdateDimension(dimension);
}

// Stores the dimension and lists its key under both lines and the vertex element, so
// EraseElementDimensions can start from any of them. k2 is a point id for kind 1 and the bend's
// segment id for kind 2.
bool TmRouteManager::RegisterDimension(const RouteDimension& dimension, const RouteDimensionKey& key) {
    dimensions.SetAt(key, dimension);
    for (const INT element : {key.k0, key.k1, key.k2}) {
        if (element == -1)
            continue;
        // An element takes part in a few dimensions: its list grows two at a time, not by the
        // array's usual ten, which a route of thousands of corners kept empty for each element.
        TrmArray<RouteDimensionKey>& keys = segmentDimensions[element];
        keys.SetSize(keys.GetSize(), 2);
        keys.Add(key);
    }
    return true;
}

namespace {

double CandidateAngle(const RouteDimension& dimension) {
    return (dimension.point1 - dimension.point0).angleTo(dimension.point3 - dimension.point2);
}

INT FindCandidate(const TrmArray<RouteDimensionCandidate>& candidates, const RouteDimensionKey& key) {
    for (INT i = 0; i < candidates.GetSize(); ++i) {
        if (candidates.ElementAt(i).dimension.key == key)
            return i;
    }
    return -1;
}

}  // namespace

// The angle of a dimension at the point: a candidate of this pass or one made before.
bool TmRouteManager::PartnerAngle(const TrmArray<RouteDimensionCandidate>& candidates, const RouteDimensionKey& key,
                                  double& angle) const {
    // Candidates of this pass are looked at first, as they are not in the map yet.
    const INT index = FindCandidate(candidates, key);
    if (index >= 0) {
        angle = candidates.ElementAt(index).angle;
        return true;
    }
    // The cast is needed for the lookup; the dimension found is only read.
    const RouteDimension* made = const_cast<TmRouteManager*>(this)->dimensions.PLookup(key);
    if (made)
        angle = CandidateAngle(*made);
    return made != nullptr;
}

// Of three lines in a row, the dimension over the outer two is the sum of the other two. The
// other two may have been made by an earlier pass, which must not bring the sum back.
bool TmRouteManager::IsSumOfOthers(const TrmArray<RouteDimensionCandidate>& candidates, INT index, const TrmArray<INT>& lines,
                                   INT pointId) const {
    const RouteDimensionCandidate& sum = candidates.ElementAt(index);
    for (INT i = 0; i < lines.GetSize(); ++i) {
        const INT other = lines.ElementAt(i);
        if (other == sum.dimension.key.k0 || other == sum.dimension.key.k1)
            continue;
        double a = 0.0, b = 0.0;
        // Both partner angles must be known. If one was left out, for example because its lines
        // are straight, the sum cannot be proved and the candidate stays.
        if (PartnerAngle(candidates, RouteDimensionKey{sum.dimension.key.k0, other, pointId}, a) &&
            PartnerAngle(candidates, RouteDimensionKey{sum.dimension.key.k1, other, pointId}, b) &&
            IsInRange(sum.angle, a + b, kAngleTolerance))
            return true;
    }
    return false;
}

// Adds the missing dimensions between the lines that meet at a point; existing ones are left as
// they are. True means that the point was handled, even if no dimension was added.
bool TmRouteManager::UpdatePointDimensions(INT pointId) {
    const TmRoutePoint* point = FindPoint(pointId);
    if (!point || point->startingSegments.GetSize() + point->endingSegments.GetSize() < 2)
        return false;
    // The lines at the point by id; the stored shapes are enough to tell their angles.
    TrmArray<INT> lineIds;
    for (const TrmArray<INT>* list : {&point->startingSegments, &point->endingSegments}) {
        for (INT i = 0; i < list->GetSize(); ++i) {
            const TmRouteSegment* segment = FindSegment(list->ElementAt(i));
            if (segment && segment->geometry.AsLineSeg())
                lineIds.Add(segment->id);
        }
    }
    // Bends are not counted here. A point with more than four lines gets no dimensions.
    if (lineIds.GetSize() < 2 || lineIds.GetSize() > 4)
        return false;
    // Sorting puts the smaller id first in each key, so a pair gives the same key whatever order
    // the point lists its segments in, and dimensions.Contains recognises it.
    std::sort(lineIds.GetData(), lineIds.GetData() + lineIds.GetSize());
    TrmArray<RouteDimensionCandidate> candidates;
    const auto direction = [&](INT id) {
        const TmGeLineSeg3d& line = *FindSegment(id)->geometry.AsLineSeg();
        return line.endPoint() - line.startPoint();
    };
    for (INT i = 0; i < lineIds.GetSize(); ++i) {
        for (INT j = i + 1; j < lineIds.GetSize(); ++j) {
            const RouteDimensionKey key{lineIds.ElementAt(i), lineIds.ElementAt(j), pointId};
            // These directions run from start to end, not away from the point, so a corner of 60
            // degrees may come out as 120. That is enough for the straightness test; the
            // candidate's real angle is measured below from refreshed points.
            const double between = direction(key.k0).angleTo(direction(key.k1));
            if (routegeom::IsStraightAngle(between, kAngleTolerance) || dimensions.Contains(key))
                continue;
            RouteDimensionCandidate candidate;
            candidate.dimension.key = key;
            candidate.dimension.dimensionFlags = 1;
            RefreshDimensionPoints(candidate.dimension);
            candidate.angle = CandidateAngle(candidate.dimension);
            candidates.Add(candidate);
        }
    }
    // After a removal the next candidate moves into the same index, so i stays. Later candidates
    // are compared with the shortened list. Two lines give at most one candidate and need no such
    // test.
    for (INT i = 0; lineIds.GetSize() > 2 && i < candidates.GetSize();) {
        if (IsSumOfOthers(candidates, i, lineIds, pointId))
            candidates.RemoveAt(i);
        else
            ++i;
    }
    for (INT i = 0; i < candidates.GetSize(); ++i) {
        RouteDimension& dimension = candidates.ElementAt(i).dimension;
        // Successive arcs get the scales 1.0, 1.1, 1.2 and so on, so dimensions sharing a corner
        // are drawn at different radii.
        dimension.scale = 1.0 + 0.1 * i;
        // The label is built before registration, so that the entry in the map carries it.
        BuildDimensionLabel(dimension);
        RegisterDimension(dimension, dimension.key);
    }
    return true;
}

// Adds the angle between the two lines that a bend joins. Nothing is made unless the bend is an
// arc with exactly one other segment at each end and both of those are lines.
bool TmRouteManager::UpdateBendDimensions(INT segmentId) {
    TmRouteSegment bend;
    TmRoutePoint start, end;
    if (!GetSegment(segmentId, bend) || !bend.geometry.AsArc() || !GetPoint(bend.startPointId, start) ||
        !GetPoint(bend.endPointId, end))
        return false;
    const auto count = [](const TmRoutePoint& p) { return p.startingSegments.GetSize() + p.endingSegments.GetSize(); };
    if (count(start) != 2 || count(end) != 2)
        return false;
    // Finds the neighbour of the bend at one of its ends, or -1 when both entries there are the
    // bend itself.
    const auto otherAt = [&](const TmRoutePoint& p) {
        for (const TrmArray<INT>* list : {&p.startingSegments, &p.endingSegments}) {
            for (INT i = 0; i < list->GetSize(); ++i) {
                if (list->GetAt(i) != segmentId)
                    return list->GetAt(i);
            }
        }
        return -1;
    };
    RouteDimension dimension;
    dimension.key = RouteDimensionKey{otherAt(start), otherAt(end), segmentId};
    TmRouteSegment first, second;
    if (dimension.key.k0 == -1 || dimension.key.k1 == -1 || dimensions.Contains(dimension.key) ||
        !GetSegment(dimension.key.k0, first) || !GetSegment(dimension.key.k1, second))
        return false;
    const TmGeLineSeg3d* a = first.geometry.AsLineSeg();
    const TmGeLineSeg3d* b = second.geometry.AsLineSeg();
    // Parallel lines have no intersection to serve as the corner, so they get no dimension.
    if (!a || !b ||
        routegeom::IsStraightAngle((a->endPoint() - a->startPoint()).angleTo(b->endPoint() - b->startPoint())))
        return false;
    // Must be set before the refresh, which decides by this value how the corner is found.
    dimension.dimensionFlags = 2;
    if (!RefreshDimensionPoints(dimension))
        return false;
    BuildDimensionLabel(dimension);
    return RegisterDimension(dimension, dimension.key);
}

bool TmRouteManager::EraseElementDimensions(INT elementId) {
    const TrmArray<RouteDimensionKey>* listed = segmentDimensions.PLookup(elementId);
    if (!listed)
        return false;
    const TrmArray<RouteDimensionKey> keys(*listed);
    for (INT i = 0; i < keys.GetSize(); ++i) {
        // A key stays listed under the dimension's other elements after it has been erased through
        // one of them. A key without a dimension is therefore expected here and skipped.
        if (RouteDimension* dimension = dimensions.PLookup(keys.ElementAt(i))) {
            dimension->EraseLabel();
            dimensions.RemoveKey(keys.ElementAt(i));
        }
    }
    segmentDimensions.RemoveKey(elementId);
    return true;
}

// Erases the dimensions of each segment at the point, including those at the segments' other ends.
// The segment ids are appended to what the caller already holds, so a segment visited from both of
// its points is listed twice.
bool TmRouteManager::EraseDimensionsAtPoint(INT pointId, TrmArray<INT>& segmentIds) {
    TmRoutePoint point;
    if (!GetPoint(pointId, point))
        return false;
    for (const TrmArray<INT>* list : {&point.startingSegments, &point.endingSegments}) {
        for (INT i = 0; i < list->GetSize(); ++i)
            EraseElementDimensions(list->GetAt(i));
        segmentIds.InsertAt(segmentIds.GetSize(), *list);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Value labels, axes and fitting markers

bool TmRouteManager::UpdateSegmentAnnotation(TmRouteSegment& segment) {
    if (!segment.dimensionArrows || !segment.dimensionLines)
        return false;
    TmRoutePoint start, end;
    TmRouteSegment world;
    if (!GetPoint(segment.startPointId, start) || !GetPoint(segment.endPointId, end) || !GetSegment(segment.id, world))
        return false;
    // With both ends locked the value cannot be changed by moving an end, so it is shown in
    // parentheses like a reference angle.
    const bool reference = IsLocked(start) && IsLocked(end);
    const bool reversed = (segment.flags & kRouteSegmentDimensionSide) != 0;
    trmGeomEntArray label, extension;
    double value = 0.0;
    if (const TmGeLineSeg3d* line = world.geometry.AsLineSeg()) {
        const TmGePoint3d s = line->startPoint(), e = line->endPoint();
        const TmGeVector3d offset = (e - s).perpVector() * dimensionOffset;
        const TmGeVector3d normal = (e - s).crossProduct(offset).normal();
        // Extension lines join the segment's ends to the dimension line, which runs parallel to
        // the segment at the distance dimensionOffset.
        extension.Add(trmGeomEnt(TmGeLineSeg3d(s, s + offset)));
        extension.Add(trmGeomEnt(TmGeLineSeg3d(e, e + offset)));
        label.Add(DimArrow(TmGeLineSeg3d(s + offset, e + offset), normal, true, true, true));
        // The small arrow lies one offset further out than the dimension line, so the two do not
        // overlap.
        const TmGePoint3d p1 = s + offset * 2.0, p2 = e + offset * 2.0;
        const TmGePoint3d m = p1 + (p2 - p1) * 0.5;
        // The small arrow points to the end that moves when a length is typed.
        const TmGeLineSeg3d direction = reversed ? TmGeLineSeg3d(m + (p1 - m) * 0.5, p1) : TmGeLineSeg3d(m + (p2 - m) * 0.5, p2);
        // On a segment of length 100 the arrow runs from 75 to 100, or from 25 to 0 when reversed.
        label.Add(DimArrow(direction, normal, true, false, true));
        value = s.distanceTo(e);
    } else if (const TmGeCircArc3d* arc = world.geometry.AsArc()) {
        const TmGeVector3d normal = arc->normal();
        // Turning the reference vector to the mean of both angles gives the direction to the arc's
        // midpoint, where the radius arrow starts and points outwards.
        TmGeVector3d middle = arc->refVec();
        middle.rotateBy((arc->startAng() + arc->endAng()) / 2.0, normal);
        const TmGePoint3d b = arc->center() + middle * arc->radius();
        label.Add(DimArrow(TmGeLineSeg3d(b, b + middle * dimensionOffset), normal, true, true, false));
        if (editMode == 2)
            label.Add(DimArrow(TmGeLineSeg3d(reversed ? arc->startPoint() : arc->endPoint(), arc->center()), normal,
                               true, true, false));
        value = arc->radius();
    } else {
        return false;
    }
    // Unlike the angle text, lengths and radii keep their three decimals, as in "100.000" or
    // "(100.000)".
    TrmStringW number, text;
    number.Format(u"%.3lf", value);
    if (reference)
        text.Format(u"(%s)", number.GetString());
    else
        text = number;
    label.GetData()[0].AsDimArrow()->text = text;
    const UINT colour = SegmentLabelColour(segment.flags);
    label.setColor(colour);
    extension.setColor(colour);
    // An arc has a second entity only in edit mode 2, so the size is checked before it is marked.
    if (label.GetSize() > 1)
        label.GetData()[1].SetProperty259((segment.flags & kHighlighted) != 0);
    segment.dimensionArrows->setGeometry(label);
    // For an arc the extension array is empty, since only lines have extension lines.
    segment.dimensionLines->setGeometry(extension);
    segment.dimensionArrows->show(annotationsShown);
    segment.dimensionLines->show(annotationsShown);
    return true;
}

// Creates both drawables empty and lets UpdateSegmentAnnotation fill them. A segment that already
// has its arrows is refused, so a second call does not replace them.
bool TmRouteManager::BuildSegmentLabel(TmRouteSegment& segment) {
    if (!drawContext || segment.dimensionArrows)
        return false;
    for (TmDrawnObject* holder : {&segment.dimensionArrows, &segment.dimensionLines}) {
        ITmDrawable* drawable = nullptr;
        if (drawContext->createDrawable(trmGeomEntArray(), true, &drawable) < 0 || !drawable)
            return false;
        *holder = drawable;
        drawable->Release();
    }
    // Only the arrows object is entered in entityMap; the extension lines get no entry of their
    // own.
    segment.dimensionObjectId = segment.dimensionArrows->getId();
    // A pick on the label edits the segment's length or radius.
    RouteElementRef entry;
    entry.elementId = segment.id;
    entry.drawnKind = kTrmGeomDimArrow;
    if (!segment.dimensionObjectId.IsNull())
        entityMap.SetAt(segment.dimensionObjectId, entry);
    return UpdateSegmentAnnotation(segment);
}

bool TmRouteManager::RebuildDimensionArrows(TmRouteSegment& segment) {
    return UpdateSegmentAnnotation(segment);
}

bool TmRouteManager::UpdatePointMarker(TmRoutePoint& point) {
    if (!point.markerObject)
        return false;
    TmGePoint3d centre = point.Position();
    TransformPointCopy(centre, kRouteToWorld);
    trmGeomEnt sphere;
    sphere.Create(kTrmGeomSphere);
    sphere.AsSphere()->setData(centre, kMarkerRadius);
    trmGeomEntArray shape;
    shape.Add(sphere);
    shape.setColor(FittingMarkerColour(point.flags));
    point.markerObject->setGeometry(shape);
    // The marker is rebuilt in a hidden state, whatever annotationsShown says; showing it is a
    // separate step.
    point.markerObject->show(false);
    return true;
}

bool TmRouteManager::RebuildMarker(TmRoutePoint& point) {
    return UpdatePointMarker(point);
}

bool TmRouteManager::RebuildAxesObject(TmRoutePoint& point) {
    if (!point.axesObject)
        return false;
    TmGePoint3d origin = point.Position();
    TransformPointCopy(origin, kRouteToWorld);
    const TmGeVector3d* axes[3] = {&point.axisX, &point.axisY, &point.axisZ};
    const UINT colours[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    trmGeomEntArray shape;
    for (INT i = 0; i < 3; ++i) {
        // The axis is scaled in route coordinates and then transformed as a vector, which turns it
        // with the route without adding the route's offset. The origin is transformed as a point.
        TmGeVector3d along = *axes[i] * kAxisLength;
        TransformVector(along, kRouteToWorld);
        trmGeomEnt arrow;
        arrow.SetArrow(trmArrow(origin, along, kAxisLength));
        arrow.SetIntProperty(kTmGeomProp264, 1);
        // Colour is set through an array and applies to the whole array, so each arrow is coloured
        // in one of its own before joining the shape. Colouring the shape would give all three
        // axes the same colour.
        trmGeomEntArray one;
        one.Add(arrow);
        one.setColor(colours[i]);
        shape.Add(one.ElementAt(0));
    }
    point.axesObject->setGeometry(shape);
    // Like the fitting marker, the axes are left hidden after a rebuild.
    point.axesObject->show(false);
    return true;
}
