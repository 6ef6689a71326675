/*
 * Ties specifications to platform documents: one is loaded from the document's stored item, kept
 * in a map under the document's work id, and handed to callers with a reference of their own. Both
 * getters first let older data be converted, and that conversion calls a getter in turn, so a
 * document is noted as examined before its specification is fetched. A failed load is remembered
 * in the object; the editor is then refused and the stored item is not overwritten. The map holds
 * one reference to each entry, which Release and ResetDocumentSpecifications must give back.
 */
#include "tmspecification.h"

#include "bomsheetmodule.h"
#include "drawingrecord.h"
#include "linkedfiles.h"
#include "resource.h"
#include "tmtyp/context.h"
#include "tmtyp/objmanager.h"
#include "trmspecification/spcentity.h"
#include "trmtypes.h"
#include "win/msgbox.h"

namespace {

constexpr UINT kConvertQuestion = 38;

using SpecificationMap = TrmMapEx<trmWorkID, const trmWorkID&, CTmSpecification*, CTmSpecification*>;

SpecificationMap& DocumentSpecificationMap() {
    static SpecificationMap map(10);
    return map;
}

// Ids of the documents ConvertOldSpecifications has dealt with; an id in this list is not examined
// or asked about again until it is removed.
TrmArray<trmWorkID>& ExaminedDocuments() {
    static TrmArray<trmWorkID> documents;
    return documents;
}

// Set while Release takes an object out of the map, so that a nested Release does not enter that
// branch again.
bool gReleasing = false;

ITmDocument* DocumentOrActive(ITmDocument* document) {
    if (document)
        return document;
    return gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
}

// Adds the reference the caller will release; null when the document has no entry.
CTmSpecification* Mapped(const trmWorkID& key) {
    CTmSpecification** found = DocumentSpecificationMap().PLookup(key);
    if (!found)
        return nullptr;
    (*found)->AddRef();
    return *found;
}

// This reference belongs to the map and comes on top of the caller's, so a specification just made
// stands at two.
void Enter(const trmWorkID& key, CTmSpecification* specification) {
    specification->AddRef();
    DocumentSpecificationMap()[key] = specification;
}

// Looks at the item names only, so the question costs no load and creates nothing.
bool HasItem(ITmDocument* document) {
    TrmArray<TrmStringW> names;
    return SUCCEEDED(document->getItemNames(names, 1)) && names.Contains(TrmStringW(kSpecificationItem));
}

}  // namespace

CTmSpecification* CreateTmSpecification() {
    return new CTmSpecification;
}

CTmSpecification::~CTmSpecification() = default;

ULONG CTmSpecification::Release() {
    // A count of two means the caller gives up the last reference beside the map's. The entry is
    // removed, the map's reference brings the count to 1, and the final call brings it to 0.
    // Without this branch the map would keep every specification alive.
    if (!gReleasing && RefCount() == 2 && !m_documentId.IsNull()) {
        gReleasing = true;
        CTmSpecification** found = DocumentSpecificationMap().PLookup(m_documentId);
        // Another object may be mapped under the same id; its entry must stay.
        if (found && *found == this) {
            DocumentSpecificationMap().RemoveKey(m_documentId);
            ITObject::Release();
        }
        gReleasing = false;
    }
    return ITObject::Release();
}

// A nonzero flag writes the specification to the document, 0 reads it. Reading answers 1 when
// there is no item or an empty one: that is no FAILED code, so callers that need a loaded
// specification compare with S_OK.
HRESULT CTmSpecification::StoreInDocument(INT flag) {
    if (m_documentId.IsNull() || !gpTmDocManager)
        return E_FAIL;
    ITmDocument* document = gpTmDocManager->getDocumentOf(m_documentId);
    if (!document)
        return E_FAIL;
    TObjPtr<ITrmStream> stream;
    if (FAILED(trmCreateStream(&stream.p, 0)) || !stream)
        return E_FAIL;
    if (flag) {
        // After a failed load the object does not hold what the document stores, so saving it
        // would replace data nobody has seen. The failure is returned instead.
        if (FAILED(m_loadFailure))
            return m_loadFailure;
        const HRESULT saved = Save(stream);
        return SUCCEEDED(saved) ? document->writeItem(kSpecificationItem, stream, 1) : saved;
    }
    if (FAILED(document->readItem(kSpecificationItem, stream, 1)) || stream->isEmpty())
        return 1;
    const HRESULT loaded = Load(stream);
    // Remembered for later saves and for RefusedForItsData; a load that succeeds clears an earlier
    // failure.
    m_loadFailure = FAILED(loaded) ? loaded : S_OK;
    return loaded;
}

INT CTmSpecification::UpdateFromDrawing(INT mode) {
    // The order depends on the mode: for 0 the records are updated before the links and the links'
    // result is returned; otherwise the links go first and the records' result counts.
    if (mode == 0) {
        CSpecification::UpdateFromDrawing(0);
        return UpdateSpcLinks(this, 0);
    }
    UpdateSpcLinks(this, mode);
    return CSpecification::UpdateFromDrawing(mode);
}

HRESULT CTmSpecification::ShowEditor(const TRMVariant& objectId, INT mode) {
    SpcEditorParams params;
    params.LeaderId = objectId;
    params.Mode = mode;
    params.Flag = gpTmContext && gpTmContext->getHostFlavour() == 0x1000 ? 1 : 0;
    auto* reactor = new CSpcDlgReactor;
    const INT result = RunEditorDialog(this, &params, reactor, BomsheetModule());
    // Only an accepted edit is stored. The caller gets 0 for that, 1 when the editor was refused
    // or ended otherwise (-2), and E_FAIL when its export was not found (-1).
    if (result == 0)
        StoreInDocument(1);
    reactor->Release();
    return result == 0 ? 0 : (result == -2 ? 1 : E_FAIL);
}

ILinkedFileManager* CTmSpecification::GetLinkedFileManager() {
    return new CLinkedFileManager;
}

CTmSpecification* TRM_GetDocSpecification(ITmDocument* document) {
    ConvertOldSpecifications();
    document = DocumentOrActive(document);
    if (!document)
        return nullptr;
    const trmWorkID key = document->getWorkID();
    if (CTmSpecification* mapped = Mapped(key))
        return mapped;
    CTmSpecification* specification = CreateTmSpecification();
    if (!specification)
        return nullptr;
    specification->SetDocumentId(key);
    // A specification the document holds brings its own style: only a new one (or one that
    // cannot be read) prepares the template's, so a template that is gone is told of once, when
    // a specification is made without it.
    if (specification->StoreInDocument(0) != S_OK)
        specification->InitializeStyle();
    // Entered last, so the map never offers a specification that is still without its data or
    // style.
    Enter(key, specification);
    return specification;
}

CTmSpecification* TRM_GetDocSpecificationWithoutCreate(ITmDocument* document) {
    ConvertOldSpecifications();
    document = DocumentOrActive(document);
    if (!document)
        return nullptr;
    const trmWorkID key = document->getWorkID();
    if (CTmSpecification* mapped = Mapped(key))
        return mapped;
    // Without the stored item the answer is null, and no specification is made just by asking.
    if (!HasItem(document))
        return nullptr;
    CTmSpecification* specification = CreateTmSpecification();
    if (!specification)
        return nullptr;
    specification->SetDocumentId(key);
    // A stored item this version cannot read is still the document's specification: it is
    // answered with its load failure, so that every door refuses it alike.
    if (specification->StoreInDocument(0) != S_OK && SUCCEEDED(specification->LoadFailure())) {
        specification->Release();
        return nullptr;
    }
    Enter(key, specification);
    return specification;
}

HRESULT TRM_EraseDocSpecification(ITmDocument* document) {
    document = DocumentOrActive(document);
    if (!document) {
        TrmTraceA("Error: cant get active doc while erase specification.", kTrmKindError, kTrmColourError, __FILE__, __LINE__);
        return E_FAIL;
    }
    // Only the stored item is cleared, by writing a null stream. A specification already in the
    // map stays there.
    return document->writeItem(kSpecificationItem, nullptr, 1);
}

// A specification the document holds but this version could not read is kept as stored: an
// editor opened on it would show nothing and lose what is typed, an export would write an empty
// list as if it were the specification; so neither is begun, and the person is told why.
bool RefusedForItsData(CSpecification* specification) {
    auto* bound = dynamic_cast<CTmSpecification*>(specification);
    // A specification not bound to a document has no stored item that could have failed, so it is
    // never refused.
    if (!bound || SUCCEEDED(bound->LoadFailure()))
        return false;
    const UINT words = bound->LoadFailure() == kSpcNewerVersion ? IDS_SPEC_WRITTEN_BY_NEWER : IDS_SPEC_UNREADABLE;
    ShowSpcMessage(LoadModuleString(words), MB_ICONWARNING);
    return true;
}

bool DocumentSpecificationRefused(ITmDocument* document) {
    CTmSpecification* specification = TRM_GetDocSpecificationWithoutCreate(document);
    if (!specification)
        return false;
    const bool refused = RefusedForItsData(specification);
    specification->Release();
    return refused;
}

// Gives 0 when the export returns 1, -2 when the specification was refused or the export returned
// anything else, and -1 when the export was not found. ShowEditor relies on these three values.
INT RunEditorDialog(CSpecification* specification, SpcEditorParams* params, ISpcDlgReactor* reactor, HMODULE) {
    if (RefusedForItsData(specification))
        return -2;
    FARPROC proc = BomsheetExport("EditBomsheet");
    if (!proc)
        return -1;
    return trm::ProcAs<EditBomsheetProc>(proc)(specification, params, reactor) == 1 ? 0 : -2;
}

CRecord* CreateSpcRecordThroughLibrary(HMODULE) {
    using CreateRecordProc = CRecord* (*)();
    FARPROC proc = BomsheetExport("CreateSpcRecord");
    return proc ? trm::ProcAs<CreateRecordProc>(proc)() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Older specifications

bool AskConvertOldSpecifications() {
    return ShowSpcMessage(LoadModuleString(kConvertQuestion), 4) == IDYES;
}

// Passes the drawing flag on to records equal to a drawing record in name, mark and partition. If
// record 5 is a drawing and 8 and 9 share all three values with it, 8 and 9 are flagged too; a
// record that differs in one of them is left alone.
void MarkDrawingRecordTwins(CSpecification* specification) {
    SpcIdList ids;
    for (TrmPosition position = specification->GetFirstRecordPosition(); position;) {
        INT id;
        specification->GetNextRecordId(position, id);
        ids.Add(id);
    }
    SpcIdList seen;
    for (INT i = 0; i < ids.GetSize(); ++i) {
        IRecord* drawing = specification->GetRecord(ids.GetAt(i));
        TRMVariant flags, name, mark, partition;
        if (!drawing || !drawing->GetField(kSpcFieldFlags, flags) || !(flags.ToInt() & kSpcRecordIsDrawing))
            continue;
        // The list holds drawing records already visited and twins already flagged, which the
        // inner loop skips. A flagged twin is met again by the outer loop as a drawing, hence
        // AddUnique.
        seen.AddUnique(ids.GetAt(i));
        drawing->GetField(kSpcFieldName, name);
        drawing->GetField(kSpcFieldMark, mark);
        drawing->GetField(kSpcFieldPartition, partition);
        for (INT j = 0; j < ids.GetSize(); ++j) {
            IRecord* twin = specification->GetRecord(ids.GetAt(j));
            TRMVariant twinFlags, value;
            twin->GetField(kSpcFieldFlags, twinFlags);
            if (seen.Contains(ids.GetAt(j)) || (twinFlags.ToInt() & kSpcRecordIsDrawing))
                continue;
            TRMVariant twinName, twinMark, twinPartition;
            twin->GetField(kSpcFieldName, twinName);
            twin->GetField(kSpcFieldMark, twinMark);
            twin->GetField(kSpcFieldPartition, twinPartition);
            if (twinName == name && twinMark == mark && twinPartition == partition) {
                // The flag is added to the twin's others, which are kept.
                twin->SetField(kSpcFieldFlags, TRMVariant(twinFlags.ToInt() | kSpcRecordIsDrawing));
                seen.Add(ids.GetAt(j));
            }
        }
    }
}

namespace {

// A Count that says nothing: missing, not a number, or -1.
bool CountUnset(IRecord* record) {
    TRMVariant count;
    if (!record->GetField(kSpcFieldCount, count))
        return true;
    if (count.GetType() != TRMVT_INT && count.GetType() != TRMVT_DOUBLE)
        return true;
    return count.ToDouble() == -1.0;
}

// Asks once per conversion; false when the user declined.
bool Agreed(bool& ask, bool& answer) {
    // Both values start true. A yes clears ask, so later calls return true at once. A no leaves
    // ask set with answer false, and callers read exactly that pair as declined.
    if (ask) {
        answer = AskConvertOldSpecifications();
        ask = !answer;
    }
    return answer;
}

}  // namespace

// Returns the ids it removed; the list is empty when nothing had to go or the user declined. A
// refusal can only come at the first question, before this function has changed a record, so no
// conversion stops halfway.
SpcIdList ConvertOldRecords(CSpecification* specification, bool& ask, bool& answer) {
    SpcIdList all, done, remove;
    specification->QueryRecordIds(all, 0, 0);
    for (INT i = 0; i < all.GetSize(); ++i) {
        const INT e = all.GetAt(i);
        IRecord* record = specification->GetRecord(e);
        TRMVariant performance;
        // A group is handled once, through its first member with an integer performance of 0 or
        // more; done keeps the other members from starting it again.
        if (done.Contains(e) || !record->GetField(kSpcFieldPerformance, performance) || performance.GetType() != TRMVT_INT ||
            performance.ToInt() < 0)
            continue;
        SpcIdList group;
        specification->QueryRecordIds(group, 4, e);
        for (INT g = 0; g < group.GetSize(); ++g)
            done.AddUnique(group.GetAt(g));
        if (group.GetSize() == 1) {
            // A record alone in its group is not removed: a performance of 0 with no count set
            // becomes -1.
            if (performance.ToInt() == 0 && CountUnset(record)) {
                if (!Agreed(ask, answer))
                    return SpcIdList();
                record->SetField(kSpcFieldPerformance, TRMVariant(-1));
            }
            continue;
        }
        SpcIdList collected;
        bool ended = false;
        for (INT g = 0; g < group.GetSize() && !ended; ++g) {
            TRMVariant value;
            specification->GetRecord(group.GetAt(g))->GetField(kSpcFieldPerformance, value);
            // A value that is not an integer becomes -2, which neither branch below takes.
            const INT p = value.GetType() == TRMVT_INT ? value.ToInt() : -2;
            if (p == -1) {
                // The first member with performance -1 settles the group. In a group 7, 8, 9 where
                // 8 has it, 7 and 9 are removed and 8 stays. If that member's id is negative, only
                // the members collected before it are removed.
                if (group.GetAt(g) < 0) {
                    remove.InsertAt(remove.GetSize(), collected);
                } else {
                    for (INT k = 0; k < group.GetSize(); ++k) {
                        if (k != g)
                            remove.Add(group.GetAt(k));
                    }
                }
                ended = true;
            } else if (p == 0 && CountUnset(record)) {
                collected.Add(group.GetAt(g));
            }
        }
        // With no -1 in the group, the collected members are removed and the others stay.
        if (!ended)
            remove.InsertAt(remove.GetSize(), collected);
    }
    if (remove.GetSize() > 0 && !Agreed(ask, answer))
        return SpcIdList();
    // Removal waits until all groups have been examined, so the loops above never look up a record
    // that is already gone.
    for (INT i = 0; i < remove.GetSize(); ++i)
        specification->RemoveRecord(remove.GetAt(i));
    return remove;
}

void ConvertOldSpecifications() {
    ITmDocument* active = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
    if (!active)
        return;
    const trmWorkID id = active->getId();
    // Besides sparing the work, this test ends the recursion: the getter called below starts with
    // this same function.
    if (id.IsNull() || ExaminedDocuments().Contains(id))
        return;
    ITmDocument* document = gpTmDocManager->getDocumentOf(id);
    if (!document)
        return;
    // Must come before the getter call, which would otherwise call back here without end.
    ExaminedDocuments().Add(id);
    // One pair serves the document and all its entities, so a yes given for the first is not asked
    // for again.
    bool ask = true, answer = true;
    if (CTmSpecification* specification = TRM_GetDocSpecificationWithoutCreate(document)) {
        MarkDrawingRecordTwins(specification);
        ConvertOldRecords(specification, ask, answer);
        // Stored whatever the answer was, so the twin flags are kept after a no. A specification
        // that failed to load is not written.
        specification->StoreInDocument(1);
        specification->Release();
        if (ask && !answer)
            return;
    }
    if (IsDocumentSpecificationMode() || !gpTmObjManager)
        return;
    IProjectInteraction* project = CreateProjectInteraction();
    trmWorkIDArray entities;
    if (SUCCEEDED(gpTmObjManager->getObjectsByClass(DocViewRequest(kDocViewDrawing, CLSID_SpcEntity), entities))) {
        for (INT i = 0; i < entities.GetSize(); ++i) {
            ITmSpecificationObject* entity = GetSpcEntity(entities.GetAt(i));
            CSpecification* specification = entity ? entity->GetSpecification() : nullptr;
            if (specification) {
                // The entity is opened for writing before its specification is touched, since
                // flagging twins already changes records.
                entity->writeEnabled();
                MarkDrawingRecordTwins(specification);
                const SpcIdList removed = ConvertOldRecords(specification, ask, answer);
                const bool declined = ask && !answer;
                // The project is told of each removed record; after a no there is nothing to
                // report.
                for (INT k = 0; project && !declined && k < removed.GetSize(); ++k)
                    project->recordRemoved(entities.GetAt(i), removed.GetAt(k));
                specification->Release();
                if (declined) {
                    // The break skips the release at the end of the loop body, so the entity is
                    // released here.
                    entity->Release();
                    break;
                }
            }
            if (entity)
                entity->Release();
        }
    }
    if (project)
        project->Release();
}

IProjectInteraction* CreateProjectInteraction() {
    if (!gpTmObjManager)
        return nullptr;
    TComPtr<ITmObject> object = gpTmObjManager->createObject(IID_IProjectInteraction);
    IProjectInteraction* project = nullptr;
    // QueryInterface adds the reference the caller gets, so the result outlives the local pointer.
    // It stays null when the object cannot be made or lacks the interface.
    if (object.Get())
        object->QueryInterface(IID_IProjectInteraction, reinterpret_cast<void**>(&project));
    return project;
}

// After this the document is examined anew the next time it is the active one; an id not in the
// list is ignored.
void ForgetExaminedDocument(const trmWorkID& id) {
    INT index;
    if (ExaminedDocuments().Find(id, index))
        ExaminedDocuments().RemoveAt(index);
}

void ResetDocumentSpecifications() {
    SpecificationMap& map = DocumentSpecificationMap();
    // The pointers are copied and the map emptied before anything is released, so no release
    // happens while the map is being walked or still lists the object.
    TrmArray<CTmSpecification*> held;
    for (TrmPosition position = map.GetStartPosition(); position;) {
        trmWorkID* key;
        CTmSpecification** specification;
        map.GetNextAssoc(position, key, specification);
        held.Add(*specification);
    }
    map.RemoveAll();
    // The qualified call passes by the override and its map look-up and gives back just the map's
    // reference; a specification still held elsewhere lives on.
    for (INT i = 0; i < held.GetSize(); ++i)
        held.GetAt(i)->ITObject::Release();
    ExaminedDocuments().RemoveAll();
}
