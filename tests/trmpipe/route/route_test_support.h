// Helpers of the route model tests: a drawn object that records what is done to it, and
// builders of points, segments and streams.
#pragma once

#include <gtest/gtest.h>

#include "route/routemgr.h"
#include "tmtyp/testfixture.h"

namespace routetest {

// A drawn object kept by the test: counts its references, detaches and colours.
class FakeDrawable : public ITmDrawable {
public:
    explicit FakeDrawable(bool appended = false, trmWorkID id = trmWorkID().Generate())
        : m_appended(appended), m_id(id) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        *object = nullptr;
        if (!GuidEquals(iid, IID_ITmDrawable) && !GuidEquals(iid, IID_IUnknown))
            return E_NOINTERFACE;
        *object = static_cast<ITmDrawable*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }

    trmWorkID getId() override { return m_id; }
    bool isAppended() override { return m_appended; }
    HRESULT detach() override {
        ++detaches;
        return S_OK;
    }
    HRESULT show(bool shown) override {
        visible = shown;
        ++shows;
        return S_OK;
    }
    HRESULT setGeometry(const trmGeomEntArray& geometry) override {
        shape = geometry;
        ++reshapes;
        return S_OK;
    }
    INT getEntityCount() override { return entities; }
    HRESULT setColor(UINT colour) override {
        color = colour;
        return S_OK;
    }
    HRESULT setHighlight(INT, bool on) override {
        highlighted = on;
        return S_OK;
    }

    ULONG refs = 0;
    int detaches = 0;
    bool visible = false;
    bool highlighted = false;
    // The calls of show and setGeometry, for tests of what a drawing touches.
    int shows = 0;
    int reshapes = 0;
    INT entities = 1;
    UINT color = 0;
    trmGeomEntArray shape;

private:
    bool m_appended;
    trmWorkID m_id;
};

inline TmRoutePoint MakePoint(double x, double y, double z, UINT flags = 0) {
    TmRoutePoint point;
    point.SetPosition(TmGePoint3d(x, y, z));
    point.flags = flags;
    return point;
}

inline TmRouteSegment MakeLine(const TmGePoint3d& from, const TmGePoint3d& to, INT start, INT end, UINT flags = 0) {
    TmRouteSegment segment;
    segment.geometry.SetLineSeg(TmGeLineSeg3d(from, to));
    segment.startPointId = start;
    segment.endPointId = end;
    segment.flags = flags;
    return segment;
}

// Adds a point (world coordinates) and gives back its id.
inline INT AddPoint(TmRouteManager& route, double x, double y, double z, UINT flags = 0) {
    TmRoutePoint point = MakePoint(x, y, z, flags);
    EXPECT_TRUE(route.AddPoint(point));
    return point.id;
}

// Adds a line between two stored points and gives back its id.
inline INT AddLine(TmRouteManager& route, INT start, INT end, UINT flags = 0) {
    TmRoutePoint a, b;
    route.GetPoint(start, a);
    route.GetPoint(end, b);
    TmRouteSegment segment = MakeLine(a.Position(), b.Position(), start, end, flags);
    EXPECT_TRUE(route.AddSegment(segment));
    return segment.id;
}

inline TmStreamHolder NewStream() {
    ITrmStream* stream = nullptr;
    EXPECT_GE(trmCreateStream(&stream, 0), 0);
    TmStreamHolder holder;
    holder = stream;
    stream->Release();
    return holder;
}

// The content of a stream as text, for exact comparisons.
inline std::string Bytes(ITrmStream* stream) {
    TrmStringW text;
    stream->toText(text);
    return trm::ToUtf8(trm::View(text));
}

inline bool SamePoint(const TmGePoint3d& a, const TmGePoint3d& b, double tolerance = 1e-9) {
    return a.isEqualTo(b, TmGeTol(tolerance, tolerance));
}

// The test program plays "TrmPipe.dll" with the plug-in's own string tables.
void RegisterTrmPipeModule();

// A one-line text of a point's stored state (route-local), for comparing whole tables.
std::string Describe(const TmRoutePoint& point);
std::string Describe(const TmRouteSegment& segment);
// Every point and segment of the route in id order, as stored.
std::string DescribeTables(TmRouteManager& route);

}  // namespace routetest
