// The specification bound to a document: kept in the document item "TRMSpecification" and shared
// in memory through the document-to-specification map while somebody uses it.
#pragma once

#include "tmtyp/document.h"
#include "trmspecification/specification.h"
#include "trmspecification/spcservices.h"

inline constexpr const WCHAR* kSpecificationItem = u"TRMSpecification";

class CTmSpecification : public CSpecification {
public:
    ~CTmSpecification() override;
    ULONG Release() override;
    INT UpdateFromDrawing(INT mode) override;
    // 1 saves into the document item, 0 loads from it. A specification whose stored item could
    // not be read never writes over it.
    HRESULT StoreInDocument(INT flag) override;
    HRESULT ShowEditor(const TRMVariant& objectId, INT mode) override;
    ILinkedFileManager* GetLinkedFileManager() override;

    const trmWorkID& DocumentId() const { return m_documentId; }
    void SetDocumentId(const trmWorkID& id) { m_documentId = id; }
    // The failure of the last load from the document item; S_OK when it was read or absent.
    HRESULT LoadFailure() const { return m_loadFailure; }

private:
    trmWorkID m_documentId;
    HRESULT m_loadFailure = S_OK;
};

CTmSpecification* CreateTmSpecification();
CTmSpecification* TRM_GetDocSpecification(ITmDocument* document);
CTmSpecification* TRM_GetDocSpecificationWithoutCreate(ITmDocument* document);
HRESULT TRM_EraseDocSpecification(ITmDocument* document);

// True, after telling the person why, for a document's specification this version could not
// read (written by a newer version, or damaged): the editor, the style editor and the exports
// are not begun on it.
bool RefusedForItsData(CSpecification* specification);
// The same for the specification a document (the active one when null) holds, before a door that
// would change it begins: false when the document holds none or one that reads.
bool DocumentSpecificationRefused(ITmDocument* document);
// The editor through the library's export "EditBomsheet": 0 OK, -2 cancelled, -1 not reachable.
INT RunEditorDialog(CSpecification* specification, SpcEditorParams* params, ISpcDlgReactor* reactor, HMODULE module);
CRecord* CreateSpcRecordThroughLibrary(HMODULE module);

// Older specifications of the active document converted once per document (the user is asked).
void ConvertOldSpecifications();
void MarkDrawingRecordTwins(CSpecification* specification);
SpcIdList ConvertOldRecords(CSpecification* specification, bool& ask, bool& answer);
bool AskConvertOldSpecifications();
// The project-interaction object, with a reference; null when it cannot be created.
IProjectInteraction* CreateProjectInteraction();
// The documents examined for older specifications; an erased document leaves the set.
void ForgetExaminedDocument(const trmWorkID& id);
// Drops every map entry and examined document (library unload, platform reset).
void ResetDocumentSpecifications();
