/*
 * Keeps specifications in step with the leaders that show their records, as leaders are loaded,
 * added, copied or erased and as parameters change. Loaded and copied leaders are first queued per
 * document in static maps; the utilities object later binds the loaded ones to entities, and a
 * document event binds the copied ones. Additions and erasures are handled at once.
 * IsDocumentSpecificationMode decides whether a change goes to the document's own specification or
 * to that of an owning entity. Leader, entity, specification and project pointers are reference
 * counted by hand, so each path has to release what it obtained.
 */
#include "specevents.h"

#include "bomsheetmodule.h"
#include "tmspecification.h"
#include "tmtyp/events.h"
#include "tmtyp/defparams.h"
#include "tmtyp/document.h"
#include "tmtyp/objmanager.h"
#include "trmspecification/spcentity.h"
#include "trmspecification/spcleader.h"
#include "trmspecification/spcservices.h"
#include "trmtypes.h"

namespace {

constexpr INT kDocumentEventCopiedLeaders = 13;
constexpr INT kTemplateParameter = 5042;
constexpr INT kRefreshParameter = 5064;
constexpr INT kCountsFromLeadersParameter = 5066;
constexpr DWORD kObjectFlagNoEvents = 0x10;

using LeaderLists = TrmMapEx<trmWorkID, const trmWorkID&, trmWorkIDArray, const trmWorkIDArray&>;

// Keyed by document id, with the leaders waiting for RefreshObjectRecords as the value. The static
// is built on first use, so it does not depend on initialization order between source files.
LeaderLists& LoadedLeadersByDocument() {
    static LeaderLists lists(10);
    return lists;
}

LeaderLists& CopiedLeadersByDocument() {
    static LeaderLists lists(10);
    return lists;
}

// The leader interface of an object, with a reference; null for another object.
ITmSpcLeader* LeaderOf(const trmWorkID& id) {
    // A null id or a missing manager skips the lookup, so callers may pass an unset id. If the
    // object does not support the interface the query leaves the result null, and callers release
    // only a non-null result.
    ITmObject* object = id.IsNull() || !gpTmObjManager ? nullptr : gpTmObjManager->getObject(id);
    ITmSpcLeader* leader = nullptr;
    if (object)
        object->QueryInterface(IID_ITmSpcLeader, reinterpret_cast<void**>(&leader));
    return leader;
}

// A break at any link of the chain gives a null id. Two objects without a document would therefore
// compare equal, which is why callers make sure the document id is not null before relying on a
// match.
trmWorkID DocumentOf(const trmWorkID& objectId) {
    ITmObject* object = gpTmObjManager ? gpTmObjManager->getObject(objectId) : nullptr;
    ITmDocument* document = object && object->platformPart() ? object->platformPart()->getDocument() : nullptr;
    return document ? document->getId() : trmWorkID();
}

trmWorkIDArray EntitiesOfDrawing() {
    trmWorkIDArray ids;
    if (gpTmObjManager)
        gpTmObjManager->getObjectsByClass(DocViewRequest(kDocViewDrawing, CLSID_SpcEntity), ids);
    return ids;
}

void Report(const char* text) {
    TrmTraceA(text, kTrmKindError, kTrmColourError, __FILE__, __LINE__);
}

bool CountsFromLeaders() {
    // The current document's parameters take precedence and the global manager serves only when
    // there is no document. With neither, the answer is false.
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getDocument() : nullptr;
    ITmDefParamManager* parameters = document ? document->getParams() : gpTmDefParamManager;
    return parameters && parameters->getBool(kCountsFromLeadersParameter, kTmScopeDocument);
}

// The leaders that were copied take the owner of the leader they were copied from, or the
// project's specification entity.
void BindCopiedLeader(const trmWorkID& leaderId, const trmWorkID& documentId, trmWorkIDArray& touched) {
    ITmSpcLeader* leader = LeaderOf(leaderId);
    if (!leader)
        return;
    ITmSpecificationObject* owner = nullptr;
    const trmWorkID sourceId = leader->GetBoundLeaderId();
    if (ITmSpcLeader* source = LeaderOf(sourceId)) {
        // The source's owner is taken over only when both leaders are in the same document. A
        // leader copied from another document leaves owner null and goes on to the project's
        // entity below.
        if (DocumentOf(sourceId) == documentId)
            owner = GetSpcEntity(source->GetOwnerObjectId());
        source->Release();
    }
    if (owner) {
        owner->writeEnabled();
        leader->SetOwnerObjectId(owner->getWorkID());
        // Here the leader only gets its owner; the entity is noted so that onDocumentEvent updates
        // it once all copies are bound.
        touched.AddUnique(owner->getWorkID());
        owner->Release();
        leader->Release();
        return;
    }
    IProjectInteraction* project = CreateProjectInteraction();
    trmWorkID entityId;
    ITmSpecificationObject* entity = nullptr;
    CSpecification* specification = nullptr;
    // Each condition obtains what the next one needs, so the chain stops at the first failure with
    // specification still null. The releases at the end test each pointer and so fit any stopping
    // point.
    if (!project)
        Report("Error: cant get spec project interact object.");
    else if (FAILED(project->getSpecificationEntity(entityId, 1)) || !(entity = GetSpcEntity(entityId)))
        Report("Error: cant get specification object.");
    else if (!(specification = entity->GetSpecification()))
        Report("Error: null specification pointer.");
    if (specification) {
        entity->writeEnabled();
        if (!leader->AddToSpecification(specification))
            Report("Error: cant add leader to spec.");
        touched.AddUnique(entityId);
        specification->Release();
    }
    if (entity)
        entity->Release();
    if (project)
        project->Release();
    leader->Release();
}

// Each leader's item for a record shown by one leader takes the record's Count.
void ItemCountsFromRecords(CSpecification* specification) {
    // The first pass gathers, per record, the leaders showing it and the sum of their item counts.
    // Both must be complete before the second pass can choose which leader takes the record's
    // count.
    TrmMapEx<INT, INT, trmWorkIDArray, const trmWorkIDArray&> objects(10);
    TrmMapEx<INT, INT, INT, INT> totals(10);
    SpcRecordContent content;
    for (INT position = specification->GetFirstRecordContentPosition(); position;) {
        specification->GetNextRecordContent(position, content);
        for (INT i = 0; i < content.Items.GetSize(); ++i) {
            const SpcLeaderItem& item = content.Items.GetData()[i];
            objects[item.RecordId].AddUnique(content.LeaderId.ToWorkID());
            INT& total = totals[item.RecordId];
            // Counts of zero or less add nothing, so items with 3, -1 and 0 give a total of 3.
            total += item.Count > 0 ? item.Count : 0;
        }
    }
    for (TrmPosition position = objects.GetStartPosition(); position;) {
        INT* record;
        trmWorkIDArray* referring;
        objects.GetNextAssoc(position, record, referring);
        INT total = 0;
        totals.Lookup(*record, total);
        // A single leader is chosen whatever its count. With several, the first one is chosen only
        // if none has a positive count: for a record count of 5, items of 0 and 0 become 5 and 0,
        // while 2 and 0 stay as they are because the total is 2.
        const bool chosen = referring->GetSize() == 1 || (referring->GetSize() > 1 && total < 1);
        // Reuses the variable of the first pass, which now receives the chosen leader's content.
        if (!chosen || !specification->GetRecordContent(TRMVariant(referring->GetAt(0)), content))
            continue;
        TRMVariant count;
        IRecord* target = specification->GetRecord(*record);
        if (target)
            target->GetField(kSpcFieldCount, count);
        // A missing record or a count that is not a number gives 0. The cast drops any fraction,
        // so 2.7 becomes 2.
        const bool numeric = count.GetType() == TRMVT_INT || count.GetType() == TRMVT_DOUBLE;
        for (INT i = 0; i < content.Items.GetSize(); ++i) {
            if (content.Items.GetData()[i].RecordId == *record)
                content.Items.ElementAt(i).Count = numeric ? static_cast<INT>(count.ToDouble()) : 0;
        }
        // The loop changed the local content, so it has to be handed back to the specification to
        // take effect.
        specification->SetRecordContent(content);
    }
}

// Where the document keeps the specification, an erased leader's content goes with it and its
// records' zones are composed again from the leaders left; the specification is stored back, so
// that the erase's undo brings both back. A leader without a content (one whose placement was
// cancelled) leaves the document's specification as it is.
void ForgetErasedLeader(const trmWorkID& id) {
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getDocumentOf(id) : nullptr;
    CTmSpecification* specification = document ? TRM_GetDocSpecificationWithoutCreate(document) : nullptr;
    if (!specification)
        return;
    // Read the record ids before the content is removed; they are needed afterwards to compose the
    // zones and come from that content.
    const SpcIdList records = specification->LeaderRecordIds(TRMVariant(id));
    if (specification->RemoveRecordContent(TRMVariant(id))) {
        specification->ApplyLeaderZones(records);
        specification->StoreInDocument(1);
    }
    specification->Release();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Leader bookkeeping

trmWorkIDArray& DocumentsWithLoadedLeaders() {
    // Holds the same documents as the keys of LoadedLeadersByDocument. Code that adds to or
    // removes from one has to do the same to the other, because RefreshObjectRecords tests this
    // list first.
    static trmWorkIDArray documents;
    return documents;
}

void AddLoadedLeader(const trmWorkID& document, const trmWorkID& leader) {
    DocumentsWithLoadedLeaders().AddUnique(document);
    // AddUnique keeps a leader reported twice from being queued twice.
    LoadedLeadersByDocument()[document].AddUnique(leader);
}

void AddCopiedLeader(const trmWorkID& document, const trmWorkID& leader) {
    // Copied leaders have no separate document list; onDocumentEvent finds them by key and removes
    // the entry when it has bound them.
    CopiedLeadersByDocument()[document].AddUnique(leader);
}

void ResetLeaderBookkeeping() {
    // All three are cleared together, so the document list and the map of loaded leaders cannot
    // disagree.
    DocumentsWithLoadedLeaders().RemoveAll();
    LoadedLeadersByDocument().RemoveAll();
    CopiedLeadersByDocument().RemoveAll();
}

// ---------------------------------------------------------------------------------------------
// The utilities object

CTmSpecNativeCodeUtilities::CTmSpecNativeCodeUtilities() {
    // Registers the object under the same id that onObjectAppended passes to createObject before
    // casting the result to this class.
    addInterface(CLSID_SpecUtilities, this);
}

HRESULT CreateSpecUtilitiesObject(ITmObject** out) {
    *out = new CTmSpecNativeCodeUtilities;
    return S_OK;
}

bool CTmSpecNativeCodeUtilities::RefreshObjectRecords(const trmWorkID& documentId) {
    INT index;
    // Work is done once per queued document. The entry is removed at the end, so a later call for
    // the same document returns here until new leaders are recorded.
    if (!DocumentsWithLoadedLeaders().Find(documentId, index))
        return true;
    const trmWorkIDArray entities = EntitiesOfDrawing();
    trmWorkIDArray bound;
    for (INT i = 0; i < entities.GetSize(); ++i) {
        ITmSpecificationObject* entity = GetSpcEntity(entities.GetAt(i));
        CSpecification* specification = entity ? entity->GetSpecification() : nullptr;
        if (specification) {
            entity->writeEnabled();
            specification->SetOwnerId(entities.GetAt(i));
            SpcRecordContent content;
            // GetNextRecordContent moves the position on and fills content; a position of zero
            // ends the loop.
            for (INT position = specification->GetFirstRecordContentPosition(); position;) {
                specification->GetNextRecordContent(position, content);
                if (ITmSpcLeader* leader = LeaderOf(content.LeaderId.ToWorkID())) {
                    leader->SetOwnerObjectId(entities.GetAt(i));
                    // Leaders named in a specification's content already have their records there.
                    // Remembering them keeps the next step from adding them a second time.
                    bound.AddUnique(content.LeaderId.ToWorkID());
                    leader->Release();
                }
            }
            specification->Release();
        }
        if (entity)
            entity->Release();
    }
    const trmWorkIDArray* loaded = LoadedLeadersByDocument().PLookup(documentId);
    // Leaders that no entity claimed go to the first entity. If A, B and C were loaded and the
    // contents name A and B, only C is added. Without an entity there is nowhere to add them, and
    // the queue is still emptied below.
    if (entities.GetSize() > 0 && loaded && loaded->GetSize() > 0) {
        ITmSpecificationObject* first = GetSpcEntity(entities.GetAt(0));
        CSpecification* specification = first ? first->GetSpecification() : nullptr;
        if (specification)
            first->writeEnabled();
        for (INT i = 0; specification && i < loaded->GetSize(); ++i) {
            if (bound.Contains(loaded->GetAt(i)))
                continue;
            if (ITmSpcLeader* leader = LeaderOf(loaded->GetAt(i))) {
                leader->AddToSpecification(specification);
                leader->Release();
            }
        }
        if (specification)
            specification->Release();
        if (first)
            first->Release();
    }
    // The pointer loaded refers into this map, so the key may be removed only after its last use.
    LoadedLeadersByDocument().RemoveKey(documentId);
    // The position is looked up again, because the index found at the top would be stale if the
    // list changed during the calls in between.
    if (DocumentsWithLoadedLeaders().Find(documentId, index))
        DocumentsWithLoadedLeaders().RemoveAt(index);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The events sink

CTmEventsSink& EventsSink() {
    static CTmEventsSink sink;
    return sink;
}

TmParamEvents& ParamEvents() {
    static TmParamEvents sink;
    return sink;
}

HRESULT CTmEventsSink::onObjectAppended(ITmObject* object) {
    if (!object || !gpTmObjManager)
        return S_OK;
    // The appended object's own id is passed as a document id. For anything but a document with
    // queued leaders the lookup in RefreshObjectRecords fails and nothing more happens.
    const trmWorkID id = object->getWorkID();
    TComPtr<ITmObject> utilities = gpTmObjManager->createObject(CLSID_SpecUtilities);
    // The cast gives null if creation failed or produced another class, and the refresh is then
    // skipped.
    if (auto* refresher = dynamic_cast<CTmSpecNativeCodeUtilities*>(utilities.Get()))
        refresher->RefreshObjectRecords(id);
    return S_OK;
}

HRESULT CTmEventsSink::onObjectErased(ITmObject* object, INT_PTR, INT_PTR) {
    if (object && !object->getWorkID().IsNull())
        ForgetExaminedDocument(object->getWorkID());
    return S_OK;
}

HRESULT CTmEventsSink::onObjectAdded(const trmWorkID& id) {
    ITmSpcLeader* leader = LeaderOf(id);
    if (!leader)
        return S_OK;
    const trmWorkID document = DocumentOf(id);
    ITmDocument* active = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
    // Limited to the active document, because TRM_GetDocSpecification is called below without
    // naming a document. The null test comes first so that a leader without a document cannot
    // match.
    if (!document.IsNull() && active && document == active->getId() && IsDocumentSpecificationMode()) {
        // The flag works once: the first addition only clears it and leaves the specification
        // alone, and a later addition of the same leader puts it into the specification.
        if (leader->GetNewLeaderFlag()) {
            leader->SetNewLeaderFlag(0);
        } else if (CTmSpecification* specification = TRM_GetDocSpecification(nullptr)) {
            if (!leader->AddToSpecification(specification))
                Report("Error: cant add leader to spec.");
            specification->StoreInDocument(1);
            specification->Release();
        }
    }
    leader->Release();
    return S_OK;
}

HRESULT CTmEventsSink::onObjectErasing(const trmWorkID& id, INT a, INT b) {
    // Paths that change nothing return 1, while those that did the bookkeeping for an erased
    // leader return S_OK.
    if (!gpTmObjManager || (gpTmObjManager->getObjectFlags(id, a, b) & kObjectFlagNoEvents))
        return 1;
    ITmSpcLeader* leader = gpTmObjManager->isObjectOfClass(id, CLSID_SpcLeader, 0) ? LeaderOf(id) : nullptr;
    if (!leader)
        return 1;
    const trmWorkID ownerId = leader->GetOwnerObjectId();
    ITmSpecificationObject* owner = GetSpcEntity(ownerId);
    // Without an owner entity the leader's records are the document's (where the document keeps
    // the specification, or a document of the other host kind does).
    if (IsDocumentSpecificationMode() || !owner) {
        ForgetErasedLeader(id);
        if (owner)
            owner->Release();
        leader->Release();
        return S_OK;
    }
    CSpecification* specification = owner->GetSpecification();
    // Both the specification and the project are obtained before anything is changed, so a failure
    // here leaves the entity as it was.
    IProjectInteraction* project = specification ? CreateProjectInteraction() : nullptr;
    if (!project) {
        if (specification)
            specification->Release();
        owner->Release();
        leader->Release();
        return 1;
    }
    owner->writeEnabled();
    // The order matters: the ids are read while the content exists, and the content is removed
    // before IsRecordUsed is asked, so that the erased leader does not count as a user of its own
    // records.
    const SpcIdList records = specification->LeaderRecordIds(TRMVariant(id));
    specification->RemoveRecordContent(TRMVariant(id));
    specification->RemoveLinkEntry(TRMVariant(leader->GetAttachedObjectId()));
    // Items are read from the leader itself, since its content has already left the specification.
    for (INT i = 0; i < leader->GetItemCount(); ++i) {
        SpcLeaderItem item;
        if (!leader->GetItem(i, item))
            continue;
        // If this leader shows records 7 and 8 and another leader also shows 7, record 7 stays and
        // its count is summed again when counts come from leaders. Record 8 is removed and the
        // project is told.
        if (specification->IsRecordUsed(item.RecordId)) {
            if (CountsFromLeaders())
                specification->SumItemCounts(item.RecordId);
        } else {
            specification->RemoveRecord(item.RecordId);
            project->recordRemoved(ownerId, item.RecordId);
        }
    }
    // Zones come last, when the erased leader's content and the unused records are gone. The ids
    // saved earlier tell which records to compose again.
    specification->ApplyLeaderZones(records);
    project->Release();
    specification->Release();
    owner->Release();
    leader->Release();
    return S_OK;
}

HRESULT CTmEventsSink::onDocumentEvent(INT code, TmParamEditRecord*, HWND) {
    // In document mode nothing is bound here, because onObjectAdded already puts leaders into the
    // document's specification.
    if (code != kDocumentEventCopiedLeaders || IsDocumentSpecificationMode() || !gpTmDocManager)
        return S_OK;
    ITmDocument* document = gpTmDocManager->getCurrentDocument();
    const trmWorkID documentId = document ? document->getId() : trmWorkID();
    const trmWorkIDArray* copied = documentId.IsNull() ? nullptr : CopiedLeadersByDocument().PLookup(documentId);
    if (!copied)
        return S_OK;
    // Work on a copy of the list: copied points into the map, and a change to the map while
    // leaders are being bound could invalidate it.
    const trmWorkIDArray leaders = *copied;
    trmWorkIDArray touched;
    for (INT i = 0; i < leaders.GetSize(); ++i) {
        if (!leaders.GetAt(i).IsNull())
            BindCopiedLeader(leaders.GetAt(i), documentId, touched);
    }
    // Entities are updated after all leaders are bound. Since touched holds no duplicates, three
    // copies with one owner cause one pair of updates, not three.
    for (INT i = 0; i < touched.GetSize(); ++i) {
        if (ITmSpecificationObject* entity = GetSpcEntity(touched.GetAt(i))) {
            entity->UpdateFromDrawing(1);
            entity->UpdateFromDrawing(0);
            entity->Release();
        }
    }
    for (INT i = 0; i < leaders.GetSize(); ++i) {
        ITmSpcLeader* leader = LeaderOf(leaders.GetAt(i));
        if (!leader)
            continue;
        // The owner is read from the leader again, as binding may have set it. This pass follows
        // the entity updates so that leaders synchronize with the updated specification.
        ITmSpecificationObject* owner = GetSpcEntity(leader->GetOwnerObjectId());
        if (CSpecification* specification = owner ? owner->GetSpecification() : nullptr) {
            leader->SyncWithSpecification(specification, 0);
            // Graphics are redrawn after the synchronization, so that they show the new content.
            leader->UpdateGraphics();
            specification->Release();
        }
        if (owner)
            owner->Release();
        leader->Release();
    }
    CopiedLeadersByDocument().RemoveKey(documentId);
    return S_OK;
}

HRESULT CTmEventsSink::onParamChanged(INT, const TmParamKey& key, const TRMVariant& value) {
    const bool refresh = key.id == kRefreshParameter;
    // Only switching this parameter on has an effect; false or a value of another type is ignored.
    // The refresh parameter acts on any value.
    const bool counts = key.id == kCountsFromLeadersParameter && value.GetType() == TRMVT_BOOL && value.ToBool();
    if (!refresh && !counts)
        return S_OK;
    const trmWorkIDArray entities = EntitiesOfDrawing();
    for (INT i = 0; i < entities.GetSize(); ++i) {
        ITmSpecificationObject* entity = GetSpcEntity(entities.GetAt(i));
        if (!entity)
            continue;
        if (refresh) {
            entity->UpdateFromDrawing(0);
            entity->UpdateLinks(0);
        } else if (CSpecification* specification = entity->GetSpecification()) {
            // Item counts are filled from the records before the updates, so that the updates
            // already work with the new counts.
            ItemCountsFromRecords(specification);
            entity->writeEnabled();
            entity->UpdateFromDrawing(0);
            entity->UpdateLinks(0);
            entity->UpdateLinks(1);
            specification->Release();
        }
        entity->Release();
    }
    return S_OK;
}

HRESULT TmParamEvents::onDocumentEvent(INT code, TmParamEditRecord* record, HWND window) {
    // Other events and other parameters return S_OK untouched; the test for a null record has to
    // precede the read of its id.
    if (code != kTmDocumentEventEditParameter || !record || record->id != kTemplateParameter)
        return S_OK;
    // The selector starts from the present value. Unless it ends with IDOK, 1 is returned and the
    // record keeps its old value and result.
    TrmStringW name = record->value.ToText();
    if (WindowServices().selectSpecTemplate(window, name) != IDOK)
        return 1;
    record->value = TRMVariant(name);
    record->result = S_OK;
    return record->result;
}
