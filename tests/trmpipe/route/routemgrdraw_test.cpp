// Drawing, selection and edit modes of the route manager, on a drawing context double.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "route_test_support.h"

using namespace routetest;

// Reaches the manager's dimension table, which only the route editing code fills.
class TmRouteManagerInspector {
public:
    // Stores the dimension under its key and also notes the key with each element the key names. A
    // part of -1 names no element and is left out: {1, 2, 3} is noted under 1, 2 and 3, but {1, 2,
    // -1} only under 1 and 2.
    static void AddDimension(TmRouteManager& route, const RouteDimension& dimension) {
        route.dimensions.SetAt(dimension.key, dimension);
        for (const INT element : {dimension.key.k0, dimension.key.k1, dimension.key.k2}) {
            if (element != -1)
                route.segmentDimensions[element].Add(dimension.key);
        }
    }
    // Hands out the stored record itself and not a copy, so a test sees what the manager changed
    // in it; null when the key has no entry.
    static RouteDimension* Dimension(TmRouteManager& route, const RouteDimensionKey& key) {
        return route.dimensions.PLookup(key);
    }
};

namespace {

// Creates fake drawn objects, keeps them, and finds them by id.
class FakeDrawContext : public IRouteDrawContext {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        *object = GuidEquals(iid, IID_IRouteDrawContext) || GuidEquals(iid, IID_IUnknown) ? this : nullptr;
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Counts only and never deletes, as the context is a member of the fixture; a user that
    // balances its calls brings the count back to 0.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }

    // The new object stays owned by the list, and the caller gets a counted pointer to it. The
    // geometry is copied into the fake so that a test can look at what was drawn.
    HRESULT createDrawable(const trmGeomEntArray& geometry, bool, ITmDrawable** out) override {
        drawables.push_back(std::make_unique<FakeDrawable>());
        drawables.back()->shape = geometry;
        *out = drawables.back().get();
        (*out)->AddRef();
        return S_OK;
    }
    HRESULT findDrawable(const trmWorkID& id, ITmDrawable** out) override {
        *out = nullptr;
        for (auto& drawable : drawables) {
            if (drawable->getId() == id && !forgotten) {
                *out = drawable.get();
                drawable->AddRef();
                return S_OK;
            }
        }
        return E_FAIL;
    }
    HRESULT refreshView() override {
        ++refreshes;
        return S_OK;
    }

    ULONG refs = 0;
    int refreshes = 0;
    bool forgotten = false;
    // Held through unique_ptr so that the raw pointers given out stay valid when the vector grows.
    // The index is the order of creation.
    std::vector<std::unique_ptr<FakeDrawable>> drawables;
};

class RouteDrawTest : public trm::test::DocumentTest {
protected:
    // The manager takes its drawn objects off the display when it is destroyed, so it has to go
    // while the document is still there.
    void TearDown() override {
        m_route.reset();
        DocumentTest::TearDown();
    }

    FakeDrawContext m_context;
    std::unique_ptr<TmRouteManager> m_route = std::make_unique<TmRouteManager>();
};

TEST_F(RouteDrawTest, DrawnObjectsFollowTheContext) {
    TmRouteManager& route = *m_route;
    const INT a = AddPoint(route, 0, 0, 0);
    const INT b = AddPoint(route, 10, 0, 0);
    const INT line = AddLine(route, a, b);
    EXPECT_FALSE(route.SetDrawContext(nullptr));
    EXPECT_FALSE(route.RedrawAllPoints(true));
    // Setting the context draws what the route already holds, here two points and a line.
    ASSERT_TRUE(route.SetDrawContext(&m_context));
    // Each element: its curve; no lock glyph until one is shown.
    ASSERT_EQ(m_context.drawables.size(), 3u);

    TmRouteSegment segment;
    route.GetSegment(line, segment);
    RouteElementRef element;
    ASSERT_TRUE(route.FindElementByEntity(segment.drawnObjectId, element));
    EXPECT_EQ(element.elementId, line);
    EXPECT_EQ(element.drawnKind, kTrmGeomLineSeg);
    EXPECT_FALSE(route.FindElementByEntity(trmWorkID().Generate(), element));

    // A second manager finds the same objects again by their ids.
    TmRouteManager reopened;
    reopened.GetGeometry().points.SetAt(a, *route.GetGeometry().points.PLookup(a));
    // Drops the pointer that was copied with the point and leaves only the id, so a pointer found
    // after attaching can only come from the context's lookup.
    reopened.GetGeometry().points.PLookup(a)->drawnObject.Release();
    ASSERT_TRUE(reopened.AttachDrawContext(&m_context));
    EXPECT_NE(reopened.GetGeometry().points.PLookup(a)->drawnObject.p, nullptr);
    // This manager lives to the end of the test, so it has to let go of the context here for the
    // count of 0 below to hold.
    reopened.EraseAllDrawnObjects();

    ASSERT_TRUE(route.EraseSegment(line));
    EXPECT_FALSE(route.FindElementByEntity(segment.drawnObjectId, element));
    // The segment's curve: after the curves of its two points.
    EXPECT_EQ(m_context.drawables[2]->detaches, 1);
    m_route.reset();
    // At least once and not exactly once, as the object of the first point was also erased through
    // the second manager.
    for (const auto& drawable : m_context.drawables)
        EXPECT_GE(drawable->detaches, 1);
    EXPECT_EQ(m_context.refs, 0u);
}

TEST_F(RouteDrawTest, AManagerWithoutContextErasesNothing) {
    const int erased = gpTmObjManager->counters().erased;
    {
        // The inner scope destroys the manager before the counter is compared, so its destructor
        // is covered too.
        TmRouteManager route;
        AddLine(route, AddPoint(route, 0, 0, 0), AddPoint(route, 10, 0, 0));
        // One of the two points has id 0 whichever AddPoint call runs first; C++ leaves the order
        // of arguments open.
        EXPECT_FALSE(route.RedrawPoint(0, true));
    }
    EXPECT_EQ(gpTmObjManager->counters().erased, erased);
}

TEST_F(RouteDrawTest, SelectingASegmentPicksTheEditMode) {
    TmRouteManager& route = *m_route;
    const INT a = AddPoint(route, 0, 0, 0);
    const INT b = AddPoint(route, 20, 0, 0);
    const INT c = AddPoint(route, 10, 10, 0);
    const INT line = AddLine(route, a, b);
    TmRouteSegment half;
    // Half circle about (10, 0) with radius 10: its ends (0, 0) and (20, 0) lie opposite each
    // other.
    half.geometry.SetArc(TmGeCircArc3d(TmGePoint3d(0, 0, 0), TmGePoint3d(10, -10, 0), TmGePoint3d(20, 0, 0)));
    half.startPointId = a;
    half.endPointId = b;
    ASSERT_TRUE(route.AddSegment(half));
    TmRouteSegment quarter;
    // Quarter circle about the same centre, from (0, 0) to (10, 10). It sweeps 90 degrees, so it
    // gets the general arc mode and not the half arc one.
    quarter.geometry.SetArc(TmGeCircArc3d(TmGePoint3d(0, 0, 0), TmGePoint3d(2.9289321881, 7.0710678119, 0),
                                          TmGePoint3d(10, 10, 0)));
    quarter.startPointId = a;
    quarter.endPointId = c;
    ASSERT_TRUE(route.AddSegment(quarter));
    // Selecting needs a context: the same call succeeds in the loop below, once one is set.
    EXPECT_FALSE(route.SelectSegment(line, true));
    route.SetDrawContext(&m_context);
    const struct {
        INT id;
        INT mode;
    } cases[] = {{line, kRouteEditLine}, {half.id, kRouteEditHalfArc}, {quarter.id, kRouteEditArc}};
    for (const auto& c : cases) {
        ASSERT_TRUE(route.SelectSegment(c.id, true));
        EXPECT_EQ(route.GetEditMode(), c.mode) << c.id;
        TmRouteSegment selected;
        route.GetSegment(c.id, selected);
        EXPECT_TRUE(selected.flags & kRouteElementSelected);
        // The edited segment is not among the elements that move with it.
        EXPECT_FALSE(route.GetSelection().Contains(c.id));
    }
    EXPECT_FALSE(route.SelectSegment(99, true));
    EXPECT_TRUE(route.SetEditMode(route.GetEditMode(), -1));
    // Element 99 does not exist, and the refused call leaves the mode of the last selected
    // segment, the quarter arc, in place.
    EXPECT_FALSE(route.SetEditMode(kRouteEditLine, 99));
    EXPECT_EQ(route.GetEditMode(), kRouteEditArc);
}

TEST_F(RouteDrawTest, DimensionSidesMoveWithinTheirPairs) {
    TmRouteManager& route = *m_route;
    route.SetDrawContext(&m_context);
    RouteDimension dimension;
    dimension.key = RouteDimensionKey{1, 2, 3};
    FakeDrawable label;
    label.entities = 2;
    dimension.label = &label;
    // A flip swaps one bit for its partner, 0x100 with 0x200, 0x400 with 0x800 or 0x1000 with
    // 0x2000, and keeps the low bits: 0x102 becomes 0x202. Flags without a side bit, such as 0x3,
    // stay as they are.
    const struct {
        UINT before;
        UINT after;
    } flips[] = {{0x102, 0x202}, {0x201, 0x101}, {0x408, 0x808}, {0x804, 0x404},
                 {0x1020, 0x2020}, {0x2010, 0x1010}, {0x3, 0x3}};
    for (const auto& flip : flips) {
        dimension.flags = flip.before;
        // Adding the same key again replaces the record, so each row starts from its own flags.
        TmRouteManagerInspector::AddDimension(route, dimension);
        // The first two parts of the key are swapped on purpose: their order must not matter when
        // the dimension is looked up.
        ASSERT_TRUE(route.FlipDimensionSide(RouteDimensionKey{2, 1, 3}));
        EXPECT_EQ(TmRouteManagerInspector::Dimension(route, dimension.key)->flags, flip.after) << flip.before;
    }
    EXPECT_FALSE(route.FlipDimensionSide(RouteDimensionKey{1, 2, 4}));

    dimension.flags = 0x4 | 0x100;
    TmRouteManagerInspector::AddDimension(route, dimension);
    EXPECT_FALSE(route.SetDimensionEditMode(6, dimension.key));
    // The side moves; preparing the edit fails, as the dimension names no segments of the route.
    EXPECT_FALSE(route.SetDimensionEditMode(8, dimension.key));
    // The side bit went from 0x100 to 0x400 while 0x4 stayed, and mode 8 is set although the call
    // returned false.
    EXPECT_EQ(TmRouteManagerInspector::Dimension(route, dimension.key)->flags, 0x4u | 0x400u);
    EXPECT_EQ(route.GetEditMode(), 8);
    EXPECT_TRUE(route.SetDimensionEditMode(8, RouteDimensionKey{7, 7, 7}));

    ASSERT_TRUE(route.SelectDimension(dimension.key, true));
    EXPECT_TRUE(TmRouteManagerInspector::Dimension(route, dimension.key)->flags & kRouteDimensionSelected);
    EXPECT_TRUE(label.highlighted);
    // Only the test's own record still holds the label once the manager is gone.
    m_route.reset();
    EXPECT_EQ(label.refs, 1u);
}

TEST_F(RouteDrawTest, ErasedSegmentsTakeTheirDimensionsAlong) {
    TmRouteManager& route = *m_route;
    const INT a = AddPoint(route, 0, 0, 0);
    const INT b = AddPoint(route, 10, 0, 0);
    const INT c = AddPoint(route, 10, 10, 0);
    const INT first = AddLine(route, a, b);
    const INT second = AddLine(route, b, c);
    RouteDimension dimension;
    // The dimension names both lines and their shared point b; erasing one of the lines is enough
    // to remove it.
    dimension.key = RouteDimensionKey{first, second, b};
    TmRouteManagerInspector::AddDimension(route, dimension);
    const CompassState state;
    route.BeginEdit(state, false);
    route.EraseSegment(second);
    route.CommitEdit();
    route.CheckSegmentEnds();
    EXPECT_EQ(TmRouteManagerInspector::Dimension(route, dimension.key), nullptr);
}

// Drawing the route reads it: whatever the display walks do to show the elements, the next
// commit still looks at what was edited alone. A route of a hundred points, so that a note per
// element drawn would be more than a look at the whole route costs.
TEST_F(RouteDrawTest, DrawingTheRouteWritesNoElement) {
    TmRouteManager& route = *m_route;
    std::vector<INT> points{AddPoint(route, 0, 0, 0)};
    for (INT i = 1; i < 100; ++i) {
        // The points zigzag between y = 0 and y = 5, so no two neighbouring lines run on in one
        // direction.
        points.push_back(AddPoint(route, 10.0 * i, 5.0 * (i % 2), 0));
        AddLine(route, points[i - 1], points[i]);
    }
    ASSERT_TRUE(route.SetDrawContext(&m_context));
    std::vector<INT> pointIds, segmentIds;
    // Takes away what building the route noted, so the lists start empty for the drawings.
    route.TakeSketchEdits(pointIds, segmentIds);
    const std::pair<const char*, std::function<bool()>> drawings[] = {
        {"the context set again", [&] { return route.SetDrawContext(&m_context); }},
        {"the context attached", [&] { return route.AttachDrawContext(&m_context); }},
        {"every element redrawn", [&] { return route.RedrawAllPoints(true); }},
        {"the dimensions shown", [&] { return route.ShowAnnotations(true, true); }},
        {"the dimensions hidden", [&] { return route.ShowAnnotations(false, true); }},
        {"the frames shown", [&] { return route.ShowPointAxes(true, true); }},
        {"the fitting markers shown", [&] { return route.RefreshPointMarkers(true, true, 1); }},
        {"recoloured", [&] { return route.RefreshAnnotations(); }},
    };
    for (const auto& [name, draw] : drawings) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(draw());
        EXPECT_TRUE(route.TakeSketchEdits(pointIds, segmentIds));
        EXPECT_TRUE(pointIds.empty() && segmentIds.empty());
    }
    // An edit after the drawing is noted as before.
    TmRoutePoint moved;
    ASSERT_TRUE(route.GetPoint(points[50], moved));
    moved.SetPosition(TmGePoint3d(500, 20, 0));
    ASSERT_TRUE(route.UpdatePoint(points[50], moved));
    ASSERT_TRUE(route.TakeSketchEdits(pointIds, segmentIds));
    // Only the moved point is noted: point 50 went from (500, 0) to (500, 20).
    EXPECT_EQ(pointIds, std::vector<INT>{points[50]});
}

}  // namespace
