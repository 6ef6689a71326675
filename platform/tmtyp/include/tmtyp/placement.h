// The platform's placement service (class and interface {00000019-0017-AAAA-AAAA-050B00000000},
// created through the object manager): writes a list of part placements into a stream and reads
// one back. What it writes is its own affair; callers only keep the stream and hand it back.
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
};

class ITmPlacementService : public ITmObject {
public:
    static constexpr IID kIid = IID_ITmPlacementService;

    // Writes the list at the stream's position.
    virtual HRESULT writePlacements(const TrmArray<PartPlacement>& placements, ITrmStream* stream) = 0;
    // Reads a list written by writePlacements from the stream's position.
    virtual HRESULT readPlacements(ITrmStream* stream, TrmArray<PartPlacement>& placements) = 0;
};

HRESULT trmCreatePlacementService(ITmObject** out);
