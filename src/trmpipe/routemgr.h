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

#include "3droute/3droute.h"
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

using RoutePointTable = TrmMapEx<INT, INT, TmRoutePoint, const TmRoutePoint&>;
using RouteSegmentTable = TrmMapEx<INT, INT, TmRouteSegment, const TmRouteSegment&>;

struct RouteGeometry {
    RouteGeometry();

    INT nextId = 0;
    TmGePoint3d origin;
    TmGeVector3d axisX{1.0, 0.0, 0.0};
    TmGeVector3d axisY{0.0, 1.0, 0.0};
    TmGeVector3d axisZ{0.0, 0.0, 1.0};
    RoutePointTable points{10};
    RouteSegmentTable segments{10};
};

struct RouteReferences {
    RouteReferences();

    TrmMapEx<trmWorkID, const trmWorkID&, RoutePartRef, const RoutePartRef&> parts{10};
    TrmMapEx<INT, INT, FittingPlacement, const FittingPlacement&> fittings{10};
    TrmMapEx<INT, INT, AssembledBendSettings, const AssembledBendSettings&> bends{10};
    TrmMapEx<INT, INT, TubeJointParams, const TubeJointParams&> joints{10};
    TrmMapEx<INT, INT, RoutePartPlacement, const RoutePartPlacement&> partPlacements{10};
    TrmMapEx<TrmStringW, const TrmStringW&, RouteTube, const RouteTube&> tubes{10};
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
};

// Calls `fn(key, value)` for every entry of a table, in the table's iteration order.
template <class K, class AK, class V, class AV, class Fn>
void ForEachEntry(const TrmMapEx<K, AK, V, AV>& map, Fn&& fn) {
    TrmPosition position = map.GetStartPosition();
    while (position) {
        K* key = nullptr;
        V* value = nullptr;
        map.GetNextAssoc(position, key, value);
        if (!value)
            break;
        fn(*key, *value);
    }
}

// Edit modes.
inline constexpr INT kRouteEditArc = 1;
inline constexpr INT kRouteEditHalfArc = 2;
inline constexpr INT kRouteEditLine = 5;
inline constexpr INT kRouteEditOther = 12;

// Directions of the conversions.
inline constexpr INT kRouteToWorld = 1;
inline constexpr INT kWorldToRoute = 0;

// Route colour options of the module.
extern UINT gRouteColour;
extern UINT gRouteHighlightColour;
extern UINT gRouteDimensionColour;

class TmRouteManager {
public:
    TmRouteManager();
    TmRouteManager(const TmRouteManager&) = delete;
    TmRouteManager& operator=(const TmRouteManager&) = delete;
    ~TmRouteManager();

    // Parts of the model for the callers that read or change them in place.
    RouteHeader& GetHeader() { return header; }
    RouteGeometry& GetGeometry() { return geometry; }
    PipelineSettings& GetPipelineSettings() { return settings; }
    RouteReferences& GetReferences() { return references; }
    RouteProblemLists& GetProblemParts() { return problems; }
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
    bool RecordPointChange(const RoutePointChange& change);
    bool RecordSegmentChange(const RouteSegmentChange& change);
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
    bool ShowPointAxes(bool shown, bool refresh);
    bool ShowAnnotations(bool shown, bool refresh);
    bool RefreshPointMarkers(bool state, bool refresh, INT mode);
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

    FittingCatalogue catalogue;

private:
    void MarkChanged() { header.state |= kRouteStateGeometryChanged; }
    // The stored element of that id; none for the id -1 that names no element.
    TmRoutePoint* FindPoint(INT id) { return id == -1 ? nullptr : geometry.points.PLookup(id); }
    TmRouteSegment* FindSegment(INT id) { return id == -1 ? nullptr : geometry.segments.PLookup(id); }
    const TmRoutePoint* FindPoint(INT id) const { return const_cast<TmRouteManager*>(this)->FindPoint(id); }
    const TmRouteSegment* FindSegment(INT id) const { return const_cast<TmRouteManager*>(this)->FindSegment(id); }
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
    // copies hold no drawn objects.
    template <class Change, class Element>
    void RecordChange(TrmArray<Change>& changes, TrmMapEx<INT, INT, INT, INT>& index, INT id, const Element& before,
                      const Element& after) {
        if (const INT* at = index.PLookup(id)) {
            Change& merged = changes.ElementAt(*at);
            merged.after = after;
            merged.after.ReleaseDrawnObjects();
            return;
        }
        const INT at = changes.GetSize();
        changes.SetSize(at + 1);
        Change& added = changes.ElementAt(at);
        added.id = id;
        added.before = before;
        added.after = after;
        added.before.ReleaseDrawnObjects();
        added.after.ReleaseDrawnObjects();
        index.SetAt(id, at);
    }
    void RecordPoint(const TmRoutePoint& before, const TmRoutePoint& after);
    void RecordSegment(const TmRouteSegment& before, const TmRouteSegment& after);
    void ForgetDrawn(TmRouteObject& element);
    void RedrawDimensionsOf(INT segmentId);
    void ApplyStep(const RouteChangeSet& step, bool forward);
    void ResetCurrent();
    bool InsertAppliedPoint(const TmRoutePoint& point);
    bool InsertAppliedSegment(const TmRouteSegment& segment);
    void LinkSegmentToPoints(const TmRouteSegment& segment);
    void UnlinkSegmentFromPoints(const TmRouteSegment& segment);
    void RefreshAppliedPoint(TmRoutePoint& point);

    HRESULT ReadGeometryBlock(ITrmStream* stream, WORD major);
    HRESULT ReadSettingsBlock(ITrmStream* stream, WORD major);
    HRESULT ReadModelBlock(ITrmStream* stream, WORD major, WORD minor);
    HRESULT ReadFittings(ITrmStream* stream);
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
    void ClearPointBit(INT pointId, UINT bit);

    TrmArray<RouteEditValue> valuePoints;
    TrmArray<RouteEditValue> valueSegments;
    RouteHeader header;
    RouteGeometry geometry;
    PipelineSettings settings;
    RouteReferences references;
    RouteProblemLists problems;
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
    TrmMapEx<INT, INT, INT, INT> currentPointIndex{10};
    TrmMapEx<INT, INT, INT, INT> currentSegmentIndex{10};
    TrmArray<RouteChangeSet> history;
    CompassState compass;

    friend class TmRouteManagerInspector;
};
