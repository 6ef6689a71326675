// The position leader (balloon) as the specification model and the editor reach it: its
// interface `ITmSpcLeader` in slot order, the class factory, and the process-wide bookkeeping
// of leaders loaded with a document or copied within one.
#pragma once

#include "tmtyp/ids.h"
#include "tmtyp/objbase.h"
#include "trmgeometry.h"
#include "win/com.h"
#include "win/types.h"

class CSpecification;
struct SpcLeaderItem;

// The leader class; the class id also names the leader's entity type.
inline constexpr CLSID CLSID_SpcLeader = trmMakeClassId(0x1, 0x0012);
// The leader's own interface, answered by QueryInterface.
inline constexpr IID IID_ITmSpcLeader = trmMakeClassId(0x101, 0x0012);

// The leader is an entity of the drawing; the leader block follows the entity's slots.
class ITmSpcLeader : public ITmEntity {
public:
    static constexpr IID kIid = IID_ITmSpcLeader;

    virtual HRESULT GetOriginPoint(TmGePoint3d& point) = 0;
    virtual HRESULT SetOriginPoint(const TmGePoint3d& point) = 0;
    virtual HRESULT GetShelfPoint(TmGePoint3d& point) = 0;
    virtual HRESULT SetShelfPoint(const TmGePoint3d& point) = 0;
    virtual double GetOriginPointSize() = 0;
    virtual HRESULT SetOriginPointSize(double size) = 0;
    virtual HRESULT SetHeadShape(INT shape) = 0;
    virtual INT GetHeadShape() = 0;
    virtual HRESULT SetOriginMark(INT mark) = 0;
    virtual INT GetOriginMark() = 0;
    virtual INT GetTextPosition() = 0;
    virtual HRESULT SetTextPosition(INT position) = 0;
    virtual INT GetNumberOrder() = 0;
    virtual HRESULT SetNumberOrder(INT order) = 0;
    virtual INT GetBalloonOrientation() = 0;
    virtual HRESULT SetBalloonOrientation(INT orientation) = 0;
    // 3 x the text height while the stored diameter is 0.
    virtual double GetHeadDiameter() = 0;
    virtual HRESULT SetHeadDiameter(double diameter) = 0;
    virtual HRESULT SetSeparator(LPCWSTR separator) = 0;
    // A process-wide text that the next call overwrites.
    virtual LPCWSTR GetSeparator() = 0;
    virtual TrmStringW GetDefaultLayerName() = 0;
    virtual HRESULT MoveToDefaultLayer() = 0;
    virtual TrmStringW GetTextStyle() = 0;
    // An empty name puts the parameter back to its default.
    virtual HRESULT SetTextStyle(LPCWSTR name) = 0;
    virtual double GetTextOblique() = 0;
    virtual HRESULT SetTextOblique(double degrees) = 0;
    virtual double GetTextHeight() = 0;
    virtual HRESULT SetTextHeight(double height) = 0;
    virtual double GetTextMarginX() = 0;
    virtual HRESULT SetTextMarginX(double margin) = 0;
    virtual double GetTextMarginY() = 0;
    virtual HRESULT SetTextMarginY(double margin) = 0;
    virtual INT GetTextColor() = 0;
    virtual HRESULT SetTextColor(INT colour) = 0;
    virtual INT GetItemCount() = 0;
    virtual bool GetItem(INT index, SpcLeaderItem& item) = 0;
    virtual HRESULT SetItem(INT index, const SpcLeaderItem& item) = 0;
    virtual HRESULT AddItem(const SpcLeaderItem& item) = 0;
    virtual HRESULT RemoveItem(INT index) = 0;
    // The items and the record snapshots.
    virtual HRESULT RemoveAllItems() = 0;
    virtual BYTE GetAutoSort() = 0;
    virtual HRESULT SetAutoSort(BYTE sort) = 0;
    // Ascending by position number, then record id.
    virtual HRESULT SortItems() = 0;
    virtual INT ResolveItemObjects(CSpecification* specification, INT mode) = 0;
    virtual HRESULT SetAttachedObjectId(const trmWorkID& id) = 0;
    virtual trmWorkID GetAttachedObjectId() = 0;
    // The sheet format under the origin point: its text, the zone there and its number.
    virtual bool GetZone(TrmStringW& format, TrmStringW& zone, INT& number) = 0;
    // The balloon group of the last drawing; false when it was never drawn.
    virtual bool GetExtents(double& width, double& height) = 0;
    // Mode 1 writes the items into the leader's record content; 0 rebuilds them from it.
    // 0 for a null specification, else 1.
    virtual INT SyncWithSpecification(CSpecification* specification, INT mode) = 0;
    virtual trmWorkID GetOwnerObjectId() = 0;
    virtual HRESULT SetOwnerObjectId(const trmWorkID& id) = 0;
    virtual trmWorkID GetSavedOwnerId() = 0;
    // The leader's own id when it was last bound; a copy carries the id of its original.
    virtual trmWorkID GetBoundLeaderId() = 0;
    virtual HRESULT SetBoundLeaderId(const trmWorkID& id) = 0;
    // Binds a leader that came from elsewhere to the specification; false only without one.
    virtual bool AddToSpecification(CSpecification* specification) = 0;
    // Set by the interactive placement: the next object-added event leaves the leader alone.
    virtual BYTE GetNewLeaderFlag() = 0;
    virtual HRESULT SetNewLeaderFlag(BYTE flag) = 0;

    // The drawing follows the items (the platform part redraws the leader).
    void UpdateGraphics() {
        if (ITmEntityPart* part = entityPart())
            part->refresh();
    }
};

// The factory registered for the leader class; answers 0, `*out` null without memory.
HRESULT CreateSpcLeaderObject(ITmObject** out);

// The bookkeeping of leaders loaded with a document (stream versions x.7 to x.11) and of
// leaders copied within one (notification 2048); the document events rebind them.
trmWorkIDArray& DocumentsWithLoadedLeaders();
void AddLoadedLeader(const trmWorkID& document, const trmWorkID& leader);
void AddCopiedLeader(const trmWorkID& document, const trmWorkID& leader);
