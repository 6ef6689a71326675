// CSpecification: records, fields, title fields, link entries, leader contents, data blocks,
// the style it forwards to, and its editor state.
#include "trmspecification/specification.h"

#include <cstring>
#include <map>
#include <memory>

#include "bomsheetmodule.h"
#include "fieldcarry.h"
#include "resource.h"
#include "spcquantities.h"
#include "specvalues.h"
#include "stylenames.h"
#include "stylestorage.h"
#include "tmspecification.h"
#include "trmspecification/spcservices.h"
#include "tmtyp/defparams.h"
#include "tmtyp/objmanager.h"
#include "trmspecification/specexport.h"

namespace {

// Keeps one specification in memory: records by id, title fields, the ties of drawing objects and
// leaders to records, named data blocks, and the style that gives the columns, partitions and
// executions. Questions about fields and partitions are forwarded to the held style, which
// GetStyle obtains, if none is held, from the template named in the document's parameters or from
// a default. Records are reference counted and sit in two collections that must agree, so they go
// in through StoreRecord and come out through RemoveRecord or RemoveAllRecords. Link entries and
// leader contents name records by id and can outlive them.
constexpr INT kDefaultStyleParameter = 5042;
const CLSID kDocumentTreeClass = {0x5BD56B97, 0x0AE9, 0x45B1, {0x8A, 0x01, 0x44, 0xF6, 0xB2, 0x2D, 0x4F, 0x04}};

// Copies as much of the name as fits and closes it with a zero: a buffer of 4 and the name ABCDE
// give ABC. A null buffer or a size below 1 writes nothing, as not even the zero would fit.
void CopyName(const TrmStringW& name, WCHAR* buffer, INT size) {
    if (!buffer || size <= 0)
        return;
    INT length = name.GetLength();
    if (length > size - 1)
        length = size - 1;
    std::memcpy(buffer, name.GetString(), static_cast<std::size_t>(length) * sizeof(WCHAR));
    buffer[length] = 0;
}

// A template that is gone (deleted in the chooser) or cannot be read (cut, or of a newer
// version) would leave a style without columns or partitions, where no record can be entered:
// the default style of a simple specification stands in, and the person is told.
ISpecificationStyle* DefaultStyleInstead(const TrmStringW& templateName) {
    ISpecificationStyle* style = CreateStyleObject(BomsheetModule());
    if (!style)
        return nullptr;
    style->CreateDefault(kSpcTypeSimple);
    // An empty name means that no template was asked for, so the default is used without a
    // message.
    if (!templateName.IsEmpty()) {
        TrmStringW text;
        text.Format(LoadModuleString(IDS_TEMPLATE_UNREADABLE).GetString(), templateName.GetString(),
                    ShownStyleName(style->GetName()).GetString());
        ShowSpcMessage(text, MB_ICONWARNING);
    }
    return style;
}

}  // namespace

CSpecification::CSpecification() : m_behaviour(IsDocumentSpecificationMode() ? 7 : 3) {}

// Clear covers the style, records, title fields and data blocks; the table export, link entries
// and leader contents are held apart from it and are let go here.
CSpecification::~CSpecification() {
    Clear();
    if (m_tableExport)
        m_tableExport->Release();
    RemoveAllLinkEntries();
    RemoveAllRecordContents();
}

// Link entries and leader contents stay, so after this call they can name records that are gone.
// The style pointer becomes null because the forwarding methods test it before use.
void CSpecification::Clear() {
    if (m_style)
        m_style->Release();
    m_style = nullptr;
    RemoveAllRecords();
    RemoveAllTitleFields();
    m_dataBlocks.RemoveAll();
}

// Gives an id above both the largest id in the map and the last one given here, so an id from this
// method is not given again after its record is removed: with 7 the largest and 9 the last given,
// the result is 10. The map is walked when m_largestKnown is false, as after RemoveRecord took the
// largest id; otherwise StoreRecord keeps the maximum current.
INT CSpecification::NewRecordId() {
    if (!m_largestKnown) {
        m_largestId = 0;
        for (TrmPosition position = m_records.GetStartPosition(); position;) {
            INT* id;
            CRecord** record;
            m_records.GetNextAssoc(position, id, record);
            m_largestId = *id > m_largestId ? *id : m_largestId;
        }
        m_largestKnown = true;
    }
    m_lastRecordId = (m_largestId > m_lastRecordId ? m_largestId : m_lastRecordId) + 1;
    return m_lastRecordId;
}

// The caller has made sure that no record has the id.
void CSpecification::StoreRecord(INT id, CRecord* record) {
    // Both collections take the record or neither does: after a failure the id is taken out of
    // both, otherwise Find and the walks over the map would disagree.
    try {
        m_records[id] = record;
        m_recordsById.Set(id, record);
    } catch (HRESULT) {
        m_records.RemoveKey(id);
        m_recordsById.Remove(id);
        record->Release();  // the reference handed in has nowhere to go
        throw;
    }
    if (m_largestKnown && id > m_largestId)
        m_largestId = id;
}

CRecord* CSpecification::Find(INT id) {
    return m_recordsById.Find(id);
}

// ---------------------------------------------------------------------------------------------
// Style

ISpecificationStyle* CSpecification::GetStyle() {
    InitializeStyle();
    if (m_style)
        m_style->AddRef();
    return m_style;
}

// A user field's values follow it to the new style (fieldcarry.h), in every record: one whose
// user partition is gone too, for a value kept under its old id could show in another field of
// a style numbered apart. The editor has asked before any is dropped.
void CSpecification::ApplyStyleToRecords(ISpecificationStyle* newStyle) {
    // The carry table is worked out once from both styles while m_style is still the old one,
    // which is why SetStyle calls this before it exchanges the pointer.
    const std::map<INT, INT> carry = CarryUserFields(m_style, newStyle);
    for (TrmPosition position = m_records.GetStartPosition(); position;) {
        INT* id;
        CRecord** slot;
        m_records.GetNextAssoc(position, id, slot);
        CRecord* record = *slot;
        if (LeavesItsPartition(record, newStyle))
            record->SetField(kSpcFieldPartition, TRMVariant(-1));
        CarryRecordFields(record, newStyle, carry);
    }
}

INT CSpecification::SetStyle(ISpecificationStyle* style) {
    // Passing the held style again still goes over the records and leaves out just the exchange of
    // pointers. When no style was held before, the records stay as they are.
    if (m_style && style)
        ApplyStyleToRecords(style);
    if (style == m_style)
        return 1;
    // The caller must hold a reference to the new style across this call, as the old one is
    // released before the new one is taken.
    if (m_style)
        m_style->Release();
    m_style = style;
    if (m_style)
        m_style->AddRef();
    return 1;
}

INT CSpecification::SetStyleByName(LPCWSTR name) {
    ISpecificationStyle* style = LoadStyleByName(name, BomsheetModule());
    if (!style)
        return 0;
    const INT result = SetStyle(style);
    style->Release();
    return result;
}

// Starts an empty specification of the given type. If the style object cannot be made, the old
// contents are gone all the same, no style is held and 0 is returned.
INT CSpecification::CreateDefaultStyle(INT type) {
    Clear();
    m_style = CreateStyleObject(BomsheetModule());
    if (!m_style)
        return 0;
    return m_style->CreateDefault(type);
}

// A style already held (made by default, set or loaded) is kept: only a specification without
// one gets the default style.
void CSpecification::InitializeStyle() {
    if (m_initialised)
        return;
    // The flag is raised before the work, so the template is looked for once even if no style
    // results, and its warning is not repeated by later calls.
    m_initialised = 1;
    if (m_style)
        return;
    TRMVariant name;
    if (gpTmDefParamManager)
        DefParamGet(name, kDefaultStyleParameter, kTmScopeDocument, 0);
    const TrmStringW templateName = name.ToText();
    ISpecificationStyle* style = templateName.IsEmpty() ? nullptr : LoadStyleByName(templateName, BomsheetModule());
    if (!style)
        style = DefaultStyleInstead(templateName);
    if (style) {
        SetStyle(style);
        style->Release();
    }
}

// The forwarders from here on do not obtain a style. Without one they answer with an empty text,
// -1 for an id, index or type, and 0 for a count or a change that was not made. Call GetStyle
// first where a style has to be there.
TrmStringW CSpecification::GetStyleName() { return m_style ? m_style->GetName() : TrmStringW(); }
void CSpecification::SetSpecificationType(INT type) {
    if (m_style)
        m_style->SetType(type);
}
INT CSpecification::GetSpecificationType() { return m_style ? m_style->GetType() : -1; }
TrmStringW CSpecification::GetFieldName(INT id) { return m_style ? m_style->GetColumnName(id) : TrmStringW(); }
INT CSpecification::FindFieldByName(LPCWSTR name) { return m_style ? m_style->FindColumnByName(name) : -1; }
TrmStringW CSpecification::GetFieldKeyName(INT id) { return m_style ? m_style->GetColumnKey(id) : TrmStringW(); }
INT CSpecification::GetFieldCount() { return m_style ? m_style->GetColumnCount() : 0; }
INT CSpecification::FindField(INT id) { return m_style ? m_style->FindColumn(id) : -1; }
INT CSpecification::GetFieldId(INT index) { return m_style ? m_style->GetColumnId(index) : -1; }

INT CSpecification::GetFieldType(INT id) {
    INT type = 0;
    GetFieldType(id, type);
    return type;
}

bool CSpecification::GetFieldType(INT id, INT& type) {
    return m_style && m_style->GetColumnType(id, type);
}

INT CSpecification::GetFieldKind(INT id) {
    INT kind = 0;
    GetFieldKind(id, kind);
    return kind;
}

bool CSpecification::GetFieldKind(INT id, INT& kind) {
    if (!m_style || !m_style->GetColumnKind(id, kind))
        return false;
    // In document specification mode the zone field reports kind 0 whatever the style says, though
    // a style without that column has already given false.
    if (id == kSpcFieldZone && IsDocumentSpecificationMode())
        kind = 0;
    return true;
}

INT CSpecification::GetPartitionCount() { return m_style ? m_style->GetPartitionCount() : 0; }
INT CSpecification::FindPartition(INT id) { return m_style ? m_style->FindPartition(id) : -1; }
INT CSpecification::GetPartitionId(INT index) { return m_style ? m_style->GetPartitionId(index) : -1; }
INT CSpecification::FindPartitionByName(LPCWSTR name) { return m_style ? m_style->FindPartitionByName(name) : -1; }
TrmStringW CSpecification::GetPartitionName(INT id) { return m_style ? m_style->GetPartitionName(id) : TrmStringW(); }
INT CSpecification::SetPartitionName(INT id, LPCWSTR name) { return m_style ? m_style->SetPartitionName(id, name) : 0; }
INT CSpecification::IsPartitionNumbered(INT id) { return m_style ? m_style->IsPartitionNumbered(id) : 0; }
INT CSpecification::SetPartitionNumbered(INT id, INT numbered) {
    return m_style ? m_style->SetPartitionNumbered(id, numbered) : 0;
}
INT CSpecification::GetExecutionCount() { return m_style ? m_style->GetExecutionCount() : 0; }

INT CSpecification::InsertExecution(INT index, INT number) {
    const SpcExecution execution{number, 0};
    return m_style ? m_style->InsertExecution(index, &execution) : 0;
}

INT CSpecification::RemoveExecution(INT index) { return m_style ? m_style->RemoveExecution(index) : 0; }
INT CSpecification::FindExecution(INT number) { return m_style ? m_style->FindExecution(number) : -1; }
INT CSpecification::GetExecution(INT index, SpcExecution& execution) {
    return m_style ? m_style->GetExecution(index, execution) : 0;
}

INT CSpecification::SetExecution(INT index, INT number) {
    // The stored execution is read first so that its other member survives and just the number is
    // replaced.
    SpcExecution execution;
    if (!m_style || !m_style->GetExecution(index, execution))
        return 0;
    execution.number = number;
    return m_style->SetExecution(index, &execution);
}

// ---------------------------------------------------------------------------------------------
// Title fields

INT CSpecification::SetTitleField(const SpcTitleField& field) {
    // Keys stay unique: a field with a known key is overwritten in its place and a new key goes to
    // the end.
    for (INT i = 0; i < m_titleFields.GetSize(); ++i) {
        if (m_titleFields.ElementAt(i).Key == field.Key) {
            m_titleFields.ElementAt(i) = field;
            return 1;
        }
    }
    m_titleFields.Add(field);
    return 1;
}

INT CSpecification::GetTitleField(LPCWSTR key, SpcTitleField& field) {
    const TrmStringW wanted(key);
    for (INT i = 0; i < m_titleFields.GetSize(); ++i) {
        if (m_titleFields.ElementAt(i).Key == wanted) {
            field = m_titleFields.ElementAt(i);
            return 1;
        }
    }
    field = SpcTitleField();
    return 0;
}

INT CSpecification::GetTitleFieldCount() { return m_titleFields.GetSize(); }
INT CSpecification::HasTitleFields() { return m_titleFields.GetSize() > 0 ? 1 : 0; }

// Walks the fields with a position counted from 1, where 0 means both start and end. With two
// fields, 0 gives the first and becomes 2, and 2 gives the second and becomes 0. A position out of
// range starts over. With no fields the output is left alone, so ask HasTitleFields first.
void CSpecification::GetNextTitleField(INT& position, SpcTitleField& field) {
    const INT count = m_titleFields.GetSize();
    if (count == 0) {
        position = 0;
        return;
    }
    if (position < 1 || position > count)
        position = 1;
    field = m_titleFields.ElementAt(position - 1);
    position = position < count ? position + 1 : 0;
}

void CSpecification::RemoveAllTitleFields() { m_titleFields.RemoveAll(); }

bool CSpecification::RemoveTitleField(LPCWSTR key) {
    const TrmStringW wanted(key);
    for (INT i = 0; i < m_titleFields.GetSize(); ++i) {
        if (m_titleFields.ElementAt(i).Key == wanted) {
            m_titleFields.RemoveAt(i);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Records

INT CSpecification::AddRecord(INT id) {
    if (id != -1 && Find(id))
        return -1;
    CRecord* record = NewSpcRecord();
    if (!record)
        return -1;
    if (id == -1)
        id = NewRecordId();
    record->SetId(id);
    StoreRecord(id, record);
    return id;
}

// Adds a reference of its own, so the caller still releases the one it has. A record of another
// class is refused with -1, because the queries read fields through CRecord.
INT CSpecification::InsertRecord(IRecord* record) {
    auto* own = dynamic_cast<CRecord*>(record);
    if (!own)
        return -1;
    own->AddRef();
    // -1 marks a record without an id; it gets one before the order is filled in below, as the
    // order defaults to the id.
    if (own->GetId() == -1)
        own->SetId(NewRecordId());
    TRMVariant order;
    if (!own->GetField(kSpcFieldOrder, order) || order.ToInt() == -1)
        own->SetField(kSpcFieldOrder, TRMVariant(own->GetId()));
    // An id already in use is replaced, since storing under it would overwrite the entry of the
    // record that holds it. The caller must therefore go by the returned id.
    if (Find(own->GetId()))
        own->SetId(NewRecordId());
    StoreRecord(own->GetId(), own);
    return own->GetId();
}

bool CSpecification::RemoveRecord(INT id) {
    CRecord* record = Find(id);
    if (!record)
        return false;
    m_records.RemoveKey(id);
    m_recordsById.Remove(id);
    record->Release();
    // The next largest id is not known without a walk, so NewRecordId is told to make one.
    if (id == m_largestId)
        m_largestKnown = false;
    return true;
}

void CSpecification::RemoveAllRecords() {
    for (TrmPosition position = m_records.GetStartPosition(); position;) {
        INT* id;
        CRecord** record;
        m_records.GetNextAssoc(position, id, record);
        (*record)->Release();
    }
    m_records.RemoveAll();
    m_recordsById.RemoveAll();
    m_lastRecordId = 0;
    m_largestId = 0;
    m_largestKnown = true;
}

// Unlike GetStyle this adds no reference: the record stays the specification's and must not be
// released by the caller.
IRecord* CSpecification::GetRecord(INT id) { return Find(id); }
INT CSpecification::GetRecordCount() { return m_records.GetCount(); }
TrmPosition CSpecification::GetFirstRecordPosition() { return m_records.GetStartPosition(); }

void CSpecification::GetNextRecordId(TrmPosition& position, INT& id) {
    INT* key;
    CRecord** record;
    m_records.GetNextAssoc(position, key, record);
    if (key)
        id = *key;
}

void CSpecification::GetNextRecord(TrmPosition& position, IRecord*& record) {
    INT* key;
    CRecord** slot;
    m_records.GetNextAssoc(position, key, slot);
    record = slot ? *slot : nullptr;
}

INT CSpecification::GetRecordField(INT id, INT fieldId, TRMVariant& value) {
    CRecord* record = Find(id);
    if (!record || !record->GetField(fieldId, value))
        return 0;
    // The record stores the partition's id, but callers of this method get its name.
    if (fieldId == kSpcFieldPartition)
        value = TRMVariant(GetPartitionName(value.ToInt()));
    return 1;
}

INT CSpecification::SetRecordField(INT id, INT fieldId, const TRMVariant& value) {
    CRecord* record = Find(id);
    if (!record)
        return 0;
    if (fieldId != kSpcFieldPartition) {
        record->SetField(fieldId, value);
        return 1;
    }
    // A partition is given by its index in the style or by its name, and the id found from it is
    // stored: the integer 2 means the third partition, not the partition with id 2. A value of
    // another type stores -1, no partition.
    INT partition = -1;
    if (value.GetType() == TRMVT_INT)
        partition = GetPartitionId(value.ToInt());
    else if (value.GetType() == TRMVT_TEXT)
        partition = FindPartitionByName(value.Text());
    record->SetField(fieldId, TRMVariant(partition));
    return 1;
}

INT CSpecification::GetRecordFieldByKey(INT id, LPCWSTR key, TRMVariant& value) {
    const TrmStringW wanted(key);
    for (INT i = 0; m_style && i < m_style->GetColumnCount(); ++i) {
        const INT field = m_style->GetColumnId(i);
        if (m_style->GetColumnKey(field) == wanted)
            return GetRecordField(id, field, value);
    }
    return 0;
}

INT CSpecification::SetRecordFieldByKey(INT id, LPCWSTR key, const TRMVariant& value) {
    const TrmStringW wanted(key);
    for (INT i = 0; m_style && i < m_style->GetColumnCount(); ++i) {
        const INT field = m_style->GetColumnId(i);
        if (m_style->GetColumnKey(field) == wanted)
            return SetRecordField(id, field, value);
    }
    return 0;
}

INT CSpecification::GetRecordFieldText(INT id, LPCWSTR columnName, WCHAR* buffer, INT size) {
    const INT field = FindFieldByName(columnName);
    CRecord* record = Find(id);
    if (field == -1 || !record)
        return 0;
    TRMVariant value;
    record->GetField(field, value);
    CopyName(value.ToText(), buffer, size);
    return 1;
}

INT CSpecification::SetRecordFieldText(INT id, LPCWSTR columnName, LPCWSTR text) {
    const INT field = FindFieldByName(columnName);
    CRecord* record = Find(id);
    if (field == -1 || !record)
        return 0;
    // The text is read as a person's typing is: "1,5" is no Integer, and the value stays.
    const SpcTypedValue typed = ReadFieldValueText(GetFieldType(field), GetFieldName(field), TrmStringW(text));
    // A refused text is reported and noted as the last error. An unknown column or record returns
    // the same 0 but sets no error here.
    if (!typed.taken) {
        TrmReportWarning(kSpcErrorValueRefused, typed.refusal.GetString(), __FILE__, __LINE__);
        SetLastError(kSpcErrorValueRefused);
        return 0;
    }
    record->SetField(field, typed.value);
    return 1;
}

// Copies the fields of a record to one that may follow another style. Ids above 999 are matched by
// column name, as the same number can be another column there: field 1003 named Colour goes to the
// id Colour has in the other style, and is left out if there is none. Ids up to 999 are copied
// unchanged, and so are the others when no style is given.
INT CSpecification::CopyRecordFields(IRecord* target, INT sourceId, ISpecificationStyle* otherStyle) {
    CRecord* source = Find(sourceId);
    if (!source || !target)
        return 0;
    INT field = -1;
    TRMVariant value;
    while (source->GetNextField(field, value)) {
        // The mapped id has its own variable because GetNextField continues from the source's id.
        INT targetField = field;
        if (otherStyle && field > 999) {
            targetField = otherStyle->FindColumnByName(GetFieldName(field));
            if (targetField == -1)
                continue;
        }
        target->SetField(targetField, value);
    }
    return 1;
}

INT CSpecification::CopyFields(IRecord* target, IRecord* source) {
    if (!target || !source) {
        SetLastError(kSpcErrorMissingArgument);
        return 0;
    }
    INT field = -1;
    TRMVariant value;
    while (source->GetNextField(field, value))
        target->SetField(field, value);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Link entries and record contents

INT CSpecification::LinkEntryIndex(const TRMVariant& objectId) const {
    for (INT i = 0; i < m_linkEntries.GetSize(); ++i) {
        if (m_linkEntries.ElementAt(i)->ObjectId == objectId)
            return i;
    }
    return -1;
}

// Returns 1 for an entry added and 0 for one replaced, so 0 is no failure. Replacing in place
// keeps one entry per object, which lets LinkEntryIndex stop at the first match.
INT CSpecification::SetLinkEntry(const SpcLinkEntry& entry) {
    const INT index = LinkEntryIndex(entry.ObjectId);
    if (index >= 0) {
        *m_linkEntries.ElementAt(index) = entry;
        return 0;
    }
    auto copy = std::make_unique<SpcLinkEntry>(entry);
    m_linkEntries.Add(copy.get());  // freed with `copy` if the list refuses it
    copy.release();
    return 1;
}

INT CSpecification::GetLinkEntry(const TRMVariant& objectId, SpcLinkEntry& entry) {
    const INT index = LinkEntryIndex(objectId);
    if (index < 0)
        return 0;
    entry = *m_linkEntries.ElementAt(index);
    return 1;
}

INT CSpecification::RemoveLinkEntry(const TRMVariant& objectId) {
    const INT index = LinkEntryIndex(objectId);
    if (index < 0)
        return 0;
    delete m_linkEntries.ElementAt(index);
    m_linkEntries.RemoveAt(index);
    return 1;
}

void CSpecification::RemoveAllLinkEntries() {
    for (INT i = 0; i < m_linkEntries.GetSize(); ++i)
        delete m_linkEntries.ElementAt(i);
    m_linkEntries.RemoveAll();
}

INT CSpecification::GetLinkEntryCount() { return m_linkEntries.GetSize(); }
// The walk runs from the last entry to the first: the position is one above the index, and 0 means
// the end or an empty list. An entry just returned may be removed during the walk, as the entries
// that move up have been visited already.
INT CSpecification::GetFirstLinkEntryPosition() { return m_linkEntries.GetSize(); }

void CSpecification::GetNextLinkEntry(INT& position, SpcLinkEntry& entry) {
    if (position < 1 || position > m_linkEntries.GetSize()) {
        position = 0;
        return;
    }
    entry = *m_linkEntries.ElementAt(position - 1);
    --position;
}

INT CSpecification::RecordContentIndex(const TRMVariant& leaderId) const {
    for (INT i = 0; i < m_recordContents.GetSize(); ++i) {
        if (m_recordContents.ElementAt(i)->LeaderId == leaderId)
            return i;
    }
    return -1;
}

INT CSpecification::SetRecordContent(const SpcRecordContent& content) {
    const INT index = RecordContentIndex(content.LeaderId);
    if (index >= 0) {
        *m_recordContents.ElementAt(index) = content;
        return 0;
    }
    auto copy = std::make_unique<SpcRecordContent>(content);
    m_recordContents.Add(copy.get());  // freed with `copy` if the list refuses it
    copy.release();
    return 1;
}

INT CSpecification::GetRecordContent(const TRMVariant& leaderId, SpcRecordContent& content) {
    const INT index = RecordContentIndex(leaderId);
    if (index < 0)
        return 0;
    content = *m_recordContents.ElementAt(index);
    return 1;
}

INT CSpecification::RemoveRecordContent(const TRMVariant& leaderId) {
    const INT index = RecordContentIndex(leaderId);
    if (index < 0)
        return 0;
    delete m_recordContents.ElementAt(index);
    m_recordContents.RemoveAt(index);
    return 1;
}

void CSpecification::RemoveAllRecordContents() {
    for (INT i = 0; i < m_recordContents.GetSize(); ++i)
        delete m_recordContents.ElementAt(i);
    m_recordContents.RemoveAll();
}

INT CSpecification::GetRecordContentCount() { return m_recordContents.GetSize(); }
// Walked from the last content to the first, with the same positions as the link entries.
INT CSpecification::GetFirstRecordContentPosition() { return m_recordContents.GetSize(); }

void CSpecification::GetNextRecordContent(INT& position, SpcRecordContent& content) {
    if (position < 1 || position > m_recordContents.GetSize()) {
        position = 0;
        return;
    }
    content = *m_recordContents.ElementAt(position - 1);
    --position;
}

// The item's object has the last word: if a link entry ties it to a record, that record is
// returned even where the item names another. An item with RecordId 3 whose object is linked to
// record 8 gives 8. The item's own id is used when there is no object, no entry, or an entry with
// -1.
INT CSpecification::GetItemRecordId(const SpcRecordContent& content, INT index) {
    if (index < 0 || index >= content.Items.GetSize())
        return -1;
    const SpcLeaderItem& item = content.Items.ElementAt(index);
    if (!item.ObjectId.IsEmpty() && !item.ObjectId.ToWorkID().IsNull()) {
        const INT entry = LinkEntryIndex(item.ObjectId);
        if (entry >= 0 && m_linkEntries.ElementAt(entry)->RecordId != -1)
            return m_linkEntries.ElementAt(entry)->RecordId;
    }
    return item.RecordId;
}

// Counts either the link entries that name the record or the leader items that name it directly.
// Items with an object are left out of the second count, since the object's link entry stands for
// them. With one entry for record 5, one item of that object and one item without object naming 5,
// GetRecordRefCount gives 2.
INT CSpecification::CountRecordRefs(INT recordId, bool fromLeaders) {
    if (recordId == -1)
        return 0;
    INT count = 0;
    if (!fromLeaders) {
        for (INT i = 0; i < m_linkEntries.GetSize(); ++i)
            count += m_linkEntries.ElementAt(i)->RecordId == recordId ? 1 : 0;
        return count;
    }
    for (INT i = 0; i < m_recordContents.GetSize(); ++i) {
        const SpcRecordContent& content = *m_recordContents.ElementAt(i);
        for (INT j = 0; j < content.Items.GetSize(); ++j) {
            const SpcLeaderItem& item = content.Items.ElementAt(j);
            const bool direct = item.ObjectId.IsEmpty() || item.ObjectId.ToWorkID().IsNull();
            count += direct && item.RecordId == recordId ? 1 : 0;
        }
    }
    return count;
}

INT CSpecification::GetRecordRefCount(INT recordId) {
    return recordId == -1 ? 0 : CountRecordRefs(recordId, false) + CountRecordRefs(recordId, true);
}

bool CSpecification::IsRecordUsed(INT recordId) { return GetRecordRefCount(recordId) != 0; }
bool CSpecification::IsRecordLinked(INT recordId) { return CountRecordRefs(recordId, false) != 0; }

// Overwrites the record's count with the sum over the leader items that name it: counts 2 and 3
// give 5, and a record that no item names gets 0.
void CSpecification::SumItemCounts(INT recordId) {
    CRecord* record = Find(recordId);
    if (!record)
        return;
    INT sum = 0;
    for (INT i = 0; i < m_recordContents.GetSize(); ++i) {
        const SpcRecordContent& content = *m_recordContents.ElementAt(i);
        for (INT j = 0; j < content.Items.GetSize(); ++j)
            sum += content.Items.ElementAt(j).RecordId == recordId ? content.Items.ElementAt(j).Count : 0;
    }
    record->SetField(kSpcFieldCount, TRMVariant(sum));
}

// ---------------------------------------------------------------------------------------------
// Data blocks, identity, editor state

INT CSpecification::SetDataBlock(LPCWSTR name, const void* bytes, INT length) {
    // The lookup makes the entry if the name is new, even when no bytes follow. Such an empty
    // block is counted and listed, but GetDataBlock answers 0 for it.
    TrmArray<BYTE>& block = m_dataBlocks[TrmStringW(name)];
    block.RemoveAll();
    if (length > 0 && bytes) {
        block.SetSize(length);
        std::memcpy(block.GetData(), bytes, static_cast<std::size_t>(length));
    }
    return 1;
}

// Returns the full length whatever was copied, so a caller can ask with a null destination first
// and then allocate. With 10 bytes held, a size of 4 copies 4 and returns 10. A negative size
// copies the whole block, which the destination must then have room for.
INT CSpecification::GetDataBlock(LPCWSTR name, void* destination, INT size) {
    const TrmArray<BYTE>* block = m_dataBlocks.PLookup(TrmStringW(name));
    if (!block || block->GetSize() == 0)
        return 0;
    const INT length = block->GetSize();
    if (destination && size != 0)
        std::memcpy(destination, block->GetData(), static_cast<std::size_t>(size < 0 || size > length ? length : size));
    return length;
}

INT CSpecification::GetDataBlockCount() { return m_dataBlocks.GetCount(); }
TrmPosition CSpecification::GetFirstDataBlockPosition() { return m_dataBlocks.GetStartPosition(); }

// The buffer must have room for 256 characters; a longer name is cut to 255 and the closing zero.
void CSpecification::GetNextDataBlockName(TrmPosition& position, WCHAR* name) {
    TrmStringW* key;
    TrmArray<BYTE>* block;
    m_dataBlocks.GetNextAssoc(position, key, block);
    if (key)
        CopyName(*key, name, 256);
}

void CSpecification::SetId(const TRMVariant& id) { m_id = id; }
TRMVariant CSpecification::GetId() { return m_id; }
trmWorkID CSpecification::GetOwnerId() { return m_ownerId; }
void CSpecification::SetOwnerId(const trmWorkID& id) { m_ownerId = id; }
BYTE CSpecification::GetModifiedFlag() { return m_modified; }
void CSpecification::SetModifiedFlag(BYTE flag) { m_modified = flag; }
INT CSpecification::GetEditMode() { return m_editMode; }
void CSpecification::SetEditMode(INT mode) { m_editMode = mode; }

bool CSpecification::IsOpenedByKey(INT key) { return m_openedKeys.Contains(key); }
bool CSpecification::IsOpenedByName(LPCWSTR name) { return m_openedNames.Contains(TrmStringW(name)); }

void CSpecification::SetOpenedByKey(INT key, bool open) {
    INT index;
    if (open)
        m_openedKeys.AddUnique(key);
    else if (m_openedKeys.Find(key, index))
        m_openedKeys.RemoveAt(index);
}

void CSpecification::SetOpenedByName(LPCWSTR name, bool open) {
    const TrmStringW text(name);
    INT index;
    if (open)
        m_openedNames.AddUnique(text);
    else if (m_openedNames.Find(text, index))
        m_openedNames.RemoveAt(index);
}

void CSpecification::ClearOpened() {
    m_openedKeys.RemoveAll();
    m_openedNames.RemoveAll();
}

// ---------------------------------------------------------------------------------------------
// Exports and editor: the exporters and the editor window come with their own subsystems.

INT CSpecification::IsExportAvailable(INT kind) {
    if (kind == 0 || kind == 1 || kind == 3)
        return 1;
    if (kind != 5 || !gpTmObjManager)
        return 0;
    // Kind 5 depends on the platform: a tree object is made and released at once to learn whether
    // its class can be created.
    ITmObject* tree = nullptr;
    if (FAILED(gpTmObjManager->createObject(&tree, kDocumentTreeClass, 0)) || !tree)
        return 0;
    tree->Release();
    return 1;
}

INT CSpecification::Export(INT kind) {
    // The kind is checked first, so an unsupported one sets its error before the data is examined
    // or the export service is called.
    if (kind < 0 || kind > 5 || kind == 4) {
        SetLastError(kSpcErrorUnsupportedKind);
        return 0;
    }
    if (RefusedForItsData(this))
        return 0;
    return PositionServices().exportSpecification(this, kind);
}

void CSpecification::SetTableExport(ISpecificationExport* exporter) {
    // The new exporter is referenced before the old one is released; in the other order, setting
    // the same exporter again could destroy it in between.
    if (exporter)
        exporter->AddRef();
    if (m_tableExport)
        m_tableExport->Release();
    m_tableExport = exporter;
}

ISpecificationExport* CSpecification::GetTableExport() {
    if (m_tableExport)
        m_tableExport->AddRef();
    return m_tableExport;
}

HRESULT CSpecification::StoreInDocument(INT) { return E_NOTIMPL; }
HRESULT CSpecification::ShowEditor(const TRMVariant&, INT) { return E_NOTIMPL; }
