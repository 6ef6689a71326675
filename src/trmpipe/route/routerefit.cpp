// Re-fitting subroutes: collecting the chains of lines and bends that hang on an edited segment,
// and moving them when a new length or bend radius is typed so that the route stays connected
// and every bend stays tangent to its lines.
//
// A chain keeps copies of its points and segments as they were when the edit was prepared; its
// `pattern` holds one forward flag per segment, `shapes` the curves oriented along the chain and
// `text` the letters of the segments ("L" line, "B" bend, "T" bend of half a turn).
#include "routemgr.h"

#include "pipegeom.h"
#include "resource.h"
#include "routegeom.h"
#include "routeobj.h"
#include "tmtyp/context.h"
#include "tmtyp/numbertext.h"

namespace {

using routegeom::kPi;

// Bit tested in the flags of points and bends. A locked point stops a chain in GatherAtPoint, and
// a lock on a bend or on one of its two points makes the radius edits refuse.
constexpr UINT kLocked = 0x4;
// Slack for comparing a typed length or radius with its least allowed value in SetElementValue.
constexpr double kLengthTolerance = 1e-4;
constexpr double kTangentTolerance = 1e-5;

// Because `shapes` run along the chain, the start of shape k is the end nearer the edited segment.
// The position is the one copied before the edit, so it does not follow points already moved in
// the route.
TmGePoint3d NearEnd(const Subroute& chain, INT k) {
    TmGePoint3d start, end;
    routegeom::CurveEnds(chain.shapes.ElementAt(k), start, end);
    return start;
}

// Counterpart of NearEnd. The refits use it as the anchor that stays put when a last line is
// stretched or turned.
TmGePoint3d FarEnd(const Subroute& chain, INT k) {
    TmGePoint3d start, end;
    routegeom::CurveEnds(chain.shapes.ElementAt(k), start, end);
    return end;
}

// Unit vector of the chord from near to far end. That is the true direction for a line but not for
// a bend, so the refits ask it of line segments alone.
TmGeVector3d Direction(const Subroute& chain, INT k) {
    return (FarEnd(chain, k) - NearEnd(chain, k)).normal();
}

// True when the stored segment runs the same way as the chain. Writers need it to put the new ends
// back in the stored start and end order.
bool Forward(const Subroute& chain, INT k) {
    return chain.pattern.ElementAt(k) != 0;
}

// The whole text has to equal one of the patterns, so "LL" does not catch "LLBL". The refits index
// points and segments by fixed numbers after a match, which makes the match their bounds check.
bool IsPattern(const Subroute& chain, std::initializer_list<const char16_t*> patterns) {
    for (const char16_t* pattern : patterns) {
        if (chain.text == pattern)
            return true;
    }
    return false;
}

// Of the two tangent points from `from`, the one whose line meets the edited line ahead of its
// fixed end; of two such, the one that meets it farther out.
bool ChooseTangent(const TmGePoint3d& from, const TmGePoint3d& first, const TmGePoint3d& second,
                   const TmGePoint3d& fixedEnd, const TmGePoint3d& moved, TmGePoint3d& chosen) {
    // Points from the end that stays towards the moved end; a hit counts as ahead when it lies on
    // this side of the fixed end.
    const TmGeVector3d along = moved - fixedEnd;
    TmGePoint3d hitFirst, hitSecond;
    // Both candidate lines must meet the edited line. If one of them misses, there is no choice at
    // all, even when the other would do.
    if (!IntersectLines(from, first, fixedEnd, moved, hitFirst, kIntersectLines) ||
        !IntersectLines(from, second, fixedEnd, moved, hitSecond, kIntersectLines))
        return false;
    const bool firstAhead = (hitFirst - fixedEnd).isCodirectionalTo(along);
    const bool secondAhead = (hitSecond - fixedEnd).isCodirectionalTo(along);
    if (!firstAhead && !secondAhead)
        return false;
    // With both hits ahead at distances 8 and 12 from the fixed end, the tangent belonging to 12
    // wins. When the distances agree within 1e-5 the second tangent is taken.
    const bool takeFirst = firstAhead && (!secondAhead || IsGreaterTol(hitFirst.distanceTo(fixedEnd),
                                                                        hitSecond.distanceTo(fixedEnd), 1e-5));
    chosen = takeFirst ? first : second;
    return true;
}

// Compares the normals of the planes spanned by a, b and by c, d. Callers pass the middle line as
// both b and c, so for three lines that follow one another this demands that they bend in one
// plane.
bool CrossesParallel(const TmGeVector3d& a, const TmGeVector3d& b, const TmGeVector3d& c, const TmGeVector3d& d) {
    return a.crossProduct(b).isParallelTo(c.crossProduct(d));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Collecting chains

// Takes the point into the edit and gathers its further segments into the chain; a chain that
// branches there is copied once for every extra branch. -1 when the point cannot be taken.
INT TmRouteManager::GatherAtPoint(INT pointId, bool followStarting, bool followEnding, INT chain,
                                  TrmArray<TmRouteSegment>& gathered, INT& fromStarting) {
    TmRoutePoint point;
    // With neither direction to follow, an unknown point or a locked one, nothing is changed and
    // the chain simply ends before this point.
    if ((!followStarting && !followEnding) || !GetPoint(pointId, point) || (point.flags & kLocked))
        return -1;
    // `selection` holds the ids of points and of segments already taken. Refusing a point seen
    // before is what ends the recursion in a route that closes on itself.
    if (selection.Contains(pointId))
        return -1;
    selection.Add(pointId);
    fromStarting = 0;
    // Starting segments go first, so the first `fromStarting` entries of `gathered` begin at this
    // point and the rest end there. The callers rely on that order to find the far point of a
    // segment.
    for (const bool starting : {true, false}) {
        if (!(starting ? followStarting : followEnding))
            continue;
        const TrmArray<INT>& ids = starting ? point.startingSegments : point.endingSegments;
        for (INT i = 0; i < ids.GetSize(); ++i) {
            TmRouteSegment segment;
            const INT id = ids.ElementAt(i);
            // The edited segment is left out because the chain must lead away from it, and a
            // segment already selected belongs to a chain that got there earlier.
            if (id == editedId || selection.Contains(id) || !GetSegment(id, segment))
                continue;
            selection.Add(id);
            gathered.Add(segment);
            fromStarting += starting ? 1 : 0;
        }
    }
    // This reference is used before the copies are added below; adding to `subroutes` may move its
    // elements, so it must not be used after that.
    Subroute& target = subroutes.ElementAt(chain);
    if (!target.points.Contains(point))
        target.points.Add(point);
    // Taken before the copies are added, so it is the index of the first one. With three gathered
    // segments and four chains, the copies become chains 4 and 5 and 4 is returned. With fewer
    // than two segments no chain has that index, and the callers do not use it then.
    const INT firstCopy = subroutes.GetSize();
    for (INT i = 1; i < gathered.GetSize(); ++i) {
        // The chain is copied into a local first, since Add may regrow the array that the source
        // element lives in. The copies are made before a gathered segment is appended, so the
        // branches share just the part up to this point.
        const Subroute copy(subroutes.ElementAt(chain));
        subroutes.Add(copy);
    }
    return firstCopy;
}

// `depth` is the number of lines that may still be passed. With 1, a line at the point is added
// and followed, and the line behind it is added but not followed. With -1 the segments at the
// point are added and nothing behind them.
bool TmRouteManager::CollectSubroutes(INT depth, INT pointId, bool followStarting, bool followEnding, INT chain) {
    TrmArray<TmRouteSegment> gathered;
    INT fromStarting = 0;
    const INT firstCopy = GatherAtPoint(pointId, followStarting, followEnding, chain, gathered, fromStarting);
    if (firstCopy < 0)
        return false;
    for (INT i = 0; i < gathered.GetSize(); ++i) {
        const TmRouteSegment& segment = gathered.ElementAt(i);
        // The first segment carries on in the given chain and the others go to the copies: with
        // firstCopy 4, segments 1 and 2 land in chains 4 and 5.
        const INT target = i == 0 ? chain : firstCopy + i - 1;
        // The chain is looked up by index on each pass because the recursion below can add chains
        // and move the array's elements.
        subroutes.ElementAt(target).segments.Add(segment);
        // The point at the other end of the segment: a segment that starts here is left through
        // its end point, one that ends here through its start point.
        const INT far = i < fromStarting ? segment.endPointId : segment.startPointId;
        if (segment.geometry.AsLineSeg()) {
            // The result of the recursion is not needed: when the next point cannot be taken, the
            // chain just ends with this segment.
            if (depth > 0)
                CollectSubroutes(depth - 1, far, true, true, target);
            else if (depth == 0 && editMode == 3)
                ExtendSubrouteThroughBend(far, target);
        } else if (depth >= 0) {
            // Bends spend no depth: the line behind a bend moves with it.
            CollectSubroutes(depth, far, true, true, target);
        }
    }
    return true;
}

// Gathers the direct neighbours of the point and a short tail behind them. A line goes on only
// through a bend at its far end; behind a bend the next segments are added and not followed,
// because depth -1 stops there.
bool TmRouteManager::CollectAdjacentSubroutes(INT pointId, bool followStarting, bool followEnding, INT chain) {
    TrmArray<TmRouteSegment> gathered;
    INT fromStarting = 0;
    const INT firstCopy = GatherAtPoint(pointId, followStarting, followEnding, chain, gathered, fromStarting);
    if (firstCopy < 0)
        return false;
    for (INT i = 0; i < gathered.GetSize(); ++i) {
        const TmRouteSegment& segment = gathered.ElementAt(i);
        const INT target = i == 0 ? chain : firstCopy + i - 1;
        subroutes.ElementAt(target).segments.Add(segment);
        const INT far = i < fromStarting ? segment.endPointId : segment.startPointId;
        if (segment.geometry.AsLineSeg())
            ExtendSubrouteThroughBend(far, target);
        else
            CollectSubroutes(-1, far, true, true, target);
    }
    return true;
}

bool TmRouteManager::ExtendSubrouteThroughBend(INT pointId, INT chain) {
    TmRoutePoint point;
    // Where more than two segments meet, the bend would have a branch hanging on it, so the chain
    // is not extended.
    if (!GetPoint(pointId, point) || point.startingSegments.GetSize() + point.endingSegments.GetSize() > 2)
        return false;
    TmRouteSegment bend;
    INT far = -1;
    for (const bool starting : {true, false}) {
        const TrmArray<INT>& ids = starting ? point.startingSegments : point.endingSegments;
        // The search stops at the first unselected arc. `bend` is overwritten by each segment
        // read, so `far`, set for an arc alone, tells whether it holds the one wanted.
        for (INT i = 0; i < ids.GetSize() && far == -1; ++i) {
            if (selection.Contains(ids.ElementAt(i)) || !GetSegment(ids.ElementAt(i), bend) || !bend.geometry.AsArc())
                continue;
            far = starting ? bend.endPointId : bend.startPointId;
        }
    }
    if (far == -1)
        return false;
    Subroute& target = subroutes.ElementAt(chain);
    selection.Add(bend.id);
    target.segments.Add(bend);
    // AddUnique, because the point may already be in the selection by another way; the chain
    // itself still needs its own copy of it.
    selection.AddUnique(pointId);
    target.points.Add(point);
    TmRoutePoint farPoint;
    TrmArray<TmRouteSegment> around;
    // The bend is already in the chain, so this counts as success and the chain ends with the
    // bend.
    if (!GetPointWithSegments(far, farPoint, around))
        return true;
    selection.AddUnique(far);
    target.points.Add(farPoint);
    // One line behind the bend is enough, since it gives the second side of the corner for the
    // fillet. The first line in the list is taken.
    for (INT i = 0; i < around.GetSize(); ++i) {
        if (around.ElementAt(i).geometry.AsLineSeg()) {
            selection.AddUnique(around.ElementAt(i).id);
            target.segments.Add(around.ElementAt(i));
            break;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing into the route

bool TmRouteManager::MovePointTo(INT pointId, const TmGePoint3d& position) {
    // The point is read, changed and written back whole, so its flags and segment lists survive.
    // Callers write the geometry of the connected segments separately.
    TmRoutePoint point;
    if (!GetPoint(pointId, point))
        return false;
    point.SetPosition(position);
    return UpdatePoint(pointId, point);
}

// Moves the route's point to where the chain's copy stood, shifted by the offset, so that a
// point shared by several chains ends in one place.
bool TmRouteManager::MoveChainPoint(const TmRoutePoint& copy, const TmGeVector3d& offset) {
    // The offset is added to the copied position and not to the route's present one. A copy at x =
    // 10 shifted by 2 gives 12 however many chains share the point; adding to the current position
    // would give 14 the second time.
    return MovePointTo(copy.id, copy.Position() + offset);
}

// `from` and `to` are given in chain order. For a segment stored against the chain they are
// swapped, so that its geometry still starts at its start point.
bool TmRouteManager::WriteLine(INT segmentId, const TmGePoint3d& from, const TmGePoint3d& to, bool forward) {
    TmRouteSegment segment;
    if (!GetSegment(segmentId, segment))
        return false;
    segment.geometry.SetLineSeg(forward ? TmGeLineSeg3d(from, to) : TmGeLineSeg3d(to, from));
    return UpdateSegment(segmentId, segment);
}

// The arc has to be oriented as the segment is stored already; here it replaces the geometry and
// the segment's ids and flags stay as they are.
bool TmRouteManager::WriteArc(INT segmentId, const TmGeCircArc3d& arc) {
    TmRouteSegment segment;
    if (!GetSegment(segmentId, segment))
        return false;
    segment.geometry.SetArc(arc);
    return UpdateSegment(segmentId, segment);
}

bool TmRouteManager::TranslateChainSegment(const TmRouteSegment& copy, const TmGeVector3d& offset) {
    TmRouteSegment segment;
    if (!GetSegment(copy.id, segment))
        return false;
    // Starts from the copied geometry for the same reason as MoveChainPoint: a segment held by
    // several chains is shifted once in effect, however often this runs.
    segment.geometry = copy.geometry;
    segment.geometry.TransformBy(TmGeMatrix3d::translation(offset));
    return UpdateSegment(copy.id, segment);
}

// The bend k of the chain filleted again with its old radius in the corner, oriented as the
// bend runs along the chain.
bool TmRouteManager::RefitFillet(const Subroute& chain, INT bend, const TmGePoint3d& from, const TmGePoint3d& corner,
                                 const TmGePoint3d& to, TmGeCircArc3d& arc) {
    const TmGeCircArc3d* old = chain.segments.ElementAt(bend).geometry.AsArc();
    if (!old)
        return false;
    // For a bend stored against the chain the two sides are swapped, so the arc comes out in
    // stored direction. Callers therefore take its end point, not its start point, as the tangent
    // point on the near side.
    return Forward(chain, bend) ? FilletTangentPoints(from, corner, to, old->radius(), arc)
                                : FilletTangentPoints(to, corner, from, old->radius(), arc);
}

// ---------------------------------------------------------------------------------------------
// Typed values

bool TmRouteManager::SetElementValue(const TmRouteSegment& segment, double value) {
    const bool line = segment.geometry.AsLineSeg() != nullptr;
    if (!line && !segment.geometry.AsArc())
        return false;
    const double limit = line ? settings.minSegmentLength : settings.minBendRadius;
    // The least straight or least radius from the settings is checked before the route is touched.
    if (IsLessTol(value, limit, kLengthTolerance)) {
        // A preview refuses silently; otherwise a message would come up for values tried while the
        // user is still editing.
        if (!IsPreviewEdit() && gpTmContext) {
            TrmStringW format, text;
            LoadResString(format, line ? IDS_SEGMENT_LENGTH_TOO_SHORT : IDS_BEND_RADIUS_TOO_SMALL);
            text.Format(format.GetString(), FormatNumberInWords(limit, u"%.4lf").GetString());
            gpTmContext->showMessage(text.GetString());
        }
        return false;
    }
    // The chains were gathered for the mode set when the edit was prepared, so the value must suit
    // it: 3 to 5 change a line, 1 and 2 a bend.
    const bool modeFits = line ? editMode >= 3 && editMode <= 5 : editMode == 1 || editMode == 2;
    if (!modeFits) {
        TrmTraceW(u"Incorrect subroute mode!", kTrmKindError, kTrmColourError, __FILE__, __LINE__);
        ERRRET(false);
    }
    return line ? SetSegmentLength(segment, value) : SetBendRadius(segment, value);
}

bool TmRouteManager::SetBendRadius(const TmRouteSegment& bend, double radius) {
    // Mode 1 keeps the corner and trims the lines. The rest of this method serves mode 2, where
    // one end of the bend stays and what hangs on the other end is shifted.
    if (editMode == 1)
        return RefilletBend(bend, radius);
    const TmGeCircArc3d* old = bend.geometry.AsArc();
    if (!old || (bend.flags & kLocked))
        return false;
    // With the dimension side flag set, the bend's end point stays and its start point moves;
    // without it, the other way round.
    const bool reversed = (bend.flags & kRouteSegmentDimensionSide) != 0;
    TmGeCircArc3d arc(*old);
    arc.setRadius(radius);
    const TmGePoint3d fixedBefore = reversed ? old->endPoint() : old->startPoint();
    // Changing the radius moves both ends, so the arc is shifted back onto the fixed one. A
    // quarter arc about the origin from (10,0) to (0,10), grown to 15, runs from (15,0) to (0,15);
    // the shift of (-5,0) restores the start and puts the end at (-5,15).
    arc.transformBy(TmGeMatrix3d::translation(fixedBefore - (reversed ? arc.endPoint() : arc.startPoint())));
    // How far the free end went, which the whole chain then follows; in that example (-5,5).
    const TmGeVector3d offset = reversed ? arc.startPoint() - old->startPoint() : arc.endPoint() - old->endPoint();
    for (INT c = 0; c < subroutes.GetSize(); ++c) {
        const Subroute& chain = subroutes.ElementAt(c);
        // Point 0, the free end of the bend, is included because nothing else here moves it. Among
        // the segments, 0 is the bend itself, which gets its new arc at the end and must not be
        // translated.
        for (INT i = 0; i < chain.points.GetSize(); ++i) {
            if (!MoveChainPoint(chain.points.ElementAt(i), offset))
                return false;
        }
        for (INT i = 1; i < chain.segments.GetSize(); ++i) {
            if (!TranslateChainSegment(chain.segments.ElementAt(i), offset))
                return false;
        }
    }
    return WriteArc(bend.id, arc);
}

namespace {

// The neighbour of a bend at one of its points: the first segment ending there, else the first
// starting there, that is not the bend.
INT BendNeighbour(const TmRoutePoint& point, INT bendId) {
    // Looks at the first entry of each list. The callers pass the result straight to GetSegment,
    // so -1 ends up as a segment that cannot be read, meaning no neighbour.
    if (point.endingSegments.GetSize() > 0 && point.endingSegments.ElementAt(0) != bendId)
        return point.endingSegments.ElementAt(0);
    if (point.startingSegments.GetSize() > 0 && point.startingSegments.ElementAt(0) != bendId)
        return point.startingSegments.ElementAt(0);
    return -1;
}

// The end of a line away from the corner, which stays when the bend is refitted; the other end is
// the tangent point. At equal distances the end point is returned.
TmGePoint3d FartherEnd(const TmGeLineSeg3d& line, const TmGePoint3d& corner) {
    return IsGreaterTol(line.startPoint().distanceTo(corner), line.endPoint().distanceTo(corner), 1e-5)
               ? line.startPoint()
               : line.endPoint();
}

// The line with the end that lay at `old` moved to `moved`.
TmGeLineSeg3d MovedEnd(const TmGeLineSeg3d& line, const TmGePoint3d& old, const TmGePoint3d& moved) {
    // A line that does not start at `old` is taken to end there. Either way the direction in which
    // the line is stored is kept.
    if (line.startPoint().isEqualTo(old))
        return TmGeLineSeg3d(moved, line.endPoint());
    return TmGeLineSeg3d(line.startPoint(), moved);
}

}  // namespace

// A new radius in the corner of the two neighbouring lines: the corner stays, the lines are
// trimmed or extended to the new tangent points.
bool TmRouteManager::RefilletBend(const TmRouteSegment& bend, double radius) {
    TmRoutePoint start, end;
    const TmGeCircArc3d* old = bend.geometry.AsArc();
    if (!old || !GetPoint(bend.startPointId, start) || !GetPoint(bend.endPointId, end))
        return false;
    // The flags are joined first, so one lock among the bend and its two points is enough to
    // refuse.
    if ((bend.flags | start.flags | end.flags) & kLocked)
        return false;
    const auto count = [](const TmRoutePoint& p) { return p.startingSegments.GetSize() + p.endingSegments.GetSize(); };
    // More than the bend and one neighbour at a point means a branch, which would be left behind
    // when the tangent point slides along the line.
    if (count(start) > 2 || count(end) > 2)
        return false;
    TmRouteSegment first, second;
    const bool hasFirst = GetSegment(BendNeighbour(start, bend.id), first);
    const bool hasSecond = GetSegment(BendNeighbour(end, bend.id), second);
    if (hasFirst && hasSecond)
        return RefilletBetweenLines(bend, radius, start, end, first, second);
    // Both present was dealt with above, so equality here means that neither side has a neighbour
    // and there is nothing to hold the bend in place.
    if (hasFirst == hasSecond)
        return false;
    // One line only: the bend keeps its end at the line and its other end follows the radius.
    const TmGeLineSeg3d* line = (hasFirst ? first : second).geometry.AsLineSeg();
    if (!line)
        return false;
    // The end that touches the line stays, found by position since the line may be stored in
    // either direction.
    const bool fixedAtStart = old->startPoint().isEqualTo(line->startPoint()) || old->startPoint().isEqualTo(line->endPoint());
    TmGeCircArc3d arc(*old);
    arc.setRadius(radius);
    const TmGePoint3d fixedBefore = fixedAtStart ? old->startPoint() : old->endPoint();
    // The same shift as in SetBendRadius: the arc with its new radius is brought back onto the end
    // that must stay.
    arc.transformBy(TmGeMatrix3d::translation(fixedBefore - (fixedAtStart ? arc.startPoint() : arc.endPoint())));
    if (!MovePointTo(fixedAtStart ? end.id : start.id, fixedAtStart ? arc.endPoint() : arc.startPoint()))
        return false;
    return WriteArc(bend.id, arc);
}

// The largest radius a bend refitted in its corner can have: its tangent points must leave each
// line the least straight. False where the corner does not hold the bend (the bend moves about
// its centre, or it has no line on one side).
bool TmRouteManager::LargestBendRadius(INT bendId, double& largest) const {
    TmGePoint3d farA, corner, farB;
    if (!BendCornerPoints(bendId, farA, corner, farB))
        return false;
    const TmGeVector3d toA = farA - corner, toB = farB - corner;
    const double angle = toA.angleTo(toB);
    // Lines that fold back on each other or run straight on form no usable corner: the half-angle
    // tangent would go to zero or grow without bound.
    if (toA.isZeroLength() || toB.isZeroLength() || angle < 1e-5 || angle > kPi - 1e-5)
        return false;
    // A fillet of radius r in a corner of this angle takes r / tan(angle / 2) from each line, so
    // the shorter line sets the limit. With lines of 100 and 60, a least straight of 10 and a
    // right angle, the result is (60 - 10) * 1 = 50. A line already below the least straight gives
    // 0.
    largest = std::max(0.0, (std::min(toA.length(), toB.length()) - settings.minSegmentLength) * std::tan(angle / 2));
    return true;
}

// Whether the bend refitted in its corner takes the radius, asked exactly as the refit asks it.
bool TmRouteManager::BendRadiusFits(INT bendId, double radius) const {
    TmGePoint3d farA, corner, farB;
    double tangent = 0.0;
    // Without corner points the corner sets no limit here and the answer is true. The tangent
    // length is computed just to learn whether it fits.
    return !BendCornerPoints(bendId, farA, corner, farB) ||
           FilletTangentLength(farA, corner, farB, radius, settings.minSegmentLength, tangent);
}

// The corner a bend refitted in place keeps, and the far ends of the lines on either side.
bool TmRouteManager::BendCornerPoints(INT bendId, TmGePoint3d& farA, TmGePoint3d& corner, TmGePoint3d& farB) const {
    TmRouteSegment bend, first, second;
    TmRoutePoint start, end;
    // Mode 1 is the one in which the bend keeps its corner; in other modes, or without a line on
    // both sides, this fails and the two methods above treat the radius as unlimited by the
    // corner.
    if (editMode != 1 || !GetSegment(bendId, bend) || !bend.geometry.AsArc() || !GetPoint(bend.startPointId, start) ||
        !GetPoint(bend.endPointId, end) || !GetSegment(BendNeighbour(start, bend.id), first) ||
        !GetSegment(BendNeighbour(end, bend.id), second))
        return false;
    const TmGeLineSeg3d* a = first.geometry.AsLineSeg();
    const TmGeLineSeg3d* b = second.geometry.AsLineSeg();
    if (!a || !b || !IntersectLines(a->startPoint(), a->endPoint(), b->startPoint(), b->endPoint(), corner, kIntersectLines))
        return false;
    farA = FartherEnd(*a, corner);
    farB = FartherEnd(*b, corner);
    return true;
}

bool TmRouteManager::RefilletBetweenLines(const TmRouteSegment& bend, double radius, const TmRoutePoint& start,
                                          const TmRoutePoint& end, TmRouteSegment& first, TmRouteSegment& second) {
    const TmGeCircArc3d* old = bend.geometry.AsArc();
    const TmGeLineSeg3d* a = first.geometry.AsLineSeg();
    const TmGeLineSeg3d* b = second.geometry.AsLineSeg();
    TmGePoint3d corner;
    if (!a || !b || !IntersectLines(a->startPoint(), a->endPoint(), b->startPoint(), b->endPoint(), corner, kIntersectLines))
        return false;
    // Copies, because `a` and `b` point into the geometry that SetLineSeg replaces below, while
    // the old lines are still needed afterwards for the centre.
    const TmGeLineSeg3d lineA(*a), lineB(*b);
    const TmGePoint3d farA = FartherEnd(lineA, corner), farB = FartherEnd(lineB, corner);
    double tangent = 0.0;
    TmGePoint3d t1, t2;
    // MakeFilletArc reports success even where no fillet fits: the arc check comes first.
    TmGeCircArc3d fillet;
    // Everything that can refuse the radius is asked before the first point is moved. The calls
    // with 1 and 2 fetch the tangent points on the first and second line.
    if (!FilletTangentLength(farA, corner, farB, radius, settings.minSegmentLength, tangent) ||
        !FilletTangentPoints(farA, corner, farB, radius, fillet) ||
        MakeFilletArc(farA, corner, farB, radius, 1, t1) != 0 || MakeFilletArc(farA, corner, farB, radius, 2, t2) != 0)
        return false;
    if (!MovePointTo(start.id, t1) || !MovePointTo(end.id, t2))
        return false;
    // `start` and `end` were read before the points moved, so their positions still tell which end
    // of each line lay at the bend.
    first.geometry.SetLineSeg(MovedEnd(lineA, start.Position(), t1));
    second.geometry.SetLineSeg(MovedEnd(lineB, end.Position(), t2));
    if (!UpdateSegment(first.id, first) || !UpdateSegment(second.id, second))
        return false;
    // The centre lies on the perpendiculars to both lines at their tangent points.
    TmGeVector3d n1 = (lineA.endPoint() - lineA.startPoint()).normal();
    TmGeVector3d n2 = (lineB.endPoint() - lineB.startPoint()).normal();
    // Turning about the old arc's normal keeps the perpendiculars in the plane of the bend, also
    // when that plane is tilted in space.
    n1.rotateBy(kPi / 2, old->normal());
    n2.rotateBy(kPi / 2, old->normal());
    TmGePoint3d centre;
    if (!routegeom::IntersectRays(t1, n1, t2, t2 + n2, centre))
        return false;
    // Old and new centre lie on the same bisector, so the old centre gives the direction to the
    // arc's middle. For a corner at the origin with lines along +x and +y and a new radius of 20,
    // the centre is (20,20) and the middle about (5.86,5.86).
    const TmGePoint3d middle = centre + (corner - old->center()).normal() * radius;
    TmGe::ErrorCondition error = TmGe::kOk;
    TmGeCircArc3d arc;
    // Three points fix the arc and its sense: it runs from the bend's start point through the
    // middle to its end point, as the bend is stored.
    arc.set(t1, middle, t2, error);
    return error == TmGe::kOk && WriteArc(bend.id, arc);
}

bool TmRouteManager::SetSegmentLength(const TmRouteSegment& line, double length) {
    const TmGeLineSeg3d* old = line.geometry.AsLineSeg();
    if (!old)
        return false;
    const TmGePoint3d s = old->startPoint(), e = old->endPoint();
    const TmGeVector3d u = (e - s).normal();
    // The side flag means the same as for a bend: when set, the start point moves and the end
    // point stays.
    const bool startMoves = (line.flags & kRouteSegmentDimensionSide) != 0;
    // For a line from (0,0) to (10,0) and a length of 12, the end goes to (12,0), or with the flag
    // set the start goes to (-2,0).
    const TmGePoint3d moved = startMoves ? e - u * length : s + u * length;
    const TmGePoint3d fixedEnd = startMoves ? e : s;
    const TmGeLineSeg3d fresh = startMoves ? TmGeLineSeg3d(moved, e) : TmGeLineSeg3d(s, moved);
    // A negative length would turn the line round, and the chains would then be refitted on the
    // wrong side of the fixed end.
    if (!(fresh.endPoint() - fresh.startPoint()).isCodirectionalTo(u))
        return false;
    // The displacement of the moving end, (2,0) or (-2,0) in that example; all chains are refitted
    // from it.
    const TmGeVector3d offset = moved - (startMoves ? s : e);
    if (!MovePointTo(startMoves ? line.startPointId : line.endPointId, moved))
        return false;
    // Read again rather than written from the parameter, so that other data of the segment in the
    // route is kept.
    TmRouteSegment written;
    if (!GetSegment(line.id, written))
        return false;
    written.geometry.SetLineSeg(fresh);
    if (!UpdateSegment(line.id, written))
        return false;
    // The edited line and its moving point are finished by now, which is why the refits start at
    // index 1. Writes made before a false return are not taken back here.
    for (INT c = 0; c < subroutes.GetSize(); ++c) {
        if (!RefitChain(c, fixedEnd, moved, offset))
            return false;
    }
    return true;
}

bool TmRouteManager::RefitChain(INT index, const TmGePoint3d& fixedEnd, const TmGePoint3d& moved,
                                const TmGeVector3d& offset) {
    const Subroute chain(subroutes.ElementAt(index));
    // The refits use one index for segments and shapes, and point 0, the moving end, has to exist.
    // Point k joins segments k and k + 1.
    if (chain.segments.GetSize() != chain.shapes.GetSize() || chain.points.GetSize() == 0)
        return false;
    if (editMode == 3)
        return RefitMoveEnd(chain, fixedEnd, moved, offset);
    if (editMode == 4)
        return RefitParallel(chain, fixedEnd, moved, offset);
    // Each mode knows its own set of patterns; a chain whose pattern is not among them makes the
    // whole edit fail.
    return editMode == 5 && RefitBranch(chain, offset);
}

// ---------------------------------------------------------------------------------------------
// Edit mode 3: the moving end drags its neighbours

bool TmRouteManager::RefitMoveEnd(const Subroute& chain, const TmGePoint3d& fixedEnd, const TmGePoint3d& moved,
                                  const TmGeVector3d& offset) {
    // The second line turns about its far end, which stays, so nothing behind it has to change.
    if (IsPattern(chain, {u"LL"}))
        return WriteLine(chain.segments.ElementAt(1).id, moved, FarEnd(chain, 1), Forward(chain, 1));
    // Nothing holds the far end of the last bend within the chain, so the bend can move whole and
    // keep its shape and tangent.
    if (IsPattern(chain, {u"LB", u"LT"}))
        return TranslateChainTail(chain, offset);
    if (IsPattern(chain, {u"LBL"}))
        return RefitTangentBend(chain, fixedEnd, moved, offset);
    if (IsPattern(chain, {u"LLBL"})) {
        TmGePoint3d corner, fresh;
        // The corner lies on the last line already, so the second line turns about it and the bend
        // stays in place at a changed angle.
        if (!IntersectLines(NearEnd(chain, 1), FarEnd(chain, 1), NearEnd(chain, 3), FarEnd(chain, 3), corner, kIntersectLines) ||
            !IntersectLines(moved, corner, NearEnd(chain, 3), FarEnd(chain, 3), fresh, kIntersectLines))
            return false;
        TmGeCircArc3d arc;
        if (!RefitFillet(chain, 2, moved, fresh, FarEnd(chain, 3), arc))
            return false;
        const bool forward = Forward(chain, 2);
        // RefitFillet returns the arc in stored direction; t1 is the tangent point on the second
        // line and t2 the one on the last line, whichever way the bend is stored.
        const TmGePoint3d t1 = forward ? arc.startPoint() : arc.endPoint();
        const TmGePoint3d t2 = forward ? arc.endPoint() : arc.startPoint();
        return MovePointTo(chain.points.ElementAt(1).id, t1) && MovePointTo(chain.points.ElementAt(2).id, t2) &&
               WriteLine(chain.segments.ElementAt(1).id, moved, t1, Forward(chain, 1)) &&
               WriteArc(chain.segments.ElementAt(2).id, arc) &&
               WriteLine(chain.segments.ElementAt(3).id, t2, FarEnd(chain, 3), Forward(chain, 3));
    }
    if (IsPattern(chain, {u"LBLBL"}))
        return RefitTwoBends(chain, fixedEnd, moved, offset);
    // The lines beside a half-turn bend are parallel and have no corner to fillet in. The bend is
    // shifted and the line behind it takes up the change, so a later part of the chain stays where
    // it is.
    if (IsPattern(chain, {u"LTL", u"LTLTL", u"LTLBL"})) {
        const TmGePoint3d p1 = chain.points.ElementAt(1).Position() + offset;
        return MovePointTo(chain.points.ElementAt(1).id, p1) && TranslateChainSegment(chain.segments.ElementAt(1), offset) &&
               WriteLine(chain.segments.ElementAt(2).id, p1, FarEnd(chain, 2), Forward(chain, 2));
    }
    if (IsPattern(chain, {u"LLTL"})) {
        // The second line keeps its direction only if it runs along the edited one. Otherwise it
        // would turn and no longer touch the half-turn bend, which stays in place.
        if (!Direction(chain, 0).isParallelTo(Direction(chain, 1)))
            return false;
        return WriteLine(chain.segments.ElementAt(1).id, moved, FarEnd(chain, 1), Forward(chain, 1));
    }
    return false;
}

// "LBL": the bend's circle moves with the end and the third line turns about its far end to
// touch it again.
bool TmRouteManager::RefitTangentBend(const Subroute& chain, const TmGePoint3d& fixedEnd, const TmGePoint3d& moved,
                                      const TmGeVector3d& offset) {
    // The matched pattern has a bend at index 1, so the arc pointer can be dereferenced here.
    TmGeCircArc3d circle(*chain.segments.ElementAt(1).geometry.AsArc());
    circle.transformBy(TmGeMatrix3d::translation(offset));
    const TmGePoint3d far = FarEnd(chain, 2);
    TmGePoint3d first, second, tangent, corner;
    // Two lines from the far end touch the shifted circle; ChooseTangent picks the one that meets
    // the edited line ahead of its fixed end.
    if (TangentPointsFromPoint(circle, far, first, second) != 0 ||
        !ChooseTangent(far, first, second, fixedEnd, moved, tangent))
        return false;
    if (!MovePointTo(chain.points.ElementAt(1).id, tangent) ||
        !WriteLine(chain.segments.ElementAt(2).id, tangent, far, Forward(chain, 2)))
        return false;
    TmGeCircArc3d arc;
    // The corner is where the edited line meets the turned line. Filleting there with the old
    // radius gives the arc between the two with its new sweep, which a plain shift of the old arc
    // would not have.
    if (!IntersectLines(fixedEnd, moved, tangent, far, corner, kIntersectLines) ||
        !RefitFillet(chain, 1, fixedEnd, corner, far, arc))
        return false;
    return WriteArc(chain.segments.ElementAt(1).id, arc);
}

// "LBLBL": the first bend moves with the end, the middle line turns about the corner of the
// second bend, and the second bend is filleted again there.
bool TmRouteManager::RefitTwoBends(const Subroute& chain, const TmGePoint3d& fixedEnd, const TmGePoint3d& moved,
                                   const TmGeVector3d& offset) {
    TmGePoint3d k1, k3;
    // For the first corner it matters just that the edited line and the old middle line meet. The
    // second one, k3, is kept: it is the corner of the second bend and the pivot of the middle
    // line.
    if (!IntersectLines(fixedEnd, moved, NearEnd(chain, 2), FarEnd(chain, 2), k1, kIntersectLines) ||
        !IntersectLines(NearEnd(chain, 2), FarEnd(chain, 2), NearEnd(chain, 4), FarEnd(chain, 4), k3, kIntersectLines))
        return false;
    TmGeCircArc3d circle(*chain.segments.ElementAt(1).geometry.AsArc());
    circle.transformBy(TmGeMatrix3d::translation(offset));
    TmGePoint3d first, second, tangent, c1, c3;
    // The middle line has to pass through k3 and touch the shifted first circle, so its new
    // tangent point is sought from k3 and not from a point of the route.
    if (TangentPointsFromPoint(circle, k3, first, second) != 0 ||
        !ChooseTangent(k3, first, second, fixedEnd, moved, tangent))
        return false;
    const TmGePoint3d far = FarEnd(chain, 4);
    TmGeCircArc3d arc1, arc3;
    if (!IntersectLines(fixedEnd, moved, k3, tangent, c1, kIntersectLines) ||
        !RefitFillet(chain, 1, fixedEnd, c1, k3, arc1) ||
        !IntersectLines(tangent, k3, NearEnd(chain, 4), far, c3, kIntersectLines) ||
        !RefitFillet(chain, 3, tangent, c3, far, arc3))
        return false;
    const bool forward = Forward(chain, 3);
    const TmGePoint3d t2 = forward ? arc3.startPoint() : arc3.endPoint();
    const TmGePoint3d t3 = forward ? arc3.endPoint() : arc3.startPoint();
    // Both arcs are known before the first write, so a corner that takes no fillet leaves this
    // chain's part of the route untouched.
    return MovePointTo(chain.points.ElementAt(1).id, tangent) && MovePointTo(chain.points.ElementAt(2).id, t2) &&
           MovePointTo(chain.points.ElementAt(3).id, t3) && WriteArc(chain.segments.ElementAt(1).id, arc1) &&
           WriteLine(chain.segments.ElementAt(2).id, tangent, t2, Forward(chain, 2)) &&
           WriteArc(chain.segments.ElementAt(3).id, arc3) &&
           WriteLine(chain.segments.ElementAt(4).id, t3, far, Forward(chain, 4));
}

// ---------------------------------------------------------------------------------------------
// Edit mode 4: the next line moves parallel to itself

bool TmRouteManager::RefitParallel(const Subroute& chain, const TmGePoint3d& fixedEnd, const TmGePoint3d& moved,
                                   const TmGeVector3d& offset) {
    // Here the line behind the edited one keeps its direction and length, so its far end moves as
    // well. In mode 3 that end stays for "LL" and "LBL".
    if (IsPattern(chain, {u"LL", u"LBL", u"LB", u"LT"}))
        return TranslateChainTail(chain, offset);
    if (IsPattern(chain, {u"LTL", u"LTLL", u"LTLBL"})) {
        // A half-turn bend is handled as in mode 3: it shifts whole, and the line behind it is
        // stretched from the shifted point to its old far end.
        const TmGePoint3d p1 = chain.points.ElementAt(1).Position() + offset;
        return MovePointTo(chain.points.ElementAt(1).id, p1) && TranslateChainSegment(chain.segments.ElementAt(1), offset) &&
               WriteLine(chain.segments.ElementAt(2).id, p1, FarEnd(chain, 2), Forward(chain, 2));
    }
    if (IsPattern(chain, {u"LLL"}))
        return RefitParallelLines(chain, moved);
    if (IsPattern(chain, {u"LLBL"}))
        return RefitParallelCorner(chain, moved);
    if (IsPattern(chain, {u"LBLBL"}))
        return RefitParallelBends(chain, fixedEnd, moved, offset);
    if (IsPattern(chain, {u"LBLL"}))
        return RefitParallelBendLine(chain, fixedEnd, moved, offset);
    return false;
}

// "LLL": the middle line moves parallel to itself and meets the third line anew.
bool TmRouteManager::RefitParallelLines(const Subroute& chain, const TmGePoint3d& moved) {
    const TmGeVector3d d0 = Direction(chain, 0), d1 = Direction(chain, 1), d2 = Direction(chain, 2);
    // A third line at right angles to the edited one, within 1e-4, is refused.
    if (IsInRange(kPi / 2, d0.angleTo(d2), 1e-4))
        return false;
    const TmGePoint3d p0 = chain.points.ElementAt(0).Position(), p1 = chain.points.ElementAt(1).Position();
    // This plane holds the middle line and stands upright on the plane of the first two lines. Its
    // parallel through the moved end is where the middle line must lie afterwards.
    const TmGePlane through(p0, p1, p0 + d0.crossProduct(d1));
    const TmGePlane shifted(moved, through.normal());
    TmGePoint3d y;
    // The third line is met as an endless line, so it may grow or shrink. With points (10,0,0) and
    // (10,5,0), a third line along x and the end moved to (12,0,0), the shifted plane is x = 12
    // and the new point (12,5,0).
    if (!shifted.intersectWith(TmGeLine3d(NearEnd(chain, 2), FarEnd(chain, 2)), y))
        return false;
    return MovePointTo(chain.points.ElementAt(1).id, y) &&
           WriteLine(chain.segments.ElementAt(1).id, moved, y, Forward(chain, 1)) &&
           WriteLine(chain.segments.ElementAt(2).id, y, FarEnd(chain, 2), Forward(chain, 2));
}

// "LLBL": the middle line moves parallel and the bend is filleted again at its new corner.
bool TmRouteManager::RefitParallelCorner(const Subroute& chain, const TmGePoint3d& moved) {
    const TmGeVector3d d0 = Direction(chain, 0), d1 = Direction(chain, 1), d3 = Direction(chain, 3);
    TmGePoint3d corner, fresh;
    TmGeCircArc3d arc;
    // The three lines must lie in one plane, or the shifted middle line would pass the last one
    // by. The old corner is asked for just to make sure that it exists; the new one is where the
    // line from the moved end along d1 meets the last line.
    if (!CrossesParallel(d0, d1, d1, d3) ||
        !IntersectLines(NearEnd(chain, 1), FarEnd(chain, 1), NearEnd(chain, 3), FarEnd(chain, 3), corner, kIntersectLines) ||
        !routegeom::IntersectRays(moved, d1, NearEnd(chain, 3), FarEnd(chain, 3), fresh) ||
        !RefitFillet(chain, 2, moved, fresh, FarEnd(chain, 3), arc))
        return false;
    const bool forward = Forward(chain, 2);
    const TmGePoint3d t1 = forward ? arc.startPoint() : arc.endPoint();
    const TmGePoint3d t2 = forward ? arc.endPoint() : arc.startPoint();
    return MovePointTo(chain.points.ElementAt(1).id, t1) && MovePointTo(chain.points.ElementAt(2).id, t2) &&
           WriteArc(chain.segments.ElementAt(2).id, arc) &&
           WriteLine(chain.segments.ElementAt(1).id, moved, t1, Forward(chain, 1)) &&
           WriteLine(chain.segments.ElementAt(3).id, t2, FarEnd(chain, 3), Forward(chain, 3));
}

// "LBLBL": the middle line moves parallel; both bends are filleted again at its new corners.
bool TmRouteManager::RefitParallelBends(const Subroute& chain, const TmGePoint3d& fixedEnd, const TmGePoint3d& moved,
                                        const TmGeVector3d& offset) {
    const TmGeVector3d d0 = Direction(chain, 0), d2 = Direction(chain, 2), d4 = Direction(chain, 4);
    TmGePoint3d k1, k3, c1, c3;
    // The middle line is shifted whole by the offset, which keeps its direction; its new corners
    // then follow from cutting it with the edited line and the last line.
    const TmGePoint3d a = NearEnd(chain, 2) + offset, b = FarEnd(chain, 2) + offset, far = FarEnd(chain, 4);
    TmGeCircArc3d arc1, arc3;
    if (!CrossesParallel(d0, d2, d2, d4) ||
        !IntersectLines(fixedEnd, moved, NearEnd(chain, 2), FarEnd(chain, 2), k1, kIntersectLines) ||
        !IntersectLines(NearEnd(chain, 2), FarEnd(chain, 2), NearEnd(chain, 4), far, k3, kIntersectLines) ||
        !IntersectLines(a, b, fixedEnd, moved, c1, kIntersectLines) || !IntersectLines(a, b, NearEnd(chain, 4), far, c3, kIntersectLines) ||
        !RefitFillet(chain, 1, fixedEnd, c1, c3, arc1) || !RefitFillet(chain, 3, c1, c3, far, arc3))
        return false;
    // One end of the first arc is enough, as its other end is the moving point already placed.
    // With a corner at (15,0), radius 5 and a right angle, the bend begins at (10,0); an offset of
    // 2 takes the corner to (17,0) and the beginning to (12,0), the moved end.
    const TmGePoint3d t1 = Forward(chain, 1) ? arc1.endPoint() : arc1.startPoint();
    const TmGePoint3d t2 = Forward(chain, 3) ? arc3.startPoint() : arc3.endPoint();
    const TmGePoint3d t3 = Forward(chain, 3) ? arc3.endPoint() : arc3.startPoint();
    return MovePointTo(chain.points.ElementAt(1).id, t1) && MovePointTo(chain.points.ElementAt(2).id, t2) &&
           MovePointTo(chain.points.ElementAt(3).id, t3) && WriteArc(chain.segments.ElementAt(1).id, arc1) &&
           WriteArc(chain.segments.ElementAt(3).id, arc3) &&
           WriteLine(chain.segments.ElementAt(2).id, t1, t2, Forward(chain, 2)) &&
           WriteLine(chain.segments.ElementAt(4).id, t3, far, Forward(chain, 4));
}

// "LBLL": the bend moves with the end, the line behind it parallel, the last line follows.
bool TmRouteManager::RefitParallelBendLine(const Subroute& chain, const TmGePoint3d& fixedEnd, const TmGePoint3d& moved,
                                           const TmGeVector3d& offset) {
    const TmGeVector3d d0 = Direction(chain, 0), d2 = Direction(chain, 2), d3 = Direction(chain, 3);
    TmGePoint3d meet, x;
    // The intersection itself is not used further; it is required so that the edited line and the
    // line behind the bend form a corner.
    if (!CrossesParallel(d0, d2, d2, d3) ||
        !IntersectLines(fixedEnd, moved, NearEnd(chain, 2), FarEnd(chain, 2), meet, kIntersectLines))
        return false;
    // The bend is shifted unchanged, so the line behind it starts at the shifted point and, with
    // its old direction, stays tangent. The last line is then cut or extended to meet it at x.
    const TmGePoint3d y = chain.points.ElementAt(1).Position() + offset;
    if (!routegeom::IntersectRays(y, d2, NearEnd(chain, 3), FarEnd(chain, 3), x))
        return false;
    return MovePointTo(chain.points.ElementAt(1).id, y) && MovePointTo(chain.points.ElementAt(2).id, x) &&
           TranslateChainSegment(chain.segments.ElementAt(1), offset) &&
           WriteLine(chain.segments.ElementAt(2).id, y, x, Forward(chain, 2)) &&
           WriteLine(chain.segments.ElementAt(3).id, x, FarEnd(chain, 3), Forward(chain, 3));
}

// ---------------------------------------------------------------------------------------------
// Edit mode 5: the whole branch moves; a last line towards a point that stays is stretched

// Every point and segment behind the edited line moves by the offset.
bool TmRouteManager::TranslateChainTail(const Subroute& chain, const TmGeVector3d& offset) {
    // Index 0 is left out in both loops: the moving end and the edited line have been written by
    // SetSegmentLength, and shifting them here would undo the typed length.
    for (INT i = 1; i < chain.points.GetSize(); ++i) {
        if (!MoveChainPoint(chain.points.ElementAt(i), offset))
            return false;
    }
    for (INT i = 1; i < chain.segments.GetSize(); ++i) {
        if (!TranslateChainSegment(chain.segments.ElementAt(i), offset))
            return false;
    }
    return true;
}

bool TmRouteManager::RefitBranch(const Subroute& chain, const TmGeVector3d& offset) {
    const INT count = chain.segments.GetSize();
    // The chain holds the edited line alone, so nothing hangs on it.
    if (count == 1)
        return true;
    const TmRouteSegment& last = chain.segments.ElementAt(count - 1);
    TmRoutePoint a, b;
    if (!GetPoint(last.startPointId, a) || !GetPoint(last.endPointId, b))
        return false;
    // Closed means that both ends of the last segment are points of the chain and move with it.
    // Otherwise one end stays with the rest of the route, and this is settled before a point
    // moves.
    const bool closed = chain.points.Contains(a) && chain.points.Contains(b);
    const bool line = last.geometry.AsLineSeg() != nullptr;
    // A line can be stretched towards the end that stays, but a bend could not keep its radius and
    // tangents that way.
    if (!line && !closed)
        return false;
    for (INT i = 1; i < chain.points.GetSize(); ++i) {
        if (!MoveChainPoint(chain.points.ElementAt(i), offset))
            return false;
    }
    for (INT i = 1; i < count; ++i) {
        // The last segment is shifted with the others only if both its ends move; an open one is
        // rewritten below.
        if ((i < count - 1 || closed) && !TranslateChainSegment(chain.segments.ElementAt(i), offset))
            return false;
    }
    if (closed)
        return true;
    // Read again to get the positions after the move; the first read still holds the old ones.
    if (!GetPoint(last.startPointId, a) || !GetPoint(last.endPointId, b))
        return false;
    // `a` and `b` come from the segment's own start and end ids, so they are in stored order
    // already and need no swap.
    return WriteLine(last.id, a.Position(), b.Position(), true);
}
