// Copy, release and erase rules of the route records.
#include "3droute/3droute.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "tmtyp/defparams.h"
#include "tmtyp/objmanager.h"

// Gives up the holder's reference and does nothing else to the drawable. EraseDrawn goes further:
// it can take the drawable out of the document and detaches it before the release.
void ReleaseDrawn(TmDrawnObject& holder) {
    holder.Release();
}

void EraseDrawn(TmDrawnObject& holder, bool fromDocument) {
    ITmDrawable* drawable = holder.p;
    if (!drawable)
        return;
    // Only a drawable that was appended is removed from the document, and only while there is an
    // object manager. The holder is released last, so its reference still covers the detach below.
    if (fromDocument && drawable->isAppended() && gpTmObjManager)
        gpTmObjManager->removeObject(drawable->getId());
    drawable->detach();
    holder.Release();
}

// ---------------------------------------------------------------------------------------------
// TmRouteObject

TmRouteObject& TmRouteObject::operator=(const TmRouteObject& source) {
    // Without this check a self-assignment would release the drawables below before copying them.
    if (this == &source)
        return *this;
    drawnObject.Release();
    labelObject.Release();
    id = source.id;
    drawnObjectId = source.drawnObjectId;
    drawnObject = source.drawnObject;
    labelObject = source.labelObject;
    glyphColour = source.glyphColour;
    geometry = source.geometry;
    flags = source.flags;
    sketchIdB = source.sketchIdB;
    sketchIdA = source.sketchIdA;
    return *this;
}

// Destruction releases and does not erase, so a temporary copy of a route object can go away
// without removing anything from the document.
TmRouteObject::~TmRouteObject() {
    ReleaseDrawn(drawnObject);
    ReleaseDrawn(labelObject);
}

// The main drawable is removed from the document as well, the label is only detached. Geometry,
// flags and ids of the route itself stay, and the glyph colour goes back to its no-glyph value
// together with the drawable it belonged to.
void TmRouteObject::EraseDrawnObjects() {
    EraseDrawn(drawnObject, true);
    EraseDrawn(labelObject, false);
    glyphColour = kNoLockGlyph;
    drawnObjectId.setNull();
}

// Leaves the same cleared fields as EraseDrawnObjects but makes no call to remove or detach the
// drawables. The id is cleared too, so the object no longer refers to what it had drawn.
void TmRouteObject::ReleaseDrawnObjects() {
    ReleaseDrawn(drawnObject);
    ReleaseDrawn(labelObject);
    glyphColour = kNoLockGlyph;
    drawnObjectId.setNull();
}

// ---------------------------------------------------------------------------------------------
// TmRoutePoint

TmRoutePoint& TmRoutePoint::operator=(const TmRoutePoint& source) {
    if (this == &source)
        return *this;
    TmRouteObject::operator=(source);
    startingSegments = source.startingSegments;
    endingSegments = source.endingSegments;
    axisX = source.axisX;
    axisY = source.axisY;
    axisZ = source.axisZ;
    axesObjectId = source.axesObjectId;
    axesObject = source.axesObject;
    // The marker is found again by its id when a drawing context is attached.
    markerObject.Release();
    markerObjectId = source.markerObjectId;
    partNumbers = source.partNumbers;
    return *this;
}

// The base destructor runs after this one and releases the main drawable and the label.
TmRoutePoint::~TmRoutePoint() {
    ReleaseDrawn(axesObject);
    ReleaseDrawn(markerObject);
}

// The axes are only detached, like the label, while the marker is also removed from the document,
// like the main drawable. A further drawable of the point needs a line here, in
// ReleaseDrawnObjects and in the destructor.
void TmRoutePoint::EraseDrawnObjects() {
    TmRouteObject::EraseDrawnObjects();
    EraseDrawn(axesObject, false);
    EraseDrawn(markerObject, true);
    axesObjectId.setNull();
    markerObjectId.setNull();
}

void TmRoutePoint::ReleaseDrawnObjects() {
    TmRouteObject::ReleaseDrawnObjects();
    ReleaseDrawn(axesObject);
    ReleaseDrawn(markerObject);
    axesObjectId.setNull();
    markerObjectId.setNull();
}

TmGePoint3d TmRoutePoint::Position() const {
    const TmGePoint3d* point = geometry.AsPointOrVector();
    // Geometry that holds no point gives a default point, which a caller cannot tell from a real
    // point with the same coordinates.
    return point ? *point : TmGePoint3d();
}

// ---------------------------------------------------------------------------------------------
// TmRouteSegment

TmRouteSegment& TmRouteSegment::operator=(const TmRouteSegment& source) {
    if (this == &source)
        return *this;
    TmRouteObject::operator=(source);
    startPointId = source.startPointId;
    endPointId = source.endPointId;
    dimensionObjectId = source.dimensionObjectId;
    dimensionArrows = source.dimensionArrows;
    dimensionLines = source.dimensionLines;
    return *this;
}

TmRouteSegment::~TmRouteSegment() {
    ReleaseDrawn(dimensionArrows);
    ReleaseDrawn(dimensionLines);
}

// Both dimension drawables are removed from the document, not just detached, and the one dimension
// id that goes with them is cleared.
void TmRouteSegment::EraseDrawnObjects() {
    TmRouteObject::EraseDrawnObjects();
    EraseDrawn(dimensionArrows, true);
    EraseDrawn(dimensionLines, true);
    dimensionObjectId.setNull();
}

void TmRouteSegment::ReleaseDrawnObjects() {
    TmRouteObject::ReleaseDrawnObjects();
    ReleaseDrawn(dimensionArrows);
    ReleaseDrawn(dimensionLines);
    dimensionObjectId.setNull();
}

// ---------------------------------------------------------------------------------------------
// Part records with streams

namespace {

// Returns an empty holder when the stream cannot be created, so the records built with it can have
// a null data member and have to test it before use.
TmStreamHolder NewStream() {
    TmStreamHolder holder;
    ITrmStream* stream = nullptr;
    if (trmCreateStream(&stream, 0) >= 0 && stream) {
        holder = stream;
        // The holder keeps a reference of its own, so the one received from the creation is given
        // back here; otherwise the stream would outlive its last holder.
        stream->Release();
    }
    return holder;
}

}  // namespace

RoutePartLink::RoutePartLink() : data(NewStream()) {}

RoutePartLink& RoutePartLink::operator=(const RoutePartLink& source) {
    if (this == &source)
        return *this;
    pointId = source.pointId;
    partId = source.partId;
    linkValue = source.linkValue;
    linkedId = source.linkedId;
    extraId = source.extraId;
    // The link takes over the source's stream and drops the one made by its constructor, so both
    // records then work on one stream. RoutePartData below copies the contents instead.
    data = source.data;
    return *this;
}

RoutePartLink::~RoutePartLink() {
    data.Release();
}

RoutePartData::RoutePartData() : data(NewStream()) {}

RoutePartData& RoutePartData::operator=(const RoutePartData& source) {
    if (this == &source)
        return *this;
    dataValue = source.dataValue;
    partId = source.partId;
    linkedId = source.linkedId;
    pointId = source.pointId;
    segmentId = source.segmentId;
    extraId = source.extraId;
    // The record keeps a stream of its own and empties it for the new contents. It makes one only
    // when it has none, as after a failed creation; if that fails again, the other fields are
    // still copied and data stays null.
    if (data)
        data->setSize(0);
    else
        data = NewStream();
    if (data && source.data) {
        source.data->copyTo(data);
        // Copying leaves the position behind the last byte written, so it is set back for the next
        // reader to begin at the first byte.
        data->seek(0, kTrmSeekStart);
    }
    return *this;
}

RoutePartData::~RoutePartData() {
    data.Release();
}

FittingReference::FittingReference() : data(NewStream()) {}

// Copies everything but the stream. The two callers differ only in that: the assignment copies the
// contents into a stream of its own, ShareFrom takes the source's stream.
void FittingReference::CopyFields(const FittingReference& source) {
    name = source.name;
    secondText = source.secondText;
    categoryCode = source.categoryCode;
    value = source.value;
    kind = source.kind;
    previewImage = source.previewImage;
    extra = source.extra;
    stamp = source.stamp;
}

FittingReference& FittingReference::operator=(const FittingReference& source) {
    if (this == &source)
        return *this;
    CopyFields(source);
    if (data)
        data->setSize(0);
    else
        data = NewStream();
    if (data && source.data)
        source.data->copyTo(data);
    return *this;
}

// After this call both references use one stream, so a change of its contents or position through
// one is seen through the other.
void FittingReference::ShareFrom(const FittingReference& source) {
    if (this == &source)
        return;
    CopyFields(source);
    data = source.data;
}

// ---------------------------------------------------------------------------------------------
// Catalogue, settings and requests

bool IsPassThroughCategory(const FittingCatalogue&, INT category) {
    // The category number alone decides; the catalogue passed in is not consulted.
    switch (category) {
    case 2: case 3: case 4: case 5: case 6:
    case 25: case 26:
    case 28: case 29: case 30:
    case 38: case 39: case 40:
        return true;
    default:
        return false;
    }
}

// The categories with a count above zero are exactly those that IsPassThroughCategory accepts, so
// the two lists have to change together. Category 2 gives 4, category 28 gives 3, category 30
// gives 1, and an unlisted one such as 27 gives 0.
INT FittingPortCount(const FittingCatalogue&, INT category) {
    switch (category) {
    case 2:
        return 4;
    case 3: case 28:
        return 3;
    case 4: case 5: case 6: case 25: case 26: case 29: case 38: case 39: case 40:
        return 2;
    case 30:
        return 1;
    default:
        return 0;
    }
}

PipelineSettings::~PipelineSettings() {
    allowedCategories.SetSize(0);
    categories.SetSize(0);
    sizeRanges.SetSize(0);
}

// Only these seven tube fields count. Settings that differ in their categories or size ranges are
// still equal here.
bool PipelineSettings::IsTubeBlockEqual(const PipelineSettings& other) const {
    return Tube_Type == other.Tube_Type && Tube_Series == other.Tube_Series && tubeInt2 == other.tubeInt2 &&
           tubeInt3 == other.tubeInt3 && tubeInt4 == other.tubeInt4 && tubeInt5 == other.tubeInt5 &&
           tubeInt6 == other.tubeInt6;
}

// StartPipingCommand works on a copy made from the caller's request and resets it between runs, so
// a field left out here would be lost on the way to the command body.
PipingStartArgs& PipingStartArgs::operator=(const PipingStartArgs& source) {
    if (this == &source)
        return *this;
    kind = source.kind;
    params = source.params;
    callerObjectId = source.callerObjectId;
    tubeObjectId = source.tubeObjectId;
    routeEntityId = source.routeEntityId;
    stream.Release();
    if (source.stream)
        stream = source.stream;
    routeId = source.routeId;
    nextRouteId = source.nextRouteId;
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Edit state and dimensions

// Ids of up to 11 bits (and a third of up to 10, or none) keep the packed hash a route of a few
// thousand elements always had, and so the order its labels are walked and drawn in. Beyond, the
// packed fields overlap and whole runs of keys would share one hash: such keys are mixed.
UINT TrmHashKey(const RouteDimensionKey& key) {
    UINT first = static_cast<UINT>(key.k0);
    UINT second = static_cast<UINT>(key.k1);
    const auto third = static_cast<UINT>(key.k2);
    // Ordering the first two ids makes the hash the same whichever way round they come: 5, 3 and
    // 3, 5 both go on as 3, 5. It also lets the range test below look at the larger one only.
    if (second < first)
        std::swap(first, second);
    constexpr UINT kPackedIds = 1u << 11, kPackedThird = 1u << 10;
    // For the ids 3 and 5 with no third the result is 0xFFC00000 | 0x2800 | 3 = 0xFFC02803. A
    // third of 1023 fills the same ten bits as -1, so those two keys share a hash and only a
    // comparison of the keys tells them apart. A negative first or second id becomes a huge
    // unsigned number and takes the mixed path.
    if (second < kPackedIds && (third < kPackedThird || key.k2 == -1))
        return (third << 22) | (second << 11) | first;
    // The different multipliers and rotations keep the three ids from cancelling each other out,
    // and the shifts below carry the high bits down into the low ones. Unsigned arithmetic wraps
    // around, so overflow is well defined here.
    UINT mixed = first * 0x9E3779B1u ^ std::rotl(second * 0x85EBCA77u, 11) ^ std::rotl(third * 0xC2B2AE3Du, 22);
    mixed ^= mixed >> 16;
    mixed *= 0x7FEB352Du;
    return mixed ^ (mixed >> 15);
}

// SameAs compares the fields that are copied here, so a field added to one belongs in the other
// too.
CompassState& CompassState::operator=(const CompassState& source) {
    if (this == &source)
        return *this;
    mode = source.mode;
    nextMode = source.nextMode;
    state2 = source.state2;
    state3 = source.state3;
    direction = source.direction;
    axisX = source.axisX;
    axisY = source.axisY;
    axisZ = source.axisZ;
    origin = source.origin;
    trackPoint = source.trackPoint;
    geometry0 = source.geometry0;
    geometry1 = source.geometry1;
    std::copy(std::begin(source.currentIds), std::end(source.currentIds), std::begin(currentIds));
    selection = source.selection;
    previousSelection = source.previousSelection;
    // The frame display's list of angles stays the destination's own.
    const FrameDisplaySettings& frame = source.frameDisplay;
    frameDisplay.enabled = frame.enabled;
    frameDisplay.showText = frame.showText;
    frameDisplay.snap = frame.snap;
    frameDisplay.color = frame.color;
    frameDisplay.diameter = frame.diameter;
    frameDisplay.tickStep = frame.tickStep;
    frameDisplay.tickRadius = frame.tickRadius;
    frameDisplay.origin = frame.origin;
    frameDisplay.normal = frame.normal;
    frameDisplay.refDirection = frame.refDirection;
    std::copy(std::begin(source.options), std::end(source.options), std::begin(options));
    value = source.value;
    return *this;
}

namespace {

bool SameGeometry(const trmGeomEnt& a, const trmGeomEnt& b) {
    // Property lists are not compared item by item: when either side has any, the two count as
    // different, even if one is a copy of the other.
    if (a.kind != b.kind || a.color != b.color || a.drawStyle != b.drawStyle || a.lineWeight != b.lineWeight ||
        a.properties.GetSize() != 0 || b.properties.GetSize() != 0)
        return false;
    if (a.kind == kTrmGeomNone)
        return true;
    if (const TmGePoint3d* point = a.AsPointOrVector())
        return *point == *b.AsPointOrVector();
    const TmGeLineSeg3d* line = a.AsLineSeg();
    const TmGeLineSeg3d* other = b.AsLineSeg();
    // A kind that is neither a point or vector nor a line segment ends here as different, even
    // against itself. The answer errs towards reporting a change.
    return line && other && line->startPoint() == other->startPoint() && line->endPoint() == other->endPoint();
}

bool SameFrame(const FrameDisplaySettings& a, const FrameDisplaySettings& b) {
    return a.enabled == b.enabled && a.showText == b.showText && a.snap == b.snap && a.color == b.color &&
           a.diameter == b.diameter && a.tickStep == b.tickStep && a.tickRadius == b.tickRadius &&
           a.origin == b.origin && a.normal == b.normal && a.refDirection == b.refDirection;
}

bool SameKey(const RouteDimensionKey& a, const RouteDimensionKey& b) {
    // The order of the ids matters here, unlike in TrmHashKey: the keys 3, 5 and 5, 3 have one
    // hash but are different keys.
    return a.k0 == b.k0 && a.k1 == b.k1 && a.k2 == b.k2;
}

}  // namespace

// The frame display's list of angles is not compared, just as the assignment does not copy it.
// Geometry that SameGeometry cannot compare makes the states differ, so a state may differ even
// from its own copy.
bool CompassState::SameAs(const CompassState& other) const {
    return mode == other.mode && nextMode == other.nextMode && state2 == other.state2 && state3 == other.state3 &&
           direction == other.direction && axisX == other.axisX && axisY == other.axisY && axisZ == other.axisZ &&
           origin == other.origin && trackPoint == other.trackPoint && SameGeometry(geometry0, other.geometry0) &&
           SameGeometry(geometry1, other.geometry1) &&
           std::equal(std::begin(currentIds), std::end(currentIds), std::begin(other.currentIds)) &&
           SameKey(selection, other.selection) && SameKey(previousSelection, other.previousSelection) &&
           SameFrame(frameDisplay, other.frameDisplay) &&
           std::equal(std::begin(options), std::end(options), std::begin(other.options)) && value == other.value;
}

RouteDimension& RouteDimension::operator=(const RouteDimension& source) {
    if (this == &source)
        return *this;
    // The old label is only released; a caller that wants it out of the document calls EraseLabel
    // before assigning.
    label.Release();
    key = source.key;
    dimensionFlags = source.dimensionFlags;
    point0 = source.point0;
    point1 = source.point1;
    point2 = source.point2;
    point3 = source.point3;
    labelId = source.labelId;
    label = source.label;
    scale = source.scale;
    flags = source.flags;
    return *this;
}

RouteDimension::~RouteDimension() {
    label.Release();
}

void RouteDimension::EraseLabel() {
    // The id is asked of the held label, so this has to happen before the release. Without an
    // object manager the label is just let go.
    if (label.p && gpTmObjManager)
        gpTmObjManager->removeObject(label.p->getId());
    label.Release();
    labelId.setNull();
}

// A point has no ends, so startPointId and endPointId keep their defaults; the segment constructor
// below fills them.
RouteEditValue::RouteEditValue(const TmRoutePoint& point)
    : elementId(point.id), geometry(point.geometry), flags(point.flags) {}

RouteEditValue::RouteEditValue(const TmRouteSegment& segment)
    : elementId(segment.id), startPointId(segment.startPointId), endPointId(segment.endPointId),
      geometry(segment.geometry), flags(segment.flags) {}

const TmRoutePoint& NoPoint() {
    // One shared empty point, built on first use and kept until the program ends, so that Before
    // can return a reference even where nothing was recorded.
    static const TmRoutePoint none;
    return none;
}

const TmRouteSegment& NoSegment() {
    static const TmRouteSegment none;
    return none;
}

const TmRoutePoint& RouteChangeSet::Before(const RoutePointChange& change) const {
    // A shared earlier state takes precedence over the index. Without one, beforeIndex is a
    // position in pointsBefore, and -1 stands for no earlier state. A reference into the list is
    // good only until that list is changed or reset.
    if (change.sharedBefore)
        return *change.sharedBefore;
    return change.beforeIndex == -1 ? NoPoint() : pointsBefore.ElementAt(change.beforeIndex);
}

// Works like the overload for points, with the index counting in segmentsBefore.
const TmRouteSegment& RouteChangeSet::Before(const RouteSegmentChange& change) const {
    if (change.sharedBefore)
        return *change.sharedBefore;
    return change.beforeIndex == -1 ? NoSegment() : segmentsBefore.ElementAt(change.beforeIndex);
}

namespace {

// Bit for bit: a zero of the other sign or another NaN is another value to restore.
template <class T>
bool SameBits(const T& a, const T& b) {
    // Padding bytes would be compared too, so this suits only types without any, such as points
    // and vectors made of doubles.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool SameRecordedCurve(const trmGeomEnt& a, const trmGeomEnt& b) {
    if (a.kind != b.kind || a.color != b.color || a.drawStyle != b.drawStyle || a.lineWeight != b.lineWeight ||
        a.properties.GetSize() != 0 || b.properties.GetSize() != 0)
        return false;
    if (a.kind == kTrmGeomNone)
        return true;
    if (const TmGePoint3d* point = a.AsPointOrVector())
        return SameBits(*point, *b.AsPointOrVector());
    const TmGeLineSeg3d* line = a.AsLineSeg();
    const TmGeLineSeg3d* other = b.AsLineSeg();
    return line && other && SameBits(line->startPoint(), other->startPoint()) &&
           SameBits(line->endPoint(), other->endPoint());
}

bool SameRecordedObject(const TmRouteObject& kept, const TmRouteObject& element) {
    // The drawables, their ids and the glyph colour are left out: drawing an element again does
    // not make it differ from its record.
    return kept.id == element.id && kept.flags == element.flags && kept.sketchIdA == element.sketchIdA &&
           kept.sketchIdB == element.sketchIdB && SameRecordedCurve(kept.geometry, element.geometry);
}

}  // namespace

bool SameRecord(const TmRoutePoint& kept, const TmRoutePoint& element) {
    return SameRecordedObject(kept, element) && kept.startingSegments == element.startingSegments &&
           kept.endingSegments == element.endingSegments && SameBits(kept.axisX, element.axisX) &&
           SameBits(kept.axisY, element.axisY) && SameBits(kept.axisZ, element.axisZ) &&
           kept.partNumbers.GetSize() == element.partNumbers.GetSize() &&
           std::equal(kept.partNumbers.GetData(), kept.partNumbers.GetData() + kept.partNumbers.GetSize(),
                      element.partNumbers.GetData());
}

// The dimension drawables and their id are not part of the record, so a redrawn dimension is no
// change.
bool SameRecord(const TmRouteSegment& kept, const TmRouteSegment& element) {
    return SameRecordedObject(kept, element) && kept.startPointId == element.startPointId &&
           kept.endPointId == element.endPointId;
}

bool RouteChangeSet::HasChanges() const {
    // The two lists of earlier states are not asked, since they only serve the entries of points
    // and segments that index into them.
    return points.GetSize() > 0 || segments.GetSize() > 0 || pointGeometry.GetSize() > 0 ||
           segmentGeometry.GetSize() > 0;
}

// Changes refer to their earlier states by index, so the lists are emptied together; clearing only
// the earlier states would leave indices that point at nothing.
void RouteChangeSet::Reset() {
    points.RemoveAll();
    segments.RemoveAll();
    pointsBefore.RemoveAll();
    segmentsBefore.RemoveAll();
    pointGeometry.RemoveAll();
    segmentGeometry.RemoveAll();
}

// ---------------------------------------------------------------------------------------------
// Small records of the route editing

bool operator==(const TrmArray<INT>& a, const TrmArray<INT>& b) {
    if (a.GetSize() != b.GetSize())
        return false;
    // Order counts, so {1, 2} and {2, 1} differ. Two empty arrays are equal without a call to
    // memcmp, which needs valid pointers even for a length of zero.
    return a.GetSize() == 0 || std::memcmp(a.GetData(), b.GetData(), sizeof(INT) * a.GetSize()) == 0;
}

bool PointWithAxes::operator==(const PointWithAxes& other) const {
    // Closeness within a tolerance does not carry over: one value can equal a second and the
    // second a third while the first and third differ. The operator is therefore no basis for
    // sorting or hashing.
    const TmGeTol tolerance(1e-4, 1e-4);
    return point.isEqualTo(other.point, tolerance) && axis0.isEqualTo(other.axis0, tolerance) &&
           axis1.isEqualTo(other.axis1, tolerance);
}

DefaultFlagsGuard::DefaultFlagsGuard() {
    if (!gpTmDefParamManager)
        return;
    // Only a flag found on is remembered and switched off. A guard made inside the life of another
    // finds both flags off, changes nothing and restores nothing, which leaves the restoring to
    // the outer one.
    m_first = gpTmDefParamManager->getBool(kFirstParam, kTmScopeDocument) ? 1 : 0;
    m_second = gpTmDefParamManager->getBool(kSecondParam, kTmScopeDocument) ? 1 : 0;
    if (m_first)
        gpTmDefParamManager->setValue(kFirstParam, TRMVariant(false), kTmScopeDocument);
    if (m_second)
        gpTmDefParamManager->setValue(kSecondParam, TRMVariant(false), kTmScopeDocument);
}

DefaultFlagsGuard::~DefaultFlagsGuard() {
    if (!gpTmDefParamManager)
        return;
    // A flag that was off at the start is not written back, so a value set to true meanwhile
    // stays.
    if (m_first)
        gpTmDefParamManager->setValue(kFirstParam, TRMVariant(true), kTmScopeDocument);
    if (m_second)
        gpTmDefParamManager->setValue(kSecondParam, TRMVariant(true), kTmScopeDocument);
}

// SetCursor returns the cursor it replaces, which the destructor puts back. Nested objects
// therefore unwind to the first cursor, provided they end in reverse order. The wait cursor is a
// shared system resource and must not be destroyed.
WaitCursor::WaitCursor() : m_previous(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}

WaitCursor::~WaitCursor() {
    SetCursor(m_previous);
}

ManipulationEntry& ManipulationEntry::operator=(const ManipulationEntry& source) {
    if (this == &source)
        return *this;
    value0 = source.value0;
    value1 = source.value1;
    objectIdA = source.objectIdA;
    objectIdB = source.objectIdB;
    entryId = source.entryId;
    text0 = source.text0.GetString();
    text1 = source.text1;
    text2 = source.text2;
    active = source.active;
    return *this;
}

ManipulationEntry::~ManipulationEntry() {
    text0.Empty();
}

namespace {

template <class List>
void MoveList(List& to, List& from) {
    // Without this check the RemoveAll below would empty the very list that was to be kept.
    if (&to == &from)
        return;
    to.RemoveAll();
    // The list's own bytes are moved, so its items change owner without being copied. The source
    // is then built anew as an empty list without running its destructor, which would free the
    // items now held by the destination. This works only for a list type that keeps no pointer
    // into itself.
    std::memcpy(static_cast<void*>(&to), static_cast<const void*>(&from), sizeof to);
    ::new (static_cast<void*>(&from)) List();
}

// Enough blocks for the records of a few builds of 100,000 points; beyond it they go back.
constexpr std::size_t kKeptRecordBlocks = 1024;

// Set when the free list is gone (the module unloaded or the process ending): a route manager
// freed after it unmaps its blocks at once.
bool gFreeBlocksGone = false;

struct FreeRecordBlocks {
    ~FreeRecordBlocks() {
        for (void* block : blocks)
            munmap(block, RouteRecordBlocks::kBytes);
        // Take and Give test this before they touch the list, whose mutex and vector are about to
        // be destroyed.
        gFreeBlocksGone = true;
    }

    std::mutex mutex;
    std::vector<void*> blocks;
};

FreeRecordBlocks& FreeBlocks() {
    // Built on first use, so the list exists no matter how early a block is asked for.
    static FreeRecordBlocks blocks;
    return blocks;
}

}  // namespace

// Changes and earlier states move together, so the indices between them stay valid. What this set
// held before is dropped, and the source ends up empty and ready for new records.
void RouteChangeSet::TakeFrom(RouteChangeSet& source) {
    MoveList(points, source.points);
    MoveList(segments, source.segments);
    MoveList(pointsBefore, source.pointsBefore);
    MoveList(segmentsBefore, source.segmentsBefore);
    MoveList(pointGeometry, source.pointGeometry);
    MoveList(segmentGeometry, source.segmentGeometry);
}

namespace {

// Blocks are cut from chunks of one huge page each. A fresh page costs a fault on first touch,
// and on a virtual machine far more than the writing of it: one fault per chunk instead of one
// per 4 KB page is most of the cost of the first build in a session. Where the system gives no
// huge pages, the chunk is an ordinary mapping and still works.
constexpr std::size_t kChunkBytes = 2 * 1024 * 1024;
constexpr std::size_t kBlocksPerChunk = kChunkBytes / RouteRecordBlocks::kBytes;
// Chunks are unmapped only block by block, so a remainder that belongs to no block would stay
// mapped for good.
static_assert(kChunkBytes % RouteRecordBlocks::kBytes == 0);

// A chunk aligned to its own size, so that it can be one huge page: mapped twice as large and
// trimmed on both sides.
char* MapChunk() {
    void* mapped = mmap(nullptr, 2 * kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        TrmThrowOutOfMemory(__FILE__, __LINE__);
    char* start = static_cast<char*>(mapped);
    const std::size_t offset = reinterpret_cast<std::uintptr_t>(start) % kChunkBytes;
    // With a start 0.5 MB past a 2 MB boundary, head is 1.5 MB; the chunk takes the next 2 MB and
    // the last 0.5 MB is cut off below. With an aligned start nothing is cut in front and a full 2
    // MB behind.
    const std::size_t head = offset == 0 ? 0 : kChunkBytes - offset;
    if (head != 0)
        munmap(start, head);
    // The length is never zero: head is always less than a chunk, as an offset of zero gives a
    // head of zero.
    munmap(start + head + kChunkBytes, kChunkBytes - head);
    madvise(start + head, kChunkBytes, MADV_HUGEPAGE);
    return start + head;
}

}  // namespace

// Every block is unmapped on its own when it goes back (a part of a chunk unmaps as well as a
// whole mapping), so no chunk needs to be remembered.
void* RouteRecordBlocks::Take() {
    if (!gFreeBlocksGone) {
        FreeRecordBlocks& free = FreeBlocks();
        // The lock is held while a new chunk is mapped, so two threads that find the list empty do
        // not both map one. It is let go as well when MapChunk throws.
        const std::lock_guard<std::mutex> lock(free.mutex);
        if (free.blocks.empty()) {
            char* chunk = MapChunk();
            // Blocks are pushed from the last to the first and taken from the back, so a fresh
            // chunk is handed out in rising addresses: with four blocks the pushes go 3, 2, 1, 0
            // and the takes 0, 1, 2, 3.
            for (std::size_t i = kBlocksPerChunk; i-- > 0;)
                free.blocks.push_back(chunk + i * kBytes);
        }
        // A block that was given back still holds its old bytes, while one from a new mapping is
        // zeroed, so the taker must not count on zeros.
        void* block = free.blocks.back();
        free.blocks.pop_back();
        return block;
    }
    // With the free list gone, each block is a mapping of its own, which Give unmaps with the same
    // size.
    void* block = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        TrmThrowOutOfMemory(__FILE__, __LINE__);
    return block;
}

// The block must come from Take, be given back once and not be used afterwards: it may be unmapped
// here or handed to another taker.
void RouteRecordBlocks::Give(void* block) {
    if (gFreeBlocksGone) {
        munmap(block, kBytes);
        return;
    }
    FreeRecordBlocks& free = FreeBlocks();
    const std::lock_guard<std::mutex> lock(free.mutex);
    // At 1024 kept blocks the next one is unmapped instead, which bounds the memory held after a
    // large route is freed.
    if (free.blocks.size() < kKeptRecordBlocks) {
        free.blocks.push_back(block);
        return;
    }
    munmap(block, kBytes);
}
