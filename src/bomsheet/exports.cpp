// The library's exports that other modules and the library itself reach by name.
#include "exports/exportlines.h"
#include "specification/drawingrecord.h"
#include "specification/mainformat.h"
#include "specification/specstyle.h"
#include "specification/stylestorage.h"
#include "specification/tmspecification.h"
#include "styles/editbomsheet.h"

// The exported names are those of the model's own functions; the C forms live apart from them.
namespace exported {

extern "C" TRM_EXPORT ISpecificationStyle* CreateSpcStyle() {
    return NewSpcStyle();
}

extern "C" TRM_EXPORT ISpecificationStyle* LoadStyle(LPCWSTR name) {
    return LoadStoredStyle(name);
}

extern "C" TRM_EXPORT CRecord* CreateSpcRecord() {
    return ::CreateSpcRecord();
}

extern "C" TRM_EXPORT CTmSpecification* TRM_GetDocSpecification(ITmDocument* document) {
    return ::TRM_GetDocSpecification(document);
}

extern "C" TRM_EXPORT CTmSpecification* TRM_GetDocSpecificationWithoutCreate(ITmDocument* document) {
    return ::TRM_GetDocSpecificationWithoutCreate(document);
}

extern "C" TRM_EXPORT HRESULT TRM_EraseDocSpecification(ITmDocument* document) {
    return ::TRM_EraseDocSpecification(document);
}

extern "C" TRM_EXPORT CTmSpecification* CreateTmSpecification() {
    return ::CreateTmSpecification();
}

// The main sheet format of the active document, with a reference for the caller; null without
// a document or a format.
extern "C" TRM_EXPORT ITmFormat* GetMainFormat() {
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
    return document ? ::GetMainFormat(document, nullptr) : nullptr;
}

extern "C" TRM_EXPORT INT UpdateSpcLinks(ISpcBase* specification, INT mode) {
    return ::UpdateSpcLinks(specification, mode);
}

extern "C" TRM_EXPORT INT EditBomsheet(CSpecification* specification, SpcEditorParams* params, ISpcDlgReactor* reactor) {
    return ::EditBomsheet(specification, params, reactor);
}

}  // namespace exported
