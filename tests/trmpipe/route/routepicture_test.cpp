// The picture of a document with a route whose pipes are built: the route entity drawn from its
// display geometry, its tube drawn from what the part carries, the route's line inked.
#include <algorithm>
#include <cmath>

#include "fittings/fit_test_support.h"
#include "tmtyp/drawcontext.h"
#include "win/gdi.h"

namespace {

using P = TmGePoint3d;

// Key of the pipeline entry that must be found before a test may build pipes.
const double kWeldTube = fittest::Key(0x52645C4596D2EF80);

class RoutePictureTest : public fittest::FittingCommandTest {
protected:
    // The pipe records have to be registered before the lookup, which gives a negative index when
    // the entry is missing.
    void SetUp() override {
        FittingCommandTest::SetUp();
        fittest::RegisterModuleWithPipeRecords();
        ASSERT_GE(Command().FindPipelineEntry(kWeldTube), 0);
        Route().GetPipelineSettings().B = 57;
        Route().GetPipelineSettings().s = 3.5;
    }
    // Undoes SetUp in reverse order, dropping the records while the base fixture still stands.
    void TearDown() override {
        fittest::ForgetPipeRecords();
        FittingCommandTest::TearDown();
    }

};

TEST_F(RoutePictureTest, TheRouteAndItsPipeAreDrawn) {
    // One straight line of 600 units, so exactly one tube is expected.
    Line(Point(0, 0, 0), Point(600, 0, 0));
    ASSERT_TRUE(Command().BuildPipes());
    ASSERT_EQ(Route().GetReferences().tubes.GetCount(), 1);
    TComPtr<ITmObject> route = gpTmObjManager->createObject(CLSID_TmRouteEntity);
    ASSERT_EQ(gpTmObjManager->updateObject(route, 0), S_OK);
    // The entity must be attached when CommitRun is called, because the run's route is stored in
    // it and the drawing below is made from that. It is detached again afterwards.
    Command().AttachRouteEntity(route);
    ASSERT_EQ(Command().CommitRun(), S_OK);
    Command().AttachRouteEntity(nullptr);

    const std::vector<TmDrawnItem> line = routecmdtest::DrawingOf(route.Get());
    ASSERT_EQ(line.size(), 1u) << "the route's one segment";
    EXPECT_TRUE(line[0].points[1].isEqualTo(P(600, 0, 0)));
    ForEachEntry(Route().GetReferences().tubes, [&](const TrmStringW&, const RouteTube& tube) {
        EXPECT_FALSE(routecmdtest::DrawingOf(gpTmObjManager->getObject(tube.objectId)).empty()) << "the tube";
    });

    ITmGraphics* graphics = nullptr;
    ASSERT_EQ(trm::CreateRecordingGraphics(&graphics), S_OK);
    ASSERT_EQ(trm::DrawDocument(Document(), graphics), S_OK);
    // A copy, so the items remain usable after the graphics object is released.
    const std::vector<TmDrawnItem> drawn = graphics->drawn();
    graphics->Release();
    // At scale 1.0 one drawing unit is one pixel.
    const trm::Image picture = trm::PaintDrawing(drawn, 1.0);
    ASSERT_GT(picture.width, 0);
    // Only lines are drawn: the leftmost and topmost of their ends lie 8 pixels inside.
    double minX = 1e300, maxY = -1e300;
    for (const TmDrawnItem& item : drawn) {
        ASSERT_EQ(item.kind, kDrawnLine);
        for (const P& end : item.points)
            minX = std::min(minX, end.x), maxY = std::max(maxY, end.y);
    }
    int inked = 0;
    // Samples x = 10, 20 to 590, which makes the 59 points expected below.
    for (double x = 10; x < 600; x += 10) {
        // Image rows count downwards, so y = 0 lies maxY + 8 rows from the top. With minX 0 and
        // maxY 30, x = 10 reads pixel (18, 38).
        const DWORD pixel = picture.At(static_cast<int>(std::lround(x - minX + 8)), static_cast<int>(std::lround(maxY + 8)));
        // The mask drops the top byte; anything but white counts as ink.
        inked += (pixel & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
    }
    EXPECT_EQ(inked, 59) << "the route's line is drawn from end to end";
}

}  // namespace
