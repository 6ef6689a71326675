// The drawing of a pipe from its plan path: element counts and kinds, axis length, grips, end
// profiles, section hatches, and the refusal of geometry that is not a number.
#include <cmath>
#include <limits>

#include "pipe_test_support.h"

using namespace pipetest;

namespace {

class PipeDraw : public PipeTest {
protected:
    TObjPtr<CManipulationTools> Read(PipePart& part) {
        TObjPtr<CManipulationTools> tools = Open(part);
        EXPECT_EQ(tools->ReadPath(), S_OK);
        return tools;
    }
    static INT CountKind(const trmGeomEntArray& drawing, INT kind) {
        INT count = 0;
        for (INT i = 0; i < drawing.GetSize(); ++i)
            count += drawing.GetData()[i].GetKind() == kind ? 1 : 0;
        return count;
    }
};

TEST_F(PipeDraw, StraightAndOneBendPipes) {
    PipePart straight = MakePipe(P(), V(1, 0, 0), P(100, 0, 0), V(-1, 0, 0));
    WritePath(straight, 3, {{0, 0, 0, 0}, {100, 0, 0, 0}});
    TObjPtr<CManipulationTools> tools = Read(straight);
    ASSERT_EQ(tools->BuildGraphics(0), S_OK);
    const trmGeomEntArray& drawing = straight->drawGeometry;
    EXPECT_EQ(drawing.GetSize(), 3);  // the axis and the two walls; plain ends are closed by the outline
    EXPECT_EQ(drawing.GetData()[0].color, 0xFF000000u);
    EXPECT_EQ(drawing.GetData()[0].drawStyle, 4);
    EXPECT_EQ(drawing.GetData()[1].drawStyle, 1);
    EXPECT_EQ(straight->gripPoints.GetSize(), 0);
    EXPECT_DOUBLE_EQ(tools->m_TotalLength, 100);
    ASSERT_EQ(straight->outline.GetSize(), 1);
    EXPECT_EQ(straight->outline.GetData()[0].AsPline()->numVerts(), 4);
    EXPECT_EQ(straight->flags & 0x2041u, 0x2041u);

    PipePart bend = MakePipe(P(), V(1, 0, 0), P(100, 100, 0), V(0, -1, 0));
    WritePath(bend, 3, {{0, 0, 0, 0}, {100, 0, 0, 30}, {100, 100, 0, 0}});
    tools = Read(bend);
    trmGeomEntArray axis;
    ASSERT_EQ(tools->BuildAxis(axis), S_OK);
    ASSERT_EQ(axis.GetSize(), 3);
    EXPECT_NE(axis.GetData()[0].AsLineSeg(), nullptr);
    ASSERT_NE(axis.GetData()[1].AsArc(), nullptr);
    EXPECT_NE(axis.GetData()[2].AsLineSeg(), nullptr);
    EXPECT_NEAR(tools->m_TotalLength, 70 + 70 + M_PI * 15, 1e-9);
    ASSERT_EQ(tools->BuildGraphics(0), S_OK);
    ASSERT_EQ(bend->gripPoints.GetSize(), 2);
    EXPECT_TRUE(bend->gripPoints.ElementAt(0).isEqualTo(P(70, 0, 0)));
    EXPECT_TRUE(bend->gripPoints.ElementAt(1).isEqualTo(P(100, 30, 0)));
}

TEST_F(PipeDraw, EmptyPlanDrawsNothing) {
    PipePart part = MakePipe(P(), V(1, 0, 0), P(100, 0, 0), V(-1, 0, 0));
    TObjPtr<CManipulationTools> tools = Open(part);
    EXPECT_EQ(tools->BuildGraphics(0), 1);
    EXPECT_EQ(part->drawGeometry.GetSize(), 0);
    TrmArray<P> grips;
    EXPECT_EQ(tools->BuildGripPoints(grips), E_FAIL);
}

TEST_F(PipeDraw, ConeEndsAndViews) {
    PipePart part = MakePipe(P(), V(1, 0, 0), P(100, 0, 0), V(-1, 0, 0));
    part->links.Add(trmWorkID(3, 3));
    part->viewName = u"Section view";
    WritePath(part, 3, {{0, 0, 0, 0}, {100, 0, 0, 0}});
    TObjPtr<CManipulationTools> tools = Read(part);
    tools->m_StartKind = kEndExtCone;
    ASSERT_EQ(tools->BuildGraphics(0), S_OK);
    const trmGeomEntArray& drawing = part->drawGeometry;
    // Two hatches first, the shortened axis, two walls, the cone axis, five profile lines,
    // five bore lines and the two inner walls.
    EXPECT_EQ(CountKind(drawing, kTrmGeomHatch), 2);
    EXPECT_EQ(drawing.GetData()[0].GetKind(), kTrmGeomHatch);
    EXPECT_EQ(drawing.GetSize(), 2 + 1 + 2 + 1 + 5 + 5 + 2);
    const TmGeLineSeg3d* axis = drawing.GetData()[2].AsLineSeg();
    ASSERT_NE(axis, nullptr);
    EXPECT_NEAR(axis->startPoint().x, tools->m_ConeLength, 1e-9);

    // A vertical end switches the section view to the front view.
    tools->m_EndKind = kEndPlainUpZ;
    ASSERT_EQ(tools->ReadPath(), S_OK);
    tools->m_StartKind = kEndPlain;
    tools->m_EndKind = kEndPlainUpZ;
    ASSERT_EQ(tools->BuildGraphics(0), S_OK);
    EXPECT_EQ(tools->m_ViewMode, 0);
    EXPECT_EQ(CountKind(part->drawGeometry, kTrmGeomHatch), 0);
}

// A drawing with a point that is not a number is not stored: the pipe keeps its drawing.
TEST_F(PipeDraw, NonFiniteGeometryIsNotStored) {
    PipePart part = MakePipe(P(), V(1, 0, 0), P(100, 0, 0), V(-1, 0, 0));
    WritePath(part, 3, {{0, 0, 0, 0}, {100, 0, 0, 0}});
    TObjPtr<CManipulationTools> tools = Read(part);
    ASSERT_EQ(tools->BuildGraphics(0), S_OK);
    const INT stored = part->drawGeometry.GetSize();
    tools->m_PlanPathM2.ElementAt(1).x = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(tools->BuildGraphics(0), E_FAIL);
    EXPECT_EQ(part->drawGeometry.GetSize(), stored);
    EXPECT_TRUE(std::isfinite(part->drawGeometry.GetData()[0].AsLineSeg()->endPoint().x));
}

}  // namespace
