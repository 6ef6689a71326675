// The recording drawing context: attributes travel with each primitive, texts are measured
// with the fixed metric, and the text context made through the object manager measures alike.
#include <gtest/gtest.h>

#include <cmath>

#include "tmtyp/drawcontext.h"
#include "testentity.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/primitives.h"
#include "trmtest/fixture.h"

namespace {

using DrawContextTest = trm::test::PlatformTest;

// Sets attributes once, draws five kinds of primitive with one colour change in between, then
// reads the recorded list back. Each item must hold the attributes in force at its own call, so a
// later setter leaves earlier items as they were.
TEST_F(DrawContextTest, RecordsPrimitivesWithTheAttributesCurrentWhenDrawn) {
    ITmGraphics* graphics = nullptr;
    ASSERT_EQ(trm::CreateRecordingGraphics(&graphics), S_OK);
    graphics->setMode(2);
    graphics->setColor(0xFF000000);
    graphics->setWeight(-3);
    graphics->setTextStyle(u"GOST");
    // A zero height is refused with E_INVALIDARG; the valid height of 5 set next is the one the
    // text item must carry.
    EXPECT_EQ(graphics->setTextHeight(0), E_INVALIDARG);
    graphics->setTextHeight(5);
    const TmGeVector3d z(0, 0, 1);
    EXPECT_EQ(graphics->drawLine(TmGePoint3d(0, 0, 0), TmGePoint3d(10, 0, 0), 0.0, -1), S_OK);
    EXPECT_EQ(graphics->drawCircle(TmGePoint3d(5, 5, 0), 2.5, z, -1), S_OK);
    // A circle of radius 0 is refused and leaves no item behind, which is why the list below holds
    // five entries for six draw calls.
    EXPECT_EQ(graphics->drawCircle(TmGePoint3d(5, 5, 0), 0, z, -1), E_INVALIDARG);
    // Changed after the line and the circle: item 0 must still show 0xFF000000, while the arc,
    // item 2, shows 0x0000FF.
    graphics->setColor(0x0000FF);
    EXPECT_EQ(graphics->drawArc(TmGePoint3d(), TmGeVector3d(1, 0, 0), TmGeVector3d(0, 1, 0), 2, 2, 1.5707963, 4.712389, -1),
              S_OK);
    EXPECT_EQ(graphics->drawText(TmGePoint3d(1, 2, 0), TmGeVector3d(1, 0, 0), u"12", 0, 77, 0, 2, false), S_OK);
    EXPECT_EQ(graphics->drawLeader(TmGePoint3d(), TmGePoint3d(20, 20, 0), 1, 1.5, 0.0, -1, 0), S_OK);

    const std::vector<TmDrawnItem>& drawn = graphics->drawn();
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(graphics->mode(), 2);
    EXPECT_EQ(drawn[0].kind, kDrawnLine);
    EXPECT_EQ(drawn[0].colour, 0xFF000000u);
    EXPECT_EQ(drawn[0].weight, -3);
    EXPECT_DOUBLE_EQ(drawn[1].numbers[0], 2.5);
    EXPECT_EQ(drawn[2].colour, 0x0000FFu);
    EXPECT_EQ(drawn[3].text, u"12");
    EXPECT_EQ(drawn[3].recordId, 77);
    EXPECT_EQ(drawn[3].textStyle, u"GOST");
    // For a text, the first number is the height current when it was drawn, not an argument of
    // drawText.
    EXPECT_DOUBLE_EQ(drawn[3].numbers[0], 5);
    EXPECT_EQ(drawn[4].kind, kDrawnLeader);
    EXPECT_DOUBLE_EQ(drawn[4].numbers[1], 1.5);
    graphics->Release();
}

// Drawable geometry as an entity's picture shows it: curves as runs of lines (arcs and bulges in
// chords of 7.5 degrees at most), texts, a dimension's text centred on its line.
TEST_F(DrawContextTest, GeometryIsDrawnAsLinesAndTexts) {
    // A right angle in radians, pi / 2. At 7.5 degrees a chord it gives 90 / 7.5 = 12 lines, the
    // count expected of both the arc and the bulge.
    const double quarter = std::atan(1.0) * 2;
    trmGeomEnt line, arc, bulged, closed, measure, text, point;
    line.SetLineSeg(TmGeLineSeg3d(TmGePoint3d(0, 0, 0), TmGePoint3d(10, 0, 0)));
    arc.SetArc(TmGeCircArc3d(TmGePoint3d(0, 0, 0), TmGeVector3d(0, 0, 1), TmGeVector3d(1, 0, 0), 10, 0, quarter));
    trmPline3d bend;
    // A bulge is the tangent of a quarter of the arc's angle: tan(22.5 degrees), about 0.414,
    // turns the segment from (10,0) to (0,10) into a quarter circle about the origin.
    bend.appendVertex(TmGePoint3d(10, 0, 0), std::tan(quarter / 4));
    bend.appendVertex(TmGePoint3d(0, 10, 0));
    bulged.SetPline(bend);
    trmPline3d triangle;
    for (const TmGePoint3d& corner : {TmGePoint3d(0, 0, 0), TmGePoint3d(4, 0, 0), TmGePoint3d(0, 3, 0)})
        triangle.appendVertex(corner);
    // Closing adds the edge from the last corner back to the first, so three vertices give three
    // lines instead of two.
    triangle.setClosed(true);
    closed.SetPline(triangle);
    trmDimArrow dimension;
    // Runs from right to left on purpose: the text must still read left to right, whatever the
    // direction of the line.
    dimension.setLine(TmGeLineSeg3d(TmGePoint3d(10, 0, 0), TmGePoint3d(0, 0, 0)));
    dimension.text = u"10";
    dimension.textSize = 2;
    measure.SetDimArrow(dimension);
    text.SetText(trmText(u"A", u"", TmGePoint3d(1, 1, 0), TmGeVector3d(1, 0, 0), 3, 0, 0));
    point.SetPoint(TmGePoint3d(5, 5, 0));
    const struct {
        const char* name;
        // Held by reference, so that the address comparisons in the loop can tell which entity a
        // case is about.
        const trmGeomEnt& entity;
        size_t lines;
        size_t texts;
    } cases[] = {{"line", line, 1, 0},     {"quarter arc", arc, 12, 0}, {"bulged polyline", bulged, 12, 0},
                 {"closed polyline", closed, 3, 0}, {"dimension", measure, 1, 1}, {"text", text, 0, 1},
                 {"point", point, 0, 0}};
    for (const auto& c : cases) {
        // A new recorder for each case, so the counts start from zero.
        ITmGraphics* graphics = nullptr;
        ASSERT_EQ(trm::CreateRecordingGraphics(&graphics), S_OK);
        trmGeomEntArray geometry;
        geometry.Add(c.entity);
        geometry.setColor(0x00FF00);
        ASSERT_EQ(trm::DrawGeometry(graphics, geometry), S_OK) << c.name;
        size_t lines = 0, texts = 0;
        for (const TmDrawnItem& item : graphics->drawn()) {
            lines += item.kind == kDrawnLine ? 1 : 0;
            texts += item.kind == kDrawnText ? 1 : 0;
            EXPECT_EQ(item.colour, 0x00FF00u) << c.name;
            // Every chord of the arc and the bulge ends on the circle of radius 10.
            if (&c.entity == &arc || &c.entity == &bulged) {
                EXPECT_NEAR(item.points[1].distanceTo(TmGePoint3d(0, 0, 0)), 10, 1e-9) << c.name;
            }
        }
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(texts, c.texts) << c.name;
        if (&c.entity == &measure) {
            // Two characters at 0.7 of the height 2 are 2.8 wide, so text centred on x = 5 starts
            // at 5 - 1.4 = 3.6. Following the line's own direction it would start at 6.4. The text
            // is the last item, drawn after the line.
            EXPECT_NEAR(graphics->drawn().back().points[0].x, 5 - 0.7 * 2, 1e-9) << "centred, reading left to right";
        }
        geometry.setVisible(false);
        // The same recorder still holds the visible pass, so the hidden pass is checked by the
        // count staying unchanged.
        const size_t before = graphics->drawn().size();
        trm::DrawGeometry(graphics, geometry);
        EXPECT_EQ(graphics->drawn().size(), before) << c.name << ": a hidden array draws nothing";
        graphics->Release();
    }
    EXPECT_EQ(trm::DrawGeometry(nullptr, trmGeomEntArray()), E_POINTER);
}

// The entity base draws the display geometry an entity gave it, and nothing before that.
TEST_F(DrawContextTest, TheEntityBaseDrawsTheDisplayGeometryItKeeps) {
    TestEntity entity;
    ITmGraphics* graphics = nullptr;
    ASSERT_EQ(trm::CreateRecordingGraphics(&graphics), S_OK);
    EXPECT_EQ(entity.Draw(graphics), E_NOTIMPL);
    trmGeomEntArray geometry;
    geometry.Add(trmGeomEnt(TmGeLineSeg3d(TmGePoint3d(0, 0, 0), TmGePoint3d(0, 5, 0))));
    entity.setDisplayGeometry(geometry);
    // Emptying the local array shows that the entity's geometry does not depend on it.
    geometry.RemoveAll();
    EXPECT_EQ(entity.displayGeometry().GetSize(), 1) << "the base keeps a copy";
    EXPECT_EQ(entity.Draw(graphics), S_OK);
    EXPECT_EQ(graphics->drawn().size(), 1u);
    EXPECT_DOUBLE_EQ(graphics->drawn()[0].points[1].y, 5);
    graphics->Release();
}

// A text context created by class id is used through the same ITmGraphics interface as the
// recorder, but only to measure.
TEST_F(DrawContextTest, TextContextMeasuresWithHeightAndSlant) {
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmTextContext);
    // Borrowed from the object held by the smart pointer above, so it is not released here.
    auto* context = dynamic_cast<ITmGraphics*>(object.Get());
    ASSERT_NE(context, nullptr);
    context->setTextHeight(3.5);
    EXPECT_DOUBLE_EQ(context->measureText(u"x", 0.0), 0.7 * 3.5);
    EXPECT_DOUBLE_EQ(context->measureText(u"", 0.0), 0.0);
    EXPECT_DOUBLE_EQ(context->measureText(nullptr, 0.0), 0.0);
    context->setTextOblique(15 * 3.14159265358979323846 / 180);
    // The slant widens the text once, by tan(15 degrees) times the height, not once per character:
    // 4.9 + 0.938, about 5.838.
    EXPECT_NEAR(context->measureText(u"12", 0.0), 2 * 0.7 * 3.5 + std::tan(15 * 3.14159265358979323846 / 180) * 3.5, 1e-12);
    EXPECT_TRUE(context->drawn().empty());
}

}  // namespace
