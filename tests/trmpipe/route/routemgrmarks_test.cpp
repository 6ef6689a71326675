// Tests of the markers route elements carry: the lock glyph (its text, place and visibility),
// the colours of curves, glyphs and fitting markers, and when a fitting marker is shown.
#include "fittings/fitsettings.h"
#include "route/pipeoptions.h"
#include "routeedit_test_support.h"
#include "tmtyp/defparams.h"

namespace {

using routeedit::RouteEditTest;

class RouteMarksTest : public RouteEditTest {
protected:
    // The text entity of an element's lock glyph, taken from the geometry its fake drawable was
    // given. Call it only after the element has been locked, as labelObject stays empty until a
    // glyph is first shown.
    const trmText& Glyph(const TmRouteObject& element) {
        auto* drawable = static_cast<routetest::FakeDrawable*>(element.labelObject.p);
        EXPECT_NE(drawable, nullptr);
        return *drawable->shape.GetData()[0].AsText();
    }
    // The display settings are global; without this, colours set in one test would reach the tests
    // that expect the defaults.
    void TearDown() override {
        gRouteDisplay = m_savedDisplay;
        RouteEditTest::TearDown();
    }
    // Display settings a user set, read as the piping command reads them; the module's copy of
    // the settings goes back when the test ends.
    void SetDisplaySettings(std::initializer_list<std::pair<INT, INT>> settings) {
        for (const auto& [id, value] : settings)
            gpTmDefParamManager->setValue(id, TRMVariant(value));
        EXPECT_TRUE(ReloadRouteSettings());
    }
    // A reference into the route's own table, so a test can change flags and categories in place,
    // past UpdatePoint. The id has to exist.
    TmRoutePoint& Stored(INT id) { return *Route().GetGeometry().points.PLookup(id); }
    TmRouteSegment& StoredSegment(INT id) { return *Route().GetGeometry().segments.PLookup(id); }

private:
    RouteDisplaySettings m_savedDisplay = gRouteDisplay;
};

TEST_F(RouteMarksTest, TheLockGlyphStandsOnItsElementAndShowsOnlyWhileLocked) {
    const INT a = Point(TmGePoint3d(0, 0, 0)), b = Point(TmGePoint3d(100, 0, 0)), c = Point(TmGePoint3d(120, 20, 0));
    const INT line = Line(a, b);
    // Quarter circle about (100, 20) with radius 20, from -90 to 0 degrees; the middle point given
    // lies at -45 degrees.
    const INT arc = Arc(b, c, TmGeCircArc3d(TmGePoint3d(100, 0, 0), TmGePoint3d(114.142136, 5.857864, 0),
                                            TmGePoint3d(120, 20, 0)));
    ASSERT_TRUE(Route().RedrawAllPoints(true));
    EXPECT_FALSE(StoredSegment(line).labelObject) << "a glyph is made when it is first shown";
    ASSERT_TRUE(Route().SetSegmentState4(line, true));
    ASSERT_TRUE(Route().SetSegmentState4(arc, true));
    ASSERT_TRUE(Route().SetPointState4(a, true));
    const trmText& onLine = Glyph(StoredSegment(line));
    EXPECT_EQ(onLine.String().GetString()[0], 0xE738);
    EXPECT_TRUE(onLine.StyleName() == u"tmRouting_TextStyle_Drawing");
    EXPECT_DOUBLE_EQ(onLine.Height(), 20.0);
    // The glyph sits at the middle of the line, (0 + 100) / 2 = 50, and its text runs across the
    // line, along y.
    EXPECT_TRUE(onLine.Position().isEqualTo(TmGePoint3d(50, 0, 0)));
    EXPECT_TRUE(onLine.Direction().isParallelTo(TmGeVector3d(0, 1, 0)));
    const trmText& onArc = Glyph(StoredSegment(arc));
    const TmGeCircArc3d* bend = StoredSegment(arc).geometry.AsArc();
    // The glyph stands on the curve and not on the chord: its distance to the centre is the radius
    // 20, and halfway between -90 and 0 degrees lies (114.142, 5.858).
    EXPECT_NEAR((onArc.Position() - bend->center()).length(), bend->radius(), 1e-6);
    EXPECT_TRUE(onArc.Position().isEqualTo(bend->evalPoint((bend->startAng() + bend->endAng()) / 2)));
    EXPECT_TRUE(Glyph(Stored(a)).Position().isEqualTo(TmGePoint3d(0, 0, 0)));

    auto* glyph = static_cast<routetest::FakeDrawable*>(StoredSegment(line).labelObject.p);
    EXPECT_TRUE(glyph->visible);
    // Hiding a segment hides its glyph too, though the segment stays locked; showing it again
    // brings the glyph back.
    Route().RedrawSegment(line, false);
    EXPECT_FALSE(glyph->visible);
    Route().RedrawSegment(line, true);
    EXPECT_TRUE(glyph->visible);
    ASSERT_TRUE(Route().SetSegmentState4(line, false));
    Route().RedrawSegment(line, true);
    EXPECT_FALSE(glyph->visible);
    EXPECT_EQ(StoredSegment(line).labelObject.p, glyph) << "a glyph once made stays with its element";
}

// A glyph first shown by a lock comes in the colour its line was drawn in, as one made with the
// line and kept hidden would, until the line is drawn again. Undo hides it and redo shows it
// again; a line whose adding is undone and redone owes a glyph anew.
TEST_F(RouteMarksTest, AGlyphFirstShownInAStepIsHiddenByUndoAndShownByRedo) {
    SetDisplaySettings({{16010, 0x102030}, {16013, 0x123456}});
    const INT a = Point(TmGePoint3d(0, 0, 0)), b = Point(TmGePoint3d(100, 0, 0));
    const INT line = Line(a, b);
    ASSERT_TRUE(Route().RedrawAllPoints(true));
    // Read after the settings are in place: 0x102030 for a plain line and 0x123456 for a locked
    // one. The checks below would prove nothing if the two were equal, hence the assertion.
    const UINT plain = RouteElementColour(0), locked = RouteElementColour(kRouteElementLabelShown);
    ASSERT_NE(plain, locked);
    const CompassState state;
    ASSERT_TRUE(Route().BeginEdit(state, false));
    ASSERT_TRUE(Route().SetSegmentState4(line, true));
    ASSERT_TRUE(Route().CommitEdit());
    auto* glyph = static_cast<routetest::FakeDrawable*>(StoredSegment(line).labelObject.p);
    ASSERT_NE(glyph, nullptr);
    EXPECT_TRUE(glyph->visible);
    // shape holds the colour the glyph was built with, color the one set on the drawable
    // afterwards. The line was last drawn unlocked, so the glyph starts plain and turns to the
    // locked colour only with the redraw.
    EXPECT_EQ(glyph->shape.GetData()[0].color, plain);
    Route().RedrawSegment(line, true);
    EXPECT_EQ(glyph->color, locked);

    ASSERT_TRUE(Route().Undo(state));
    EXPECT_FALSE(glyph->visible);
    // Undo gives back the plain colour together with the unlocked state, and redo the locked one,
    // both on the same drawable.
    EXPECT_EQ(glyph->color, plain);
    ASSERT_TRUE(Route().Redo(state));
    EXPECT_TRUE(glyph->visible);
    EXPECT_EQ(glyph->color, locked);
    EXPECT_EQ(StoredSegment(line).labelObject.p, glyph);

    // The line added in a step of its own, locked in the next: both undone, then redone.
    const INT c = Point(TmGePoint3d(100, 100, 0));
    ASSERT_TRUE(Route().BeginEdit(state, false));
    const INT rise = Line(b, c);
    ASSERT_TRUE(Route().CommitEdit());
    ASSERT_TRUE(Route().RedrawSegment(rise, true));
    ASSERT_TRUE(Route().BeginEdit(state, false));
    ASSERT_TRUE(Route().SetSegmentState4(rise, true));
    ASSERT_TRUE(Route().CommitEdit());
    auto* first = static_cast<routetest::FakeDrawable*>(StoredSegment(rise).labelObject.p);
    ASSERT_NE(first, nullptr);
    // Steps come back in reverse order: the first undo takes the lock off, the second removes the
    // line and its glyph with it.
    ASSERT_TRUE(Route().Undo(state));
    ASSERT_TRUE(Route().Undo(state));
    EXPECT_EQ(Route().GetGeometry().segments.PLookup(rise), nullptr);
    EXPECT_GT(first->detaches, 0) << "the glyph leaves the display with its line";
    // Redo runs forward one step at a time, so the line returns first, unlocked and without a
    // glyph; the second redo locks it and has to make a new one.
    ASSERT_TRUE(Route().Redo(state));
    EXPECT_FALSE(StoredSegment(rise).labelObject) << "the line drawn again owes its glyph";
    ASSERT_TRUE(Route().Redo(state));
    auto* again = static_cast<routetest::FakeDrawable*>(StoredSegment(rise).labelObject.p);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, first);
    EXPECT_TRUE(again->visible);
    // This glyph is built in the locked colour at once, unlike that of the first line, which was
    // built plain and recoloured.
    EXPECT_EQ(again->shape.GetData()[0].color, locked);
}

TEST_F(RouteMarksTest, ColoursFollowTheElementState) {
    // The bits have a rank. For the element 0x10 wins over 0x8 and 0x8 over 0x4, so 0x18 gives
    // 0x4080FF and 0xC gives 0xFF00FF. The marker stays at 0x0000FF in those rows; it follows
    // 0x40, 0x8000 and 0x400 instead, and 0x100 outranks 0x40. The values are the defaults, so
    // settings of another test must not reach this one.
    const struct {
        UINT flags;
        UINT element;
        UINT marker;
    } cases[] = {
        {0x0, 0x404080, 0x0000FF},      {0x4, 0x000000, 0x0000FF},      {0x8 | 0x4, 0xFF00FF, 0x0000FF},
        {0x10 | 0x8, 0x4080FF, 0x0000FF}, {0x40, 0x404080, 0xFF0000},    {0x8000, 0x404080, 0xFF0000},
        {0x100 | 0x40, 0x404080, 0xFF00FF}, {0x400, 0x404080, 0xFF00FF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(RouteElementColour(c.flags), c.element);
        EXPECT_EQ(FittingMarkerColour(c.flags), c.marker);
    }
}

TEST_F(RouteMarksTest, AFittingMarkerShowsWhereItsFittingFits) {
    // Three points in a row: end has one line and middle has two, which decides where the kinds in
    // the table fit.
    const INT end = Point(TmGePoint3d(0, 0, 0)), middle = Point(TmGePoint3d(100, 0, 0)),
              last = Point(TmGePoint3d(200, 0, 0));
    Line(end, middle);
    Line(middle, last);
    // The call succeeds without making a marker, as a point without fitting categories has nothing
    // to show.
    EXPECT_TRUE(Route().SetFittingMarkerVisible(end, true, 1));
    EXPECT_FALSE(Stored(end).markerObject) << "no categories: no marker";
    // The kind picks the fitting asked about, and the point carries its category. Kinds 2 and 3
    // show between two segments but not at an end, kind 4 shows at an end, and the flag 0x800
    // hides a marker of kind 1 that would show otherwise.
    const struct {
        const char* name;
        INT point;
        std::vector<UINT> categories;
        UINT flags;
        INT kind;
        bool shown;
    } cases[] = {
        {"any fitting", end, {26}, 0, 1, true},
        {"work plane at an end", end, {40}, 0, 4, true},
        {"assembled bend at an end", end, {38}, 0, 2, false},
        {"assembled bend between two", middle, {38}, 0, 2, true},
        {"tube joint between two", middle, {39}, 0, 3, true},
        {"cut-in between two", middle, {41}, 0, 5, true},
        {"tube joint at an end", end, {39}, 0, 3, false},
        {"parts erased there", middle, {26}, 0x800, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TmRoutePoint& point = Stored(c.point);
        // The rows share points, so the categories of the row before have to go first; the flags
        // are overwritten as a whole below.
        point.partNumbers.RemoveAll();
        for (const UINT code : c.categories)
            point.partNumbers.Add(code);
        point.flags = c.flags;
        ASSERT_TRUE(Route().SetFittingMarkerVisible(c.point, true, c.kind));
        auto* marker = static_cast<routetest::FakeDrawable*>(point.markerObject.p);
        // A marker that must not show is still there and only hidden, so the check is on visible
        // and not on the pointer.
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->visible, c.shown);
        ASSERT_TRUE(Route().SetFittingMarkerVisible(c.point, false, c.kind));
        EXPECT_FALSE(marker->visible);
    }
    RouteElementRef element;
    ASSERT_TRUE(Route().FindElementByEntity(Stored(end).markerObjectId, element));
    EXPECT_EQ(element.drawnKind, 0x100000);
    EXPECT_EQ(element.elementId, end);
}

// The colours a user sets draw the route: its curves, glyphs and fitting markers while it is
// edited, and the route that the document shows once it is written.
TEST_F(RouteMarksTest, DisplaySettingsColourTheRoute) {
    SetDisplaySettings({{16010, 0x102030}, {16012, 0x112233}, {16013, 0x123456}, {16014, 0x13579B},
                        {16015, 0x2468AC}, {16018, 0x0A0B0C}, {16019, 0x0C0B0A}});

    const INT a = Point(TmGePoint3d(0, 0, 0)), b = Point(TmGePoint3d(100, 0, 0));
    const INT line = Line(a, b);
    ASSERT_TRUE(Route().RedrawAllPoints(true));
    auto* curve = static_cast<routetest::FakeDrawable*>(StoredSegment(line).drawnObject.p);
    ASSERT_NE(curve, nullptr);
    // 16010 colours a plain curve, and locking the segment moves it to 16013.
    EXPECT_EQ(curve->color, 0x102030u);
    ASSERT_TRUE(Route().SetSegmentState4(line, true));
    Route().RedrawSegment(line, true);
    EXPECT_EQ(curve->color, 0x123456u);
    // 0x10 takes its colour from 16014 and 0x8 from 16012. A marker uses 16018 unless 0x40 moves
    // it to 16019 or 0x400 to 16012, the setting it shares with the 0x8 curves.
    const struct {
        UINT flags;
        UINT element;
        UINT marker;
    } cases[] = {{0x10, 0x13579B, 0x0A0B0C}, {0x8, 0x112233, 0x0A0B0C}, {0x40, 0x102030, 0x0C0B0A}, {0x400, 0x102030, 0x112233}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(RouteElementColour(c.flags), c.element);
        EXPECT_EQ(FittingMarkerColour(c.flags), c.marker);
    }
    EXPECT_EQ(RouteDisplayColour(kRouteColourDimension), 0x2468ACu);
    TmStreamHolder geometry = routetest::NewStream();
    trmGeomEntArray drawn;
    ASSERT_EQ(Route().SaveGeometry(geometry, drawn), S_OK);
    ASSERT_GT(drawn.GetSize(), 0);
    // The saved drawing has the plain colour although the line is still locked: the lock colour
    // stays out of what is written.
    EXPECT_EQ(drawn.GetAt(0).color, 0x102030u);
}

// The edited-dimension colour marks the label of a highlighted segment, and the text height
// sizes the lock glyphs and the labels' arrows; the fitting marker takes the marker colours too.
TEST_F(RouteMarksTest, LabelColoursAndTheTextHeightFollowTheSettings) {
    SetDisplaySettings({{16015, 0x2468AC}, {16016, 0x0A1B2C}, {16018, 0x0A0B0C}, {16012, 0x112233}, {16022, 33}});

    const INT a = Point(TmGePoint3d(0, 0, 0)), b = Point(TmGePoint3d(100, 0, 0), 0x400);
    const INT line = Line(a, b);
    ASSERT_TRUE(Route().RedrawAllPoints(true));
    ASSERT_TRUE(Route().SetSegmentState4(line, true));
    EXPECT_DOUBLE_EQ(Glyph(StoredSegment(line)).Height(), 33.0);
    TmRouteSegment& segment = StoredSegment(line);
    ASSERT_TRUE(Route().BuildSegmentLabel(segment));
    auto* arrows = static_cast<routetest::FakeDrawable*>(segment.dimensionArrows.p);
    auto* lines = static_cast<routetest::FakeDrawable*>(segment.dimensionLines.p);
    // The bit 0x8 switches the label from the colour of 16015 to that of 16016.
    for (const UINT flags : {0x0u, 0x8u}) {
        SCOPED_TRACE(flags);
        const UINT colour = flags ? 0x0A1B2C : 0x2468AC;
        segment.flags = flags;
        ASSERT_TRUE(Route().UpdateSegmentAnnotation(segment));
        EXPECT_EQ(arrows->shape.ElementAt(0).color, colour);
        EXPECT_DOUBLE_EQ(arrows->shape.ElementAt(0).AsDimArrow()->size, 33.0);
        EXPECT_EQ(lines->shape.ElementAt(0).color, colour);
        // The colour is checked in two places: in the label's shapes after the update, and on the
        // drawables after the refresh. Both have to agree.
        ASSERT_TRUE(Route().RefreshAnnotations());
        EXPECT_EQ(arrows->color, colour);
        EXPECT_EQ(lines->color, colour);
    }
    // The markers of a point with a fitting placed and of one without.
    for (const auto& [id, colour] : {std::pair{b, 0x112233u}, std::pair{a, 0x0A0B0Cu}}) {
        SCOPED_TRACE(id);
        TmRoutePoint& point = Stored(id);
        // Without a category no marker would be made, and there would be no colour to check.
        point.partNumbers.Add(26);
        ASSERT_TRUE(Route().SetFittingMarkerVisible(id, true, 1));
        ASSERT_TRUE(point.markerObject);
        ASSERT_TRUE(Route().UpdatePointMarker(point));
        EXPECT_EQ(static_cast<routetest::FakeDrawable*>(point.markerObject.p)->shape.ElementAt(0).color, colour);
    }
}

}  // namespace
