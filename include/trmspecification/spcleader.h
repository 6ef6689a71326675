// What the specification model asks of a position leader in the drawing; the leader entity
// itself comes with the positions and leaders.
#pragma once

#include "tmtyp/ids.h"
#include "win/com.h"
#include "win/types.h"

class CSpecification;
struct SpcLeaderItem;

inline constexpr IID IID_ITmSpcLeader = trmMakeClassId(0x1, 0x0012);

struct ITmSpcLeader : IUnknown {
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

protected:
    ~ITmSpcLeader() = default;
};
