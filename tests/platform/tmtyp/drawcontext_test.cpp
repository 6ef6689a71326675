// The recording drawing context: attributes travel with each primitive, texts are measured
// with the fixed metric, and the text context made through the object manager measures alike.
#include <gtest/gtest.h>

#include <cmath>

#include "tmtyp/drawcontext.h"
#include "tmtyp/objmanager.h"
#include "trmtest/fixture.h"

namespace {

using DrawContextTest = trm::test::PlatformTest;

TEST_F(DrawContextTest, RecordsPrimitivesWithTheAttributesCurrentWhenDrawn) {
    ITmGraphics* graphics = nullptr;
    ASSERT_EQ(trm::CreateRecordingGraphics(&graphics), S_OK);
    graphics->setMode(2);
    graphics->setColor(0xFF000000);
    graphics->setWeight(-3);
    graphics->setTextStyle(u"GOST");
    EXPECT_EQ(graphics->setTextHeight(0), E_INVALIDARG);
    graphics->setTextHeight(5);
    const TmGeVector3d z(0, 0, 1);
    EXPECT_EQ(graphics->drawLine(TmGePoint3d(0, 0, 0), TmGePoint3d(10, 0, 0), 0.0, -1), S_OK);
    EXPECT_EQ(graphics->drawCircle(TmGePoint3d(5, 5, 0), 2.5, z, -1), S_OK);
    EXPECT_EQ(graphics->drawCircle(TmGePoint3d(5, 5, 0), 0, z, -1), E_INVALIDARG);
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
    EXPECT_DOUBLE_EQ(drawn[3].numbers[0], 5);
    EXPECT_EQ(drawn[4].kind, kDrawnLeader);
    EXPECT_DOUBLE_EQ(drawn[4].numbers[1], 1.5);
    graphics->Release();
}

TEST_F(DrawContextTest, TextContextMeasuresWithHeightAndSlant) {
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmTextContext);
    auto* context = dynamic_cast<ITmGraphics*>(object.Get());
    ASSERT_NE(context, nullptr);
    context->setTextHeight(3.5);
    EXPECT_DOUBLE_EQ(context->measureText(u"x", 0.0), 0.7 * 3.5);
    EXPECT_DOUBLE_EQ(context->measureText(u"", 0.0), 0.0);
    EXPECT_DOUBLE_EQ(context->measureText(nullptr, 0.0), 0.0);
    context->setTextOblique(15 * 3.14159265358979323846 / 180);
    EXPECT_NEAR(context->measureText(u"12", 0.0), 2 * 0.7 * 3.5 + std::tan(15 * 3.14159265358979323846 / 180) * 3.5, 1e-12);
    EXPECT_TRUE(context->drawn().empty());
}

}  // namespace
