// The platform's placement service (class and interface {00000019-0017-AAAA-AAAA-050B00000000},
// created through the object manager): writes a list of part placements into a stream and reads
// one back. What it writes is its own affair; callers only keep the stream and hand it back.
//
// The same object is the host's flange and work-plane editor: given a placement record with the
// joint's point (`origin`), the direction into the first segment, the tube's diameter and wall,
// it places a pair of flange parts, one on each side of the joint plane, and writes their ids
// into objectIds[0] and [1]. Each flange is a parametric part whose work plane "WP2" lies on its
// face, one gasket half (1 unit) off the joint plane, facing its tube, and whose "WP1" lies on the
// joint plane, facing the other flange. Editing a copy puts a new pair in
// place of the old one (the person chose other flanges). Calls are logged under "placement".
#pragma once

#include "tmgel/tmgel.h"
#include "tmtyp/ids.h"
#include "tmtyp/objbase.h"
#include "tmtyp/stream.h"
#include "utb/trmstring.h"

inline constexpr CLSID CLSID_TmPlacementService = trmMakeClassId(0x19, 0x0017);
inline constexpr IID IID_ITmPlacementService = CLSID_TmPlacementService;

// The placement of a part between two work planes, as the service keeps it.
struct PartPlacement {
    ULONGLONG head0 = 0;
    ULONGLONG head1 = 0;
    TmGeMatrix3d matrix;
    TrmStringW text0;
    TrmStringW text1;
    trmWorkID objectIds[5];
    trmWorkIDArray idList0;
    trmWorkIDArray idList1;
    trmWorkID baseObjectId;
    TmGePoint3d origin;
    TmGeVector3d direction;
    ULONGLONG tail0 = 0;
    ULONGLONG tail1 = 0;
    BYTE flag0 = 0;
    BYTE flag1 = 0;
    // The tube the flanges are placed on.
    double diameter = 0.0;
    double wall = 0.0;
};

class ITmPlacementService : public ITmObject {
public:
    static constexpr IID kIid = IID_ITmPlacementService;

    // Writes the list at the stream's position.
    virtual HRESULT writePlacements(const TrmArray<PartPlacement>& placements, ITrmStream* stream) = 0;
    // Reads a list written by writePlacements from the stream's position.
    virtual HRESULT readPlacements(ITrmStream* stream, TrmArray<PartPlacement>& placements) = 0;
    // Places the flange pair of the record (`oneSided` at a route end; `parent` owns the host's
    // dialog). E_INVALIDARG for a record without direction, E_FAIL without an active document.
    virtual HRESULT doPlacement(PartPlacement& record, bool oneSided, HWND parent) = 0;
    // Edits the flanges of a copy of a stored record (`oneSegment` at a route end).
    virtual HRESULT editCopy(PartPlacement& copy, bool oneSegment, INT reserved) = 0;
};

HRESULT trmCreatePlacementService(ITmObject** out);
