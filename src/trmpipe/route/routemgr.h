// TmRouteManager: the in-memory model of one pipeline route. Points and segments in id-keyed
// tables, the route frame, the pipeline settings, the records hung on the points, the problem
// lists, the edit transaction with its undo history, and the drawn objects that show the route
// while it is edited.
//
// Elements are held route-local; every operation that takes or gives points or segments works
// in world coordinates and converts. The interactive editing members (segment and dimension
// editing, shapes of drawn objects, dimension computation, fittings and tubes) belong to the
// piping command's code and are declared here so that the manager keeps one shape.
#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include "3droute/3droute.h"
#include "routetubes.h"
#include "win/time.h"

struct RouteHeader {
    trmWorkID objectId;
    UINT state = 0;
    INT activePointId = -1;
    INT activeSegmentId = -1;
    INT wizardPage = 1;
    SYSTEMTIME created{};
    SYSTEMTIME modified{};
};

// The readers of a route that follow its edits element by element instead of reading it whole.
enum class RouteReader { kSketch, kPointLinks, kDrawing };
inline constexpr INT kRouteReaderCount = 3;

// A route's table of points or of segments. It notes, for each reader, the id of every element
// that may have been written since the reader last asked: whatever hands out a writable element
// notes it first, and reading never can. A commit of a small edit then looks at the few noted
// elements instead of the whole route.
//
// The table grows and iterates as the core's map does, but the route does not walk its chains:
// a look-up reads an index of the elements by id, and a new id goes to the head of its chain
// unwalked wherever the map's own store would not have grown the table on its walk. Dense ids
// fill a table of 1999 buckets with chains of five or six before it grows, and the nodes of a
// chain were made thousands of elements apart: each node walked is a cache miss.
template <class Element>
class RouteElementTable {
public:
    explicit RouteElementTable(INT_PTR blockSize) : map(blockSize) {}
    RouteElementTable(const RouteElementTable&) = delete;
    RouteElementTable& operator=(const RouteElementTable&) = delete;

    INT GetCount() const { return map.GetCount(); }
    bool IsEmpty() const { return map.IsEmpty(); }
    INT GetHashTableSize() const { return map.GetHashTableSize(); }
    void InitHashTable(ULONGLONG size, bool allocate) {
        map.InitHashTable(size, allocate);
        chains.clear();
    }

    const Element* PLookup(INT id) const { return Held(id); }
    bool Lookup(INT id, Element& element) const {
        const Element* held = Held(id);
        if (held)
            element = *held;
        return held != nullptr;
    }
    bool Contains(INT id) const { return Held(id) != nullptr; }
    // Every element in the order of its id, as a table is saved.
    std::vector<std::pair<const INT*, const Element*>> SortedEntries() const { return TrmSortedEntries(map); }
    // Calls `fn(id, element)` for every element, in the table's iteration order.
    template <class Fn>
    void ForEach(Fn&& fn) const {
        ForEachEntry(map, [&](INT id, const Element& element) { fn(id, element); });
    }

    Element* PLookup(INT id) {
        Note(id);
        return Held(id);
    }
    Element& operator[](INT id) {
        Note(id);
        return Slot(id);
    }
    void SetAt(INT id, const Element& element) {
        Note(id);
        Slot(id) = element;
    }
    bool RemoveKey(INT id) {
        Note(id);
        if (!Held(id))
            return false;
        // The chains follow the table, which the map gives back with its last element.
        if (chains.size() == static_cast<std::size_t>(map.GetHashTableSize()))
            --chains[Bucket(id)];
        byId.Remove(id);
        map.RemoveKey(id);
        if (map.IsEmpty())
            chains.clear();
        return true;
    }
    void RemoveAll() {
        NoteAll();
        map.RemoveAll();
        byId.RemoveAll();
        chains.clear();
    }
    void Swap(RouteElementTable& other) {
        NoteAll();
        other.NoteAll();
        map.Swap(other.map);
        byId.Swap(other.byId);
        chains.swap(other.chains);
    }
    // Calls `fn(id, element)` with every element, writable: each counts as written.
    template <class Fn>
    void ForEachToWrite(Fn&& fn) {
        NoteAll();
        ForEachEntry(map, fn);
    }
    // Calls `fn(id, element)` with every element to draw it, inside UnnotedRouteWrites: what
    // shows an element may change, and nothing counts as written.
    template <class Fn>
    void ForEachToDraw(Fn&& fn) {
        ForEachEntry(map, fn);
    }

    // Keeps of `ids` those of stored elements, each once, in the order ForEach walks them:
    // buckets in index order, in a bucket the node linked last first. It walks the chains of the
    // ids given, which a drawing of the few elements an edit touched can afford.
    void KeepStoredInWalkOrder(std::vector<INT>& ids) {
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        struct Place {
            UINT bucket;
            INT following;
            INT id;
        };
        std::vector<Place> places;
        for (const INT id : ids) {
            UINT bucket = 0;
            const auto* node = map.GetAssocAt(id, bucket, false);
            if (!node)
                continue;
            INT following = 0;
            for (const auto* next = node->next; next; next = next->next)
                ++following;
            places.push_back({bucket, following, id});
        }
        std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
            return a.bucket != b.bucket ? a.bucket < b.bucket : a.following > b.following;
        });
        ids.clear();
        for (const Place& place : places)
            ids.push_back(place.id);
    }

    // The ids noted for `reader` since it last took them (unordered, maybe repeated) into
    // `ids`; false when any element may have changed (the table was emptied, walked writable,
    // or more was noted than a look at the whole costs). The reader's note starts afresh.
    bool TakeTouched(RouteReader reader, std::vector<INT>& ids) {
        Touched& touched = notes[static_cast<INT>(reader)];
        ids.swap(touched.ids);
        touched.ids.clear();
        const bool known = !touched.all;
        touched.all = false;
        return known;
    }

private:
    using Table = TrmMapEx<INT, INT, Element, const Element&>;
    struct Touched {
        std::vector<INT> ids;
        // Nothing was taken yet: every element is new to the reader.
        bool all = true;
    };

    Element* Held(INT id) const { return byId.Find(id); }
    UINT Bucket(INT id) const { return TrmHashKey(id) % static_cast<UINT>(map.GetHashTableSize()); }

    // The element stored under `id`, made when there is none. Where the map's store would walk a
    // chain long enough to grow the table (and only there), the map stores it itself.
    Element& Slot(INT id) {
        Element* held = Held(id);
        if (chains.size() != static_cast<std::size_t>(map.GetHashTableSize()))
            CountChains();
        INT& chain = chains[Bucket(id)];
        if (chain <= Table::kGrowingPosition) {
            if (held)
                return *held;
            Element* added = map.AddAbsent(id);
            ++chain;
            byId.Set(id, added);
            return *added;
        }
        const INT size = map.GetHashTableSize();
        Element& stored = map[id];
        if (!held)
            byId.Set(id, &stored);
        if (map.GetHashTableSize() != size)
            CountChains();
        else if (!held)
            ++chain;
        return stored;
    }
    void CountChains() {
        chains.assign(static_cast<std::size_t>(map.GetHashTableSize()), 0);
        ForEachEntry(map, [&](INT id, const Element&) { ++chains[Bucket(id)]; });
    }

    void Note(INT id) {
        if (unnotedSpans > 0)
            return;
        for (Touched& touched : notes) {
            if (touched.all)
                continue;
            if (touched.ids.size() > static_cast<std::size_t>(map.GetCount() / 4 + 64)) {
                touched.all = true;
                touched.ids.clear();
                continue;
            }
            touched.ids.push_back(id);
        }
    }
    void NoteAll() {
        for (Touched& touched : notes) {
            touched.all = true;
            touched.ids.clear();
        }
    }

    Table map;
    // The stored elements by id; node addresses hold while their keys stay, growth or not.
    // (Mutable: its look-up changes nothing but is not declared const.)
    mutable TrmIdIndex<Element*, nullptr> byId;
    // The number of nodes in each bucket's chain, for the table's bucket count (none until a
    // store needs them).
    std::vector<INT> chains;
    Touched notes[kRouteReaderCount];
    // The spans under way whose writes no reader follows (see UnnotedRouteWrites).
    INT unnotedSpans = 0;

    friend class UnnotedRouteWrites;
};

using RoutePointTable = RouteElementTable<TmRoutePoint>;
using RouteSegmentTable = RouteElementTable<TmRouteSegment>;

struct RouteGeometry {
    RouteGeometry();

    INT nextId = 0;
    TmGePoint3d origin;
    TmGeVector3d axisX{1.0, 0.0, 0.0};
    TmGeVector3d axisY{0.0, 1.0, 0.0};
    TmGeVector3d axisZ{0.0, 0.0, 1.0};
    RoutePointTable points{10};
    RouteSegmentTable segments{10};

    // Stores the element under its id, in place of one stored there, and returns the stored copy.
    TmRoutePoint& Store(const TmRoutePoint& point);
    TmRouteSegment& Store(const TmRouteSegment& segment);
};

// While it lives, what is done to the route's elements is noted for no reader: the span changes
// only what no reader of the tables follows. Drawing the route is such a span: it changes what
// shows an element (its drawn objects, label, marker and axes, and the entity map's entries for
// them), so display code that walks or looks up the whole route leaves the next commit looking
// at what was edited alone. (Debug builds compare every quick update with the whole one: a span
// that changed what a reader follows would show there.)
class UnnotedRouteWrites {
public:
    explicit UnnotedRouteWrites(RouteGeometry& geometry) : m_geometry(geometry) {
        ++m_geometry.points.unnotedSpans;
        ++m_geometry.segments.unnotedSpans;
    }
    ~UnnotedRouteWrites() {
        --m_geometry.points.unnotedSpans;
        --m_geometry.segments.unnotedSpans;
    }
    UnnotedRouteWrites(const UnnotedRouteWrites&) = delete;
    UnnotedRouteWrites& operator=(const UnnotedRouteWrites&) = delete;

private:
    RouteGeometry& m_geometry;
};

struct RouteReferences {
    RouteReferences();

    TrmMapEx<trmWorkID, const trmWorkID&, RoutePartRef, const RoutePartRef&> parts{10};
    TrmMapEx<INT, INT, FittingPlacement, const FittingPlacement&> fittings{10};
    TrmMapEx<INT, INT, AssembledBendSettings, const AssembledBendSettings&> bends{10};
    TrmMapEx<INT, INT, TubeJointParams, const TubeJointParams&> joints{10};
    TrmMapEx<INT, INT, RoutePartPlacement, const RoutePartPlacement&> partPlacements{10};
    RouteTubeTable tubes;
    // The placements of fittings the host erased outside the route, by point, kept with the
    // route's fittings: the tubes laid to their ports end there until a build places a fitting.
    TrmMapEx<INT, INT, FittingPlacement, const FittingPlacement&> erasedFittings{10};
    // The records of tubes the host erased outside the route, kept with the route's tubes: their
    // runs have no tube until a build lays one there, and the route keeps saying so.
    TrmArray<RouteTube> erasedTubes;
    TrmMapEx<trmWorkID, const trmWorkID&, TrmStringW, const TrmStringW&> tubeKeys{10};
    TrmArray<RouteConnectionLink> links;
    TrmMapEx<INT, INT, RoutePartData, const RoutePartData&> partData{10};
    TrmMapEx<INT, INT, RoutePartLink, const RoutePartLink&> partLinks{10};
    bool fittingsSuppressed = false;
};

struct RouteProblemLists {
    TrmArray<RouteObjectEntry> diameterFittings;
    TrmArray<RouteObjectEntry> diameterPortParts;
    TrmArray<RouteObjectEntry> misplacedParts;
    TrmArray<INT> blockedPoints;
    TrmArray<TrmArray<INT>> longPaths;
    // The route points the build named in the notification list (a run or bend it could not lay a
    // tube along, a fitting it refused, a joint it left): kept with the route, so that what was
    // said of them holds after a reopen as in the session that built it.
    TrmArray<INT> namedPoints;
};

// Debug builds compare every quick update of a route (one that looks only at what an edit
// touched) with the whole computation it stands for, and stop at the first difference, so that
// every test that edits a route checks the quick paths too.
#ifdef NDEBUG
inline constexpr bool kCheckRouteUpdates = false;
#else
inline constexpr bool kCheckRouteUpdates = true;
#endif
[[noreturn]] void RouteUpdateMismatch(const char* what);

// The walk of ForEachEntry over a route's points or segments, read only.
template <class Element, class Fn>
void ForEachEntry(const RouteElementTable<Element>& table, Fn&& fn) {
    table.ForEach(fn);
}

template <class Element>
std::vector<std::pair<const INT*, const Element*>> TrmSortedEntries(const RouteElementTable<Element>& table) {
    return table.SortedEntries();
}

// Edit modes.
inline constexpr INT kRouteEditArc = 1;
inline constexpr INT kRouteEditHalfArc = 2;
inline constexpr INT kRouteEditLine = 5;
inline constexpr INT kRouteEditOther = 12;

// Directions of the conversions.
inline constexpr INT kRouteToWorld = 1;
inline constexpr INT kWorldToRoute = 0;

// The route display settings that colour the route model (red in the low byte).
inline constexpr INT kRouteColourPlain = 16010;
inline constexpr INT kRouteColourEdited = 16012;
inline constexpr INT kRouteColourLocked = 16013;
inline constexpr INT kRouteColourChanged = 16014;
inline constexpr INT kRouteColourDimension = 16015;
inline constexpr INT kRouteColourEditedDimension = 16016;
inline constexpr INT kRouteColourMarker = 16018;
inline constexpr INT kRouteColourVirtualMarker = 16019;
// The colour the user set for one of them, read from the settings in force.
UINT RouteDisplayColour(INT setting);
// The height of route labels, lock glyphs and dimension arrows, as the user set it.
double RouteLabelHeight();

// The colour of an element's curve and lock glyph: moving with the edit, else highlighted, else
// locked, else plain.
UINT RouteElementColour(UINT flags);
// Gives the element's lock glyph the colour, or keeps it for the glyph the element owes.
void ColourLockGlyph(TmRouteObject& element, UINT colour);
// The colour of a point's fitting marker: fitting placed, else linked, else plain.
UINT FittingMarkerColour(UINT flags);
// The colour of a segment's value label and extension lines: highlighted, else plain.
UINT SegmentLabelColour(UINT flags);

// A dimension found at a point before it is made (the route editing code's own record).
// Where the walk of a route's tube runs starts: along the segment, from its point `fromId`;
// whether the segment is the route's first drawn line, and the bucket count of the segment table
// when it was found, whose order decides otherwise.
struct RouteWalkStart {
    INT segmentId = -1;
    INT fromId = -1;
    INT toId = -1;
    bool firstDrawnLine = false;
    INT tableSize = 0;
};

struct RouteDimensionCandidate;
class ITmIfaceEB98CA4F;

class TmRouteManager {
public:
    TmRouteManager();
    TmRouteManager(const TmRouteManager&) = delete;
    TmRouteManager& operator=(const TmRouteManager&) = delete;
    ~TmRouteManager();

    // Parts of the model for the callers that read or change them in place.
    RouteHeader& GetHeader() { return header; }
    const RouteHeader& GetHeader() const { return header; }
    RouteGeometry& GetGeometry() { return geometry; }
    PipelineSettings& GetPipelineSettings() { return settings; }
    const PipelineSettings& GetPipelineSettings() const { return settings; }
    RouteReferences& GetReferences() { return references; }
    const RouteReferences& GetReferences() const { return references; }
    RouteProblemLists& GetProblemParts() { return problems; }
    const RouteProblemLists& GetProblemParts() const { return problems; }
    // A point the build names in the notification list, and whether it was named.
    void NamePoint(INT pointId) { problems.namedPoints.AddUnique(pointId); }
    bool IsPointNamed(INT pointId) const { return problems.namedPoints.Contains(pointId); }
    CompassState& GetCompass() { return compass; }

    // Frame and conversion.
    bool SetCoordinateSystem(const TmGePoint3d& origin, const TmGeVector3d& x, const TmGeVector3d& y,
                             const TmGeVector3d& z);
    bool GetCoordinateSystem(TmGePoint3d& origin, TmGeVector3d& x, TmGeVector3d& y, TmGeVector3d& z) const;
    bool TransformPoint(trmGeomEnt& value, INT direction) const;
    bool TransformPointCopy(TmGePoint3d& point, INT direction) const;
    bool TransformVector(TmGeVector3d& vector, INT direction) const;
    bool TransformEntity(TmGeEntity3d& curve, INT direction) const;

    // Points.
    bool AddPoint(TmRoutePoint& point);
    bool GetPoint(INT id, TmRoutePoint& point) const;
    bool UpdatePoint(INT id, const TmRoutePoint& point);
    bool SetPointAxes(INT id, const TmGeVector3d& x, const TmGeVector3d& y, const TmGeVector3d& z);
    bool SetPointSketchIds(INT id, const trmWorkID& a, const trmWorkID& b);
    bool ErasePoint(INT id);
    bool SetPointState4(INT id, bool on);
    bool GetPointWithSegments(INT id, TmRoutePoint& point, TrmArray<TmRouteSegment>& segments) const;
    bool RedrawPoint(INT id, bool shown);
    INT JoinPoints(INT idA, INT idB);
    bool SplitPoint(INT id, INT& newId, const TrmArray<INT>& segmentIds);
    bool GetPointIds(TrmArray<INT>& ids) const;
    bool GetOpenEnds(TrmArray<TmRoutePoint>& ends, TrmArray<TmGeLineSeg3d>& lines) const;

    // Segments.
    bool AddSegment(TmRouteSegment& segment);
    bool GetSegment(INT id, TmRouteSegment& segment) const;
    bool UpdateSegment(INT id, const TmRouteSegment& segment);
    bool SetSegmentSketchIds(INT id, const trmWorkID& a, const trmWorkID& b);
    bool EraseSegment(INT id);
    bool SetSegmentState4(INT id, bool on);
    bool RedrawSegment(INT id, bool shown);
    bool GetSegmentIds(TrmArray<INT>& ids) const;

    // Whole route.
    bool IsEmpty() const;
    bool UpdateProblemFlags();
    bool PruneProblemParts();
    bool GetSketchData(TrmArray<RouteSketchPoint>& points, TrmArray<RouteSketchSegment>& segments) const;
    bool GetSketchRecords(TrmArray<RouteSketchPoint>& points, TrmArray<RouteSketchSegment>& segments) const {
        return GetSketchData(points, segments);
    }
    // The sketch record of one point or segment (unscaled); false when there is no such element.
    bool GetSketchRecord(INT id, RouteSketchPoint& record) const;
    bool GetSketchRecord(INT id, RouteSketchSegment& record) const;
    // The ids of the points and segments written since the last call; false when any may have
    // changed.
    bool TakeSketchEdits(std::vector<INT>& pointIds, std::vector<INT>& segmentIds);
    bool FillSketchPointFlags(TrmArray<RouteSketchPoint>& points) const;
    bool RefreshPointFlags(TrmArray<RouteSketchPoint>& points) const { return FillSketchPointFlags(points); }
    bool SetSketchGate(IUnknown* gate);
    IRouteSketchGate* GetSketchGate() const { return sketchGate.p; }
    bool SyncSketchPoints(const TrmArray<INT>& pointIds);
    INT GetHistorySize() const { return history.GetSize(); }
    INT GetHistoryIndex() const { return historyIndex; }

    // Transactions and history.
    bool BeginEdit(const CompassState& state, bool geometryOnly);
    bool CommitEdit();
    bool CancelEdit(const CompassState& state);
    bool Undo(const CompassState& state);
    bool Redo(const CompassState& state);
    bool ClearHistory();
    bool IsInTransaction() const { return inTransaction; }
    // The changes of the open transaction, or of the one committed last until the next opens.
    const RouteChangeSet& GetCurrentChanges() const;

    // Recording and applying single changes (route-local records).
    bool RecordPointChange(const TmRoutePoint& before, const TmRoutePoint& after);
    bool RecordSegmentChange(const TmRouteSegment& before, const TmRouteSegment& after);
    bool ApplyPointChange(const TmRoutePoint& from, const TmRoutePoint& to);
    bool ApplySegmentChange(const TmRouteSegment& from, const TmRouteSegment& to);

    // Streams.
    HRESULT SaveHeader(ITrmStream* stream);
    HRESULT SaveGeometry(ITrmStream* stream, trmGeomEntArray& drawables);
    HRESULT SaveSettings(ITrmStream* stream);
    HRESULT SaveModel(ITrmStream* stream);
    HRESULT SaveReferences(ITrmStream* stream);
    HRESULT LoadHeader(ITrmStream* stream);
    HRESULT LoadGeometry(ITrmStream* stream);
    HRESULT LoadSettings(ITrmStream* stream);
    HRESULT LoadModel(ITrmStream* stream);
    HRESULT LoadReferences(ITrmStream* stream);
    // True when the stream (1 header .. 5 problem lists) is of a major version newer than its
    // reader takes; `version` is then the stream's major shifted left 16 bits or-ed with minor.
    static bool IsNewerStream(INT number, ITrmStream* stream, DWORD& version);

    // Drawing, selection and edit modes.
    bool SetDrawContext(IUnknown* context);
    bool AttachDrawContext(IUnknown* context);
    bool EraseAllDrawnObjects();
    bool RedrawAllPoints(bool shown);
    // Draws what changed since the route was last drawn, as RedrawAllPoints would draw it: the
    // points and segments written since and those whose looks follow from theirs. The whole
    // route is drawn where what changed is not known, or where it was last shown otherwise.
    bool RedrawChangedElements(bool shown);
    bool ShowPointAxes(bool shown, bool refresh);
    bool ShowAnnotations(bool shown, bool refresh);
    bool RefreshPointMarkers(bool state, bool refresh, INT mode);
    bool MarkersShown() const { return markerState; }
    bool HighlightPoint(INT id, bool on);
    bool RefreshAnnotations();
    bool UpdateAllDimensions();
    bool CheckSegmentEnds();
    bool FindElementByEntity(const trmWorkID& entity, RouteElementRef& element);
    bool HighlightSelection(bool on);
    bool SelectSegment(INT id, bool on);
    bool SelectDimension(const RouteDimensionKey& key, bool on);
    bool FlipSegmentDimension(INT id);
    bool FlipDimensionSide(const RouteDimensionKey& key);
    bool SetEditMode(INT mode, INT id);
    bool SetDimensionEditMode(INT mode, const RouteDimensionKey& key);
    INT GetEditMode() const { return editMode; }
    bool LargestBendRadius(INT bendId, double& largest) const;
    // False where the refit in the corner would refuse the radius as too large for the lines.
    bool BendRadiusFits(INT bendId, double radius) const;
    bool BendCornerPoints(INT bendId, TmGePoint3d& farA, TmGePoint3d& corner, TmGePoint3d& farB) const;
    TrmArray<INT>& GetSelection() { return selection; }
    IRouteDrawContext* GetDrawContext() const { return drawContext.p; }

    // Members of the route editing code (piping command side).
    bool BeginSegmentEdit(INT elementId, bool toggle);
    bool BeginDimensionEdit(const RouteDimensionKey& key, INT flag);
    bool TransformAllElements(INT direction);
    bool RebuildFrameMatrices();
    bool RebuildTubePath(RouteTube& tube) const;
    bool DrawElement(TmRouteObject& element, bool shown);
    bool ShowAxesObject(TmRoutePoint& point, bool shown);
    bool ShowSegmentDimension(TmRouteSegment& segment, bool shown);
    bool DrawPointMarker(TmRoutePoint& point, bool state, INT mode);
    bool RebuildDrawnObject(TmRouteObject& element);
    bool RebuildAxesObject(TmRoutePoint& point);
    bool RebuildMarker(TmRoutePoint& point);
    bool RebuildDimensionArrows(TmRouteSegment& segment);
    bool CreateDrawnObjects(TmRouteObject& element);
    bool UpdateDimension(RouteDimension& dimension);
    bool UpdatePointDimensions(INT pointId);
    bool UpdateBendDimensions(INT segmentId);
    bool CollectDimensionSegments(INT pointId, TrmArray<INT>& segmentIds);
    bool RemoveSegmentDimensions(INT segmentId);
    bool RemoveFittingPlacement(INT pointId);
    bool FindTubesBySegments(const TrmArray<INT>& segmentIds, TrmArray<TrmStringW>& keys);
    bool RemoveTube(const TrmStringW& key);

    // Part records by point.
    bool AddPartData(INT pointId, const RoutePartData& data);
    bool GetPartData(INT pointId, RoutePartData& data);
    bool SetPartData(INT pointId, const RoutePartData& data);
    bool RemovePartData(INT pointId);
    bool AddPartLink(INT pointId, const RoutePartLink& link);
    bool GetPartLink(INT pointId, RoutePartLink& link);
    bool SetPartLink(INT pointId, const RoutePartLink& link);
    bool RemovePartLink(INT pointId);

    // Part references: the part set, the records at points, fitting ports and tubes.
    bool AddPart(const RoutePartRef& part);
    bool LookupPart(const trmWorkID& objectId, RoutePartRef& part) const;
    bool FindPart(const trmWorkID& objectId, RoutePartRef& part) const { return LookupPart(objectId, part); }
    bool ErasePart(const trmWorkID& objectId);
    bool ListParts(trmWorkIDArray& objectIds) const;
    bool ListParts(TrmArray<RoutePartRef>& parts) const;
    bool ClearPointPartBits();
    bool ClearPointFittingStates() { return ClearPointPartBits(); }
    bool AddFittingPlacement(FittingPlacement& placement);
    bool GetFittingPlacement(INT pointId, FittingPlacement& placement) const;
    // The placement of the fitting the host erased at the point, its ports in world coordinates.
    bool GetErasedFittingPlacement(INT pointId, FittingPlacement& placement) const;
    // Forgets the erased fitting's record at the point: its ports no longer hold the tubes' ends
    // there once the point's lines were edited or the build laid its tubes anew.
    void ForgetErasedFitting(INT pointId) { references.erasedFittings.RemoveKey(pointId); }
    bool SetFittingPlacement(INT pointId, const FittingPlacement& placement);
    bool AddAssembledBend(const AssembledBendSettings& bend);
    bool GetAssembledBend(INT pointId, AssembledBendSettings& bend) const;
    bool SetAssembledBend(INT pointId, const AssembledBendSettings& bend);
    bool RemoveAssembledBend(INT pointId);
    bool AddTubeJoint(const TubeJointParams& joint);
    bool GetTubeJoint(INT pointId, TubeJointParams& joint) const;
    bool SetTubeJoint(INT pointId, const TubeJointParams& joint);
    bool RemoveTubeJoint(INT pointId);
    bool AddPlaneFitting(const RoutePartPlacement& fitting);
    bool GetPlaneFitting(INT pointId, RoutePartPlacement& fitting) const;
    bool SetPlaneFitting(INT pointId, const RoutePartPlacement& fitting);
    bool RemovePlaneFitting(INT pointId);
    bool ClearFittingPorts(INT pointId);
    bool ClearPortObjects(INT pointId, INT port);
    bool AddTube(const TrmStringW& key, const RouteTube& tube);
    bool SetTubeByKey(const TrmStringW& key, const RouteTube& tube) { return AddTube(key, tube); }
    bool GetTube(const TrmStringW& key, RouteTube& tube) const;
    bool HasTube(const TrmStringW& key) const;
    bool SetTubeKey(const trmWorkID& tubeId, const TrmStringW& key);
    bool GetTubeKey(const trmWorkID& tubeId, TrmStringW& key) const;
    bool RemoveTubeOfObject(const trmWorkID& tubeId);
    bool FindTubesFromPoint(INT pointId, TrmArray<RouteTube>& tubes) const;
    bool FindTubesToPoint(INT pointId, TrmArray<RouteTube>& tubes) const;
    bool GetTubesStartingAt(INT pointId, TrmArray<RouteTube>& tubes) const { return FindTubesFromPoint(pointId, tubes); }
    bool GetTubesEndingAt(INT pointId, TrmArray<RouteTube>& tubes) const { return FindTubesToPoint(pointId, tubes); }
    bool ListTubeObjects(trmWorkIDArray& objectIds) const;

    // Analyses of the skeleton that the placement of parts rests on.
    bool RebuildPointLinks();
    // Whether the last rebuild worked out the points written since the one before alone.
    bool RelinkedEditsAlone() const { return relinkedEditsAlone; }
    bool FindStartSegment(INT& segmentId, INT& startId, INT& endId) const;
    // Where CollectTubePaths starts its walk: FindStartSegment's segment, from the end it leaves.
    bool FindWalkStart(RouteWalkStart& start) const;
    // FindWalkStart's start on a route that is one chain between the points given, without a
    // walk of its table, where the points that take a fitting carry it (as the long runs are
    // divided).
    bool FindChainWalkStart(INT oneEnd, INT otherEnd, RouteWalkStart& start);
    // The two ends of a route that is one tree of no junction.
    bool FindChainEnds(INT& oneEnd, INT& otherEnd) const;
    // Whether the walk still starts as `start` found it after lines of the route were split,
    // `added` the segments the splits added, where neither its segment was split nor its ends
    // took a part: without a walk of the whole table, as only the added segments can come
    // before its segment in the table's order.
    bool WalkStartHolds(const RouteWalkStart& start, std::vector<INT> added);
    // Whether every point is reached from every other by one way alone: the runs of such a route
    // follow from where its walk starts and where parts stand, not from the walk's order.
    bool IsOneTree() const;
    bool CollectTubePaths(TrmArray<RoutePath>& runs) const;
    bool CollectFittingPoints(TrmArray<INT>& pointIds) const;

    // Segment and dimension editing: the chains that move with an edited element and the
    // typed values applied to them.
    bool BuildSubroutePatterns(bool forward);
    bool ApplySegmentValue(INT segmentId, double value);
    bool ApplyDimensionValue(const RouteDimensionKey& key, double value);
    bool ValidateRefit(const TrmArray<RouteEditValue>& before, const TrmArray<RouteEditValue>& after) const;
    bool CanMovePointAlong(INT pointId, INT segmentId) const;
    bool EraseArcSegments();
    bool GetDimension(const RouteDimensionKey& key, RouteDimension& dimension);
    bool CollectElementObjects(INT kind, trmWorkIDArray& objectIds) const;
    bool CollectSubroutes(INT depth, INT pointId, bool followStarting, bool followEnding, INT chain);
    bool CollectAdjacentSubroutes(INT pointId, bool followStarting, bool followEnding, INT chain);
    bool ExtendSubrouteThroughBend(INT pointId, INT chain);
    bool SetElementValue(const TmRouteSegment& segment, double value);
    bool SetBendRadius(const TmRouteSegment& bend, double radius);
    bool SetSegmentLength(const TmRouteSegment& line, double length);
    bool SetDimensionAngle(const RouteDimension& dimension, double degrees);
    const TrmArray<Subroute>& GetSubroutes() const { return subroutes; }
    const TrmArray<RouteEditValue>& GetValuePoints() const { return valuePoints; }
    const TrmArray<RouteEditValue>& GetValueSegments() const { return valueSegments; }
    bool IsPreviewEdit() const { return geometryOnly && inTransaction; }

    // Dimension records and labels, and the drawn annotations of elements.
    bool UpdateSegmentAnnotation(TmRouteSegment& segment);
    bool BuildSegmentLabel(TmRouteSegment& segment);
    bool DrawDimensionArc(RouteDimension& dimension);
    bool UpdatePointMarker(TmRoutePoint& point);
    bool BuildDimensionLabel(RouteDimension& dimension);
    bool RegisterDimension(const RouteDimension& dimension, const RouteDimensionKey& key);
    bool EraseElementDimensions(INT elementId);
    bool EraseDimensionsAtPoint(INT pointId, TrmArray<INT>& segmentIds);
    bool DimensionLabelText(const RouteDimension& dimension, TrmStringW& text) const;
    bool RefreshDimensionPoints(RouteDimension& dimension) const;

    // The lock glyph of an element and the fitting marker of a point.
    trmGeomEntArray LockGlyphShape(const TmRouteObject& element) const;
    void OweLockGlyph(TmRouteObject& element);
    bool BuildLockGlyph(TmRouteObject& element);
    bool ShowLockGlyph(TmRouteObject& element, bool shown);
    bool PlaceLockGlyph(TmRouteObject& element);
    bool ColourElementMarkers(TmRouteObject& element);
    bool BuildFittingMarker(TmRoutePoint& point);
    // Shows the marker for a fitting insert mode (kind 1-5) where that fitting fits the point.
    bool SetFittingMarkerVisible(INT pointId, bool visible, INT kind);

    // Connection links and the queries of the route's parts.
    bool CheckConnectionLinks();
    double GetConnectionTolerance() const;
    // A link made where the route touched a part (its point marked to be checked) that still holds.
    bool TouchedLinkHolds(const RouteConnectionLink& link) const;
    // Erases the parts placed at a linked end (the nipple, the nut) from the document.
    static void RemoveLinkAccessories(RouteConnectionLink& link);
    // Erases the parts placed at the links read whose equipment is gone: the model written next no
    // longer names those links.
    void RemoveAccessoriesOfGoneLinks();
    double GetEndSearchSize() const { return GetConnectionTolerance(); }
    // Loads `part` from the copy of a catalogue element that the route's settings keep under the
    // category, then writes and reads its parameters; false when the route keeps no such copy.
    bool RestoreReferencePart(double key, INT category, ITmObject* part, TmParamList& parameters);
    bool CollectPartObjects(trmWorkIDArray& objectIds) const;
    bool ListAllPartObjects(trmWorkIDArray& objectIds) const { return CollectPartObjects(objectIds); }
    bool HasReferences() const;
    bool HasLinks() const;
    bool ResetPendingLists(IdListPair& lists);
    // The parameters of the cached pipeline-table set of `kind` and exactly `diameter`, read
    // through `part` into `target`; false when none is cached or a step fails (the set is then
    // dropped from the cache).
    bool LoadPipelineParameters(double diameter, INT kind, ITmIfaceEB98CA4F* part, TmParamList& target);
    // A set fetched from the database takes the place of `kind` and `diameter` in the cache.
    void CachePipelineParameters(double diameter, INT kind, ITrmStream* data);
    bool CollectRouteEnds(TrmArray<TmRoutePoint>& ends, TrmArray<TmGeLineSeg3d>& lines) const {
        return GetOpenEnds(ends, lines);
    }

    FittingCatalogue catalogue;

private:
    void MarkChanged() { header.state |= kRouteStateGeometryChanged; }
    // The walk from the start's segment goes from its end whose run walks on, as FindWalkStart's;
    // with `fittingsToCome` a point that takes a fitting ends the run.
    void OrientWalkStart(RouteWalkStart& start, bool fittingsToCome = false) const;
    // The stored element of that id; none for the id -1 that names no element.
    const TmRouteSegment* FirstDrawnLine() const;
    bool EndsRoute(const TmRouteSegment& segment) const;
    TmRoutePoint* FindPoint(INT id) { return id == -1 ? nullptr : geometry.points.PLookup(id); }
    TmRouteSegment* FindSegment(INT id) { return id == -1 ? nullptr : geometry.segments.PLookup(id); }
    const TmRoutePoint* FindPoint(INT id) const { return id == -1 ? nullptr : geometry.points.PLookup(id); }
    const TmRouteSegment* FindSegment(INT id) const { return id == -1 ? nullptr : geometry.segments.PLookup(id); }
    // A segment's curve is a line or an arc.
    static bool IsCurveKind(INT kind);
    // Two curves of one kind, equal within the tolerance.
    static bool SameCurve(const trmGeomEnt& a, const trmGeomEnt& b);
    // The matrix of a conversion; none for a direction that is neither.
    const TmGeMatrix3d* ConversionMatrix(INT direction) const;
    void ConvertPoint(TmRoutePoint& point, INT direction) const;
    // Takes axes given in world coordinates into a stored point.
    void SetWorldAxes(TmRoutePoint& stored, const TmGeVector3d& x, const TmGeVector3d& y, const TmGeVector3d& z) const;
    void TakeCompass(const CompassState& state);
    // Keeps the first before and the last after of an element in the open transaction; the
    // copies hold no drawn objects. A before that is no element is not copied, nor one the
    // step before left as its last state of the element (`lastChanges`, indexed by `lastIndex`).
    template <class Change, class Element>
    void RecordChange(RouteRecordList<Change>& changes, RouteRecordList<Element>& befores, RouteRecordIndex& index,
                      const RouteRecordList<Change>* lastChanges, RouteRecordIndex& lastIndex, INT id,
                      const Element& before, const Element& after) {
        if (const INT at = index.Find(id); at != -1) {
            Change& merged = changes.ElementAt(at);
            merged.after = after;
            merged.after.ReleaseDrawnObjects();
            return;
        }
        const INT at = changes.GetSize();
        Change& added = changes.AddNew();
        added.id = id;
        added.after = after;
        added.after.ReleaseDrawnObjects();
        if (before.id != -1) {
            const INT last = lastChanges ? lastIndex.Find(id) : -1;
            if (last != -1 && SameRecord(lastChanges->ElementAt(last).after, before)) {
                added.sharedBefore = &lastChanges->ElementAt(last).after;
            } else {
                added.beforeIndex = befores.GetSize();
                Element& kept = befores.AddNew();
                kept = before;
                kept.ReleaseDrawnObjects();
            }
        }
        index.Set(id, at);
    }
    // The step whose last states a step being recorded may share: the one just before it, while
    // its index is the one kept (none once the history walked elsewhere).
    const RouteChangeSet* LastIndexedStep() const;
    void RecordPoint(const TmRoutePoint& before, const TmRoutePoint& after);
    void RecordSegment(const TmRouteSegment& before, const TmRouteSegment& after);
    void AddSegmentToPoint(TmRoutePoint& point, INT segmentId, bool atStart);
    void ForgetDrawn(TmRouteObject& element);
    void RedrawDimensionsOf(INT segmentId);
    // How the route is shown when drawn so; a drawing of what changed stands for a whole one
    // only while the route is shown as it was last drawn.
    struct DrawnView {
        bool shown = false;
        bool pointAxes = false;
        bool segmentDimensions = false;
        bool operator==(const DrawnView&) const = default;
    };
    DrawnView ViewToDraw(bool shown) const;
    void AddDrawingNeighbours(std::vector<INT>& pointIds, std::vector<INT>& segmentIds) const;
    void CheckDrawnElements(bool shown) const;
    void ApplyStep(const RouteChangeSet& step, bool forward);
    void ResetCurrent();
    bool InsertAppliedPoint(const TmRoutePoint& point);
    bool InsertAppliedSegment(const TmRouteSegment& segment);
    void LinkSegmentToPoints(const TmRouteSegment& segment);
    void UnlinkSegmentFromPoints(const TmRouteSegment& segment);
    void RefreshAppliedPoint(TmRoutePoint& point);

    // Part references.
    INT PlacementPortCount(const FittingPlacement& placement) const;
    void ConvertPorts(FittingPlacement& placement, INT direction) const;
    void ClearFarPort(INT pointId, const trmWorkID& tubeId);
    void SyncTubeEnds(const RouteTubeKey& key);
    INT PassOnSegment(const TmRoutePoint& point, INT from) const;
    void AppendPointLinks(const TmRoutePoint& point, TrmArray<TmGeVector3d>& lines, TrmArray<UINT>& list) const;
    bool ExtendRun(RoutePath& run, TrmArray<RoutePath>& work, TrmArray<RoutePath>& runs,
                   TrmMapEx<INT, INT, BYTE, BYTE>& visited) const;
    bool SeedRun(TrmArray<RoutePath>& work, TrmMapEx<INT, INT, BYTE, BYTE>& visited) const;
    bool TrimRun(RoutePath& run) const;

    // Segment editing and re-fitting.
    INT GatherAtPoint(INT pointId, bool followStarting, bool followEnding, INT chain, TrmArray<TmRouteSegment>& gathered,
                      INT& fromStarting);
    bool MoveChainPoint(const TmRoutePoint& copy, const TmGeVector3d& offset);
    bool MovePointTo(INT pointId, const TmGePoint3d& position);
    bool WriteLine(INT segmentId, const TmGePoint3d& from, const TmGePoint3d& to, bool forward);
    bool WriteArc(INT segmentId, const TmGeCircArc3d& arc);
    bool TranslateChainSegment(const TmRouteSegment& copy, const TmGeVector3d& offset);
    bool RefitChain(INT chain, const TmGePoint3d& fixedEnd, const TmGePoint3d& moved, const TmGeVector3d& offset);
    bool RefitMoveEnd(const Subroute& chain, const TmGePoint3d& fixedEnd, const TmGePoint3d& moved,
                      const TmGeVector3d& offset);
    bool RefitParallel(const Subroute& chain, const TmGePoint3d& fixedEnd, const TmGePoint3d& moved,
                       const TmGeVector3d& offset);
    bool RefitParallelLines(const Subroute& chain, const TmGePoint3d& moved);
    bool RefitParallelCorner(const Subroute& chain, const TmGePoint3d& moved);
    bool RefitParallelBends(const Subroute& chain, const TmGePoint3d& fixedEnd, const TmGePoint3d& moved,
                            const TmGeVector3d& offset);
    bool RefitParallelBendLine(const Subroute& chain, const TmGePoint3d& fixedEnd, const TmGePoint3d& moved,
                               const TmGeVector3d& offset);
    bool RefitBranch(const Subroute& chain, const TmGeVector3d& offset);
    bool TranslateChainTail(const Subroute& chain, const TmGeVector3d& offset);
    bool RefitTangentBend(const Subroute& chain, const TmGePoint3d& fixedEnd, const TmGePoint3d& moved,
                          const TmGeVector3d& offset);
    bool RefitTwoBends(const Subroute& chain, const TmGePoint3d& fixedEnd, const TmGePoint3d& moved,
                       const TmGeVector3d& offset);
    bool RefitFillet(const Subroute& chain, INT bend, const TmGePoint3d& from, const TmGePoint3d& corner,
                     const TmGePoint3d& to, TmGeCircArc3d& arc);
    bool RefilletBend(const TmRouteSegment& bend, double radius);
    bool RefilletBetweenLines(const TmRouteSegment& bend, double radius, const TmRoutePoint& start,
                              const TmRoutePoint& end, TmRouteSegment& first, TmRouteSegment& second);
    bool PrepareDimensionChain(const RouteDimension& dimension);
    bool PrepareBendEdit(const TmRouteSegment& segment, const TmRoutePoint& start, const TmRoutePoint& end);
    bool PrepareLineEdit(const TmRouteSegment& segment, const TmRoutePoint& start, const TmRoutePoint& end);
    bool ReplaceBendByCorner(INT bendId);
    bool ReplaceBendByLine(INT bendId);
    void MarkChainCopies(bool includeFirst);
    void RefreshChainCopies();
    void TakeSnapshots(TrmArray<RouteEditValue>& points, TrmArray<RouteEditValue>& segments) const;
    void RefuseValue() const;
    void DropDimension(const RouteDimension& dimension);
    bool SlideVertex(const RouteDimension& copy, double turn, double tangent, const TmGePoint3d& vertex,
                     const TrmStringW& pattern);
    bool TurnOneLine(const RouteDimension& copy, double target, double tangent, double centre, const TmGePoint3d& vertex,
                     const TrmStringW& pattern);
    bool TurnLineAlone(const RouteDimension& copy, const TmGeVector3d& direction, const TmGePoint3d& vertex);
    bool TurnBendPair(const RouteDimension& copy, const TmGeVector3d& direction, const TmGePoint3d& vertex,
                      double tangent, double centre, double target, const TmGeVector3d& m);
    bool TurnAlongFarLine(const RouteDimension& copy, const TmGeVector3d& direction, const TmGePoint3d& vertex,
                          double target);
    bool TurnBranch(const RouteDimension& copy, double target, double turn, const TmGePoint3d& vertex);
    bool TurnBendOfBranch(const RouteDimension& copy, double target, double turn, const TmGeVector3d& n,
                          TmGeCircArc3d& bendArc, TmGeMatrix3d& move) const;

    bool LinkStillHolds(const RouteConnectionLink& link, const TmRoutePoint& point) const;
    // Dimensions.
    bool PartnerAngle(const TrmArray<RouteDimensionCandidate>& candidates, const RouteDimensionKey& key,
                      double& angle) const;
    bool IsSumOfOthers(const TrmArray<RouteDimensionCandidate>& candidates, INT index, const TrmArray<INT>& lines,
                       INT pointId) const;
    bool DimensionLocks(const RouteDimension& dimension, bool (&locks)[6]) const;
    bool WorldLine(INT segmentId, TmGeLineSeg3d& line) const;
    trmGeomEnt ActiveSideMark(const RouteDimension& dimension, const TmGeCircArc3d& arc, const TmGeVector3d& normal) const;

    HRESULT ReadGeometryBlock(ITrmStream* stream, WORD major);
    HRESULT ReadSettingsBlock(ITrmStream* stream, WORD major);
    HRESULT ReadModelBlock(ITrmStream* stream, WORD major, WORD minor);
    HRESULT ReadFittings(ITrmStream* stream);
    void TakeOutErasedMisplaced();
    HRESULT ReadTubes(ITrmStream* stream);
    HRESULT ReadLinks(ITrmStream* stream);
    HRESULT ReadBends(ITrmStream* stream);
    HRESULT ReadJoints(ITrmStream* stream);
    HRESULT ReadPartPlacements(ITrmStream* stream);
    HRESULT ReadPartData(ITrmStream* stream, bool full);
    HRESULT ReadPartLinks(ITrmStream* stream, bool full);
    HRESULT WriteFittings(ITrmStream* stream);
    HRESULT WriteTubes(ITrmStream* stream);
    HRESULT WriteLinks(ITrmStream* stream);
    HRESULT WriteBends(ITrmStream* stream);
    HRESULT WriteJoints(ITrmStream* stream);
    HRESULT WritePartPlacements(ITrmStream* stream);
    HRESULT WritePartData(ITrmStream* stream);
    HRESULT WritePartLinks(ITrmStream* stream);
    void DropFittingBits(INT pointId);
    bool AddSegmentEnds(std::vector<INT>& ids);
    bool PointCodes(const TmRoutePoint& point, const TrmArray<INT>& known, TrmArray<TmGeVector3d>& lines,
                    TrmArray<UINT>& codes) const;
    void CheckPointLinks(const TrmArray<INT>& known) const;
    void ClearPointBit(INT pointId, UINT bit);

    TrmArray<RouteEditValue> valuePoints;
    TrmArray<RouteEditValue> valueSegments;
    RouteHeader header;
    RouteGeometry geometry;
    PipelineSettings settings;
    RouteReferences references;
    // The links read whose equipment is gone: the load's check erases the parts placed at them.
    TrmArray<RouteConnectionLink> m_linksToGoneEquipment;
    RouteProblemLists problems;
    // The fittings an edit left misplaced that the host erased since, read off the problem list:
    // the model read next keeps no record of them at their points (ReadFittings).
    trmWorkIDArray m_erasedMisplaced;
    TComQIPtr<IRouteSketchGate> sketchGate;
    TComQIPtr<IRouteDrawContext> drawContext;
    TmGeMatrix3d routeToWorld;
    TmGeMatrix3d worldToRoute;
    TrmMapEx<trmWorkID, const trmWorkID&, RouteElementRef, const RouteElementRef&> entityMap{10};
    INT editMode = kRouteEditLine;
    INT editedId = -1;
    RouteDimensionKey editedDimension;
    TrmArray<INT> selection;
    TrmArray<Subroute> subroutes;
    TrmArray<Subroute> savedSubroutes;
    bool geometryOnly = false;
    TrmMapEx<RouteDimensionKey, const RouteDimensionKey&, RouteDimension, const RouteDimension&> dimensions{10};
    TrmMapEx<INT, INT, TrmArray<RouteDimensionKey>, const TrmArray<RouteDimensionKey>&> segmentDimensions{10};
    TrmArray<INT> addedSegments;
    TrmArray<INT> erasedSegments;
    TrmArray<INT> reshapedSegments;
    bool annotationsShown = false;
    bool markerState = false;
    double dimensionOffset = 20.0;
    bool inTransaction = false;
    bool applying = false;
    INT historyIndex = 0;
    RouteChangeSet current;
    // The history step that the last committed transaction's changes were moved into (-1: none).
    INT committedStep = -1;
    // Where each element's record stands in `current`, so that merging a change costs no search.
    RouteRecordIndex currentPointIndex;
    RouteRecordIndex currentSegmentIndex;
    // The same of the step committed last with changes (`indexedStep`, -1: none), whose last
    // states the next step shares as its first ones.
    RouteRecordIndex lastPointIndex;
    RouteRecordIndex lastSegmentIndex;
    INT indexedStep = -1;
    TrmArray<RouteChangeSet> history;
    CompassState compass;
    // The categories the pipeline knew at the last rebuild of the points' categories.
    TrmArray<INT> linkedCategories;
    bool relinkedEditsAlone = false;
    // The view of the last drawing; none when the route was shown otherwise since (a new drawing
    // context, axes or labels shown or hidden all at once) or never drawn.
    std::optional<DrawnView> drawnView;

    friend class TmRouteManagerInspector;
};
