/*
 * Keeps a drawing entity that owns a specification, together with its title texts, count, mass and
 * links to other drawing objects. A title value can travel three ways: into the entity's own
 * members, up to a record of the parent entity's specification, and out to the watched format
 * object. The toParent and toObject flags of the setters choose the targets, so that a value is
 * not sent back to where it came from. Changes of watched objects arrive through OnObjectChanged,
 * which works only for objects where the entity was added as a dependent. Pointers from
 * GetSpecification and GetSpcEntity carry a reference that the caller releases.
 */
#include "specentity.h"

#include "bomsheetmodule.h"
#include "drawingrecord.h"
#include "linkedfiles.h"
#include "streamio.h"
#include "tmspecification.h"
#include "tmtyp/context.h"
#include "tmtyp/defparams.h"
#include "tmtyp/document.h"
#include "tmtyp/format.h"
#include "tmtyp/objmanager.h"
#include "trmspecification/spcleader.h"
#include "trmtypes.h"

namespace {

// Save writes this pair into the block header. Load refuses a block only when its major number is
// greater, so a change that older readers cannot skip over needs a new major number.
constexpr WORD kEntityMajor = 1;
constexpr WORD kEntityMinor = 0;
constexpr HRESULT kEntityNewerVersion = static_cast<HRESULT>(0x8004BA10);
constexpr INT kTitleToObjectOption = 5061;
constexpr INT kNotifyStyle = 256;
constexpr const WCHAR* kBlanks = u"\r\n\t ";

TrmStringW Trimmed(TrmStringW text) {
    text.Trim(kBlanks);
    return text;
}

// Gives null for a null id, for an absent object manager and for an object that is no ITmEntity.
// The pointer comes from a cast, not from QueryInterface, so callers do not release it.
ITmEntity* EntityOf(const trmWorkID& id) {
    ITmObject* object = id.IsNull() || !gpTmObjManager ? nullptr : gpTmObjManager->getObject(id);
    return object ? dynamic_cast<ITmEntity*>(object) : nullptr;
}

// A null record, an absent field and a value of another type all give the empty text, so a caller
// cannot tell these cases from a field that is really empty.
TrmStringW TextField(IRecord* record, INT field) {
    TRMVariant value;
    return record && record->GetField(field, value) && value.GetType() == TRMVT_TEXT ? value.Text() : TrmStringW();
}

}  // namespace

// Unlike EntityOf, this asks through QueryInterface, so a non-null result holds a reference and
// each caller must release it.
ITmSpecificationObject* GetSpcEntity(const trmWorkID& id) {
    ITmObject* object = id.IsNull() || !gpTmObjManager ? nullptr : gpTmObjManager->getObject(id);
    ITmSpecificationObject* entity = nullptr;
    if (object)
        object->QueryInterface(IID_ITmSpecificationObject, reinterpret_cast<void**>(&entity));
    return entity;
}

HRESULT CreateSpcEntityObject(ITmObject** out) {
    auto* entity = new CTmSpecificationObject;
    *out = entity ? static_cast<ITmObject*>(entity) : nullptr;
    return S_OK;
}

ILinkedFileManager* CSpecification::GetLinkedFileManager() {
    ITmSpecificationObject* owner = GetSpcEntity(GetOwnerId());
    if (!owner)
        return nullptr;
    // The manager is made without any argument from the owner, so the owner can be released before
    // the manager is handed on. The caller releases the manager.
    ILinkedFileManager* files = owner->CreateLinkedFileManager();
    owner->Release();
    return files;
}

CTmSpecificationObject::CTmSpecificationObject() : m_specification(new CSpecification), m_recordObjects(10) {
    // GetSpcEntity finds the entity by this interface id; without the registration every id lookup
    // of a specification entity would come back null.
    addInterface(IID_ITmSpecificationObject, static_cast<ITmSpecificationObject*>(this));
}

CTmSpecificationObject::~CTmSpecificationObject() {
    if (m_specification)
        m_specification->Release();
}

// ---------------------------------------------------------------------------------------------
// Persistence

HRESULT CTmSpecificationObject::Save(ITrmStream* stream) {
    // A specification that cannot be written is not followed by an entity block: the stored
    // data is refused as a whole instead of being replaced by an entity without it.
    if (m_specification) {
        // The specification goes first because Load reads it first and takes from it the version
        // that decides whether an entity block follows.
        if (HRESULT status = m_specification->Save(stream); FAILED(status))
            return status;
    }
    // The values carry no names in the stream: Load reads them back purely by position and type. A
    // value added, removed or moved here needs the same change there.
    StreamWriter out(stream);
    out.Begin(kEntityMajor, kEntityMinor);
    out.WorkID(m_parentId);
    out.Int(m_parentRecordId);
    out.Byte(m_flag);
    out.String(m_designation);
    out.String(m_drawingName);
    out.String(m_format);
    out.Int(m_count);
    out.WorkID(m_formatObjectId);
    out.Double(m_mass);
    // The number of pairs stands before the pairs, since Load has no other way to know where the
    // list ends.
    out.Int(m_recordObjects.GetCount());
    for (TrmPosition position = m_recordObjects.GetStartPosition(); position;) {
        INT* id;
        trmWorkID* object;
        m_recordObjects.GetNextAssoc(position, id, object);
        out.Int(*id);
        out.WorkID(*object);
    }
    out.End();
    return out.Status();
}

HRESULT CTmSpecificationObject::Load(ITrmStream* stream) {
    writeEnabled();
    WORD major = 0, minor = 0;
    if (m_specification) {
        // Anything but plain S_OK ends the loading, other success codes included, and then the
        // entity block is not touched.
        if (HRESULT status = m_specification->Load(stream, &major, &minor); status != S_OK)
            return status;
    }
    // Both numbers come from the specification's own load. With 7.6 the entity block is read; with
    // 7.5 loading ends here successfully and the members keep what they held. Without a
    // specification both are still 0, which ends here too.
    if (major < 7 || minor < 6)
        return S_OK;
    WORD blockMajor = 0, blockMinor = 0, reserved = 0;
    if (HRESULT status = stream->readBlockHeader(blockMajor, blockMinor, reserved); FAILED(status))
        return status;
    if (blockMajor > kEntityMajor) {
        // The report takes one number with the major part in the high word: a block 2.1 is
        // reported as 0x00020001.
        if (gpTmContext)
            gpTmContext->reportNewerVersion(u"SpcEntity", (static_cast<DWORD>(blockMajor) << 16) | blockMinor);
        return kEntityNewerVersion;
    }
    // Everything is read into locals first and reaches the members only after the last read
    // succeeded, so a block cut short does not leave a mixture of old and new values in them.
    StreamReader in(stream);
    trmWorkID parent, format;
    INT parentRecord = -1, count = 0, entries = 0;
    BYTE flag = 0;
    TrmStringW designation, drawingName, formatText;
    double mass = 0;
    in.WorkID(parent);
    in.Int(parentRecord);
    in.Byte(flag);
    in.String(designation);
    in.String(drawingName);
    in.String(formatText);
    in.Int(count);
    in.WorkID(format);
    in.Double(mass);
    in.Count(entries);
    TrmMapEx<INT, INT, trmWorkID, const trmWorkID&> objects(10);
    for (INT i = 0; i < entries && in.Ok(); ++i) {
        INT record = 0;
        trmWorkID object;
        in.Int(record);
        in.WorkID(object);
        // A pair counts only when both of its halves were read; a record id that occurs twice
        // keeps its later object.
        if (in.Ok())
            objects[record] = object;
    }
    if (!in.Ok())
        return in.Status();
    m_parentId = parent;
    m_parentRecordId = parentRecord;
    m_flag = flag;
    m_designation = designation;
    m_drawingName = drawingName;
    m_format = formatText;
    m_count = count;
    m_formatObjectId = format;
    m_mass = mass;
    // Without emptying the map first, links from before the load would stay beside the loaded
    // ones.
    m_recordObjects.RemoveAll();
    for (TrmPosition position = objects.GetStartPosition(); position;) {
        INT* record;
        trmWorkID* object;
        objects.GetNextAssoc(position, record, object);
        m_recordObjects[*record] = *object;
    }
    // A block with a greater minor number may hold more values after those read here. Going to the
    // block's end skips them and leaves the stream where the next reader expects it.
    stream->seek(0, kTrmSeekBlockEnd);
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Specification and editor

CSpecification* CTmSpecificationObject::GetSpecification() {
    // Runs on every call, before the specification pointer is looked at, so no caller gets the
    // specification ahead of this step.
    ConvertOldSpecifications();
    if (!m_specification)
        return nullptr;
    // The owner id is filled in at the first request. CSpecification::GetLinkedFileManager needs
    // it to find its way back to this entity, so code that uses m_specification directly cannot
    // count on the id being set.
    if (m_specification->GetOwnerId().IsNull())
        m_specification->SetOwnerId(getWorkID());
    m_specification->AddRef();
    return m_specification;
}

ILinkedFileManager* CTmSpecificationObject::CreateLinkedFileManager() {
    return new CLinkedFileManager;
}

INT CTmSpecificationObject::UpdateFromDrawing(INT mode) {
    CSpecification* specification = GetSpecification();
    if (!specification)
        return 0;
    // Mode 0 neither asks for write access nor updates the links; any other mode updates the links
    // first, so that the specification's own update works on refreshed ones.
    if (mode != 0) {
        writeEnabled();
        UpdateSpcLinks(specification, mode);
    }
    const INT result = specification->UpdateFromDrawing(mode);
    specification->Release();
    return result;
}

INT CTmSpecificationObject::UpdateLinks(INT mode) {
    CSpecification* specification = GetSpecification();
    if (!specification)
        return 0;
    const INT result = UpdateSpcLinks(specification, mode);
    specification->Release();
    return result;
}

// Gives 0 for a dialog result of 0, 1 for a result of -2, and E_FAIL for any other result or when
// there is no specification.
HRESULT CTmSpecificationObject::ShowEditor(TRMVariant objectId, INT mode) {
    writeEnabled();
    if (ITmEntityPart* part = platformPart())
        part->prepareEdit();
    // This has to come before the dialog, so that the editor opens on records already brought up
    // to date with the drawing. Other modes show them as they stand.
    if (mode == 0)
        UpdateFromDrawing(1);
    SpcEditorParams params;
    params.LeaderId = objectId;
    params.Mode = mode;
    params.Flag = gpTmContext && gpTmContext->getHostFlavour() == 0x1000 ? 1 : 0;
    CSpecification* specification = GetSpecification();
    if (!specification)
        return E_FAIL;
    auto* reactor = new CSpcDlgReactor;
    const INT result = RunEditorDialog(specification, &params, reactor, BomsheetModule());
    reactor->Release();
    specification->Release();
    return result == 0 ? 0 : (result == -2 ? 1 : E_FAIL);
}

HRESULT CTmSpecificationObject::onEdit(const TmGePoint3d&, DWORD) {
    return E_NOTIMPL;
}

// Lets the user pick a leader for the record, adds the record to that leader's content and opens
// the editor on it. False means that nothing was started, for want of a specification or a record;
// a pick that was given up still returns true.
bool CTmSpecificationObject::AddLeaderForRecord(INT recordId) {
    CSpecification* specification = GetSpecification();
    if (!specification)
        return false;
    IRecord* record = recordId == -1 ? nullptr : specification->GetRecord(recordId);
    auto* reactor = record ? new CSpcDlgReactor : nullptr;
    if (!reactor) {
        specification->Release();
        return false;
    }
    TRMVariant leaderId;
    if (reactor->PickLeader(specification, recordId, leaderId, 1) == 0 && !leaderId.ToWorkID().IsNull()) {
        TRMVariant position;
        // A record without a position, or with -1 in it, gets 0, while a position already given,
        // such as 5, is kept.
        if (!record->GetField(kSpcFieldPosition, position) || (position.GetType() == TRMVT_INT && position.ToInt() == -1))
            record->SetField(kSpcFieldPosition, TRMVariant(0));
        SpcRecordContent content;
        // The item is added to those the leader already has, so one leader can show several
        // records. A leader without content in the specification gets no item here.
        if (specification->GetRecordContent(leaderId, content)) {
            SpcLeaderItem item;
            item.RecordId = recordId;
            content.Items.Add(item);
            specification->SetRecordContent(content);
        }
        ITmObject* object = gpTmObjManager ? gpTmObjManager->getObject(leaderId.ToWorkID()) : nullptr;
        ITmSpcLeader* leader = nullptr;
        if (object && SUCCEEDED(object->QueryInterface(IID_ITmSpcLeader, reinterpret_cast<void**>(&leader))) && leader) {
            leader->SetOwnerObjectId(getWorkID());
            // The leader is synchronised on both sides of UpdateRecordContent, so that the second
            // pass sees what that call has changed. The graphics come last because they are to
            // show the final state.
            leader->SyncWithSpecification(specification, 0);
            specification->UpdateRecordContent(leaderId);
            leader->SyncWithSpecification(specification, 0);
            leader->UpdateGraphics();
            leader->Release();
        } else {
            TrmReportHResult(0xCCCCCCCC, u"Error: cant get leader.", __FILE__, __LINE__);
        }
        ShowEditor(leaderId, 0);
    }
    specification->Release();
    reactor->Release();
    return true;
}

// Removes the entity with its leaders and, on request, with the entities that name it as their
// parent, each of which does the same for its own children. The entity itself goes last, as its
// specification and links are needed until then.
HRESULT CTmSpecificationObject::Erase(bool withChildren) {
    const trmWorkID self = getWorkID();
    if (withChildren && gpTmObjManager) {
        trmWorkIDArray ids;
        // The ids are collected before anything is erased, so the loop does not depend on the
        // document's object list while that list shrinks.
        gpTmObjManager->getObjectsByClass(DocViewRequest(kDocViewDrawing, CLSID_SpcEntity), ids);
        for (INT i = 0; i < ids.GetSize(); ++i) {
            if (ITmSpecificationObject* child = GetSpcEntity(ids.GetAt(i))) {
                // The second test matters for an entity that names itself as its parent: without
                // it, Erase would call itself on the same entity without end.
                if (child->GetParentEntityId() == self && ids.GetAt(i) != self)
                    child->Erase(withChildren);
                child->Release();
            }
        }
    }
    if (CSpecification* specification = GetSpecification()) {
        SpcRecordContent content;
        for (INT position = specification->GetFirstRecordContentPosition(); position;) {
            specification->GetNextRecordContent(position, content);
            if (!content.LeaderId.IsEmpty() && gpTmObjManager)
                gpTmObjManager->eraseObjectById(content.LeaderId.ToWorkID());
        }
        specification->Release();
    }
    // The watched objects outlive the entity, so its id is taken off their dependents before it is
    // erased; otherwise they would keep an id that leads nowhere.
    LeaveDependents(m_formatObjectId);
    for (TrmPosition position = m_recordObjects.GetStartPosition(); position;) {
        INT* record;
        trmWorkID* object;
        m_recordObjects.GetNextAssoc(position, record, object);
        LeaveDependents(*object);
    }
    return gpTmObjManager ? gpTmObjManager->eraseObjectById(self) : E_FAIL;
}

// ---------------------------------------------------------------------------------------------
// Title texts and the parent record

CSpecification* CTmSpecificationObject::ParentSpecification() {
    // A parent link needs both halves, the entity's id and a record id of 0 or more. With either
    // one absent the setters skip the parent without any error.
    if (m_parentId.IsNull() || m_parentRecordId < 0)
        return nullptr;
    ITmSpecificationObject* parent = GetSpcEntity(m_parentId);
    if (!parent)
        return nullptr;
    // GetSpecification adds a reference of its own, so the specification stays valid after the
    // parent entity is released. The caller releases it.
    CSpecification* specification = parent->GetSpecification();
    parent->Release();
    return specification;
}

// Cuts the assembly-drawing ending off for the parent's record. "АБВ СБ" has 6 characters and the
// pair at index 4, which is 6 - 2, so the first 4 are kept and trimmed to "АБВ". A text with no
// pair at its end comes back unchanged.
TrmStringW CTmSpecificationObject::MarkOfDesignation(const TrmStringW& designation) {
    const WCHAR* text = designation.GetString();
    const INT length = designation.GetLength();
    auto find = [&](INT from) {
        for (INT i = from; i + 1 < length; ++i) {
            if (text[i] == u'С' && text[i + 1] == u'Б')
                return i;
        }
        return -1;
    };
    INT at = find(0);
    // Steps on to the last pair, since only one at the very end counts: in "СБ.01 СБ" the search
    // goes from index 0 to 6, and the result is "СБ.01".
    while (at >= 0 && at < length - 2) {
        const INT next = find(at + 2);
        if (next < 0)
            break;
        at = next;
    }
    // A position of 0 means that the text is nothing but the ending; it is kept, as cutting it
    // would leave an empty mark.
    if (at > 0 && at == length - 2)
        return Trimmed(TrmStringW(text, at));
    return designation;
}

// The entity's own member and title field are set in any case; the flags add the parent's record
// and the format object. Code that has just read the text from one of these passes false for it.
void CTmSpecificationObject::SetDesignation(TrmStringW text, bool toParent, bool toObject) {
    writeEnabled();
    m_designation = Trimmed(text);
    if (m_specification) {
        SpcTitleField field;
        field.Key = u"Designation";
        field.Value = m_designation;
        m_specification->SetTitleField(field);
    }
    if (toParent) {
        if (CSpecification* parent = ParentSpecification()) {
            // The record gets the mark without the assembly ending, while the member, the title
            // field and the object keep the whole designation.
            parent->SetRecordField(m_parentRecordId, kSpcFieldMark, TRMVariant(MarkOfDesignation(m_designation)));
            parent->Release();
        }
    }
    if (ITmEntity* object = toObject ? EntityOf(m_formatObjectId) : nullptr)
        object->SetProperty(u"Designation", TRMVariant(m_designation));
}

void CTmSpecificationObject::SetDrawingName(TrmStringW text, bool toParent, bool toObject) {
    writeEnabled();
    m_drawingName = Trimmed(text);
    if (m_specification) {
        SpcTitleField field;
        field.Key = u"DrawingName";
        field.Value = m_drawingName;
        m_specification->SetTitleField(field);
    }
    if (toParent) {
        if (CSpecification* parent = ParentSpecification()) {
            parent->SetRecordField(m_parentRecordId, kSpcFieldName, TRMVariant(text));
            parent->Release();
        }
    }
    if (ITmEntity* object = toObject ? EntityOf(m_formatObjectId) : nullptr)
        object->SetProperty(u"DrawingName", TRMVariant(m_drawingName));
}

void CTmSpecificationObject::SetFormat(TrmStringW text, bool toParent, bool toObject) {
    writeEnabled();
    m_format = text;
    if (toParent) {
        if (CSpecification* parent = ParentSpecification()) {
            // When the entity has a format object, the parent's record reads "A4" whatever the
            // text is. With "A3" given, the member and the object still get "A3".
            parent->SetRecordField(m_parentRecordId, kSpcFieldFormat, TRMVariant(m_formatObjectId.IsNull() ? text : TrmStringW(u"A4")));
            parent->Release();
        }
    }
    if (ITmEntity* object = toObject ? EntityOf(m_formatObjectId) : nullptr)
        object->SetProperty(u"Format", TRMVariant(m_format));
}

void CTmSpecificationObject::SetCount(INT count, bool toParent) {
    writeEnabled();
    m_count = count;
    if (CSpecification* parent = toParent ? ParentSpecification() : nullptr) {
        parent->SetRecordField(m_parentRecordId, kSpcFieldCount, TRMVariant(count));
        parent->Release();
    }
}

void CTmSpecificationObject::SetMass(double mass, bool toParent) {
    writeEnabled();
    m_mass = mass;
    if (CSpecification* parent = toParent ? ParentSpecification() : nullptr) {
        parent->SetRecordField(m_parentRecordId, kSpcFieldMass, TRMVariant(mass));
        parent->Release();
    }
}

void CTmSpecificationObject::SetParentEntityId(const trmWorkID& id) {
    writeEnabled();
    m_parentId = id;
}

void CTmSpecificationObject::SetParentRecordId(INT id) {
    writeEnabled();
    m_parentRecordId = id;
}

void CTmSpecificationObject::SetFlag(BYTE flag) {
    writeEnabled();
    m_flag = flag;
}

// Takes the title values from the parent's record down to the entity and its format object.
// Without a parent the values stay as they are; with a parent but no such record they become empty
// texts and zeros.
void CTmSpecificationObject::RefreshFromParentRecord() {
    writeEnabled();
    CSpecification* parent = ParentSpecification();
    if (!parent)
        return;
    IRecord* record = parent->GetRecord(m_parentRecordId);
    const TrmStringW mark = TextField(record, kSpcFieldMark);
    const TrmStringW name = TextField(record, kSpcFieldName);
    const TrmStringW format = TextField(record, kSpcFieldFormat);
    TRMVariant count, mass;
    if (record) {
        record->GetField(kSpcFieldCount, count);
        record->GetField(kSpcFieldMass, mass);
    }
    // The record belongs to the parent's specification, so its values are copied out before this
    // reference is given up.
    parent->Release();
    // The parent flag is false in these calls, as the values have just come from the parent's
    // record.
    SetDesignation(mark, false, true);
    SetDrawingName(name, false, true);
    SetFormat(format, false, true);
    const bool numeric = count.GetType() == TRMVT_INT || count.GetType() == TRMVT_DOUBLE;
    // A count held as a fraction loses its fractional part, 2.7 becoming 2, and a count that is no
    // number at all becomes 0.
    SetCount(numeric ? static_cast<INT>(count.ToDouble()) : 0, false);
    SetMass(mass.GetType() == TRMVT_DOUBLE ? mass.ToDouble() : 0.0, false);
}

namespace {

// A title text of a format object, as plain text when the text converter can make it so.
void ReadTitleText(ITmEntity* object, LPCWSTR name, TrmStringW& text) {
    // The caller's text stays untouched when the property cannot be read or is no text, so callers
    // start with an empty one.
    TRMVariant value;
    if (FAILED(object->GetProperty(name, value)) || value.GetType() != TRMVT_TEXT)
        return;
    text = value.Text();
    TrmStringW plain;
    // The raw text is already in place, so a conversion that fails leaves it with its formatting
    // instead of losing it.
    if (!text.IsEmpty() && ConvertFormattedText(text, plain))
        text = plain;
}

// The last sheet format of the document, stepping on from the format of that id.
trmWorkID LastFormatFrom(const trmWorkID& id) {
    // Uses the object manager without a test; SetFormatObjectId has made sure of it before
    // calling. An object that is no sheet format, or has no document, gives back the id it came
    // with.
    TComQIPtr<ITmFormat> start(static_cast<IUnknown*>(gpTmObjManager->getObject(id)));
    ITmDocument* document = start && start->platformPart() ? start->platformPart()->getDocument() : nullptr;
    if (!start || !document || !gpTmFormatManager)
        return id;
    ITmFormat* last = start;
    // The variable `last` stays one step behind `next`, so it still holds a real format when the
    // manager reports that no further one exists.
    for (ITmFormat* next = last; gpTmFormatManager->getNextFormat(next, document, 1) == S_OK && next;)
        last = next;
    return last->getWorkID();
}

}  // namespace

bool CTmSpecificationObject::ReadTitleProperties(ITmObject* object, TrmStringW& designation, TrmStringW& drawingName,
                                                 TrmStringW& format) {
    auto* entity = object ? dynamic_cast<ITmEntity*>(object) : nullptr;
    if (!entity)
        return false;
    ReadTitleText(entity, u"DrawingName", drawingName);
    ReadTitleText(entity, u"Designation", designation);
    if (ILinkedFileManager* files = CreateLinkedFileManager()) {
        // Only a result of 0 counts as an opened file; otherwise the caller's format text stays as
        // it was.
        if (files->OpenFile(nullptr, nullptr, m_formatObjectId, 0) == 0)
            format = files->GetFormatNames(false);
        files->Release();
    }
    return true;
}

// A negative record id stands for the entity's own title and its format object, which is why the
// title methods are called with -1 for it.
trmWorkID CTmSpecificationObject::WatchedObjectId(INT recordId) {
    return recordId < 0 ? m_formatObjectId : GetRecordObjectId(recordId);
}

void CTmSpecificationObject::ReadTitleFromObject(INT recordId) {
    const trmWorkID id = WatchedObjectId(recordId);
    ITmObject* object = id.IsNull() || !gpTmObjManager ? nullptr : gpTmObjManager->getObject(id);
    if (!object)
        return;
    TrmStringW designation, drawingName, format;
    if (recordId < 0) {
        if (ReadTitleProperties(object, designation, drawingName, format)) {
            // The object flag is false in these three calls: writing the texts back would change
            // the very object they were just read from.
            SetDrawingName(drawingName, true, false);
            SetDesignation(designation, true, false);
            SetFormat(format, true, false);
        }
        return;
    }
    IRecord* record = m_specification ? m_specification->GetRecord(recordId) : nullptr;
    if (record && ReadTitleProperties(object, designation, drawingName, format)) {
        record->SetField(kSpcFieldMark, TRMVariant(designation));
        record->SetField(kSpcFieldName, TRMVariant(drawingName));
        record->SetField(kSpcFieldFormat, TRMVariant(format));
    }
}

void CTmSpecificationObject::WriteTitleToObject(INT recordId) {
    ITmEntity* object = EntityOf(WatchedObjectId(recordId));
    if (!object)
        return;
    // These defaults serve the entity's own title; for a record all three are replaced by the
    // record's fields, and a field that holds no text is written as an empty one.
    TrmStringW name = m_drawingName, designation = m_designation, format = m_format;
    if (recordId >= 0) {
        IRecord* record = m_specification ? m_specification->GetRecord(recordId) : nullptr;
        name = TextField(record, kSpcFieldName);
        designation = TextField(record, kSpcFieldMark);
        format = TextField(record, kSpcFieldFormat);
    }
    object->SetProperty(u"DrawingName", TRMVariant(name));
    object->SetProperty(u"Designation", TRMVariant(designation));
    object->SetProperty(u"Format", TRMVariant(format));
}

// ---------------------------------------------------------------------------------------------
// Watched objects

void CTmSpecificationObject::LeaveDependents(const trmWorkID& objectId) {
    ITmEntity* object = EntityOf(objectId);
    // The test for being a dependent makes a repeated call harmless, and a null or vanished object
    // is passed over.
    if (object && object->hasDependent(getWorkID()) && object->platformPart())
        object->platformPart()->removeDependent(getWorkID(), 1);
}

void CTmSpecificationObject::BecomeDependent(const trmWorkID& objectId) {
    ITmObject* object = objectId.IsNull() || !gpTmObjManager ? nullptr : gpTmObjManager->getObject(objectId);
    if (object && object->platformPart())
        object->platformPart()->addDependent(getWorkID(), 1);
}

// Decides which side wins when titles are exchanged: true sends the specification's texts to the
// object, false reads the object's. With neither a document nor a global parameter manager the
// answer is false.
bool CTmSpecificationObject::TitleWritesToObject() {
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getDocument() : nullptr;
    ITmDefParamManager* parameters = document ? document->getParams() : gpTmDefParamManager;
    return parameters && parameters->getBool(kTitleToObjectOption, kTmScopeDocument);
}

// The entity watches the last sheet of the drawing, reached from the format given.
INT CTmSpecificationObject::SetFormatObjectId(trmWorkID id, bool exchangeTitle) {
    writeEnabled();
    // Has to come before the new id is stored, since the member is the only place that still names
    // the old object.
    LeaveDependents(m_formatObjectId);
    if (!id.IsNull() && gpTmObjManager && gpTmObjManager->getObject(id))
        m_formatObjectId = LastFormatFrom(id);
    else
        m_formatObjectId = trmWorkID();
    // The exchange runs before the entity becomes a dependent of the new object, so this first
    // writing is not answered by a change notice on account of the new link.
    if (exchangeTitle) {
        if (TitleWritesToObject())
            WriteTitleToObject(-1);
        else
            ReadTitleFromObject(-1);
    }
    // Without a format object nothing supplies a format any more, so it is cleared here and in the
    // parent's record.
    if (m_formatObjectId.IsNull())
        SetFormat(TrmStringW(), true, false);
    else
        BecomeDependent(m_formatObjectId);
    return UpdateFromDrawing(1);
}

trmWorkID CTmSpecificationObject::GetRecordObjectId(INT recordId) {
    trmWorkID id;
    if (recordId < 0)
        return id;
    // A record without an entry leaves the id as it was constructed, which is null.
    m_recordObjects.Lookup(recordId, id);
    return id;
}

void CTmSpecificationObject::SetRecordObjectId(INT recordId, trmWorkID id, bool exchangeTitle) {
    writeEnabled();
    if (recordId < 0)
        return;
    trmWorkID previous;
    if (m_recordObjects.Lookup(recordId, previous) && !previous.IsNull())
        LeaveDependents(previous);
    // Stored before the exchange because the title methods look the object up in this very map; in
    // the other order they would work on the previous object.
    m_recordObjects[recordId] = id;
    if (exchangeTitle) {
        if (TitleWritesToObject())
            WriteTitleToObject(recordId);
        else
            ReadTitleFromObject(recordId);
    }
    BecomeDependent(id);
}

HRESULT CTmSpecificationObject::OnObjectChanged(ITmObject* object, INT kind) {
    if (kind != 1)
        return E_NOTIMPL;
    if (!object)
        return E_FAIL;
    writeEnabled();
    const trmWorkID id = object->getWorkID();
    // A change of the format object concerns the entity's own title and ends here; the record
    // links are searched only for other objects.
    if (id == m_formatObjectId) {
        ReadTitleFromObject(-1);
        return S_OK;
    }
    // The record ids are gathered first and the titles read afterwards, so the walk through the
    // map is over before any record is changed. One object may be linked to several records, and
    // each of them is refreshed.
    TrmArray<INT> records;
    for (TrmPosition position = m_recordObjects.GetStartPosition(); position;) {
        INT* record;
        trmWorkID* watched;
        m_recordObjects.GetNextAssoc(position, record, watched);
        if (*record >= 0 && !watched->IsNull() && *watched == id)
            records.Add(*record);
    }
    for (INT i = 0; i < records.GetSize(); ++i)
        ReadTitleFromObject(records.GetAt(i));
    return S_OK;
}

HRESULT CTmSpecificationObject::OnNotify(INT code, void*) {
    if (code != kNotifyStyle)
        return E_NOTIMPL;
    writeEnabled();
    if (m_specification)
        m_specification->InitializeStyle();
    return S_OK;
}
