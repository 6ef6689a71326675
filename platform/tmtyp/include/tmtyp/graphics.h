// The host's graphics object for temporary markers (`ITrmGraphics`, what the context's
// getHostObject gives): arrows at a point along a direction that live until cleared. The
// stand-in keeps them in a list that tests and the host read; every call is recorded in the
// event log under the source "graphics".
#pragma once

#include <vector>

#include "tmtyp/ids.h"
#include "trmgeometry.h"
#include "win/com.h"

inline constexpr IID IID_ITrmGraphics = trmMakeClassId(0xF03, 0x0001);

// One marker as it was added. `style` is the first word of the caller's style record.
struct TrmMarker {
    TmGePoint3d point;
    TmGeVector3d direction;
    DWORD flags = 0;
    DWORD style = 0;
    COLORREF colour = 0;
};

// Slots after IUnknown: clearMarkers, addMarker.
class ITrmGraphics : public IUnknown {
public:
    static constexpr IID kIid = IID_ITrmGraphics;

    virtual HRESULT clearMarkers() = 0;
    // `style` points at the caller's style record, whose first 32-bit word is read (may be null).
    virtual HRESULT addMarker(const TmGePoint3d& point, const TmGeVector3d& direction, DWORD flags,
                              const void* style, COLORREF colour) = 0;

protected:
    ~ITrmGraphics() = default;
};

// The platform's graphics object with a new reference for the caller (the holder adopts it).
ITrmGraphics* trmHostGraphics();

namespace trm {

// The markers shown now, oldest first; a platform reset clears them.
const std::vector<TrmMarker>& HostMarkers();

}  // namespace trm
