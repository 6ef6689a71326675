// The position leader entity `CTmSpcLeader` and its interactive placement `CSpcLeaderMaker`.
// The entity's operations are spread over units by topic: trmspcleader.cpp (data, items,
// parameters, grips, notifications, binding to a specification), trmspcleaderdraw.cpp (drawing),
// trmspcleadersync.cpp (placement, editing, exchange with the specification),
// trmspcleaderprops.cpp (named properties, position edit), trmspcleaderstream.cpp (stream).
#pragma once

#include <functional>
#include <map>

#include "specification/spcleaders.h"
#include "tmtyp/monitor.h"
#include "trmtypes.h"
#include "trmspecification/spcleader.h"
#include "trmspecification/specification.h"

struct IProjectInteraction;
class TmInvariantReport;
class ITmSpecificationObject;

// Platform parameters of the leader.
inline constexpr INT kLeaderOriginPointSize = 5043;
inline constexpr INT kLeaderTextHeight = 5044;
inline constexpr INT kLeaderTextColor = 5045;
inline constexpr INT kLeaderTextOblique = 5046;
inline constexpr INT kLeaderDefaultLayer = 5047;
inline constexpr INT kLeaderSeparator = 5051;
inline constexpr INT kLeaderHeadDiameter = 5053;
inline constexpr INT kLeaderHeadShape = 5055;
inline constexpr INT kLeaderOriginMark = 5056;
inline constexpr INT kLeaderBalloonOrientation = 5057;
inline constexpr INT kLeaderTextPosition = 5058;
inline constexpr INT kLeaderNumberOrder = 5059;
inline constexpr INT kLeaderItemZones = 5063;
inline constexpr INT kLeaderItemCounts = 5064;
inline constexpr INT kLeaderTextStyle = 5065;
// A balloon's text and point are drawn in drawing units: far below a hundredth its text is a
// dot, far above ten thousand it covers any sheet and the sizes around it overflow.
inline constexpr double kLeastTextHeight = 0.01;
inline constexpr double kLargestSize = 10000;
// A balloon smaller than this holds no number a person can read.
inline constexpr double kLeastHeadDiameter = 1.0;
// At 90 degrees the text lies on its base line: the slant (its tangent) has no width.
inline constexpr double kLargestOblique = 85;
inline constexpr INT kLeaderMarkSize = 6052;

// Head shapes and origin marks.
inline constexpr INT kHeadBare = 0;
inline constexpr INT kHeadShelf = 1;
inline constexpr INT kHeadBalloon = 2;
inline constexpr INT kHeadNotchedShelf = 3;
inline constexpr INT kOriginNoLine = 2;

// A leader lies in the drawing's plane: each point it takes (a pick, a move, a grip, a file) is
// laid onto the plane, so that what it stores is what it reads back.
inline TmGePoint3d OnDrawingPlane(TmGePoint3d point) {
    point.z = 0;
    return point;
}

// The fields a record snapshot keeps.
inline constexpr INT kSnapshotFields[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 22, 23, 25, 26, 999};

// Last known values of one record: field id -> value.
using SpcRecordSnapshot = std::map<INT, TRMVariant>;
// record id -> snapshot, in ascending record order.
using SpcRecordSnapshots = std::map<INT, SpcRecordSnapshot>;

class CTmSpcLeader : public ITmSpcLeader {
public:
    CTmSpcLeader();
    ~CTmSpcLeader() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const CLSID* getClassID() override { return &CLSID_SpcLeader; }

    // Platform entity block.
    const IID* getEntityType() override { return &IID_ITmEntity; }
    HRESULT Draw(ITmGraphics* graphics) override;
    HRESULT Save(ITrmStream* stream) override;
    HRESULT Load(ITrmStream* stream) override;
    HRESULT TransformBy(const TmGeMatrix3d& matrix) override;
    HRESULT onEdit(const TmGePoint3d& point, DWORD flags) override;
    HRESULT PlaceAndEdit(INT flags) override;
    HRESULT _entity13() override { return E_NOTIMPL; }
    HRESULT UpdateLayer() override;
    HRESULT OnLinkedObjectEvent(ITmObject* object, INT kind) override;
    HRESULT OnNotify(INT code, void* data = nullptr) override;
    HRESULT OnEvent(INT code) override;
    HRESULT GetGripPoints(TrmArray<TmGePoint3d>& points, INT flags) override;
    HRESULT MoveGripPoints(const TrmArray<INT>& indexes, const TmGeVector3d& offset) override;
    HRESULT GetPropertyNames(TrmArray<TrmStringW>& names) override;
    HRESULT GetProperty(LPCWSTR name, TRMVariant& value) override;
    HRESULT SetProperty(LPCWSTR name, const TRMVariant& value) override;
    HRESULT GetPropertyInfo(LPCWSTR name, TmPropertyInfo* info) override;
    HRESULT GetPropertyIds(TrmArray<INT>& ids) override;
    HRESULT GetIndexedPropertyName(INT index, TrmStringW& name) override;
    bool UsesTextStyle(LPCWSTR name) override;
    HRESULT RenameTextStyle(LPCWSTR oldName, LPCWSTR newName) override;

    // Leader block.
    HRESULT GetOriginPoint(TmGePoint3d& point) override;
    HRESULT SetOriginPoint(const TmGePoint3d& point) override;
    HRESULT GetShelfPoint(TmGePoint3d& point) override;
    HRESULT SetShelfPoint(const TmGePoint3d& point) override;
    double GetOriginPointSize() override;
    HRESULT SetOriginPointSize(double size) override;
    HRESULT SetHeadShape(INT shape) override;
    INT GetHeadShape() override;
    HRESULT SetOriginMark(INT mark) override;
    INT GetOriginMark() override;
    INT GetTextPosition() override;
    HRESULT SetTextPosition(INT position) override;
    INT GetNumberOrder() override;
    HRESULT SetNumberOrder(INT order) override;
    INT GetBalloonOrientation() override;
    HRESULT SetBalloonOrientation(INT orientation) override;
    double GetHeadDiameter() override;
    HRESULT SetHeadDiameter(double diameter) override;
    HRESULT SetSeparator(LPCWSTR separator) override;
    LPCWSTR GetSeparator() override;
    TrmStringW GetDefaultLayerName() override;
    HRESULT MoveToDefaultLayer() override;
    TrmStringW GetTextStyle() override;
    HRESULT SetTextStyle(LPCWSTR name) override;
    double GetTextOblique() override;
    HRESULT SetTextOblique(double degrees) override;
    double GetTextHeight() override;
    HRESULT SetTextHeight(double height) override;
    double GetTextMarginX() override { return m_marginX; }
    HRESULT SetTextMarginX(double margin) override;
    double GetTextMarginY() override { return m_marginY; }
    HRESULT SetTextMarginY(double margin) override;
    INT GetTextColor() override;
    HRESULT SetTextColor(INT colour) override;
    INT GetItemCount() override { return m_items.GetSize(); }
    bool GetItem(INT index, SpcLeaderItem& item) override;
    HRESULT SetItem(INT index, const SpcLeaderItem& item) override;
    HRESULT AddItem(const SpcLeaderItem& item) override;
    HRESULT RemoveItem(INT index) override;
    HRESULT RemoveAllItems() override;
    BYTE GetAutoSort() override { return m_autoSort; }
    HRESULT SetAutoSort(BYTE sort) override;
    HRESULT SortItems() override;
    INT ResolveItemObjects(CSpecification* specification, INT mode) override;
    HRESULT SetAttachedObjectId(const trmWorkID& id) override;
    trmWorkID GetAttachedObjectId() override { return m_attachedId; }
    bool GetZone(TrmStringW& format, TrmStringW& zone, INT& number) override;
    bool GetExtents(double& width, double& height) override;
    INT SyncWithSpecification(CSpecification* specification, INT mode) override;
    trmWorkID GetOwnerObjectId() override { return m_ownerId; }
    HRESULT SetOwnerObjectId(const trmWorkID& id) override;
    trmWorkID GetSavedOwnerId() override { return m_savedOwnerId; }
    trmWorkID GetBoundLeaderId() override { return m_boundLeaderId; }
    HRESULT SetBoundLeaderId(const trmWorkID& id) override;
    bool AddToSpecification(CSpecification* specification) override;
    BYTE GetNewLeaderFlag() override { return m_newLeader; }
    HRESULT SetNewLeaderFlag(BYTE flag) override;

    // The values and order of one drawing (trmspcleaderdraw.cpp), and one block as read from a
    // stream (trmspcleaderstream.cpp).
    struct ChainLayout;
    // The frames of a chain of balloons in the drawing's plane, and the balloon's size.
    struct ChainBox {
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        double size = 0;
        bool Empty() const { return minX > maxX; }
    };
    struct LoadedBlock;

    // Drawing helpers.
    bool SetupTextAttributes(ITmGraphics* graphics);
    // The text anchor of every shown item, by item index.
    void ComputeItemAnchors(std::map<INT, TmGePoint3d>& anchors);
    // The width and height the leader is drawn with now, laid out without drawing (what `Draw`
    // records for GetExtents); false when no text context can be made to measure with.
    bool LaidOutSize(double& width, double& height);
    // The size the leader writes into the document: the laid-out size, else its last drawing's.
    void StoredSize(double& width, double& height);

    // The document holding the leader and its id; null when none.
    ITmDocument* GetLeaderDocument();
    trmWorkID GetLeaderDocumentId();
    // The owner entity (with a reference); null when the id is null or names no such entity.
    ITmSpecificationObject* GetOwnerSpecificationObject();
    // The owner entity's specification (with a reference) outside document mode; else null.
    CSpecification* GetOwnerSpecification();
    // The zone of the sheet format at a point; empty when none.
    TrmStringW GetZoneAtPoint(const TmGePoint3d& point);
    // The format, sheet number and per-item zones of the leader where it stands now, as the
    // leader writes them into its record content: the zones its records must show.
    void ComputeZones(SpcRecordContent& content);
    // The zones and links of the leader's records composed again where it stands: after its own
    // move, and after a sheet format under it changed.
    void RecordsFollowPlace();

    const SpcRecordSnapshots& Snapshots() const { return m_snapshots; }

    // What the leader must be (trmspcleadercheck.cpp): its record's zones are the zones at its
    // points, and the size it stores is the size it draws.
    void CheckInvariants(TmInvariantReport& report);
    const trmWorkID& SavedDocumentId() const { return m_savedDocumentId; }

private:

    ITmEntityParams* Params() { return getParams(); }
    INT ParamInt(INT id);
    double ParamDouble(INT id);
    double DrawableParam(INT id);
    TrmStringW DrawnTextStyle();
    void ReportUndrawableValues();
    HRESULT SetParamInt(INT id, INT value);
    HRESULT SetParamDouble(INT id, double value);
    bool FollowMove(CSpecification* specification);
    bool StoreRecordSnapshot(CSpecification* specification, INT recordId);
    void ComputeItemZones(SpcRecordContent& content, const TrmStringW& zone);
    void MatchPendingItem(const TrmStringW& name, const trmWorkID& id);
    void WriteRecordContent(CSpecification* specification);
    void ReadRecordContent(CSpecification* specification);
    void RemoveLinkedRecords(CSpecification* specification);
    void BindSnapshot(CSpecification* specification, INT recordId, SpcRecordSnapshot values,
                      TrmArray<INT>& repointed, IProjectInteraction* project, bool& matched);
    void ApplyLoaded(const LoadedBlock& block);
    void ApplyOldParameters(const LoadedBlock& block);
    void LayHead(ChainLayout& layout);
    void DrawHead(ChainLayout& layout);
    void DrawShelves(ChainLayout& layout);
    void DrawNotchedShelf(ChainLayout& layout);
    void DrawChain(ChainLayout& layout);
    void LayBareAnchors(ChainLayout& layout, std::map<INT, TmGePoint3d>& anchors);
    // How far the chain of balloons reaches from the shelf point, which way it runs and where
    // its frames lie; false for a head that is no chain of balloons.
    bool ChainReach(TmGeVector3d& along, double& length, ChainBox& box);
    // A text context to measure with (held by `context`) and the chain measured on it into
    // `layout`, nothing drawn yet; null when no context can be made.
    ITmGraphics* MeasureChain(TComPtr<ITmObject>& context, ChainLayout& layout, std::map<INT, TmGePoint3d>& anchors);
    // The position editor run on the leader; a chain that grew onto other leaders' balloons
    // moves those leaders on along it, just clear of it.
    HRESULT EditKeepingRoom(const std::function<HRESULT()>& edit);
    HRESULT EditPosition(INT recordId, const TRMVariant& value);
    void ApplyPositionCount(CSpecification* specification, INT index, double count);
    void ShowRecordInOtherLeaders(CSpecification* specification, INT recordId);
    HRESULT GetPositionProperty(LPCWSTR name, TRMVariant& value);
    HRESULT GetChoiceOrPositionInfo(LPCWSTR name, TmPropertyInfo* info);

    TmGePoint3d m_origin;
    TmGePoint3d m_shelf;
    double m_marginX = 2.0;
    double m_marginY = 2.0;
    TrmArray<SpcLeaderItem> m_items;
    trmWorkID m_attachedId;
    trmWorkID m_savedDocumentId;
    double m_drawnHeight = 0.0;
    double m_drawnWidth = 0.0;
    BYTE m_autoSort = 1;
    trmWorkID m_ownerId;
    trmWorkID m_savedOwnerId;
    trmWorkID m_boundLeaderId;
    BYTE m_newLeader = 0;
    SpcRecordSnapshots m_snapshots;
    // What was last said of stored values that cannot be drawn, so it is said once.
    TrmStringW m_undrawableReported;
};

// The interactive placement of a leader: two picks (origin and shelf point) with the shelf
// following the cursor, or one pick of an existing leader in pick mode 1.
class CSpcLeaderMaker : public IUniEntMonitorSink {
public:
    explicit CSpcLeaderMaker(const trmWorkID& leaderId);
    ~CSpcLeaderMaker();
    CSpcLeaderMaker(const CSpcLeaderMaker&) = delete;
    CSpcLeaderMaker& operator=(const CSpcLeaderMaker&) = delete;

    // True when a leader was placed (or, in another pick mode, an existing leader picked).
    bool PlaceLeader(INT pickMode);
    HRESULT OnMonitorInput(PipeGeometryItem* input, BYTE* accept, void* reserved) override;

    trmWorkID GetLeaderId() const { return m_leaderId; }
    trmWorkID GetAttachedObjectId() const { return m_hoveredId; }
    // Whether the leader placed was made by this placement.
    bool CreatedLeader() const { return m_created; }
    // A cancel removes the named leader too (its caller has just put it into the drawing).
    void SetRemoveOnCancel(bool remove) { m_removeOnCancel = remove; }

private:
    bool TakeLeader();
    bool AskFirstPoint(SpcPickContext& pick);
    bool Abandon();
    void Highlight(const trmWorkID& underCursor);
    void ReleaseAll();

    ITmDrawContext* m_context = nullptr;
    ITmSpcLeader* m_leader = nullptr;
    trmWorkID m_hoveredId;
    trmWorkID m_leaderId;
    INT m_pickMode = 0;
    INT m_state = 1;
    bool m_created = false;
    bool m_removeOnCancel = false;
    // The points of a leader that was in the drawing before, for a cancel.
    TmGePoint3d m_oldOrigin;
    TmGePoint3d m_oldShelf;
};

// The owner's specification when the owner entity exists, else the specification of the
// document (null: the active one); with a reference, null when there is none.
CSpecification* LeaderSpecification(CTmSpcLeader& leader, ITmDocument* document);
// Trace of a leader failure that the user does not see.
void ReportLeaderError(LPCWSTR text, INT line);
// The in-place edit list that a position text typed in the property grid fills.
TrmArray<SpcLeaderItem>& InPlaceEditItems();
// The sink through which the leaders of the current document hear that a sheet format was put
// in, moved, resized or erased: each one's records follow its place as after its own move.
ITmEventsSink& LeaderSheetsSink();
// Registers the check of the leaders (trmspcleadercheck.cpp), or takes it back.
void RegisterLeaderCheck(bool on);
