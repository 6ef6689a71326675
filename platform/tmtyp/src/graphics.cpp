// The host's graphics object: the temporary markers.
#include "tmtyp/graphics.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "win/eventlog.h"

namespace {

// Keeps the temporary markers added through the graphics interface in a list in memory, and logs
// each add and each clear. trmHostGraphics hands out the one static object with its count raised,
// and HostMarkers gives a read-only view of the same list. A reset hook empties the list without a
// log entry. The text helpers at the top only shape numbers for the log.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string Triple(double x, double y, double z) {
    return Number(x) + "," + Number(y) + "," + Number(z);
}

std::string Hex(DWORD value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// One object for the platform's life; references are counted but never free it.
class TmHostGraphics final : public ITrmGraphics {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid != IID_IUnknown && iid != IID_ITrmGraphics)
            return E_NOINTERFACE;
        *object = static_cast<ITrmGraphics*>(this);
        AddRef();
        return S_OK;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refCount); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--m_refCount); }

    HRESULT clearMarkers() override {
        trm::LogEvent("graphics", "clearMarkers " + std::to_string(m_markers.size()));
        m_markers.clear();
        return S_OK;
    }

    HRESULT addMarker(const TmGePoint3d& point, const TmGeVector3d& direction, DWORD flags, const void* style,
                      COLORREF colour) override {
        // The style starts as 0 and is read only when the caller gives one. It is copied as raw
        // bytes, so the pointer must lead to at least as many bytes as the marker's style field
        // has.
        TrmMarker marker{point, direction, flags, 0, colour};
        if (style)
            std::memcpy(&marker.style, style, sizeof marker.style);
        trm::LogEvent("graphics", "addMarker " + Triple(point.x, point.y, point.z) + " " +
                                      Triple(direction.x, direction.y, direction.z) + " " + Hex(flags) + " " +
                                      Hex(marker.style) + " " + std::to_string(colour));
        m_markers.push_back(marker);
        return S_OK;
    }

    const std::vector<TrmMarker>& Markers() const { return m_markers; }
    void Reset() { m_markers.clear(); }

private:
    LONG m_refCount = 1;
    std::vector<TrmMarker> m_markers;
};

TmHostGraphics& Graphics() {
    // Built at first use, so it is ready even when asked for during the static initialisation of
    // another source file.
    static TmHostGraphics graphics;
    return graphics;
}

// The value is of no interest: the initialiser runs for its side effect, which is to add the hook
// at start-up.
const bool gResetHookAdded = [] {
    trm::AddResetHook([] { Graphics().Reset(); });
    return true;
}();

}  // namespace

ITrmGraphics* trmHostGraphics() {
    Graphics().AddRef();
    return &Graphics();
}

namespace trm {

// The reference is to the live list. Adding a marker may move the elements, and a clear or reset
// removes them, so iterators must not be kept across those calls.
const std::vector<TrmMarker>& HostMarkers() {
    return Graphics().Markers();
}

}  // namespace trm
