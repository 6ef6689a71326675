// Drawing, selection and edit modes of the route manager: the drawing context and the drawn
// objects of points and segments, the dimension check after changes, finding the element of a
// drawn entity, selecting segments and dimensions.
#include "routemgr.h"

#include <initializer_list>
#include <vector>

#include "tmtyp/objmanager.h"
#include "trmtypes.h"

namespace {

// In radians, the largest gap between an arc's sweep and pi at which SelectSegment still treats
// the arc as a half turn.
constexpr double kHalfTurnTolerance = 1e-4;
constexpr double kPi = 3.14159265358979323846;

// The pairs of dimension sides: a flag word holding `when` moves its active side.
struct SideFlip {
    // Each `when` joins two bits: the active bit of one side, in the high byte, and the low bit of
    // the opposite side. A flip thus happens only towards a side the dimension has.
    UINT when;
    UINT clear;
    UINT set;
};
// Example: flags 0x103 hold sides 0x01 and 0x02 with the first active. They match 0x102, lose
// 0x100 and gain 0x200, giving 0x203; the next flip matches 0x201 and leads back to 0x103. With
// flags 0x101 the opposite side is missing, so no entry matches and nothing moves.
constexpr SideFlip kSideFlips[] = {
    {0x102, 0x100, 0x200}, {0x201, 0x200, 0x100}, {0x408, 0x400, 0x800},
    {0x804, 0x800, 0x400}, {0x1020, 0x1000, 0x2000}, {0x2010, 0x2000, 0x1000},
};

// One bit for each of the edit modes 6 to 11 that SetDimensionEditMode accepts. The active bit of
// a side is its side bit shifted left by eight, so 0x04 goes with 0x400.
constexpr UINT kDimensionSideBits = 0x3f;
constexpr UINT kDimensionActiveBits = 0xff00;

UINT ElementColour(UINT flags) {
    return RouteElementColour(flags);
}

// What the drawn object of an element shows: its geometry in world coordinates, in its colour.
trmGeomEntArray DrawnShape(const TmRouteObject& element, const TmGeMatrix3d& routeToWorld) {
    trmGeomEntArray shape;
    shape.Add(element.geometry);
    shape.transformBy(routeToWorld);
    shape.setColor(ElementColour(element.flags));
    return shape;
}

// Both members are references to fields of one element, so a link is good only while that element
// stays in place. Writing through `holder` works on a const link because the reference is const,
// not the object behind it.
struct DrawnLink {
    const trmWorkID& id;
    TmDrawnObject& holder;
};

// Looks the drawn objects up again by their stored ids; one that is gone leaves its holder empty.
void FindAgain(IRouteDrawContext* context, std::initializer_list<DrawnLink> links) {
    for (const DrawnLink& link : links) {
        // Emptied before the lookup, so that a failed one can't leave an object of the earlier
        // context in the holder.
        link.holder.Release();
        ITmDrawable* drawable = nullptr;
        if (link.id.IsNull() || context->findDrawable(link.id, &drawable) < 0 || !drawable)
            ERRCONTINUE;
        link.holder = drawable;
        // The holder has taken the object by now; this gives back the reference that came with the
        // lookup.
        drawable->Release();
    }
}

}  // namespace

// Makes drawn objects just for elements that have none; those already present are left as they
// are. To take up the objects of an existing drawing by their ids, AttachDrawContext is the call.
bool TmRouteManager::SetDrawContext(IUnknown* context) {
    if (!context)
        return false;
    // drawnView records the switches of the last whole drawing. While it is empty it equals no
    // view, so the next RedrawChangedElements draws everything instead of trusting the notes of
    // changed elements.
    drawnView.reset();
    drawContext = context;
    // Tested again after the assignment, because a non-null IUnknown can still leave drawContext
    // empty. The previous context is given up by then, so a failure here leaves the manager
    // without one.
    if (!drawContext)
        return false;
    const UnnotedRouteWrites drawing(geometry);
    geometry.points.ForEachToDraw([&](INT, TmRoutePoint& point) {
        if (!point.drawnObject)
            CreateDrawnObjects(point);
    });
    geometry.segments.ForEachToDraw([&](INT, TmRouteSegment& segment) {
        if (!segment.drawnObject)
            CreateDrawnObjects(segment);
    });
    return true;
}

// Creates nothing: it reconnects the holders with objects that are already in the context. An
// element whose object isn't found keeps an empty holder, and DrawElement makes a new object when
// the element is next drawn.
bool TmRouteManager::AttachDrawContext(IUnknown* context) {
    if (!context)
        return false;
    drawnView.reset();
    drawContext = context;
    if (!drawContext)
        return false;
    const UnnotedRouteWrites drawing(geometry);
    geometry.points.ForEachToDraw([&](INT, TmRoutePoint& point) {
        FindAgain(drawContext, {{point.drawnObjectId, point.drawnObject}, {point.axesObjectId, point.axesObject},
                                {point.markerObjectId, point.markerObject}});
    });
    geometry.segments.ForEachToDraw([&](INT, TmRouteSegment& segment) {
        // Only the segment's curve is looked up by id. Its dimension arrows and lines aren't
        // reconnected here.
        FindAgain(drawContext, {{segment.drawnObjectId, segment.drawnObject}});
    });
    return true;
}

bool TmRouteManager::EraseAllDrawnObjects() {
    drawnView.reset();
    const UnnotedRouteWrites drawing(geometry);
    geometry.points.ForEachToDraw([](INT, TmRoutePoint& point) { point.EraseDrawnObjects(); });
    geometry.segments.ForEachToDraw([](INT, TmRouteSegment& segment) { segment.EraseDrawnObjects(); });
    ForEachEntry(dimensions, [](const RouteDimensionKey&, RouteDimension& dimension) { dimension.EraseLabel(); });
    // Released last, after the objects are erased. From here on the methods that test drawContext
    // return false until a new context is set or attached.
    drawContext.Release();
    return true;
}

// Returns false only for an unknown id or without a context. A failure inside DrawElement isn't
// passed on, and the dimensions and axes are still handled.
bool TmRouteManager::RedrawPoint(INT id, bool shown) {
    TmRoutePoint* point = FindPoint(id);
    if (!point || !drawContext)
        return false;
    DrawElement(*point, shown);
    UpdatePointDimensions(id);
    // The compass switch can only narrow what is shown: with `shown` false the axes are hidden
    // whatever the switch says.
    ShowAxesObject(*point, shown && compass.ShowsPointAxes());
    return true;
}

bool TmRouteManager::RedrawSegment(INT id, bool shown) {
    TmRouteSegment* segment = FindSegment(id);
    if (!segment || !drawContext)
        return false;
    DrawElement(*segment, shown);
    UpdateBendDimensions(id);
    ShowSegmentDimension(*segment, shown && compass.ShowsSegmentDimensions());
    return true;
}

// Covers the segments too, after the points, and serves as the fallback of RedrawChangedElements.
bool TmRouteManager::RedrawAllPoints(bool shown) {
    if (!drawContext)
        return false;
    const UnnotedRouteWrites drawing(geometry);
    // What changed up to now is drawn with the rest.
    std::vector<INT> changed;
    // The ids collected here aren't used, since everything is drawn below. The calls are made so
    // that these changes don't count as pending at the next RedrawChangedElements.
    geometry.points.TakeTouched(RouteReader::kDrawing, changed);
    geometry.segments.TakeTouched(RouteReader::kDrawing, changed);
    // Remembered so that a later RedrawChangedElements with the same three switches can keep to
    // the changed elements.
    drawnView = ViewToDraw(shown);
    TrmArray<INT> ids;
    GetPointIds(ids);
    for (INT i = 0; i < ids.GetSize(); ++i)
        RedrawPoint(ids.GetData()[i], shown);
    GetSegmentIds(ids);
    for (INT i = 0; i < ids.GetSize(); ++i)
        RedrawSegment(ids.GetData()[i], shown);
    return true;
}

// Draws the touched elements and their neighbours, if that is enough. It falls back to the whole
// drawing when either store can't name its changes, or when the view differs from the last whole
// drawing: if the point axes were on then and are off now, untouched points need drawing too.
bool TmRouteManager::RedrawChangedElements(bool shown) {
    if (!drawContext)
        return false;
    std::vector<INT> pointIds, segmentIds;
    const bool pointsKnown = geometry.points.TakeTouched(RouteReader::kDrawing, pointIds);
    const bool segmentsKnown = geometry.segments.TakeTouched(RouteReader::kDrawing, segmentIds);
    if (!pointsKnown || !segmentsKnown || drawnView != ViewToDraw(shown))
        return RedrawAllPoints(shown);
    const UnnotedRouteWrites drawing(geometry);
    // Must come before the sorting below, as it appends ids at the end and may add the same id
    // several times.
    AddDrawingNeighbours(pointIds, segmentIds);
    // In the whole drawing's order: the objects made for new elements take the same numbers.
    geometry.points.KeepStoredInWalkOrder(pointIds);
    geometry.segments.KeepStoredInWalkOrder(segmentIds);
    for (const INT id : pointIds)
        RedrawPoint(id, shown);
    for (const INT id : segmentIds)
        RedrawSegment(id, shown);
    if constexpr (kCheckRouteUpdates)
        CheckDrawnElements(shown);
    return true;
}

TmRouteManager::DrawnView TmRouteManager::ViewToDraw(bool shown) const {
    // Holds every switch that RedrawPoint and RedrawSegment combine with `shown`. A further switch
    // used there would have to be added here, or changing it would leave untouched elements in
    // their old state.
    return DrawnView{shown, compass.ShowsPointAxes(), compass.ShowsSegmentDimensions()};
}

// A point's angles follow from the lines at it, and a bend's from the lines at its ends: a
// written segment's end points, and every segment at a point drawn, are drawn again with it.
void TmRouteManager::AddDrawingNeighbours(std::vector<INT>& pointIds, std::vector<INT>& segmentIds) const {
    // Each loop walks one vector and grows only the other, so its iterators stay valid. The order
    // matters as well: end points added here bring in their own segments in the second loop.
    for (const INT id : segmentIds) {
        if (const TmRouteSegment* segment = FindSegment(id)) {
            pointIds.push_back(segment->startPointId);
            pointIds.push_back(segment->endPointId);
        }
    }
    // Example: segment 7 from point 1 to point 2 was written, and segment 8 runs from 2 to 3.
    // Points 1 and 2 are added, then segments 7 (repeatedly) and 8. Point 3 isn't added, because
    // the spread stops after this step.
    for (const INT id : pointIds) {
        const TmRoutePoint* point = FindPoint(id);
        // A touched id may belong to an element that has since been erased.
        if (!point)
            continue;
        for (const TrmArray<INT>* list : {&point->startingSegments, &point->endingSegments})
            segmentIds.insert(segmentIds.end(), list->GetData(), list->GetData() + list->GetSize());
    }
}

// What a whole drawing would have made is there: every element's curve, and each segment's
// length label where lengths are shown.
void TmRouteManager::CheckDrawnElements(bool shown) const {
    // Labels are made when first shown, so a missing one counts as a mismatch only while lengths
    // are visible.
    const bool labels = shown && compass.ShowsSegmentDimensions();
    ForEachEntry(geometry.points, [](INT, const TmRoutePoint& point) {
        if (!point.drawnObject)
            RouteUpdateMismatch("the drawn object of a point");
    });
    ForEachEntry(geometry.segments, [&](INT, const TmRouteSegment& segment) {
        if (!segment.drawnObject || (labels && !segment.dimensionArrows))
            RouteUpdateMismatch("the drawn objects of a segment");
    });
}

bool TmRouteManager::ShowPointAxes(bool shown, bool refresh) {
    if (!drawContext)
        return false;
    // The axes may now differ from what drawnView recorded, so that record can't vouch for
    // untouched points any more.
    drawnView.reset();
    const UnnotedRouteWrites drawing(geometry);
    geometry.points.ForEachToDraw([&](INT, TmRoutePoint& point) { ShowAxesObject(point, shown); });
    if (refresh)
        drawContext->refreshView();
    return true;
}

bool TmRouteManager::ShowAnnotations(bool shown, bool refresh) {
    if (!drawContext)
        return false;
    const UnnotedRouteWrites drawing(geometry);
    drawnView.reset();
    annotationsShown = shown;
    // An empty table is filled on the first showing. When hiding, there is nothing to build.
    if (dimensions.IsEmpty() && shown)
        UpdateAllDimensions();
    ForEachEntry(dimensions, [&](const RouteDimensionKey&, RouteDimension& dimension) {
        if (!dimension.label)
            return;
        dimension.label->show(shown);
        // Index 1 is the second entity, so the label needs at least two. The highlight is set
        // again from the stored flag each time.
        if (dimension.label->getEntityCount() > 1)
            dimension.label->setHighlight(1, (dimension.flags & kRouteDimensionSelected) != 0);
    });
    geometry.segments.ForEachToDraw([&](INT, TmRouteSegment& segment) { ShowSegmentDimension(segment, shown); });
    if (refresh)
        drawContext->refreshView();
    return true;
}

bool TmRouteManager::RefreshPointMarkers(bool state, bool refresh, INT mode) {
    // Stored before the context is tested, so the state is kept even when the call returns false
    // for want of a context.
    markerState = state;
    if (!drawContext)
        return false;
    const UnnotedRouteWrites drawing(geometry);
    geometry.points.ForEachToDraw([&](INT, TmRoutePoint& point) { DrawPointMarker(point, state, mode); });
    if (refresh)
        drawContext->refreshView();
    return true;
}

bool TmRouteManager::HighlightPoint(INT id, bool on) {
    TmRoutePoint* point = FindPoint(id);
    if (!point || !drawContext)
        return false;
    if (point->markerObject)
        point->markerObject->setColor(on ? RouteDisplayColour(kRouteColourChanged) : RouteDisplayColour(kRouteColourPlain));
    drawContext->refreshView();
    return true;
}

// Sets colours afresh from the current flags on objects that exist; it makes none and changes no
// visibility. The view isn't refreshed here, so that is left to the caller.
bool TmRouteManager::RefreshAnnotations() {
    const auto recolour = [](TmDrawnObject& drawn, UINT colour) {
        if (drawn)
            drawn->setColor(colour);
    };
    const UnnotedRouteWrites drawing(geometry);
    drawnView.reset();
    geometry.points.ForEachToDraw([&](INT, TmRoutePoint& point) {
        recolour(point.drawnObject, ElementColour(point.flags));
        ColourLockGlyph(point, ElementColour(point.flags));
        recolour(point.markerObject, ElementColour(point.flags));
    });
    geometry.segments.ForEachToDraw([&](INT, TmRouteSegment& segment) {
        recolour(segment.drawnObject, ElementColour(segment.flags));
        ColourLockGlyph(segment, ElementColour(segment.flags));
        recolour(segment.dimensionArrows, SegmentLabelColour(segment.flags));
        recolour(segment.dimensionLines, SegmentLabelColour(segment.flags));
    });
    ForEachEntry(dimensions, [&](const RouteDimensionKey&, RouteDimension& dimension) {
        recolour(dimension.label, RouteDisplayColour(kRouteColourDimension));
    });
    return true;
}

bool TmRouteManager::UpdateAllDimensions() {
    TrmArray<INT> ids;
    GetPointIds(ids);
    for (INT i = 0; i < ids.GetSize(); ++i)
        UpdatePointDimensions(ids.GetData()[i]);
    GetSegmentIds(ids);
    for (INT i = 0; i < ids.GetSize(); ++i)
        UpdateBendDimensions(ids.GetData()[i]);
    return true;
}

namespace {

// A list of ids in the order they were first added, each once.
class IdCollector {
public:
    // The table is sized by the ids expected (it grows when its chains grow long): an edit of a
    // few elements neither makes nor clears a table fit for a whole route.
    explicit IdCollector(INT expected) { m_seen.InitHashTable(expected, false); }

    // The table answers whether an id is known and the array keeps the order: adding 5, 3, 5 gives
    // 5, 3. The stored value 1 carries no meaning.
    void Add(INT id) {
        if (m_seen.Contains(id))
            return;
        m_seen.SetAt(id, 1);
        m_ids.Add(id);
    }
    TrmArray<INT>& Ids() { return m_ids; }

private:
    TrmMapEx<INT, INT, BYTE, BYTE> m_seen{10};
    TrmArray<INT> m_ids;
};

}  // namespace

// Brings dimensions up to date after an edit and uses up the lists of added, reshaped and erased
// segments. It first gathers the affected segments and points, each once, then updates them, so
// that a segment with several changed neighbours is handled a single time.
bool TmRouteManager::CheckSegmentEnds() {
    const INT listed = addedSegments.GetSize() + reshapedSegments.GetSize();
    IdCollector points(4 * listed);
    IdCollector segments(4 * listed);
    TrmArray<INT> around;
    for (TrmArray<INT>* list : {&addedSegments, &reshapedSegments}) {
        for (INT i = 0; i < list->GetSize(); ++i) {
            // A segment can be listed and then erased within the same edit; its id finds nothing
            // here.
            const TmRouteSegment* segment = geometry.segments.PLookup(list->GetData()[i]);
            if (!segment)
                continue;
            for (const INT end : {segment->startPointId, segment->endPointId}) {
                points.Add(end);
                // CollectDimensionSegments adds to the list it is given, so the segments of the
                // previous end must go first.
                around.SetSize(0);
                CollectDimensionSegments(end, around);
                for (INT k = 0; k < around.GetSize(); ++k)
                    segments.Add(around.GetData()[k]);
            }
        }
    }
    // Emptied, not freed: the next edit notes its elements in the same room.
    addedSegments.SetSize(0);
    reshapedSegments.SetSize(0);
    // Erased segments can't be reached through the store any more; their ids in this list lead to
    // the dimensions left behind.
    for (INT i = 0; i < erasedSegments.GetSize(); ++i)
        RemoveSegmentDimensions(erasedSegments.GetData()[i]);
    erasedSegments.SetSize(0);
    for (INT i = 0; i < segments.Ids().GetSize(); ++i) {
        const TmRouteSegment* segment = geometry.segments.PLookup(segments.Ids().GetData()[i]);
        if (!segment)
            continue;
        UpdateBendDimensions(segment->id);
        // Adds the far ends of neighbouring segments. If segment 1-2 changed and segment 2-3
        // adjoins it, points 1 and 2 are already collected and point 3 joins here, since the
        // angles there may involve a segment that was updated.
        points.Add(segment->startPointId);
        points.Add(segment->endPointId);
    }
    for (INT i = 0; i < points.Ids().GetSize(); ++i) {
        if (geometry.points.Contains(points.Ids().GetData()[i]))
            UpdatePointDimensions(points.Ids().GetData()[i]);
    }
    return true;
}

// CreateDrawnObjects fills this map for every drawn curve with a non-null id. The result names the
// element and the kind of its geometry.
bool TmRouteManager::FindElementByEntity(const trmWorkID& entity, RouteElementRef& element) {
    return entityMap.Lookup(entity, element);
}

bool TmRouteManager::HighlightSelection(bool on) {
    if (selection.GetSize() == 0)
        return false;
    const UINT colour = on ? RouteDisplayColour(kRouteColourChanged) : RouteDisplayColour(kRouteColourPlain);
    for (INT i = 0; i < selection.GetSize(); ++i) {
        const INT id = selection.GetData()[i];
        // The selection holds bare ids. Each is tried as a segment first and as a point only if no
        // segment has it.
        TmRouteObject* element = geometry.segments.PLookup(id);
        if (!element)
            element = geometry.points.PLookup(id);
        if (element && element->drawnObject)
            element->drawnObject->setColor(colour);
    }
    return true;
}

bool TmRouteManager::SelectSegment(INT id, bool on) {
    TmRouteSegment* segment = FindSegment(id);
    if (!segment || !drawContext)
        return false;
    if (on)
        segment->flags |= kRouteElementSelected;
    else
        segment->flags &= ~kRouteElementSelected;
    if (segment->dimensionArrows && segment->dimensionArrows->getEntityCount() > 1)
        segment->dimensionArrows->setHighlight(1, on);
    // The old selection loses its highlight before BeginSegmentEdit, which may replace the list of
    // selected ids.
    HighlightSelection(false);
    if (on) {
        const TmGeCircArc3d* arc = segment->geometry.AsArc();
        if (segment->geometry.AsLineSeg())
            editMode = kRouteEditLine;
        else if (arc && IsEqualTol(arc->endAng() - arc->startAng(), kPi, kHalfTurnTolerance))
            editMode = kRouteEditHalfArc;
        else if (arc)
            editMode = kRouteEditArc;
        else
            editMode = kRouteEditOther;
        BeginSegmentEdit(id, false);
        HighlightSelection(true);
    }
    // Looked up again because starting the edit may have changed the store, leaving the earlier
    // pointer stale. The colour from the flags is then put over the one HighlightSelection gave.
    if ((segment = geometry.segments.PLookup(id)) != nullptr) {
        if (segment->drawnObject)
            segment->drawnObject->setColor(ElementColour(segment->flags));
        if (segment->dimensionArrows)
            segment->dimensionArrows->setColor(SegmentLabelColour(segment->flags));
        if (segment->dimensionLines)
            segment->dimensionLines->setColor(SegmentLabelColour(segment->flags));
    }
    drawContext->refreshView();
    return true;
}

bool TmRouteManager::SelectDimension(const RouteDimensionKey& key, bool on) {
    RouteDimension* dimension = dimensions.PLookup(key);
    if (!dimension || !drawContext)
        return false;
    if (on)
        dimension->flags |= kRouteDimensionSelected;
    else
        dimension->flags &= ~kRouteDimensionSelected;
    if (dimension->label && dimension->label->getEntityCount() == 2)
        dimension->label->setHighlight(1, on);
    HighlightSelection(false);
    // The highlight returns only if the dimension edit could start.
    if (on && BeginDimensionEdit(key, 0))
        HighlightSelection(true);
    drawContext->refreshView();
    return true;
}

bool TmRouteManager::FlipSegmentDimension(INT id) {
    TmRouteSegment* segment = FindSegment(id);
    if (!segment || !drawContext)
        return false;
    if (segment->dimensionArrows && segment->dimensionArrows->getEntityCount() > 1) {
        // The copy must be taken before the flag changes, as RecordSegment is given the states
        // before and after.
        const TmRouteSegment before(*segment);
        segment->flags ^= kRouteSegmentDimensionSide;
        RebuildDimensionArrows(*segment);
        RecordSegment(before, *segment);
    }
    // The edit starts even when the label has too few entities and no side was flipped.
    BeginSegmentEdit(id, false);
    drawContext->refreshView();
    return true;
}

bool TmRouteManager::FlipDimensionSide(const RouteDimensionKey& key) {
    RouteDimension* dimension = dimensions.PLookup(key);
    if (!dimension || !drawContext)
        return false;
    if (dimension->label && dimension->label->getEntityCount() > 1) {
        for (const SideFlip& flip : kSideFlips) {
            if ((dimension->flags & flip.when) == flip.when) {
                dimension->flags = (dimension->flags & ~flip.clear) | flip.set;
                // Needed because the entries come in opposite pairs: without it 0x103 would become
                // 0x203 and the next entry, 0x201, would turn it straight back.
                break;
            }
        }
        UpdateDimension(*dimension);
    }
    BeginDimensionEdit(key, 0);
    drawContext->refreshView();
    return true;
}

bool TmRouteManager::SetEditMode(INT mode, INT id) {
    if (mode == editMode)
        return true;
    if (!drawContext)
        return false;
    const INT oldMode = editMode;
    // Set before the call so that the edit starts under the new mode. If it can't, the old mode is
    // put back and its edit started again; the result is false even if that second start works.
    editMode = mode;
    if (BeginSegmentEdit(id, false))
        return true;
    editMode = oldMode;
    BeginSegmentEdit(id, false);
    return false;
}

bool TmRouteManager::SetDimensionEditMode(INT mode, const RouteDimensionKey& key) {
    if (mode == editMode)
        return true;
    RouteDimension* dimension = drawContext ? dimensions.PLookup(key) : nullptr;
    // The range test also guards the shift below, where a mode under 6 would give a negative
    // count.
    if (!dimension || !(dimension->flags & kDimensionSideBits) || mode < 6 || mode > 11)
        return false;
    const UINT needed = 1u << (mode - 6);
    if (!(dimension->flags & needed))
        return false;
    // Clearing all active bits first leaves exactly one. For mode 8 the side bit is 1 << 2 = 0x04,
    // so 0x400 becomes the active bit.
    dimension->flags = (dimension->flags & ~kDimensionActiveBits) | (needed << 8);
    editMode = mode;
    return BeginDimensionEdit(key, 0);
}

// ---------------------------------------------------------------------------------------------
// Drawn objects of single elements

bool TmRouteManager::CreateDrawnObjects(TmRouteObject& element) {
    if (!drawContext)
        return false;
    ITmDrawable* drawable = nullptr;
    if (drawContext->createDrawable(DrawnShape(element, routeToWorld), true, &drawable) < 0 || !drawable)
        return false;
    element.drawnObject = drawable;
    drawable->Release();
    // Kept beside the holder so that AttachDrawContext can find the object again.
    element.drawnObjectId = element.drawnObject->getId();
    RouteElementRef entry;
    entry.elementId = element.id;
    entry.drawnKind = element.geometry.kind;
    // Objects without an id are left out, since they would all share the null key and overwrite
    // each other's entry.
    if (!element.drawnObjectId.IsNull())
        entityMap.SetAt(element.drawnObjectId, entry);
    OweLockGlyph(element);
    return true;
}

// Creates the object if it is missing, but doesn't update the geometry of an existing one;
// RebuildDrawnObject does that.
bool TmRouteManager::DrawElement(TmRouteObject& element, bool shown) {
    if (!drawContext)
        return false;
    if (!element.drawnObject && !CreateDrawnObjects(element))
        return false;
    element.drawnObject->show(shown);
    ColourElementMarkers(element);
    ShowLockGlyph(element, shown && (element.flags & kRouteElementLabelShown));
    return true;
}

// The existing object gets new geometry instead of being replaced, so its stored id and its entry
// in entityMap remain in use.
bool TmRouteManager::RebuildDrawnObject(TmRouteObject& element) {
    if (!drawContext || !element.drawnObject)
        return false;
    PlaceLockGlyph(element);
    return element.drawnObject->setGeometry(DrawnShape(element, routeToWorld)) >= 0;
}

bool TmRouteManager::ShowAxesObject(TmRoutePoint& point, bool shown) {
    if (!point.axesObject)
        return false;
    return point.axesObject->show(shown) >= 0;
}

// The label is made when it is first shown: it is what the user picks to type a length or a
// radius.
bool TmRouteManager::ShowSegmentDimension(TmRouteSegment& segment, bool shown) {
    if (shown && !segment.dimensionArrows)
        BuildSegmentLabel(segment);
    if (segment.dimensionArrows)
        segment.dimensionArrows->show(shown);
    if (segment.dimensionLines)
        segment.dimensionLines->show(shown);
    // Tells whether the segment has a label at all, not whether it is visible.
    return segment.dimensionArrows || segment.dimensionLines;
}

// The marker is made when it is first shown, so that a fitting mode finds one at every point it
// offers; hiding makes none.
bool TmRouteManager::DrawPointMarker(TmRoutePoint& point, bool state, INT mode) {
    if (!state && !point.markerObject)
        return false;
    return SetFittingMarkerVisible(point.id, state, mode) && point.markerObject;
}

// ---------------------------------------------------------------------------------------------
// Dimensions tied to elements

bool TmRouteManager::CollectDimensionSegments(INT pointId, TrmArray<INT>& segmentIds) {
    const TmRoutePoint* point = geometry.points.PLookup(pointId);
    if (!point)
        return false;
    for (const TrmArray<INT>* list : {&point->startingSegments, &point->endingSegments}) {
        for (INT i = 0; i < list->GetSize(); ++i)
            segmentIds.AddUnique(list->GetData()[i]);
    }
    return true;
}

// Each dimension is listed under the elements named in its key, so removing one means clearing it
// from the other elements' lists too. Returns false if the segment has no dimensions listed.
bool TmRouteManager::RemoveSegmentDimensions(INT segmentId) {
    TrmArray<RouteDimensionKey> keys;
    if (!segmentDimensions.Lookup(segmentId, keys))
        return false;
    for (INT i = 0; i < keys.GetSize(); ++i) {
        const RouteDimensionKey& key = keys.GetData()[i];
        if (RouteDimension* dimension = dimensions.PLookup(key))
            dimension->EraseLabel();
        dimensions.RemoveKey(key);
        for (const INT element : {key.k0, key.k1, key.k2}) {
            // Example: for key (4, 5, 9) and segment 5, the lists of 4 and 9 lose the key here.
            // The list of 5 is skipped, because it is dropped whole after the loop.
            TrmArray<RouteDimensionKey>* listed = element == segmentId ? nullptr : segmentDimensions.PLookup(element);
            INT index = -1;
            if (listed && listed->Find(key, index))
                listed->RemoveAt(index);
        }
    }
    segmentDimensions.RemoveKey(segmentId);
    return true;
}
