// One specification record written as an item of a Kordapex document, with its attached file.
#include "bomsheetmodule.h"
#include "resource.h"
#include "specification/linkedfiles.h"
#include "specification/specvalues.h"
#include "tmtyp/kpx.h"
#include "tmtyp/objmanager.h"
#include "trmspecification/spcservices.h"
#include "trmspecification/specification.h"
#include "win/debug.h"

namespace {

constexpr UINT kMessageStyle = 0x30;

// A missing field reads as empty text and, in FieldNumber, as 0, so SetItemFields can pass on
// either without a check.
TrmStringW FieldText(IRecord* record, INT id) {
    TRMVariant value;
    if (!record->GetField(id, value))
        return TrmStringW();
    return value.GetType() == TRMVT_TEXT ? value.Text() : value.ToText();
}

double FieldNumber(IRecord* record, INT id) {
    TRMVariant value;
    return record->GetField(id, value) ? value.ToDouble() : 0.0;
}

// The mark is the two characters backslash and n as typed in the text, not a real line break.
TrmStringW RemoveLineBreakMarks(const TrmStringW& text) {
    TrmStringW result(text);
    result.Replace(u"\\n", u"");
    return result;
}

// The fields that have a place of their own in the item, or none.
bool HasOwnPlace(INT id) {
    // The range test relies on the field ids from Partition to Mass being consecutive. Any id not
    // matched here is written as a named property by SetItemFields, so a field given its own
    // setter there must be added here too.
    return (id >= kSpcFieldPartition && id <= kSpcFieldMass) || id == kSpcFieldMaterial || id == kSpcFieldFile ||
           id == kSpcFieldGost || id == kSpcFieldKod || id == kSpcFieldKpxId;
}

void SetItemFields(CSpecification& spec, IKpxDocument* document, LPCWSTR partitionName, IRecord* record) {
    document->setPartition(partitionName);
    document->setFormat(FieldText(record, kSpcFieldFormat));
    document->setZone(FieldText(record, kSpcFieldZone));
    document->setCount(FieldNumber(record, kSpcFieldCount));
    document->setNote(RemoveLineBreakMarks(FieldText(record, kSpcFieldNote)));
    document->setMass(FieldNumber(record, kSpcFieldMass));
    // A position of 0 or less means none and is not written; a real one goes out as text.
    if (FieldNumber(record, kSpcFieldPosition) > 0)
        document->setPosition(FieldText(record, kSpcFieldPosition));
    document->setStandard(FieldText(record, kSpcFieldGost));
    document->setCode(FieldText(record, kSpcFieldKod));
    document->setMaterial(RemoveLineBreakMarks(FieldText(record, kSpcFieldMaterial)));
    INT id = -1;
    TRMVariant value;
    // The walk starts from -1 and GetNextField moves `id` on, so `id` must not be changed inside
    // the loop.
    while (record->GetNextField(id, value)) {
        // A field without a caption has no name to be stored under and is left out.
        const TrmStringW caption = HasOwnPlace(id) ? TrmStringW() : spec.GetFieldName(id);
        if (!caption.IsEmpty())
            document->setProperty(caption, value.GetType() == TRMVT_TEXT ? value.Text() : value.ToText());
    }
}

void AttachFile(IKpxDocument* document, IRecord* record) {
    TRMVariant file;
    if (!record->GetField(kSpcFieldFile, file) || !gpTmObjManager)
        return;
    IKpxFileDocument* attached = nullptr;
    document->getAttachedDocument(&attached);
    // A document already attached to the item is kept, and the reference just received is given
    // back.
    if (attached) {
        attached->Release();
        return;
    }
    // A relative file path is taken from the active document's location.
    const TrmStringW path = MakeAbsolutePath(file.ToText(), GetActiveDocumentPath());
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_KpxFileDocument);
    IKpxFileDocument* loaded = nullptr;
    if (!object || FAILED(object->QueryInterface(IKpxFileDocument::kIid, reinterpret_cast<void**>(&loaded))))
        return;
    // A file that cannot be loaded is skipped without a message, and the record still counts as
    // exported.
    if (loaded->loadFromPath(path) >= 0)
        document->setAttachedDocument(loaded);
    loaded->Release();
}

}  // namespace

// Adds the item first, since the setters and the attachment that follow name no item of their own.
// Only a missing argument or a refused item gives false.
bool CSpecification::ExportRecord(IKpxDocument* document, TrmArray<TrmStringW>& marks, TrmArray<TrmStringW>& names,
                                  LPCWSTR partitionName, IRecord* record, LPCWSTR prefix) {
    if (!document || !record)
        return false;
    TrmStringW name = RemoveChar(RemoveLineBreakMarks(FieldText(record, kSpcFieldName)), u'#');
    const TrmStringW mark = RemoveChar(RemoveLineBreakMarks(FieldText(record, kSpcFieldMark)), u'#');
    if (prefix && *prefix) {
        TrmStringW prefixed;
        // Prefix "3" and name "Bolt" give "3. Bolt".
        prefixed.Format(u"%s. %s", prefix, name.GetString());
        name = prefixed;
    }
    // A record with neither name nor mark is passed over as a success and adds nothing to the
    // lists.
    if (name.IsEmpty() && mark.IsEmpty())
        return true;
    TrmStringW trace(u"Export record ");
    trace += name.GetString();
    trace += u" ";
    trace += mark.GetString();
    OutputDebugStringW(trace);
    if (document->addItem(mark, name) < 0) {
        ShowSpcMessage(LoadModuleString(IDS_CREATE_ITEM_FAILED), kMessageStyle);
        return false;
    }
    SetItemFields(*this, document, partitionName, record);
    AttachFile(document, record);
    // The record remembers the id of its item, which ties it to the document after the export.
    record->SetField(kSpcFieldKpxId, TRMVariant(document->getItemId()));
    TrmStringW itemMark, itemName;
    // The keys are read back from the document instead of reusing the texts passed to addItem.
    // Both lists grow together, one entry per exported item.
    document->getItemKeys(itemMark, itemName);
    marks.Add(itemMark);
    names.Add(itemName);
    return true;
}
