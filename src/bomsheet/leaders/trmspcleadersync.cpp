// Placement and editing of a position leader, and its exchange with the specification: the
// two-pick placement `CSpcLeaderMaker`, `PlaceAndEdit` and `onEdit`, the attached object and its
// components, the zones under the leader, and `SyncWithSpecification` in both directions.
#include <algorithm>
#include <vector>

#include "bomsheetmodule.h"
#include "specification/linkedfiles.h"
#include "specification/tmspecification.h"
#include "tmtyp/context.h"
#include "tmtyp/format.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"
#include "trmspcleader.h"
#include "trmspecification/spcentity.h"
#include "trmtypes.h"

namespace {

constexpr UINT kFirstPointPrompt = 57776;
constexpr UINT kNextPointPrompt = 57777;
constexpr COLORREF kHighlightColour = 0xFF0000;
constexpr DWORD kHoldHighlightState = 16;
constexpr DWORD kPartIsPlaceholder = 0x10;
constexpr DWORD kPartHidden = 0x8000000;
constexpr DWORD kPartShownAnyway = 0x2;
constexpr INT kSkipPlacement = 1;
constexpr INT kSkipEditor = 2;

// The drawing-part interface of an object (borrowed); null for another object.
ITmIfaceEB98CA4F* PartOf(const trmWorkID& id) {
    ITmObject* object = gpTmObjManager && !id.IsNull() ? gpTmObjManager->getObject(id) : nullptr;
    return object ? dynamic_cast<ITmIfaceEB98CA4F*>(object) : nullptr;
}

// The dependents view of an object (with a reference); null when it has none.
ITmIface00000002* DependentsOf(const trmWorkID& id) {
    ITmObject* object = gpTmObjManager && !id.IsNull() ? gpTmObjManager->getObject(id) : nullptr;
    ITmIface00000002* view = nullptr;
    if (object && FAILED(object->QueryInterface(IID_ITmIface00000002, reinterpret_cast<void**>(&view))))
        view = nullptr;
    return view;
}

bool HoldsObject(const TrmArray<SpcLeaderItem>& items, const trmWorkID& id) {
    for (INT i = 0; i < items.GetSize(); ++i) {
        const TRMVariant& value = items.GetData()[i].ObjectId;
        if (value.GetType() == TRMVT_WORKID && value.ToWorkID() == id)
            return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CSpcLeaderMaker

CSpcLeaderMaker::CSpcLeaderMaker(const trmWorkID& leaderId) : m_leaderId(leaderId) {}

CSpcLeaderMaker::~CSpcLeaderMaker() {
    ReleaseAll();
}

void CSpcLeaderMaker::ReleaseAll() {
    if (m_context)
        m_context->setMonitor(nullptr, nullptr);
    m_context = nullptr;
    if (m_leader)
        m_leader->Release();
    m_leader = nullptr;
}

// The leader to place: a new one committed to the document, or the one named.
bool CSpcLeaderMaker::TakeLeader() {
    if (!m_leaderId.IsNull()) {
        m_leader = GetSpcLeader(m_leaderId);
        if (m_leader) {
            m_leader->GetOriginPoint(m_oldOrigin);
            m_leader->GetShelfPoint(m_oldShelf);
        }
        return m_leader != nullptr;
    }
    TComPtr<ITmObject> object = gpTmObjManager ? gpTmObjManager->createObject(CLSID_SpcLeader) : TComPtr<ITmObject>();
    if (!object.Get() || FAILED(object->QueryInterface(IID_ITmSpcLeader, reinterpret_cast<void**>(&m_leader))) || !m_leader)
        return false;
    if (IsDocumentSpecificationMode())
        m_leader->SetNewLeaderFlag(1);
    gpTmObjManager->updateObject(m_leader, 0);
    m_leaderId = m_leader->getWorkID();
    m_created = true;
    return true;
}

// A cancelled placement takes away only a leader it made; one that was in the drawing before
// goes back to its points.
bool CSpcLeaderMaker::Abandon() {
    if (m_leader && (m_created || m_removeOnCancel)) {
        const trmWorkID id = m_leader->getWorkID();
        m_leader->Release();
        m_leader = nullptr;
        gpTmObjManager->removeObject(id);
    } else if (m_leader) {
        m_leader->SetOriginPoint(m_oldOrigin);
        m_leader->SetShelfPoint(m_oldShelf);
    }
    ReleaseAll();
    return false;
}

bool CSpcLeaderMaker::AskFirstPoint(SpcPickContext& pick) {
    TrmHashsetEx<trmWorkID> excluded;
    excluded.SetAt(m_leaderId, m_leaderId);
    m_context->setExcludedIds(excluded);
    const INT answer = m_context->getPoint(LoadModuleString(kFirstPointPrompt), 1, &pick, 0, 0);
    if (!m_hoveredId.IsNull())
        gpTmObjManager->unhighlightObject(m_hoveredId);
    return answer >= 0;
}

bool CSpcLeaderMaker::PlaceLeader(INT pickMode) {
    m_context = gpTmContext ? gpTmContext->getDrawContext() : nullptr;
    if (!m_context || !gpTmObjManager)
        return false;
    m_pickMode = pickMode;
    SpcPickContext pick;
    m_context->setMonitor(this, &pick);
    if (!TakeLeader()) {
        ReleaseAll();
        return false;
    }
    if (!AskFirstPoint(pick))
        return Abandon();
    if (m_pickMode == 0 && !m_hoveredId.IsNull())
        m_leader->SetAttachedObjectId(m_hoveredId);
    if (m_pickMode != 0 && !m_hoveredId.IsNull()) {
        // An existing leader was picked: the one made for the placement goes.
        Abandon();
        m_leaderId = m_hoveredId;
        return true;
    }
    if (pick.pointDelivered) {
        m_leader->SetOriginPoint(pick.point);
        m_leader->SetShelfPoint(pick.point);
        m_leader->MoveToDefaultLayer();
    }
    m_state = 0;
    if (m_leader->GetOriginMark() == kOriginNoLine) {
        ReleaseAll();
        return true;
    }
    if (m_context->getPoint(LoadModuleString(kNextPointPrompt), 1, &pick, 0, 0) < 0)
        return Abandon();
    if (pick.pointDelivered)
        m_leader->SetShelfPoint(pick.point);
    ReleaseAll();
    return true;
}

void CSpcLeaderMaker::Highlight(const trmWorkID& underCursor) {
    if (!m_hoveredId.IsNull() && m_hoveredId != underCursor && !m_context->testState(kHoldHighlightState)) {
        gpTmObjManager->unhighlightObject(m_hoveredId);
        m_hoveredId = trmWorkID();
    }
    if (!m_hoveredId.IsNull() || underCursor.IsNull())
        return;
    bool taken = false;
    if (m_pickMode == 0) {
        taken = PartOf(underCursor) != nullptr;
    } else if (ITmSpcLeader* leader = GetSpcLeader(underCursor)) {
        taken = true;
        leader->Release();
    }
    if (taken) {
        gpTmObjManager->highlightObject(underCursor, kHighlightColour);
        m_hoveredId = underCursor;
    }
}

HRESULT CSpcLeaderMaker::OnMonitorInput(PipeGeometryItem* input, BYTE*, void*) {
    if (!input || !m_leader)
        return S_OK;
    if (m_state == 1) {
        Highlight(input->objectId);
        return S_OK;
    }
    m_leader->SetShelfPoint(input->cursorPoint);
    if (ITmEntityHost* host = m_leader->entityHost())
        host->update();
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Placement and editing

HRESULT CTmSpcLeader::PlaceAndEdit(INT flags) {
    HRESULT result = S_OK;
    // A leader not yet in the drawing is committed first; a cancel then takes it away again.
    const bool fresh = getWorkID().IsNull();
    if (fresh && gpTmObjManager) {
        result = gpTmObjManager->updateObject(this, 0);
        if (FAILED(result))
            return result;
    }
    if (!(flags & kSkipPlacement)) {
        CSpcLeaderMaker maker(getWorkID());
        maker.SetRemoveOnCancel(fresh);
        if (!maker.PlaceLeader(0))
            result = 1;
    }
    if (result != S_OK || (flags & kSkipEditor))
        return result;
    const TRMVariant leaderId(getWorkID());
    if (ITmSpecificationObject* owner = GetOwnerSpecificationObject()) {
        owner->ShowEditor(leaderId, 1);
        owner->Release();
        return result;
    }
    if (CTmSpecification* specification = TRM_GetDocSpecification(nullptr)) {
        result = specification->ShowEditor(leaderId, 1);
        if (result == S_OK)
            specification->StoreInDocument(1);
        specification->Release();
    }
    return result;
}

namespace {

// A chain's frames seen along the way it runs: `lo`..`hi` along it, `left`..`right` across.
struct Span {
    double lo = 0, hi = 0, left = 0, right = 0;
};

Span SpanOf(const CTmSpcLeader::ChainBox& box, const TmGeVector3d& along) {
    const double xs[] = {box.minX, box.maxX};
    const double ys[] = {box.minY, box.maxY};
    Span span{1e300, -1e300, 1e300, -1e300};
    for (double x : xs) {
        for (double y : ys) {
            const double on = x * along.x + y * along.y;
            const double across = -x * along.y + y * along.x;
            span.lo = std::min(span.lo, on), span.hi = std::max(span.hi, on);
            span.left = std::min(span.left, across), span.right = std::max(span.right, across);
        }
    }
    return span;
}

// How far `theirs` must move along to stand `gap` clear of `mine`; 0 where they do not meet.
double Needed(const Span& mine, const Span& theirs, double gap) {
    constexpr double kTouch = 1e-9;
    if (theirs.right <= mine.left + kTouch || theirs.left >= mine.right - kTouch)
        return 0;
    if (theirs.hi <= mine.lo + kTouch || theirs.lo >= mine.hi + gap - kTouch)
        return 0;
    return mine.hi + gap - theirs.lo;
}

}  // namespace

// A chain grown by its editor may run onto the balloons of other leaders ahead of it. Those it
// reaches (by their frames, wherever the person put them) move on along the chain until they
// stand a quarter of a balloon clear of it, and so do the ones they reach in turn; nothing else
// moves, and a chain that shrinks moves nothing back.
HRESULT CTmSpcLeader::EditKeepingRoom(const std::function<HRESULT()>& edit) {
    TmGeVector3d along;
    double before = 0;
    ChainBox was;
    const bool chain = ChainReach(along, before, was);
    const HRESULT result = edit();
    TmGeVector3d after;
    double length = 0;
    ChainBox grown;
    ITmDocument* document = GetLeaderDocument();
    if (!chain || !document || !ChainReach(after, length, grown) || !after.isEqualTo(along))
        return result;
    const Span start = SpanOf(was, along);
    const Span mine = SpanOf(grown, along);
    if (!(mine.hi > start.hi))
        return result;
    const double gap = grown.size / 4;
    struct Other {
        ITmSpcLeader* leader;
        CTmSpcLeader* self;
        Span span;
        bool moved;
    };
    std::vector<Other> others;
    const trmWorkIDArray ids = document->objectIds();
    for (INT i = 0; i < ids.GetSize(); ++i) {
        if (ids.GetAt(i) == getWorkID())
            continue;
        ITmSpcLeader* other = GetSpcLeader(ids.GetAt(i));
        CTmSpcLeader* self = dynamic_cast<CTmSpcLeader*>(other);
        TmGeVector3d way;
        double reach = 0;
        ChainBox box;
        if (self && self->ChainReach(way, reach, box) && SpanOf(box, along).lo >= start.lo)
            others.push_back({other, self, SpanOf(box, along), false});
        else if (other)
            other->Release();
    }
    std::sort(others.begin(), others.end(), [](const Other& a, const Other& b) { return a.span.lo < b.span.lo; });
    // Each move is forward along the chain, so a pass over them all in turn settles it; a second
    // pass catches one moved onto a leader that stood before it.
    for (int pass = 0; pass < 2; ++pass) {
        for (Other& other : others) {
            double by = Needed(mine, other.span, gap);
            for (const Other& pushing : others) {
                if (&pushing != &other && pushing.moved)
                    by = std::max(by, Needed(pushing.span, other.span, gap));
            }
            if (by <= 0)
                continue;
            TmGePoint3d shelf;
            other.leader->GetShelfPoint(shelf);
            other.leader->SetShelfPoint(shelf + along * by);
            other.span.lo += by, other.span.hi += by;
            other.moved = true;
        }
    }
    for (Other& other : others) {
        if (other.moved)
            other.leader->UpdateGraphics();
        other.leader->Release();
    }
    return result;
}

HRESULT CTmSpcLeader::onEdit(const TmGePoint3d&, DWORD) {
    const TRMVariant leaderId(getWorkID());
    return EditKeepingRoom([&] {
        if (ITmSpecificationObject* owner = GetOwnerSpecificationObject()) {
            owner->ShowEditor(leaderId, 0);
            owner->Release();
            return S_OK;
        }
        if (CTmSpecification* specification = TRM_GetDocSpecification(GetLeaderDocument())) {
            if (specification->ShowEditor(leaderId, 0) == S_OK)
                specification->StoreInDocument(1);
            specification->Release();
        }
        return S_OK;
    });
}

// Outside document mode the leader is a dependent of the object it points at, so that it
// hears when the object changes or goes.
HRESULT CTmSpcLeader::SetAttachedObjectId(const trmWorkID& id) {
    writeEnabled();
    const bool documentMode = IsDocumentSpecificationMode();
    if (!documentMode) {
        if (ITmIface00000002* old = DependentsOf(m_attachedId)) {
            old->removeDependent(getWorkID(), 1);
            old->Release();
        }
    }
    m_attachedId = id;
    if (!documentMode) {
        if (ITmIface00000002* attached = DependentsOf(m_attachedId)) {
            attached->addDependent(getWorkID(), 1);
            attached->Release();
        }
    }
    return S_OK;
}

// The first item still waiting for a part of that name takes the part.
void CTmSpcLeader::MatchPendingItem(const TrmStringW& name, const trmWorkID& id) {
    for (INT i = 0; i < m_items.GetSize(); ++i) {
        SpcLeaderItem& item = m_items.ElementAt(i);
        if (item.Name == name && item.ObjectId.IsEmpty()) {
            item.ObjectId = TRMVariant(id);
            item.Pending = 0;
            return;
        }
    }
}

// The items follow the attached part and its components: pending items find their part by
// name, and every component shown in the drawing that no item holds gets an item. The second
// flag word of a part is its object flag word.
INT CTmSpcLeader::ResolveItemObjects(CSpecification*, INT) {
    bool pending = false;
    for (INT i = 0; i < m_items.GetSize() && !pending; ++i)
        pending = m_items.ElementAt(i).Pending > 0;
    ITmIfaceEB98CA4F* attached = PartOf(m_attachedId);
    if (!attached)
        return 1;
    trmWorkIDArray components;
    attached->getComponentIds(components);
    if (components.GetSize() == 0)
        components.Add(m_attachedId);
    trmWorkIDArray shown;
    for (INT c = 0; c < components.GetSize(); ++c) {
        const trmWorkID id = components.GetAt(c);
        ITmIfaceEB98CA4F* part = PartOf(id);
        if (!part)
            continue;
        if (pending && !(part->flags & kPartIsPlaceholder) && !(part->objectFlags() & kPartHidden))
            MatchPendingItem(part->name, id);
        INT index;
        if (shown.Find(id, index))
            continue;
        if (part->flags & kPartIsPlaceholder)
            m_attachedId = id;
        else if (!(part->objectFlags() & kPartHidden) || (part->flags & kPartShownAnyway))
            shown.Add(id);
    }
    for (INT s = 0; s < shown.GetSize(); ++s) {
        if (HoldsObject(m_items, shown.GetAt(s)))
            continue;
        SpcLeaderItem item;
        item.ObjectId = TRMVariant(shown.GetAt(s));
        AddItem(item);
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Zones

bool CTmSpcLeader::GetZone(TrmStringW& format, TrmStringW& zone, INT& number) {
    if (!gpTmFormatManager)
        return false;
    ITmFormat* found = gpTmFormatManager->getFormatAtPoint(m_origin, zone, GetLeaderDocument(), 0);
    if (!found)
        return false;
    format = found->getText();
    number = found->getNumber();
    return true;
}

TrmStringW CTmSpcLeader::GetZoneAtPoint(const TmGePoint3d& point) {
    TrmStringW zone;
    if (gpTmFormatManager)
        gpTmFormatManager->getFormatAtPoint(point, zone, GetLeaderDocument(), 0);
    return zone;
}

// One zone per item: the leader's own, or, with per-item zones on, the zone under each
// item's text.
void CTmSpcLeader::ComputeItemZones(SpcRecordContent& content, const TrmStringW& zone) {
    if (m_items.GetSize() == 0)
        return;
    ITmEntityParams* params = Params();
    const bool perItem = params && params->getBool(kLeaderItemZones);
    std::map<INT, TmGePoint3d> anchors;
    if (perItem)
        ComputeItemAnchors(anchors);
    for (INT i = 0; i < m_items.GetSize(); ++i) {
        const auto anchor = anchors.find(i);
        if (!perItem)
            content.SetZone(i, zone);
        else
            content.SetZone(i, anchor == anchors.end() ? TrmStringW() : GetZoneAtPoint(anchor->second));
    }
}

void CTmSpcLeader::ComputeZones(SpcRecordContent& content) {
    TrmStringW zone;
    GetZone(content.Text, zone, content.SheetNumber);
    ComputeItemZones(content, zone);
}

// ---------------------------------------------------------------------------------------------
// Exchange with the specification

bool CTmSpcLeader::StoreRecordSnapshot(CSpecification* specification, INT recordId) {
    IRecord* record = specification->GetRecord(recordId);
    if (!record)
        return false;
    SpcRecordSnapshot snapshot;
    for (INT field : kSnapshotFields) {
        TRMVariant value;
        if (record->GetField(field, value))
            snapshot[field] = value;
    }
    m_snapshots[recordId] = snapshot;
    return true;
}

// Mode 1: the items, their zones and the links of their objects go into the leader's record
// content; an object that is no longer a part shown in the drawing loses its link.
void CTmSpcLeader::WriteRecordContent(CSpecification* specification) {
    ResolveItemObjects(specification, 1);
    SpcRecordContent content;
    content.LeaderId = TRMVariant(getWorkID());
    ComputeZones(content);
    for (INT i = 0; i < m_items.GetSize(); ++i) {
        SpcLeaderItem copy = m_items.ElementAt(i);
        const trmWorkID objectId = copy.ObjectId.GetType() == TRMVT_WORKID ? copy.ObjectId.ToWorkID() : trmWorkID();
        if (!objectId.IsNull()) {
            SpcLinkEntry entry;
            if (!specification->GetLinkEntry(copy.ObjectId, entry))
                entry = SpcLinkEntry();
            if (copy.RecordId != -1)
                entry.RecordId = copy.RecordId;
            if (FillLinkEntryFromPart(entry, objectId))
                specification->SetLinkEntry(entry);
            else
                copy.ObjectId.SetEmpty();
        }
        content.Items.Add(copy);
    }
    specification->SetRecordContent(content);
}

// Mode 0: the items are rebuilt from the record content, their records found through the
// links of their objects, and the snapshots of those records refreshed.
void CTmSpcLeader::ReadRecordContent(CSpecification* specification) {
    SpcRecordContent content;
    if (!specification->GetRecordContent(TRMVariant(getWorkID()), content))
        return;
    RemoveAllItems();
    for (INT i = 0; i < content.Items.GetSize(); ++i) {
        SpcLeaderItem item = content.Items.ElementAt(i);
        item.RecordId = specification->GetItemRecordId(content, i);
        AddItem(item);
        if (!StoreRecordSnapshot(specification, item.RecordId))
            ReportLeaderError(u"Error: cant add record content to leader.", __LINE__);
    }
    if (m_items.GetSize() > 0 && m_autoSort)
        SortItems();
}

INT CTmSpcLeader::SyncWithSpecification(CSpecification* specification, INT mode) {
    if (!specification)
        return 0;
    if (mode == 1)
        WriteRecordContent(specification);
    else
        ReadRecordContent(specification);
    return 1;
}
