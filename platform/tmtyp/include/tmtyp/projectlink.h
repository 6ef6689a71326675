// The project-interaction object (class and interface {780380E0-05FC-4F48-B0BC-100CE8BE0CBA},
// made through the object manager): the project system's side of a specification. It names
// the specification entity of the project and hears of records added to, removed from and
// changed in a specification, and of leaders made for attached objects.
//
// Callers name the same operations differently; every name reaches the one object. The
// stand-in keeps the project's specification entity (settable, null by default) and logs every
// call under the source "project".
#pragma once

#include "tmtyp/objbase.h"
#include "win/types.h"

inline constexpr CLSID CLSID_TmProjectInteraction = {0x780380E0, 0x05FC, 0x4F48, {0xB0, 0xBC, 0x10, 0x0C, 0xE8, 0xBE, 0x0C, 0xBA}};
inline constexpr IID IID_ITmSpcProjectInteract = CLSID_TmProjectInteraction;

class ITmSpcProjectInteract : public ITmObject {
public:
    static constexpr IID kIid = IID_ITmSpcProjectInteract;

    // The specification entity of the project; S_FALSE and the null id when it has none.
    virtual HRESULT getSpecificationEntity(trmWorkID& entityId, INT flags) = 0;
    virtual HRESULT recordAdded(const trmWorkID& ownerId, INT recordId) = 0;
    virtual HRESULT recordRemoved(const trmWorkID& ownerId, INT recordId) = 0;
    virtual HRESULT recordChanged(const trmWorkID& ownerId, INT recordId, INT fieldId) = 0;
    virtual HRESULT OnLeaderCreated(const trmWorkID& leaderId, const trmWorkID& attachedId) = 0;

    // The names other callers give the same operations.
    HRESULT OnRecordAdded(const trmWorkID& ownerId, INT recordId) { return recordAdded(ownerId, recordId); }
    HRESULT OnRecordCreated(const trmWorkID& ownerId, INT recordId) { return recordAdded(ownerId, recordId); }
    HRESULT OnRecordRemoved(const trmWorkID& ownerId, INT recordId) { return recordRemoved(ownerId, recordId); }
    HRESULT OnRecordFieldChanged(const trmWorkID& ownerId, INT recordId, INT fieldId) {
        return recordChanged(ownerId, recordId, fieldId);
    }
};

namespace trm {

// The specification entity the project names (null: none); forgotten at a reset.
void SetProjectSpecificationEntity(const trmWorkID& entityId);

}  // namespace trm
