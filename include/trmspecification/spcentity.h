// The specification entity ("SpcEntity"): the drawing object that carries one specification
// outside document-specification mode, as other modules reach it.
#pragma once

#include "tmtyp/objbase.h"
#include "trmspecification/specification.h"

inline constexpr CLSID CLSID_SpcEntity = {0x54126939, 0xD289, 0x4148, {0x91, 0xA6, 0x9A, 0x04, 0xDA, 0x07, 0x13, 0x15}};
inline constexpr IID IID_ITmSpecificationObject = CLSID_SpcEntity;

class ITmSpecificationObject : public ITmEntity {
public:
    static constexpr IID kIid = IID_ITmSpecificationObject;

    virtual HRESULT ShowEditor(TRMVariant objectId, INT mode) = 0;
    virtual INT UpdateFromDrawing(INT mode) = 0;
    virtual INT UpdateLinks(INT mode) = 0;
    virtual CSpecification* GetSpecification() = 0;
    virtual ILinkedFileManager* CreateLinkedFileManager() = 0;
    virtual bool AddLeaderForRecord(INT recordId) = 0;
    virtual HRESULT Erase(bool withChildren) = 0;
    virtual void RefreshFromParentRecord() = 0;
    virtual void ReadTitleFromObject(INT recordId) = 0;
    virtual void WriteTitleToObject(INT recordId) = 0;
    virtual trmWorkID GetParentEntityId() = 0;
    virtual void SetParentEntityId(const trmWorkID& id) = 0;
    virtual INT GetParentRecordId() = 0;
    virtual void SetParentRecordId(INT id) = 0;
    virtual BYTE GetFlag() = 0;
    virtual void SetFlag(BYTE flag) = 0;
    virtual TrmStringW GetDesignation() = 0;
    virtual void SetDesignation(TrmStringW text, bool toParent, bool toObject) = 0;
    virtual TrmStringW GetDrawingName() = 0;
    virtual void SetDrawingName(TrmStringW text, bool toParent, bool toObject) = 0;
    virtual TrmStringW GetFormat() = 0;
    virtual void SetFormat(TrmStringW text, bool toParent, bool toObject) = 0;
    virtual INT GetCount() = 0;
    virtual void SetCount(INT count, bool toParent) = 0;
    virtual trmWorkID GetFormatObjectId() = 0;
    virtual INT SetFormatObjectId(trmWorkID id, bool exchangeTitle) = 0;
    virtual double GetMass() = 0;
    virtual void SetMass(double mass, bool toParent) = 0;
    virtual trmWorkID GetRecordObjectId(INT recordId) = 0;
    virtual void SetRecordObjectId(INT recordId, trmWorkID id, bool exchangeTitle) = 0;
};

// The class factory of the entity; `*out` is null when no memory was given. Answers 0.
HRESULT CreateSpcEntityObject(ITmObject** out);
// The entity of that id as its interface, with a reference; null when it is none.
ITmSpecificationObject* GetSpcEntity(const trmWorkID& id);
