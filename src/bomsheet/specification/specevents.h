// The library's event sinks and its utilities object, which keep specifications and position
// leaders in step with what happens in the drawing.
#pragma once

#include "tmtyp/objbase.h"

inline constexpr CLSID CLSID_SpecUtilities = {0xCF4A0C7D, 0x316F, 0x4387, {0x9C, 0xE7, 0xEF, 0x6D, 0x6C, 0xBF, 0xB5, 0x78}};

class CTmEventsSink : public ITmEventsSink {
public:
    HRESULT onObjectAppended(ITmObject* object) override;
    HRESULT onObjectErased(ITmObject* object, INT_PTR a, INT_PTR b) override;
    HRESULT onObjectAdded(const trmWorkID& id) override;
    HRESULT onObjectErasing(const trmWorkID& id, INT a, INT b) override;
    HRESULT onDocumentEvent(INT code, TmParamEditRecord* record, HWND window) override;
    HRESULT onParamChanged(INT a, const TmParamKey& key, const TRMVariant& value) override;
};

// Replaces the platform's editor of the template name (parameter 5042) by the template chooser.
class TmParamEvents : public ITmEventsSink {
public:
    HRESULT onDocumentEvent(INT code, TmParamEditRecord* record, HWND window) override;
};

class CTmSpecNativeCodeUtilities : public ITmObject {
public:
    CTmSpecNativeCodeUtilities();
    const CLSID* getClassID() override { return &CLSID_SpecUtilities; }
    // Binds the leaders loaded with the document to the specifications of that document.
    virtual bool RefreshObjectRecords(const trmWorkID& documentId);
};

HRESULT CreateSpecUtilitiesObject(ITmObject** out);
CTmEventsSink& EventsSink();
TmParamEvents& ParamEvents();
// Forgets the leader bookkeeping (platform reset).
void ResetLeaderBookkeeping();
