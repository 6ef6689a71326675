// What the specification model asks of a position leader in the drawing; the leader entity
// itself comes with the positions and leaders.
#pragma once

#include "tmtyp/ids.h"
#include "tmtyp/objbase.h"
#include "win/com.h"
#include "win/types.h"

class CSpecification;
struct SpcLeaderItem;

inline constexpr IID IID_ITmSpcLeader = trmMakeClassId(0x1, 0x0012);

// The leader is an entity of the drawing; its interface is entered in its object's table.
class ITmSpcLeader : public ITmEntity {
public:
    static constexpr IID kIid = IID_ITmSpcLeader;

    // Mode 1 writes the leader's items into its record content; 0 rebuilds them from it.
    virtual bool SyncWithSpecification(CSpecification* specification, INT mode) = 0;
    virtual trmWorkID GetOwnerObjectId() = 0;
    virtual void SetOwnerObjectId(const trmWorkID& id) = 0;
    virtual bool ChangeRecordId(CSpecification* specification) = 0;
    virtual INT GetItemCount() = 0;
    virtual bool GetItem(INT index, SpcLeaderItem& item) = 0;
    virtual trmWorkID GetAttachedObjectId() = 0;
    // The leader's drawing follows its items.
    virtual void UpdateGraphics() = 0;
    // The leader it was copied from (itself after it was last added to a specification).
    virtual trmWorkID GetSourceLeaderId() = 0;
    // The one-shot flag that keeps the next object-added event from adding the leader again.
    virtual bool GetAddSuppressed() = 0;
    virtual void SetAddSuppressed(bool suppressed) = 0;

};

// The factory registered for the leader class; the leader itself comes with the positions
// subsystem, which installs its creator here. Until then no leader is made.
using SpcLeaderFactory = HRESULT (*)(ITmObject** out);
HRESULT CreateSpcLeaderObject(ITmObject** out);
void SetSpcLeaderFactory(SpcLeaderFactory factory);

// The bookkeeping of leaders loaded with a document (stored data of versions 7 to 11) and of
// leaders copied within one (notification 2048); the document events rebind them.
trmWorkIDArray& DocumentsWithLoadedLeaders();
void AddLoadedLeader(const trmWorkID& document, const trmWorkID& leader);
void AddCopiedLeader(const trmWorkID& document, const trmWorkID& leader);
