// CTmSpecificationObject: the specification entity with its specification, its title texts and
// the format objects it watches.
#pragma once

#include "trmmap.h"
#include "trmspecification/spcentity.h"

// Holds one specification together with its place in a parent: the parent entity's id and record
// id say where it hangs, and the title texts, count and mass describe it there. Setters for the
// title texts take two flags, toParent and toObject, while those for count and mass take toParent
// alone.
class CTmSpecificationObject : public ITmSpecificationObject {
public:
    CTmSpecificationObject();
    ~CTmSpecificationObject() override;

    // Must stay the class id that EntitiesOfDrawing searches by, or the event handlers will not
    // find these entities.
    const CLSID* getClassID() override { return &CLSID_SpcEntity; }
    HRESULT Save(ITrmStream* stream) override;
    HRESULT Load(ITrmStream* stream) override;
    HRESULT OnObjectChanged(ITmObject* object, INT kind) override;
    // Default arguments come from the static type at the call, so a call through the base
    // interface uses the default declared there, not this one.
    HRESULT OnNotify(INT code, void* data = nullptr) override;
    HRESULT onEdit(const TmGePoint3d& point, DWORD flags) override;

    HRESULT ShowEditor(TRMVariant objectId, INT mode) override;
    INT UpdateFromDrawing(INT mode) override;
    INT UpdateLinks(INT mode) override;
    // The event handlers treat null as no specification and call Release on any other result, so a
    // returned pointer has to carry a reference for the caller.
    CSpecification* GetSpecification() override;
    ILinkedFileManager* CreateLinkedFileManager() override;
    bool AddLeaderForRecord(INT recordId) override;
    HRESULT Erase(bool withChildren) override;
    void RefreshFromParentRecord() override;
    void ReadTitleFromObject(INT recordId) override;
    void WriteTitleToObject(INT recordId) override;
    trmWorkID GetParentEntityId() override { return m_parentId; }
    void SetParentEntityId(const trmWorkID& id) override;
    INT GetParentRecordId() override { return m_parentRecordId; }
    void SetParentRecordId(INT id) override;
    BYTE GetFlag() override { return m_flag; }
    void SetFlag(BYTE flag) override;
    TrmStringW GetDesignation() override { return m_designation; }
    void SetDesignation(TrmStringW text, bool toParent, bool toObject) override;
    TrmStringW GetDrawingName() override { return m_drawingName; }
    void SetDrawingName(TrmStringW text, bool toParent, bool toObject) override;
    TrmStringW GetFormat() override { return m_format; }
    void SetFormat(TrmStringW text, bool toParent, bool toObject) override;
    INT GetCount() override { return m_count; }
    void SetCount(INT count, bool toParent) override;
    trmWorkID GetFormatObjectId() override { return m_formatObjectId; }
    INT SetFormatObjectId(trmWorkID id, bool exchangeTitle) override;
    double GetMass() override { return m_mass; }
    void SetMass(double mass, bool toParent) override;
    trmWorkID GetRecordObjectId(INT recordId) override;
    void SetRecordObjectId(INT recordId, trmWorkID id, bool exchangeTitle) override;

    // The designation an assembly drawing gives its parent record: without a final "СБ".
    static TrmStringW MarkOfDesignation(const TrmStringW& designation);

private:
    // The parent entity's specification with a reference, when the parent record can be set.
    CSpecification* ParentSpecification();
    bool ReadTitleProperties(ITmObject* object, TrmStringW& designation, TrmStringW& drawingName, TrmStringW& format);
    void LeaveDependents(const trmWorkID& objectId);
    void BecomeDependent(const trmWorkID& objectId);
    bool TitleWritesToObject();
    // The format object of a record, or the entity's own for a negative record id.
    trmWorkID WatchedObjectId(INT recordId);

    // Raw pointer, so assigning or clearing it changes no reference count; that has to be done by
    // hand.
    CSpecification* m_specification = nullptr;
    trmWorkID m_parentId;
    // Starts at -1, outside the non-negative record ids that WatchedObjectId treats as records.
    INT m_parentRecordId = -1;
    BYTE m_flag = 0;
    TrmStringW m_designation;
    TrmStringW m_drawingName;
    TrmStringW m_format;
    INT m_count = 0;
    trmWorkID m_formatObjectId;
    double m_mass = 0;
    // Maps a record id to its format object. The entity's own format object is kept apart in
    // m_formatObjectId, and the sign of the record id decides which of the two WatchedObjectId
    // uses.
    TrmMapEx<INT, INT, trmWorkID, const trmWorkID&> m_recordObjects;
};
