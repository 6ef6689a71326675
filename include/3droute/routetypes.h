// The value records of a pipeline route: points and segments with their common base, and what
// the route hangs on them (fittings with their ports, tubes, equipment links, part records,
// joints, assembled bends), the pipeline settings and the requests of the piping command.
//
// Every record here is kept in the core's arrays and maps, whose blocks move bitwise: no record
// holds a pointer into itself. Drawn objects are held by reference only: copying shares them,
// destroying releases them, and only EraseDrawnObjects takes them out of the document.
#pragma once

#include <bit>
#include <cstddef>
#include <new>
#include <utility>

#include <routetypes.h>  // the core's share of the route records (TubeJointParams, tube keys)

#include "tmtyp/drawable.h"
#include "tmtyp/placement.h"
#include "tmtyp/stream.h"
#include "trmgeometry.h"
#include "trmidindex.h"
#include "trmmap.h"
#include "utb/services.h"  // DecimalPointChar
#include "win/window.h"

inline constexpr const char* kRouteTypesFile = "routetypes";

#define ROUTE_TRMMEM_OPERATORS TRM_DECLARE_TRMMEM_OPERATORS(kRouteTypesFile, __LINE__)

using TmDrawnObject = TComQIPtr<ITmDrawable>;
using TmStreamHolder = TComQIPtr<ITrmStream>;

// Route element state bits that the route model itself uses.
inline constexpr UINT kRouteElementEditMark1 = 0x1;
inline constexpr UINT kRouteElementEditMark2 = 0x2;
inline constexpr UINT kRouteElementLabelShown = 0x4;
// The lock glyph's colour of an element that owes no glyph.
inline constexpr UINT kNoLockGlyph = ~0u;
inline constexpr UINT kRouteElementSelected = 0x8;
inline constexpr UINT kRouteElementHighlighted = 0x10;
inline constexpr UINT kRouteSegmentDimensionSide = 0x20;
inline constexpr UINT kRoutePointCheckLink = 0x4000;
inline constexpr UINT kRoutePointPartLink = 0x8000;
inline constexpr UINT kRoutePointPartData = 0x10000;
inline constexpr UINT kRoutePointFittingBits = 0x23f40;
inline constexpr UINT kRouteSketchPointMask = 0x3bf40;

// Route state bits of the header that the route model sets, clears or tests.
inline constexpr UINT kRouteStateGeometryChanged = 0x100;
inline constexpr UINT kRouteStateSettingsRefreshed = 0x4c0;
inline constexpr UINT kRouteStateBadDiameter = 0x80000000;
inline constexpr UINT kRouteStateMisplaced = 0x10000000;
inline constexpr UINT kRouteStateBlockedPoints = 0x8000000;
inline constexpr UINT kRouteStateLongPaths = 0x4000000;

// Releases a drawn object without erasing it; erasing takes it out of the document (when it was
// appended there) and off the display.
void ReleaseDrawn(TmDrawnObject& holder);
void EraseDrawn(TmDrawnObject& holder, bool fromDocument);

// ---------------------------------------------------------------------------------------------
// Points and segments

class TmRouteObject {
public:
    ROUTE_TRMMEM_OPERATORS

    TmRouteObject() = default;
    TmRouteObject(const TmRouteObject& source) { *this = source; }
    TmRouteObject& operator=(const TmRouteObject& source);
    virtual ~TmRouteObject();

    virtual void EraseDrawnObjects();
    virtual void ReleaseDrawnObjects();

    INT id = -1;
    trmWorkID drawnObjectId;
    TmDrawnObject drawnObject;
    trmGeomEnt geometry;
    TmDrawnObject labelObject;
    UINT flags = 0;
    // A drawn element owes a lock glyph, made the first time it is shown (few elements are ever
    // locked); until then this is the colour the glyph is to be made in (kNoLockGlyph: none owed).
    UINT glyphColour = kNoLockGlyph;
    trmWorkID sketchIdA;
    trmWorkID sketchIdB;
};

class TmRoutePoint : public TmRouteObject {
public:
    ROUTE_TRMMEM_OPERATORS

    TmRoutePoint() = default;
    TmRoutePoint(const TmRoutePoint& source) : TmRouteObject() { *this = source; }
    TmRoutePoint& operator=(const TmRoutePoint& source);
    ~TmRoutePoint() override;

    void EraseDrawnObjects() override;
    void ReleaseDrawnObjects() override;

    // The position held in `geometry` (the origin when it holds no point).
    TmGePoint3d Position() const;
    void SetPosition(const TmGePoint3d& position) { geometry.SetPoint(position); }

    // Points in a list are found by their id.
    bool operator==(const TmRoutePoint& other) const { return id == other.id; }

    TrmArray<INT> startingSegments;
    TrmArray<INT> endingSegments;
    TmGeVector3d axisX{1.0, 0.0, 0.0};
    TmGeVector3d axisY{0.0, 1.0, 0.0};
    TmGeVector3d axisZ{0.0, 0.0, 1.0};
    trmWorkID axesObjectId;
    TmDrawnObject axesObject;
    TrmArray<UINT> partNumbers;
    TmDrawnObject markerObject;
    trmWorkID markerObjectId;
};

class TmRouteSegment : public TmRouteObject {
public:
    ROUTE_TRMMEM_OPERATORS

    TmRouteSegment() = default;
    TmRouteSegment(const TmRouteSegment& source) : TmRouteObject() { *this = source; }
    TmRouteSegment& operator=(const TmRouteSegment& source);
    ~TmRouteSegment() override;

    void EraseDrawnObjects() override;
    void ReleaseDrawnObjects() override;

    // Segments are sorted by id as unsigned numbers, so that -1 comes last.
    bool operator<(const TmRouteSegment& other) const { return static_cast<UINT>(id) < static_cast<UINT>(other.id); }
    bool operator>(const TmRouteSegment& other) const { return static_cast<UINT>(id) > static_cast<UINT>(other.id); }

    INT startPointId = -1;
    INT endPointId = -1;
    trmWorkID dimensionObjectId;
    TmDrawnObject dimensionArrows;
    TmDrawnObject dimensionLines;
};

// ---------------------------------------------------------------------------------------------
// Fittings, ports, tubes and links

struct RouteObjectEntry {
    trmWorkID objectId;
    INT code = 0;

    // Entries are the same when their fitting categories are.
    bool operator==(const RouteObjectEntry& other) const { return code == other.code; }
};

struct RoutePort {
    TmGePoint3d position;
    TmGeVector3d direction{1.0, 0.0, 0.0};
    double portDiameter = -1.0;
    INT portSegmentId = -1;
    TrmArray<RouteObjectEntry> attachedObjects;
    trmWorkID tubeObjectId;
};

struct RoutePartRef {
    trmWorkID objectId;
    INT category = 0;
    INT pointId = -1;

    void Reset() { *this = RoutePartRef(); }
};

inline constexpr INT kFittingPortSlots = 4;

struct FittingPlacement : RoutePartRef {
    ROUTE_TRMMEM_OPERATORS

    RoutePort ports[kFittingPortSlots];
    trmWorkIDArray objectIds;
};

struct RoutePath {
    ROUTE_TRMMEM_OPERATORS

    TrmArray<INT> pointIds;
    TrmArray<INT> segmentIds;
};

struct RouteTube {
    ROUTE_TRMMEM_OPERATORS

    trmWorkID objectId;
    RouteTubeKey key;
    trmWorkIDArray partIds;
    RoutePath path;

    // The text under which the route keeps the tube: "%d %d %d %d %d %d".
    TrmStringW KeyText() const { return FormatLinkKey(key); }
};

struct RouteConnectionLink {
    ROUTE_TRMMEM_OPERATORS

    trmWorkID objectId;
    INT kind = 0;
    INT pointId = -1;
    INT connectionIndex = -1;
    RoutePort port;

    // The route's links are searched by their point.
    bool operator==(const RouteConnectionLink& other) const { return pointId == other.pointId; }
};

// A part whose data the route carries at a point. Copies share the data stream.
struct RoutePartLink {
    ROUTE_TRMMEM_OPERATORS

    RoutePartLink();
    RoutePartLink(const RoutePartLink& source) : RoutePartLink() { *this = source; }
    RoutePartLink& operator=(const RoutePartLink& source);
    ~RoutePartLink();

    INT pointId = -1;
    trmWorkID partId;
    INT linkValue = -1;
    trmWorkID linkedId;
    trmWorkID extraId;
    TmStreamHolder data;
};

// The data of the part at a route end. Every record keeps its own copy of the data.
struct RoutePartData {
    ROUTE_TRMMEM_OPERATORS

    RoutePartData();
    RoutePartData(const RoutePartData& source) : RoutePartData() { *this = source; }
    RoutePartData& operator=(const RoutePartData& source);
    ~RoutePartData();

    INT dataValue = -1;
    trmWorkID partId;
    trmWorkID linkedId;
    INT pointId = -1;
    INT segmentId = -1;
    trmWorkID extraId;
    TmStreamHolder data;
};

struct RoutePartPlacement {
    ROUTE_TRMMEM_OPERATORS

    PartPlacement placement;
    INT locationA = -1;
    INT locationB = -1;
    INT locationC = -1;
};

// One welded section of an assembled bend. Angles in radians; the points lie in the bend's own
// frame (centre of curvature at the origin, bend in the XY plane).
struct BendPiece {
    trmWorkID partId;
    trmWorkID secondId;
    double angle = 0.0;     // between the section's two mitre planes
    double length = 0.0;    // of the inner side, towards the centre of curvature
    double startCut = 0.0;  // tilt of the start plane; startCut + endCut = angle
    double endCut = 0.0;
    TmGePoint3d innerStart;
    TmGePoint3d innerEnd;
    TmGePoint3d outerStart;
    TmGePoint3d outerEnd;
    BYTE lengthOk = 1;
    BYTE jointOk = 1;
    INT colour = 0;
};

struct AssembledBendSettings {
    ROUTE_TRMMEM_OPERATORS

    INT pointId = -1;
    INT segmentId1 = -1;
    INT segmentId2 = -1;
    INT bendType = 0;  // 1 standard bend, 2 custom bend, 3 trimming of tubes
    trmWorkID partId;
    TrmStringW subAssemblyName;
    double outerDiameter = 0.0;
    double wallThickness = 0.0;
    double bendRadius = 0.0;
    double overallAngle = 0.0;
    double trimAngle1 = 0.0;
    double trimAngle2 = 0.0;
    INT sectionCount = 0;  // -1: taken from the standard-bend list
    TrmArray<BendPiece> sections;
    trmWorkID firstObjectId;
    trmWorkID secondObjectId;
    TmGePlane plane0;
    TmGePlane plane1;
    trmWorkIDArray idList0;
    trmWorkIDArray idList1;
    INT lockFlags = 0;  // values the user fixed: 0x1-0x8 sections, 0x10/0x20 trims, 0x40 radius
    double radiusMin = 0.0;
    double radiusMax = 0.0;
    double tubeDiameter = 0.0;
    double tubeWallThickness = 0.0;
    INT trimColour1 = 0;
    INT trimColour2 = 0;
};

// ---------------------------------------------------------------------------------------------
// The fitting catalogue's share that the route model needs

// A fitting of a category with its saved parameters. A copy made by assignment (and so every
// copy an array makes) has a data stream of its own with the source's content; ShareFrom makes
// the copy that holds the source's stream itself, for lists whose rows stand for the same part.
struct FittingReference {
    FittingReference();
    FittingReference(const FittingReference& source) : FittingReference() { *this = source; }
    FittingReference& operator=(const FittingReference& source);
    // The stream goes first, then the picture and the texts.
    ~FittingReference() { data.Release(); }

    void ShareFrom(const FittingReference& source);

    TrmStringW name;
    TrmStringW secondText;
    INT categoryCode = 0;
    double value = 0.0;
    INT kind = 0;
    VxImage previewImage;
    TmStreamHolder data;
    INT extra = 0;
    // The element's change stamp when it was read: a cached catalogue row is trusted only while
    // the database reports the same stamp.
    ULONGLONG stamp = 0;

private:
    void CopyFields(const FittingReference& source);
};

struct FittingCategory {
    TrmStringW name;
    INT code = 0;
    TrmArray<FittingReference> references;
    INT extra = 0;

    bool operator==(const FittingCategory& other) const { return code == other.code; }
};

struct PipelineSettings;

// The fitting catalogue held by the route manager and by the piping command. Load fills the
// caller's array of connection types from the platform database (see fitcatalog.h); Open only
// takes the database, for a command whose route takes the types another command read.
struct FittingCatalogue {
    ~FittingCatalogue();

    HRESULT Open();
    HRESULT Load(TrmArray<PipelineSettings>* target);
    HRESULT Read();
    // The element keys of the rows of a category that carry the mark, in row order.
    bool CollectValues(const PipelineSettings& settings, INT category, INT mark, TrmArray<double>* out) const;

    TrmArray<FittingCategory> categories;
    TObjPtr<IDBBrowser> database;
    // Owned by the caller of Load.
    TrmArray<PipelineSettings>* entries = nullptr;
};

// Categories of fittings with a through passage, and how many ports a fitting of a category has.
bool IsPassThroughCategory(const FittingCatalogue& catalogue, INT category);
INT FittingPortCount(const FittingCatalogue& catalogue, INT category);

// ---------------------------------------------------------------------------------------------
// Pipeline settings and piping requests

// A default size range of a connection type, as the catalogue gives it.
struct ConnectionRange {
    TrmArray<UINT> values;
};

// A cached parameter set of a pipeline table: the part data of one nominal diameter.
struct PipelineParamSet {
    double diameter = 0.0;
    TmStreamHolder data;
};

// The cached parameter sets of one table kind.
struct PipelineParamTable {
    INT kind = 0;
    TrmArray<PipelineParamSet> sets;
};

struct PipelineSettings {
    PipelineSettings() = default;
    PipelineSettings(const PipelineSettings&) = default;
    PipelineSettings& operator=(const PipelineSettings&) = default;
    // The elements of the three lists go first, then the threaded block, then the lists' blocks
    // and last the name.
    ~PipelineSettings();

    INT kind = 0;
    TrmStringW name;
    TrmArray<UINT> allowedCategories;
    TrmArray<FittingCategory> categories;
    TrmArray<ConnectionRange> sizeRanges;
    double B = 0.0;
    double s = 0.0;
    double minBendRadius = 0.0;
    double minSegmentLength = 0.0;
    double l_min = 0.0;
    double Lmax = 0.0;
    INT Tube_Type = 0;
    INT Tube_Series = 0;
    INT tubeInt2 = 0;
    INT tubeInt3 = 0;
    INT tubeInt4 = 0;
    INT tubeInt5 = 0;
    INT tubeInt6 = 0;
    // The threaded block: its first value, the passage, is the main size of type 9.
    double Passage = 0.0;
    TrmArray<double> threadValues;
    TrmStringW Rezb;
    double d = 0.0;
    double l2 = 0.0;
    double l2Second = 0.0;
    INT tableValue = 0;
    INT typeFlags = 0;
    // The bend angles (degrees) the chosen bends of a weld pipeline offer; 360 stands for any.
    TrmArray<double> bendAngles;
    // The pipeline-table parameter sets fetched so far, by table kind and nominal diameter; a
    // set whose stream is emptied is fetched from the database again.
    TrmArray<PipelineParamTable> paramSets;

    // The threaded type 9 is measured by its passage, every other type by B.
    double GetMainSize() const { return kind == 9 ? Passage : B; }
    // The block of the seven tube integers, Tube_Type to tubeInt6.
    bool IsTubeBlockEqual(const PipelineSettings& other) const;
    bool IsTubeBlockNotEqual(const PipelineSettings& other) const { return !IsTubeBlockEqual(other); }
};

struct PipelineParams {
    INT kind = 0;
    double mainSize = 0.0;
    double wallThickness = 0.0;
    double length = 0.0;
    double nominalSize = 0.0;
    TmGePoint3d origin;
    TmGeVector3d axisX{1.0, 0.0, 0.0};
    TmGeVector3d axisY{0.0, 1.0, 0.0};
    trmWorkID touchObjectId;
};

inline constexpr INT kPipingNewOrEdit = 1;
inline constexpr INT kPipingStraightFromStream = 2;
inline constexpr INT kPipingNewFromParams = 3;

// The request of one run of the piping command. Copies share the data stream.
struct PipingStartArgs {
    PipingStartArgs() = default;
    PipingStartArgs(const PipingStartArgs& source) { *this = source; }
    PipingStartArgs& operator=(const PipingStartArgs& source);

    INT kind = kPipingNewOrEdit;
    trmWorkID routeId;
    trmWorkID nextRouteId;
    PipelineParams params;
    trmWorkID callerObjectId;
    TmStreamHolder stream;
    trmWorkID tubeObjectId;
    trmWorkID routeEntityId;
};

// ---------------------------------------------------------------------------------------------
// Edit state, dimensions and change records

struct RouteDimensionKey {
    INT k0 = -1;
    INT k1 = -1;
    INT k2 = -1;

    void Reset() { k0 = k1 = k2 = -1; }
    // The third ids equal and the first two equal as an unordered pair.
    bool operator==(const RouteDimensionKey& other) const {
        return k2 == other.k2 && ((k0 == other.k0 && k1 == other.k1) || (k0 == other.k1 && k1 == other.k0));
    }
};

// Hashes the first two ids in ascending order, so that keys equal with the two ids swapped land
// in the same bucket.
UINT TrmHashKey(const RouteDimensionKey& key);

struct CompassState {
    CompassState() = default;
    CompassState(const CompassState& source) { *this = source; }
    CompassState& operator=(const CompassState& source);

    // Whether `other` restores exactly this state: every value a copy takes equal (the frame
    // display's angles are no part of a copy), and a geometry held equal only when it is none,
    // a point or a line of the same ends; a state told apart wrongly is merely kept twice.
    bool SameAs(const CompassState& other) const;

    // The option bytes that show the axes of all points and the dimensions of all segments.
    bool ShowsPointAxes() const { return options[3] != 0; }
    bool ShowsSegmentDimensions() const { return options[4] != 0; }

    INT mode = 0;
    INT nextMode = 0;
    INT state2 = 0;
    INT state3 = 0;
    TmGeVector3d direction{1.0, 0.0, 0.0};
    TmGeVector3d axisX{1.0, 0.0, 0.0};
    TmGeVector3d axisY{0.0, 1.0, 0.0};
    TmGeVector3d axisZ{0.0, 0.0, 1.0};
    TmGePoint3d origin;
    TmGePoint3d trackPoint;
    trmGeomEnt geometry0;
    trmGeomEnt geometry1;
    INT currentIds[6] = {-1, -1, -1, -1, -1, -1};
    RouteDimensionKey selection;
    RouteDimensionKey previousSelection;
    FrameDisplaySettings frameDisplay;
    BYTE options[6] = {0, 0, 0, 0, 0, 0};
    double value = 0.0;
};

// The step being made: the edit state and the route's change count it started from.
struct CompassChange {
    ROUTE_TRMMEM_OPERATORS

    CompassState before;
    INT countBefore = -1;
};

// A step of the edit history as it is kept: its states by their places in the history's list of
// states, where a step's state after shares the place of the next step's state before when the
// two are the same, and a step that changed nothing keeps one state. A route drawn point by point
// keeps thousands of steps, and two whole states apiece took a kilobyte a step.
struct CompassStep {
    INT before = -1;
    INT after = -1;
    INT countBefore = -1;
    INT countAfter = -1;
};

struct RouteDimension {
    RouteDimension() = default;
    RouteDimension(const RouteDimension& source) { *this = source; }
    RouteDimension& operator=(const RouteDimension& source);
    ~RouteDimension();

    // Takes the label out of the document and nulls its id.
    void EraseLabel();

    bool operator==(const RouteDimension& other) const { return key == other.key; }

    RouteDimensionKey key;
    INT dimensionFlags = 0;
    TmGePoint3d point0;
    TmGePoint3d point1;
    TmGePoint3d point2;
    TmGePoint3d point3;
    trmWorkID labelId;
    TmDrawnObject label;
    double scale = 1.0;
    UINT flags = 0;
};

inline constexpr UINT kRouteDimensionSelected = 0x10000;

struct RouteElementRef {
    INT elementId = -1;
    INT drawnKind = 0;
    RouteDimensionKey dimensionKey;
};

// A chain of elements re-fitted as one piece while a value is edited.
struct Subroute {
    TrmArray<TmRoutePoint> points;
    TrmArray<TmRouteSegment> segments;
    TrmArray<BYTE> pattern;
    TrmArray<trmGeomEnt> shapes;
    TrmStringW text;
};

struct RouteEditValue {
    RouteEditValue() = default;
    explicit RouteEditValue(const TmRoutePoint& point);
    explicit RouteEditValue(const TmRouteSegment& segment);

    bool operator==(const RouteEditValue& other) const { return elementId == other.elementId; }

    INT elementId = -1;
    INT startPointId = -1;
    INT endPointId = -1;
    trmGeomEnt geometry;
    UINT flags = 0;
};

struct SavedGeometry {
    bool operator==(const SavedGeometry& other) const { return elementId == other.elementId; }

    INT elementId = -1;
    trmGeomEnt before;
    trmGeomEnt after;
};

// The change of one element in a transaction: where its first state is kept (see
// RouteChangeSet::Before) and its last state. An element made in the transaction had no first
// state and its record keeps none: undoing the making needs only the id. A first state that
// the step before left as its last one is that step's record, not a copy of it: a route drawn
// point by point changes the point it ends at in every step, and a third copy of a whole point
// a step was the most of its history. The step before outlives this one (steps are dropped
// from the last), and a committed step's records are never written again.
struct RoutePointChange {
    bool operator==(const RoutePointChange& other) const { return id == other.id; }

    INT id = -1;
    INT beforeIndex = -1;  // in the set's first states; -1: the element was not there
    const TmRoutePoint* sharedBefore = nullptr;  // the step before's last state, when it is the first
    TmRoutePoint after;
};

struct RouteSegmentChange {
    bool operator==(const RouteSegmentChange& other) const { return id == other.id; }

    INT id = -1;
    INT beforeIndex = -1;
    const TmRouteSegment* sharedBefore = nullptr;
    TmRouteSegment after;
};

// Whether a change record's copy `kept` holds what a record's copy of `element` would hold,
// value for value and bit for bit (the drawn objects and their ids are no part of a record).
// Records told apart wrongly are merely kept twice: curves other than lines are never the same.
bool SameRecord(const TmRoutePoint& kept, const TmRoutePoint& element);
bool SameRecord(const TmRouteSegment& kept, const TmRouteSegment& element);

// The state of an element that does not exist, as change records hold it.
const TmRoutePoint& NoPoint();
const TmRouteSegment& NoSegment();

// Fixed blocks of change records shared by the process: a transaction that records a whole
// route fills block after block, never copying the records written, and the blocks a closed
// history frees are taken again by the next build instead of fresh pages.
namespace RouteRecordBlocks {
inline constexpr std::size_t kBytes = 256 * 1024;
void* Take();
void Give(void* block);
}  // namespace RouteRecordBlocks

// A list of change records kept in blocks; an element never moves while it is listed. The first
// blocks are small, of 1, 1, 2, 4, ... records, up to the shared blocks' size: the first n of them
// hold 2^(n-1) records, so a list never takes room for more than twice its records and one of
// two records takes no more than its two. A step of an undo history holds a few records (a
// step of a drawing point by point two points and a segment), and a route drawn point by point
// keeps thousands of steps, which whole shared blocks apiece would take gigabytes for, and room
// for records never written most of a kilobyte a point. Bitwise movable, as the route's arrays
// are.
template <class T>
class RouteRecordList {
public:
    RouteRecordList() = default;
    RouteRecordList(const RouteRecordList& source) { *this = source; }
    RouteRecordList& operator=(const RouteRecordList& source) {
        if (this == &source)
            return *this;
        RemoveAll();
        for (INT i = 0; i < source.GetSize(); ++i)
            AddNew() = source.ElementAt(i);
        return *this;
    }
    ~RouteRecordList() { RemoveAll(); }

    INT GetSize() const { return m_size; }
    T& ElementAt(INT index) { return const_cast<T&>(std::as_const(*this).ElementAt(index)); }
    const T& ElementAt(INT index) const {
        if (index >= kGrownRecords)
            return m_blocks.GetData()[kGrownBlocks + (index - kGrownRecords) / kPerBlock][(index - kGrownRecords) % kPerBlock];
        const INT block = static_cast<INT>(std::bit_width(static_cast<unsigned>(index)));
        return m_blocks.GetData()[block][index - Capacity(block)];
    }
    T GetAt(INT index) const { return index >= 0 && index < m_size ? ElementAt(index) : T(); }

    // Appends a default record and returns it.
    T& AddNew() {
        if (m_size == Capacity(m_blocks.GetSize())) {
            // The blocks' list grows two at a time: a step's list has one or two blocks, and
            // room for the array's usual ten took more than the records of a step.
            m_blocks.SetSize(m_blocks.GetSize(), 2);
            m_blocks.Add(TakeBlock(m_blocks.GetSize()));
        }
        T* slot = &ElementAt(m_size++);
        TrmConstructElements(slot, 1);
        return *slot;
    }

    // Adds `value` unless an equal record is listed.
    bool AddUnique(const T& value) {
        for (INT i = 0; i < m_size; ++i) {
            if (ElementAt(i) == value)
                return false;
        }
        AddNew() = value;
        return true;
    }

    void RemoveAll() {
        for (INT i = 0; i < m_size; ++i)
            TrmDestructElements(&ElementAt(i), 1);
        for (INT i = 0; i < m_blocks.GetSize(); ++i) {
            if (i < kGrownBlocks)
                ::operator delete(m_blocks.GetData()[i]);
            else
                RouteRecordBlocks::Give(m_blocks.GetData()[i]);
        }
        m_blocks.RemoveAll();
        m_size = 0;
    }

private:
    static constexpr INT kPerBlock = static_cast<INT>(RouteRecordBlocks::kBytes / sizeof(T));
    static_assert(kPerBlock > 0 && alignof(T) <= alignof(std::max_align_t));
    // The records grown block `block` holds: 1, 1, 2, 4, ...
    static constexpr INT GrownSize(INT block) { return block == 0 ? 1 : 1 << (block - 1); }
    // The grown blocks: as many as stay smaller than a shared block.
    static constexpr INT GrownBlocks() {
        INT blocks = 0;
        while (GrownSize(blocks) < kPerBlock)
            ++blocks;
        return blocks;
    }
    static constexpr INT kGrownBlocks = GrownBlocks();
    static constexpr INT kGrownRecords = (1 << kGrownBlocks) >> 1;

    // The records the first `blocks` blocks hold.
    static constexpr INT Capacity(INT blocks) {
        return blocks <= kGrownBlocks ? (1 << blocks) >> 1 : kGrownRecords + (blocks - kGrownBlocks) * kPerBlock;
    }
    static T* TakeBlock(INT block) {
        if (block >= kGrownBlocks)
            return static_cast<T*>(RouteRecordBlocks::Take());
        return static_cast<T*>(::operator new(sizeof(T) * static_cast<std::size_t>(GrownSize(block))));
    }

    TrmArray<T*> m_blocks;
    INT m_size = 0;
};

struct RouteChangeSet {
    bool HasChanges() const;
    void Reset();
    // Takes over the lists of `source`, which is left empty; nothing is copied (the lists'
    // blocks move bitwise, as every array element of the route does).
    void TakeFrom(RouteChangeSet& source);

    // The element's state before the transaction (NoPoint or NoSegment when it was not there).
    const TmRoutePoint& Before(const RoutePointChange& change) const;
    const TmRouteSegment& Before(const RouteSegmentChange& change) const;

    RouteRecordList<RoutePointChange> points;
    RouteRecordList<RouteSegmentChange> segments;
    // The first states of the recorded elements that were there when the transaction began.
    RouteRecordList<TmRoutePoint> pointsBefore;
    RouteRecordList<TmRouteSegment> segmentsBefore;
    RouteRecordList<SavedGeometry> pointGeometry;
    RouteRecordList<SavedGeometry> segmentGeometry;
};

// Where each element's record stands in a transaction's lists, by element id.
using RouteRecordIndex = TrmIdIndex<INT, -1>;

// ---------------------------------------------------------------------------------------------
// Small records of the route editing

// A list of ids allocated as one object.
class IdList : public TrmArray<INT> {
public:
    ROUTE_TRMMEM_OPERATORS
};

// Two id lists are the same list when they hold the same ids in the same order.
bool operator==(const TrmArray<INT>& a, const TrmArray<INT>& b);

struct IdListPair {
    TrmArray<INT> first;
    TrmArray<INT> second;
};

// A point with two axes; equal at the module's tolerance of 1e-4.
struct PointWithAxes {
    TmGePoint3d point;
    TmGeVector3d axis0;
    TmGeVector3d axis1;

    bool operator==(const PointWithAxes& other) const;
};

struct RouteProblemItem {
    ULONGLONG word0 = 0;
    ULONGLONG word1 = 0;
    trmWorkID objectId;
    TrmArray<INT> ids;
};

// A corner the piping command can replace by a bend.
struct MakeBendingData {
    INT pointId = -1;
    ULONGLONG words[2] = {0, 0};
    INT ids[4] = {-1, -1, -1, -1};
    TmGePoint3d points[4];
    TmGeCircArc3d arc;
};

// An arc that can be replaced by its corner point.
struct RemoveBendingData {
    INT segmentId = -1;
    INT ids[6] = {-1, -1, -1, -1, -1, -1};
    TmGePoint3d points[5];
};

// A connection point offered by a touched object.
struct ConnectionPick {
    trmWorkID objectId;
    TmGePoint3d point;
    INT int0 = 0;
    INT int1 = 0;
    ULONGLONG values[3] = {0, 0, 0};
    TmGePoint3d point2;
    TmGeVector3d direction{1.0, 0.0, 0.0};
    INT index = -1;
};

// Holds the default parameters 22607 and 22604 off while the piping command runs, and turns
// back on only those that were on.
class DefaultFlagsGuard {
public:
    static constexpr INT kFirstParam = 22607;
    static constexpr INT kSecondParam = 22604;

    DefaultFlagsGuard();
    DefaultFlagsGuard(const DefaultFlagsGuard&) = delete;
    DefaultFlagsGuard& operator=(const DefaultFlagsGuard&) = delete;
    ~DefaultFlagsGuard();

    // Either was on when the guard switched them off.
    bool AnyWasOn() const { return m_first || m_second; }

private:
    BYTE m_first = 0;
    BYTE m_second = 0;
    BYTE m_spare[2] = {0, 0};
};

// Shows the wait cursor while it lives.
class WaitCursor {
public:
    WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    ~WaitCursor();

private:
    HCURSOR m_previous = nullptr;
};

// The geometry of a small preview picture.
struct PreviewFigure {
    ~PreviewFigure() { geometry.RemoveAll(); }

    trmGeomEntArray geometry;
};

// An entry of the pipe toolkit's list; a new entry has an id of its own.
struct ManipulationEntry {
    ManipulationEntry() { entryId.Generate(); }
    ManipulationEntry(const ManipulationEntry& source) { *this = source; }
    ManipulationEntry& operator=(const ManipulationEntry& source);
    ~ManipulationEntry();

    INT value0 = 0;
    INT value1 = 0;
    trmWorkID objectIdA;
    trmWorkID objectIdB;
    trmWorkID entryId;
    TrmStringW text0;
    TrmStringW text1;
    TrmStringW text2;
    INT active = 1;
};

