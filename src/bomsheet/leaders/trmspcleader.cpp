// The position leader entity: its data and items, its display parameters, grips and
// transforms, layer, platform notifications, and the binding of a copied leader to a
// specification.
#include "trmspcleader.h"

#include <cmath>
#include <vector>

#include "bomsheetmodule.h"
#include "resource.h"
#include "specification/tmspecification.h"
#include "tmtyp/defparams.h"
#include "tmtyp/document.h"
#include "tmtyp/entityparams.h"
#include "tmtyp/events.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/stylemanager.h"
#include "trmspecification/spcentity.h"
#include "trmtypes.h"
#include "uxctl/uxctl.h"

namespace {

constexpr INT kNotifyWriteEnabled = 1;
constexpr INT kNotifyScaleChanged = 256;
constexpr INT kEventLeaderCopied = 2048;
constexpr INT kRecordLinkedFlag = 0x2;

// Orders by position and then by record id, so items that share a position still have a fixed
// order: position 2 with record 7, position 2 with record 9, position 3 with record 1.
bool ItemLess(const SpcLeaderItem& a, const SpcLeaderItem& b) {
    return a.Position != b.Position ? a.Position < b.Position : a.RecordId < b.RecordId;
}

// An item's object id may hold something other than a work id. It then counts as null, which
// OnLinkedObjectEvent skips.
trmWorkID ItemObjectId(const SpcLeaderItem& item) {
    return item.ObjectId.GetType() == TRMVT_WORKID ? item.ObjectId.ToWorkID() : trmWorkID();
}

// The display values a leader is drawn with, and the bounds the drawing takes them within.
struct DrawableBounds {
    INT id;
    LPCWSTR name;
    double least, most, fallback;
    bool zeroIsDefault = false;  // 0 stands for the leader's own default
};
constexpr DrawableBounds kDrawableBounds[] = {
    {kLeaderTextHeight, u"Text height", kLeastTextHeight, kLargestSize, 3.5},
    {kLeaderTextOblique, u"Text oblique", -kLargestOblique, kLargestOblique, 0.0},
    {kLeaderOriginPointSize, u"Origin point size", 0.0, kLargestSize, 0.0},
    // 0 draws the balloon three text heights wide; a head smaller than the least one is no
    // balloon at all.
    {kLeaderHeadDiameter, u"Head diameter", kLeastHeadDiameter, kLargestSize, 0.0, true},
};

// Null for a parameter that has no bounds; DrawableParam then uses its value as stored.
const DrawableBounds* BoundsOf(INT id) {
    for (const DrawableBounds& bounds : kDrawableBounds) {
        if (bounds.id == id)
            return &bounds;
    }
    return nullptr;
}

// NaN and the infinities fail first. Only the head diameter sets zeroIsDefault, so 0 passes there
// whatever its least value is.
bool Drawable(const DrawableBounds& bounds, double value) {
    return std::isfinite(value) && ((bounds.zeroIsDefault && value == 0) || (value >= bounds.least && value <= bounds.most));
}


// What a leader is drawn with where its own value cannot be: the document's default.
double DefaultOf(const DrawableBounds& bounds) {
    // The current document's defaults are used when there is a document, else the program-wide
    // ones; with neither, the fixed fallback remains.
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getDocument() : nullptr;
    ITmDefParamManager* params = document ? document->getParams() : gpTmDefParamManager;
    const double value = params ? params->getDouble(bounds.id, kTmScopeDocument) : bounds.fallback;
    // A default can be out of bounds too. A text height default that cannot be drawn gives way to
    // 3.5.
    return Drawable(bounds, value) ? value : bounds.fallback;
}

// The value the leader holds itself, from its file or set on it, rather than a default.
bool OwnValue(ITmEntityParams* params, INT id, TRMVariant& value) {
    // Only this type lets its stored values be seen. With another kind of parameter set, or none,
    // the leader counts as having no value of its own.
    const auto* own = dynamic_cast<TmEntityParamSet*>(params);
    if (!own)
        return false;
    const auto found = own->values().find(id);
    if (found == own->values().end())
        return false;
    value = found->second;
    return true;
}

// An empty name stands for the default style and counts as known. So does each name when there is
// no style manager to ask.
bool KnownTextStyle(const TrmStringW& name) {
    return name.IsEmpty() || !gpTmStyleManager || gpTmStyleManager->getStyleByName(name);
}

}  // namespace

HRESULT CreateSpcLeaderObject(ITmObject** out) {
    if (!out)
        return E_POINTER;
    CTmSpcLeader* leader = new CTmSpcLeader;
    *out = static_cast<ITmObject*>(leader);
    return S_OK;
}

void ReportLeaderError(LPCWSTR text, INT line) {
    TrmReportHResult(0xCCCCCCCC, text, "trmspcleader", line);
}

CSpecification* LeaderSpecification(CTmSpcLeader& leader, ITmDocument* document) {
    if (ITmSpecificationObject* owner = leader.GetOwnerSpecificationObject()) {
        CSpecification* specification = owner->GetSpecification();
        // The owner can be released first, because GetSpecification gives the specification a
        // reference of its own, the one that RecordsFollowPlace releases after use.
        owner->Release();
        return specification;
    }
    return TRM_GetDocSpecification(document);
}

CTmSpcLeader::CTmSpcLeader() {
    addInterface(IID_ITmSpcLeader, static_cast<ITmSpcLeader*>(this));
}

CTmSpcLeader::~CTmSpcLeader() = default;

HRESULT CTmSpcLeader::QueryInterface(REFIID iid, void** object) {
    // The cast matters: the ITmSpcLeader part of the object can have another address than the
    // object itself. A null `object` is left to the base class.
    if (object && iid == IID_ITmSpcLeader) {
        *object = static_cast<ITmSpcLeader*>(this);
        AddRef();
        return S_OK;
    }
    return ITmEntity::QueryInterface(iid, object);
}

// ---------------------------------------------------------------------------------------------
// Points and parameters

HRESULT CTmSpcLeader::GetOriginPoint(TmGePoint3d& point) {
    point = m_origin;
    return S_OK;
}

HRESULT CTmSpcLeader::SetOriginPoint(const TmGePoint3d& point) {
    // The entity is opened for writing before the member changes; the other setters keep the same
    // order.
    writeEnabled();
    // Points go through OnDrawingPlane before they are stored, as they do in TransformBy and
    // MoveGripPoints. A new way of setting them must do the same.
    m_origin = OnDrawingPlane(point);
    return S_OK;
}

HRESULT CTmSpcLeader::GetShelfPoint(TmGePoint3d& point) {
    point = m_shelf;
    return S_OK;
}

HRESULT CTmSpcLeader::SetShelfPoint(const TmGePoint3d& point) {
    writeEnabled();
    m_shelf = OnDrawingPlane(point);
    return S_OK;
}

INT CTmSpcLeader::ParamInt(INT id) {
    ITmEntityParams* params = Params();
    return params ? params->getInt(id) : 0;
}

double CTmSpcLeader::ParamDouble(INT id) {
    ITmEntityParams* params = Params();
    return params ? params->getDouble(id) : 0.0;
}

// Without a parameter set nothing is stored and the result is still S_OK, so success alone does
// not show that the value was kept. SetParamDouble and the string setters answer in the same way.
HRESULT CTmSpcLeader::SetParamInt(INT id, INT value) {
    writeEnabled();
    ITmEntityParams* params = Params();
    return params ? params->setInt(id, value) : S_OK;
}

HRESULT CTmSpcLeader::SetParamDouble(INT id, double value) {
    writeEnabled();
    ITmEntityParams* params = Params();
    return params ? params->setDouble(id, value) : S_OK;
}

// The four sizes and angles listed in kDrawableBounds are read through DrawableParam, so the
// drawing gets a value it can use. The integer parameters are read as they are.
double CTmSpcLeader::GetOriginPointSize() { return DrawableParam(kLeaderOriginPointSize); }
HRESULT CTmSpcLeader::SetOriginPointSize(double size) { return SetParamDouble(kLeaderOriginPointSize, size); }
INT CTmSpcLeader::GetHeadShape() { return ParamInt(kLeaderHeadShape); }
HRESULT CTmSpcLeader::SetHeadShape(INT shape) { return SetParamInt(kLeaderHeadShape, shape); }
INT CTmSpcLeader::GetOriginMark() { return ParamInt(kLeaderOriginMark); }
HRESULT CTmSpcLeader::SetOriginMark(INT mark) { return SetParamInt(kLeaderOriginMark, mark); }
INT CTmSpcLeader::GetTextPosition() { return ParamInt(kLeaderTextPosition); }
HRESULT CTmSpcLeader::SetTextPosition(INT position) { return SetParamInt(kLeaderTextPosition, position); }
INT CTmSpcLeader::GetNumberOrder() { return ParamInt(kLeaderNumberOrder); }
HRESULT CTmSpcLeader::SetNumberOrder(INT order) { return SetParamInt(kLeaderNumberOrder, order); }
INT CTmSpcLeader::GetBalloonOrientation() { return ParamInt(kLeaderBalloonOrientation); }
HRESULT CTmSpcLeader::SetBalloonOrientation(INT orientation) { return SetParamInt(kLeaderBalloonOrientation, orientation); }
double CTmSpcLeader::GetTextOblique() { return DrawableParam(kLeaderTextOblique); }
HRESULT CTmSpcLeader::SetTextOblique(double degrees) { return SetParamDouble(kLeaderTextOblique, degrees); }
double CTmSpcLeader::GetTextHeight() { return DrawableParam(kLeaderTextHeight); }
HRESULT CTmSpcLeader::SetTextHeight(double height) { return SetParamDouble(kLeaderTextHeight, height); }
INT CTmSpcLeader::GetTextColor() { return ParamInt(kLeaderTextColor); }
HRESULT CTmSpcLeader::SetTextColor(INT colour) { return SetParamInt(kLeaderTextColor, colour); }

double CTmSpcLeader::GetHeadDiameter() {
    const double stored = DrawableParam(kLeaderHeadDiameter);
    // A diameter of 0 means three text heights: with a text height of 3.5 the head is 10.5 wide,
    // while a stored 12 stays 12. The height comes from GetTextHeight and is therefore already
    // within its bounds.
    return stored == 0.0 ? 3.0 * GetTextHeight() : stored;
}

HRESULT CTmSpcLeader::SetHeadDiameter(double diameter) {
    return SetParamDouble(kLeaderHeadDiameter, diameter);
}

HRESULT CTmSpcLeader::SetSeparator(LPCWSTR separator) {
    writeEnabled();
    ITmEntityParams* params = Params();
    return params ? params->setString(kLeaderSeparator, separator) : S_OK;
}

LPCWSTR CTmSpcLeader::GetSeparator() {
    // One buffer serves all leaders. The returned pointer holds only until the next call, on this
    // leader or another, so copy the text before asking again.
    static TrmStringW separator;
    separator.Empty();
    if (ITmEntityParams* params = Params())
        params->getString(separator, kLeaderSeparator);
    return separator.GetString();
}

TrmStringW CTmSpcLeader::GetTextStyle() {
    TrmStringW name;
    if (ITmEntityParams* params = Params())
        params->getString(name, kLeaderTextStyle);
    return name;
}

// A style the drawing lacks (a file from elsewhere) draws with the default one.
TrmStringW CTmSpcLeader::DrawnTextStyle() {
    const TrmStringW name = GetTextStyle();
    return KnownTextStyle(name) ? name : TrmStringW();
}

// A value read from a file that the property grid would refuse is not drawn: the leader is
// drawn with the default instead, and the stored value stays as it is until one is set.
double CTmSpcLeader::DrawableParam(INT id) {
    TRMVariant own;
    const DrawableBounds* bounds = BoundsOf(id);
    // Three cases read the parameter as usual: it has no bounds, the leader holds no value of its
    // own, or its own value can be drawn. Only an own value out of bounds is replaced.
    if (!bounds || !OwnValue(Params(), id, own) || Drawable(*bounds, own.ToDouble()))
        return ParamDouble(id);
    return DefaultOf(*bounds);
}

// Said once for each value, the first time the leader is shown or its properties are read.
void CTmSpcLeader::ReportUndrawableValues() {
    TrmStringW leader;
    for (INT i = 0; i < m_items.GetSize(); ++i) {
        if (!leader.IsEmpty())
            leader += u", ";
        // Names the leader in the messages by its labels. An item without a label shows as "x", so
        // labels "12", empty and "14" give "12, x, 14".
        leader += m_items.ElementAt(i).Label.IsEmpty() ? TrmStringW(u"x") : m_items.ElementAt(i).Label;
    }
    std::vector<TrmStringW> messages;
    for (const DrawableBounds& bounds : kDrawableBounds) {
        TRMVariant own;
        if (!OwnValue(Params(), bounds.id, own) || Drawable(bounds, own.ToDouble()))
            continue;
        TrmStringW message;
        // A default diameter of 0 would tell the reader nothing, so this message gives the width
        // really drawn, such as 10.5 for a text height of 3.5.
        if (bounds.zeroIsDefault && DefaultOf(bounds) == 0)
            message.Format(LoadModuleString(IDS_LEADER_STORED_HEAD_DIAMETER).GetString(), leader.GetString(),
                           ShortestNumberText(own.ToDouble()).GetString(), ShortestNumberText(GetHeadDiameter()).GetString());
        else
            message.Format(LoadModuleString(IDS_LEADER_STORED_UNDRAWABLE).GetString(), leader.GetString(), bounds.name,
                           ShortestNumberText(own.ToDouble()).GetString(), ShortestNumberText(DefaultOf(bounds)).GetString());
        messages.push_back(message);
    }
    TRMVariant own;
    const TrmStringW style = OwnValue(Params(), kLeaderTextStyle, own) ? own.ToText() : TrmStringW();
    if (!KnownTextStyle(style)) {
        TrmStringW message;
        message.Format(LoadModuleString(IDS_LEADER_STORED_NO_STYLE).GetString(), leader.GetString(), style.GetString());
        messages.push_back(message);
    }
    // The joined text serves as the memory of what was said. The same faults stay silent, and a
    // changed value gives a new text and is shown. Once nothing is wrong the text is empty, so a
    // fault that comes back later is reported again.
    TrmStringW all;
    for (const TrmStringW& message : messages)
        all += message;
    if (all == m_undrawableReported)
        return;
    // Remembered before anything is shown: if showing a message makes the leader redraw and brings
    // control back here, the second call finds the same text and returns.
    m_undrawableReported = all;
    for (const TrmStringW& message : messages)
        ShowSpcMessage(message, MB_ICONWARNING);
}

HRESULT CTmSpcLeader::SetTextStyle(LPCWSTR name) {
    writeEnabled();
    ITmEntityParams* params = Params();
    if (!params)
        return S_OK;
    // A null or empty name resets the parameter instead of storing an empty string as the leader's
    // own value.
    return name && *name ? params->setString(kLeaderTextStyle, name) : params->resetValue(kLeaderTextStyle);
}

HRESULT CTmSpcLeader::SetTextMarginX(double margin) {
    writeEnabled();
    m_marginX = margin;
    return S_OK;
}

HRESULT CTmSpcLeader::SetTextMarginY(double margin) {
    writeEnabled();
    m_marginY = margin;
    return S_OK;
}

TrmStringW CTmSpcLeader::GetDefaultLayerName() {
    return gpTmDefParamManager ? gpTmDefParamManager->getString(kLeaderDefaultLayer, kTmScopeDocument) : TrmStringW();
}

HRESULT CTmSpcLeader::MoveToDefaultLayer() {
    ITmEntityPart* part = entityPart();
    if (!part)
        return S_OK;
    // The configured layer comes first; without one, the style manager's current name is used. A
    // leader without an entity part has no layer to set, and the call still succeeds.
    TrmStringW name = GetDefaultLayerName();
    if (name.IsEmpty() && gpTmStyleManager)
        gpTmStyleManager->getCurrentName(name);
    return part->setLayer(name);
}

// ---------------------------------------------------------------------------------------------
// Items and flags

bool CTmSpcLeader::GetItem(INT index, SpcLeaderItem& item) {
    // A bad index leaves `item` as the caller had it, so the result must be checked before the
    // item is used.
    if (index < 0 || index >= m_items.GetSize())
        return false;
    item = m_items.ElementAt(index);
    return true;
}

HRESULT CTmSpcLeader::SetItem(INT index, const SpcLeaderItem& item) {
    // Checked before writeEnabled, so that a refused call does not open the leader for writing.
    if (index < 0 || index >= m_items.GetSize())
        return E_INVALIDARG;
    writeEnabled();
    m_items.ElementAt(index) = item;
    return S_OK;
}

HRESULT CTmSpcLeader::AddItem(const SpcLeaderItem& item) {
    writeEnabled();
    m_items.Add(item);
    return S_OK;
}

HRESULT CTmSpcLeader::RemoveItem(INT index) {
    writeEnabled();
    // An index out of range is no error here: nothing is removed and the result is still S_OK,
    // unlike SetItem.
    if (index >= 0 && index < m_items.GetSize())
        m_items.RemoveAt(index);
    return S_OK;
}

HRESULT CTmSpcLeader::RemoveAllItems() {
    writeEnabled();
    m_items.RemoveAll();
    // The snapshots go with the items. Otherwise AddToSpecification would create records that no
    // item names.
    m_snapshots.clear();
    return S_OK;
}

HRESULT CTmSpcLeader::SetAutoSort(BYTE sort) {
    writeEnabled();
    m_autoSort = sort;
    return S_OK;
}

// A stable insertion sort: leaders hold a handful of items.
HRESULT CTmSpcLeader::SortItems() {
    writeEnabled();
    for (INT i = 1; i < m_items.GetSize(); ++i) {
        // Each item moves back while it sorts strictly before its neighbour, so equal items keep
        // their order. Positions 3, 1, 2 become 1, 3, 2 and then 1, 2, 3.
        for (INT k = i; k > 0 && ItemLess(m_items.ElementAt(k), m_items.ElementAt(k - 1)); --k) {
            const SpcLeaderItem moved = m_items.ElementAt(k);
            m_items.ElementAt(k) = m_items.ElementAt(k - 1);
            m_items.ElementAt(k - 1) = moved;
        }
    }
    return S_OK;
}

HRESULT CTmSpcLeader::SetOwnerObjectId(const trmWorkID& id) {
    writeEnabled();
    m_ownerId = id;
    return S_OK;
}

HRESULT CTmSpcLeader::SetBoundLeaderId(const trmWorkID& id) {
    writeEnabled();
    m_boundLeaderId = id;
    return S_OK;
}

HRESULT CTmSpcLeader::SetNewLeaderFlag(BYTE flag) {
    writeEnabled();
    m_newLeader = flag;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Document and owner

ITmDocument* CTmSpcLeader::GetLeaderDocument() {
    ITmEntityHost* host = entityHost();
    return host ? host->getDocument() : nullptr;
}

trmWorkID CTmSpcLeader::GetLeaderDocumentId() {
    ITmDocument* document = GetLeaderDocument();
    return document ? document->getId() : trmWorkID();
}

ITmSpecificationObject* CTmSpcLeader::GetOwnerSpecificationObject() {
    // A null owner id means that no specification entity owns this leader. Otherwise the caller
    // gets a reference that it must release.
    return m_ownerId.IsNull() ? nullptr : GetSpcEntity(m_ownerId);
}

CSpecification* CTmSpcLeader::GetOwnerSpecification() {
    // In document mode the owner is not asked, even if an owner id is set. Outside it, the caller
    // must release the specification it gets.
    if (IsDocumentSpecificationMode())
        return nullptr;
    ITmSpecificationObject* owner = GetOwnerSpecificationObject();
    if (!owner)
        return nullptr;
    CSpecification* specification = owner->GetSpecification();
    owner->Release();
    return specification;
}

// ---------------------------------------------------------------------------------------------
// Geometric edits

// The zones and links of the leader's records follow its place wherever they are kept: in the
// owner entity's specification, else in the document's (where the document keeps it, or a
// document of the other host kind does), which is stored back so that the command's undo takes
// the zones back with it. The check reads the records where this writes them.
void CTmSpcLeader::RecordsFollowPlace() {
    // Records are found by the leader's work id, so a leader that has none yet cannot have any to
    // update.
    if (getWorkID().IsNull())
        return;
    if (ITmSpecificationObject* owner = GetOwnerSpecificationObject()) {
        if (CSpecification* specification = owner->GetSpecification()) {
            FollowMove(specification);
            specification->Release();
        }
        owner->Release();
        // An owner settles the matter even when it has no specification; the document's is not
        // tried after it.
        return;
    }
    // The variant that does not create is used, so that moving a leader never adds a specification
    // to a document without one.
    CTmSpecification* specification = TRM_GetDocSpecificationWithoutCreate(GetLeaderDocument());
    if (!specification)
        return;
    SpcRecordContent content;
    // Stored only if the specification holds content for this leader and UpdateLinks reports true;
    // otherwise a move writes nothing to the document.
    if (specification->GetRecordContent(TRMVariant(getWorkID()), content) && FollowMove(specification))
        specification->StoreInDocument(1);
    specification->Release();
}

bool CTmSpcLeader::FollowMove(CSpecification* specification) {
    // The sync runs before the links are updated, and only the answer of UpdateLinks is passed on.
    SyncWithSpecification(specification, 1);
    return specification->UpdateLinks(getWorkID(), m_attachedId);
}

namespace {

// A sheet's change moves no leader, but the zone under it may be another now: each leader of the
// document takes it as it takes its own move.
class CLeaderSheetsSink final : public ITmEventsSink {
public:
    HRESULT onDocumentEvent(INT code, TmParamEditRecord*, HWND) override {
        // The event does not say which document it concerns, so the current one is taken.
        ITmDocument* document = gpTmDocManager ? gpTmDocManager->getCurrentDocument() : nullptr;
        if (code != kTmDocumentEventSheetsChanged || !document)
            return S_OK;
        const trmWorkIDArray ids = document->objectIds();
        for (INT i = 0; i < ids.GetSize(); ++i) {
            // The cast picks the leaders out of all the document's objects, and an id that finds
            // no object drops out here too.
            if (auto* leader = dynamic_cast<CTmSpcLeader*>(document->findObject(ids.GetAt(i))))
                leader->RecordsFollowPlace();
        }
        return S_OK;
    }
};

}  // namespace

ITmEventsSink& LeaderSheetsSink() {
    // Created on the first call and kept until the program ends, so whoever registers the sink may
    // hold on to the reference.
    static CLeaderSheetsSink sink;
    return sink;
}

HRESULT CTmSpcLeader::TransformBy(const TmGeMatrix3d& matrix) {
    writeEnabled();
    // Both points are moved before the records are updated, since RecordsFollowPlace works from
    // the new place.
    m_origin = OnDrawingPlane(m_origin.transformBy(matrix));
    m_shelf = OnDrawingPlane(m_shelf.transformBy(matrix));
    RecordsFollowPlace();
    return S_OK;
}

HRESULT CTmSpcLeader::GetGripPoints(TrmArray<TmGePoint3d>& points, INT flags) {
    // The order is a contract with MoveGripPoints: index 0 is the origin and index 1 the shelf. A
    // leader drawn without a line offers no shelf grip.
    points.Add(m_origin);
    if (!flags && GetOriginMark() != kOriginNoLine)
        points.Add(m_shelf);
    return S_OK;
}

HRESULT CTmSpcLeader::MoveGripPoints(const TrmArray<INT>& indexes, const TmGeVector3d& offset) {
    if (indexes.GetSize() == 0)
        return S_OK;
    writeEnabled();
    // Only the first index counts: with indexes 0 and 1 the origin moves and the shelf stays.
    const INT index = indexes.GetAt(0);
    if (index == 0) {
        m_origin = OnDrawingPlane(m_origin + offset);
        // Without a line the shelf has no grip of its own, so it has to be put back on the origin
        // whenever the origin moves.
        if (GetOriginMark() == kOriginNoLine)
            m_shelf = m_origin;
    } else if (index == 1) {
        m_shelf = OnDrawingPlane(m_shelf + offset);
    }
    RecordsFollowPlace();
    return S_OK;
}

// A leader that shows nothing goes to the layer that is not plotted, and comes back once it
// shows an item again.
HRESULT CTmSpcLeader::UpdateLayer() {
    if (ITmEntityPart* part = entityPart()) {
        bool anyShown = false;
        // The search stops at the first shown item. A leader with no items counts as showing
        // nothing.
        for (INT i = 0; i < m_items.GetSize() && !anyShown; ++i)
            anyShown = m_items.ElementAt(i).Shown != 0;
        TrmStringW layer;
        part->getLayer(layer);
        // Only a leader that lies on the unplotted layer is brought back; one that the user put on
        // some other layer stays there.
        if (anyShown && layer == TmGetUnplottedLayerName())
            MoveToDefaultLayer();
        else if (!anyShown)
            part->setLayer(TmGetUnplottedLayerName());
    }
    // A leader that is bound to none yet is bound to itself as soon as it has an id. A binding it
    // already has is kept.
    if (!getWorkID().IsNull() && m_boundLeaderId.IsNull())
        m_boundLeaderId = getWorkID();
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Platform notifications

HRESULT CTmSpcLeader::OnNotify(INT code, void*) {
    if (code == kNotifyWriteEnabled)
        return writeEnabled();
    // Takes the style manager's scale, or 1 when there is no manager. Other codes answer
    // E_NOTIMPL, so the sender can tell that nothing was done.
    if (code == kNotifyScaleChanged)
        return SetScale(gpTmStyleManager ? gpTmStyleManager->getScale(true) : 1.0);
    return E_NOTIMPL;
}

HRESULT CTmSpcLeader::OnEvent(INT code) {
    if (code != kEventLeaderCopied)
        return S_OK;
    const trmWorkID document = GetLeaderDocumentId();
    // Only a leader that already has both a document and an id of its own is noted as a copy.
    if (!document.IsNull() && !getWorkID().IsNull())
        AddCopiedLeader(document, getWorkID());
    return S_OK;
}

// The records the leader named and nothing else uses leave the specification; the others
// lose their linked mark when no link refers to them any more.
void CTmSpcLeader::RemoveLinkedRecords(CSpecification* specification) {
    for (INT i = 0; i < m_items.GetSize(); ++i) {
        const INT recordId = m_items.ElementAt(i).RecordId;
        if (recordId == -1)
            continue;
        // A record that nothing uses is removed as a whole, so there is no flag left to clear and
        // the loop goes on.
        if (!specification->IsRecordUsed(recordId)) {
            specification->RemoveRecord(recordId);
            continue;
        }
        TRMVariant flags;
        IRecord* record = specification->IsRecordLinked(recordId) ? nullptr : specification->GetRecord(recordId);
        // Clears the linked bit and keeps the rest: flags 3 become 1. Flags that are missing or
        // not an integer are left untouched.
        if (record && record->GetField(kSpcFieldFlags, flags) && flags.GetType() == TRMVT_INT)
            record->SetField(kSpcFieldFlags, TRMVariant(flags.ToInt() & ~kRecordLinkedFlag));
    }
}

HRESULT CTmSpcLeader::OnLinkedObjectEvent(ITmObject* object, INT kind) {
    // Linked objects matter here only outside document mode; inside it the event is accepted and
    // ignored.
    if (IsDocumentSpecificationMode())
        return S_OK;
    if (!object)
        return E_INVALIDARG;
    CSpecification* specification = GetOwnerSpecification();
    if (!specification)
        return S_OK;
    const TRMVariant leaderId(getWorkID());
    if (kind == kLinkedObjectChanged) {
        // A changed object means that the leader is entered anew. The link entries of its items
        // and its old content go first, then the links are made to the changed object, the content
        // is written again, and the last sync runs in mode 0. Entering the new state before
        // removing the old would delete part of it.
        for (INT i = 0; i < m_items.GetSize(); ++i) {
            const trmWorkID id = ItemObjectId(m_items.ElementAt(i));
            if (!id.IsNull())
                specification->RemoveLinkEntry(TRMVariant(id));
        }
        specification->RemoveRecordContent(leaderId);
        SyncWithSpecification(specification, 1);
        specification->UpdateLinks(getWorkID(), object->getWorkID());
        specification->UpdateRecordContent(leaderId);
        SyncWithSpecification(specification, 0);
    } else if (kind == kLinkedObjectErased) {
        specification->RemoveLinkEntry(TRMVariant(object->getWorkID()));
        // The leader's own content leaves first, so that it no longer stands in the specification
        // when RemoveLinkedRecords asks which records are still used.
        specification->RemoveRecordContent(leaderId);
        RemoveLinkedRecords(specification);
        // The platform holds the leader through its own callback, so it may leave the document here.
        if (gpTmObjManager)
            gpTmObjManager->removeObject(getWorkID());
    }
    // Gives back the reference that GetOwnerSpecification returned, after both kinds of event.
    specification->Release();
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Binding to a specification

// One snapshot's record: recreated under its old id when free, else matched by name, mark and
// performance, else made new; the item that named it follows it.
void CTmSpcLeader::BindSnapshot(CSpecification* specification, INT recordId, SpcRecordSnapshot values,
                                TrmArray<INT>& repointed, IProjectInteraction* project, bool& matched) {
    // The old position number is not carried over. `values` is this call's own copy, so the
    // snapshot kept in the leader stays as it was.
    values[kSpcFieldPosition] = TRMVariant(0);
    INT target = specification->AddRecord(recordId);
    bool found = false;
    // -1 means that the old id could not be had. Only then is an existing record looked for, first
    // in any partition and then in the snapshot's own.
    if (target == -1) {
        const auto text = [&values](INT field) {
            const auto found = values.find(field);
            return found == values.end() ? TrmStringW() : found->second.ToText();
        };
        const TrmStringW name = text(kSpcFieldName);
        const TrmStringW mark = text(kSpcFieldMark);
        const auto performance = values.find(kSpcFieldPerformance);
        // A snapshot without a performance searches with -1, and one without a partition passes -2
        // below.
        const INT execution = performance == values.end() ? -1 : performance->second.ToInt();
        const auto partition = values.find(kSpcFieldPartition);
        target = specification->FindRecordAnyPartition(name, mark, execution);
        if (target < 0)
            target = specification->FindRecordByNameMark(name, mark, execution, 0, partition == values.end() ? -2 : partition->second.ToInt());
        found = target >= 0;
        if (!found)
            target = specification->AddRecord(-1);
    }
    if (target < 0) {
        // Without a record nothing else can be done for this snapshot: its item keeps the old id,
        // and the remaining snapshots are still bound.
        ReportLeaderError(u"Error: cant create record.", __LINE__);
        return;
    }
    // Gathered over all the snapshots: a single match is enough to make AddToSpecification run its
    // second sync.
    matched = matched || found;
    if (target != recordId) {
        INT index = -1;
        for (INT i = 0; i < m_items.GetSize() && index < 0; ++i) {
            INT unused;
            // An item that was already given its new id must not be taken again. If record 5
            // became 7 and the next snapshot is that of an old record 7, the first item now names
            // 7 too, but belongs to the earlier snapshot; `repointed` keeps it out of the search.
            if (m_items.ElementAt(i).RecordId == recordId && !repointed.Find(i, unused))
                index = i;
        }
        if (index >= 0) {
            m_items.ElementAt(index).RecordId = target;
            repointed.Add(index);
        } else if (m_items.GetSize() > 0) {
            ReportLeaderError(u"Error: cant find item with old record id.", __LINE__);
        }
    }
    for (const auto& [field, value] : values) {
        // Only a record created here receives the snapshot's values. A matched one belongs to the
        // specification already and keeps its own.
        if (!found && !specification->SetRecordField(target, field, value))
            ReportLeaderError(u"Error: cant set record data.", __LINE__);
    }
    // The project is told about a matched record as well as a new one.
    if (project)
        project->recordAdded(m_ownerId, target);
}

bool CTmSpcLeader::AddToSpecification(CSpecification* specification) {
    if (!specification) {
        // A null specification is refused before the leader is opened for writing, so nothing has
        // changed yet.
        ReportLeaderError(u"Error: null specification pointer.", __LINE__);
        return false;
    }
    writeEnabled();
    m_ownerId = specification->GetOwnerId();
    // In document mode there is no project to tell. The pointer stays null, and BindSnapshot
    // checks it.
    IProjectInteraction* project = IsDocumentSpecificationMode() ? nullptr : CreateProjectInteraction();
    TrmArray<INT> repointed;
    bool matched = false;
    // The loop runs over a copy, so a change to m_snapshots while records are being bound cannot
    // disturb it.
    const SpcRecordSnapshots snapshots = m_snapshots;
    for (const auto& [recordId, values] : snapshots)
        BindSnapshot(specification, recordId, values, repointed, project, matched);
    if (project)
        project->Release();
    SyncWithSpecification(specification, 1);
    // A matched record kept its own values, which may differ from what the leader carries, so one
    // more sync in mode 0 follows. When all the records were made from the snapshots it is left
    // out.
    if (matched)
        SyncWithSpecification(specification, 0);
    // A copy's records show its zone beside those of the leaders they were on already.
    specification->ApplyLeaderZones(specification->LeaderRecordIds(TRMVariant(getWorkID())));
    // From here the leader is bound to itself; a binding that it brought along is replaced.
    m_boundLeaderId = getWorkID();
    return true;
}
