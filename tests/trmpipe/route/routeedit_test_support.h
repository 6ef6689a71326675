// Helpers of the route editing tests: a route manager on a drawing context that keeps what it
// draws, builders of routes from corner points with bends, and the geometric checks that every
// re-fitted route must pass (connected ends, tangent bends).
#pragma once

#include <memory>
#include <vector>

#include "route/pipegeom.h"
#include "route_test_support.h"
#include "route/routegeom.h"
#include "win/module.h"
#include "win/resource.h"
#include "win/resourcetable.h"

extern "C" const trm::ResourceTable* TrmModuleResources();

namespace routeedit {

using routetest::FakeDrawable;

// Creates drawn objects that record their geometry, and finds them again by id.
class KeepingDrawContext : public IRouteDrawContext {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        *object = GuidEquals(iid, IID_IRouteDrawContext) || GuidEquals(iid, IID_IUnknown) ? this : nullptr;
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT createDrawable(const trmGeomEntArray& geometry, bool, ITmDrawable** out) override {
        drawables.push_back(std::make_unique<FakeDrawable>());
        drawables.back()->shape = geometry;
        drawables.back()->entities = geometry.GetSize();
        *out = drawables.back().get();
        (*out)->AddRef();
        return S_OK;
    }
    HRESULT findDrawable(const trmWorkID&, ITmDrawable** out) override {
        *out = nullptr;
        return E_FAIL;
    }
    HRESULT refreshView() override { return S_OK; }

    ULONG refs = 0;
    std::vector<std::unique_ptr<FakeDrawable>> drawables;
};

class RouteEditTest : public trm::test::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // The test program plays "TrmPipe.dll" with the plug-in's own string tables.
        static const char anchor = 0;
        trm::RegisterPlatformModule(u"TrmPipe.dll", &anchor, {});
        trm::RegisterModuleResources(u"TrmPipe.dll", TrmModuleResources());
        m_route = std::make_unique<TmRouteManager>();
        m_route->SetDrawContext(&m_context);
        PipelineSettings& settings = m_route->GetPipelineSettings();
        settings.minSegmentLength = 5.0;
        settings.minBendRadius = 10.0;
    }
    void TearDown() override {
        m_route.reset();
        DocumentTest::TearDown();
    }

    TmRouteManager& Route() { return *m_route; }

    INT Point(const TmGePoint3d& p, UINT flags = 0) { return routetest::AddPoint(*m_route, p.x, p.y, p.z, flags); }
    INT Line(INT from, INT to, UINT flags = 0) { return routetest::AddLine(*m_route, from, to, flags); }
    INT Arc(INT from, INT to, const TmGeCircArc3d& arc, UINT flags = 0) {
        TmRouteSegment segment;
        segment.geometry.SetArc(arc);
        segment.startPointId = from;
        segment.endPointId = to;
        segment.flags = flags;
        EXPECT_TRUE(m_route->AddSegment(segment));
        return segment.id;
    }

    // A route along the corners; a corner with a radius gets a bend, one without a point.
    // The segments and points in route order.
    struct Built {
        std::vector<INT> points;
        std::vector<INT> segments;
    };
    Built Polyline(const std::vector<TmGePoint3d>& corners, const std::vector<double>& radii) {
        Built built;
        INT previous = Point(corners.front());
        built.points.push_back(previous);
        for (size_t i = 1; i + 1 < corners.size(); ++i) {
            if (radii[i] <= 0.0) {
                const INT at = Point(corners[i]);
                built.segments.push_back(Line(previous, at));
                built.points.push_back(at);
                previous = at;
                continue;
            }
            TmGeCircArc3d arc;
            EXPECT_TRUE(FilletTangentPoints(corners[i - 1], corners[i], corners[i + 1], radii[i], arc));
            const INT t1 = Point(arc.startPoint()), t2 = Point(arc.endPoint());
            built.segments.push_back(Line(previous, t1));
            built.segments.push_back(Arc(t1, t2, arc));
            built.points.push_back(t1);
            built.points.push_back(t2);
            previous = t2;
        }
        const INT last = Point(corners.back());
        built.segments.push_back(Line(previous, last));
        built.points.push_back(last);
        return built;
    }

    // A half turn of radius r from the end of a line along +x back to -x, r above.
    INT HalfTurn(INT from, INT& to, double r) {
        const TmGePoint3d start = Position(from);
        to = Point(start + TmGeVector3d(0, 2 * r, 0));
        return Arc(from, to, TmGeCircArc3d(start, start + TmGeVector3d(r, r, 0), start + TmGeVector3d(0, 2 * r, 0)));
    }

    TmGePoint3d Position(INT id) {
        TmRoutePoint point;
        EXPECT_TRUE(m_route->GetPoint(id, point));
        return point.Position();
    }
    TmRouteSegment Segment(INT id) {
        TmRouteSegment segment;
        EXPECT_TRUE(m_route->GetSegment(id, segment));
        return segment;
    }
    double Length(INT id) {
        const TmRouteSegment segment = Segment(id);
        return segment.geometry.AsLineSeg() ? segment.geometry.AsLineSeg()->length() : -1.0;
    }
    double Radius(INT id) {
        const TmRouteSegment segment = Segment(id);
        return segment.geometry.AsArc() ? segment.geometry.AsArc()->radius() : -1.0;
    }

    // Prepares the edit of a segment in a mode and applies a value inside a normal transaction.
    bool ApplyLength(INT segmentId, INT mode, double value) {
        const CompassState state;
        m_route->SetEditMode(mode, segmentId);
        EXPECT_TRUE(m_route->BeginSegmentEdit(segmentId, false));
        m_route->BeginEdit(state, false);
        const bool applied = m_route->ApplySegmentValue(segmentId, value);
        if (applied)
            m_route->CommitEdit();
        else
            m_route->CancelEdit(state);
        return applied;
    }

    // Every segment starts and ends at its points; where a line meets an arc, they are tangent.
    ::testing::AssertionResult ConnectedAndTangent() {
        TrmArray<INT> ids;
        m_route->GetSegmentIds(ids);
        for (INT i = 0; i < ids.GetSize(); ++i) {
            const TmRouteSegment segment = Segment(ids.ElementAt(i));
            TmGePoint3d from, to;
            routegeom::CurveEnds(segment.geometry, from, to);
            if (!from.isEqualTo(Position(segment.startPointId)) || !to.isEqualTo(Position(segment.endPointId)))
                return ::testing::AssertionFailure() << "segment " << segment.id << " is off its points";
            const TmGeCircArc3d* arc = segment.geometry.AsArc();
            if (!arc)
                continue;
            for (const bool atStart : {true, false}) {
                const INT pointId = atStart ? segment.startPointId : segment.endPointId;
                TmGeVector3d tangent;
                arc->evalPoint(atStart ? arc->startAng() : arc->endAng(), tangent);
                TmRoutePoint point;
                TrmArray<TmRouteSegment> around;
                m_route->GetPointWithSegments(pointId, point, around);
                for (INT k = 0; k < around.GetSize(); ++k) {
                    const TmGeLineSeg3d* line = around.ElementAt(k).geometry.AsLineSeg();
                    if (line && !(line->endPoint() - line->startPoint()).isParallelTo(tangent))
                        return ::testing::AssertionFailure()
                               << "bend " << segment.id << " is not tangent to line " << around.ElementAt(k).id;
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    KeepingDrawContext m_context;
    std::unique_ptr<TmRouteManager> m_route;
};

}  // namespace routeedit
