// The drawing of a pipe from its plan path: element counts and kinds, axis length, grips, end
// profiles, section hatches, and the refusal of geometry that is not a number.
#include <algorithm>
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
    static bool EndsOf(const trmGeomEnt& element, P& start, P& end) {
        if (const TmGeLineSeg3d* line = element.AsLineSeg()) {
            start = line->startPoint(), end = line->endPoint();
            return true;
        }
        if (const TmGeCircArc3d* arc = element.AsArc()) {
            start = arc->startPoint(), end = arc->endPoint();
            return true;
        }
        return false;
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

// Each wall follows the axis at its distance without gaps: the straights are moved across, the
// bends keep their centres with the radius grown outside and shrunk inside, and neighbours meet.
TEST_F(PipeDraw, WallsAreClosedOffsetsOfTheAxis) {
    struct Case {
        const char* what;
        std::initializer_list<Corner> corners;
    };
    const Case cases[] = {
        {"one bend", {{0, 0, 0, 0}, {100, 0, 0, 30}, {100, 100, 0, 0}}},
        {"S bend", {{0, 0, 0, 0}, {100, 0, 0, 30}, {100, 100, 0, 30}, {200, 100, 0, 0}}},
    };
    for (const Case& c : cases) {
        const Corner& last = *(c.corners.end() - 1);
        PipePart part = MakePipe(P(), V(1, 0, 0), P(last.x, last.y, 0), V(-1, 0, 0));
        WritePath(part, 3, c.corners);
        TObjPtr<CManipulationTools> tools = Read(part);
        trmGeomEntArray axis;
        ASSERT_EQ(tools->BuildAxis(axis), S_OK) << c.what;
        const double plus = M_PI / 2, minus = -M_PI / 2;
        for (const double* side : {&plus, &minus}) {
            for (double d : {5.0, 4.0}) {
                trmGeomEntArray wall;
                ASSERT_EQ(tools->OffsetContour(side, &d, axis, wall), S_OK) << c.what;
                ASSERT_EQ(wall.GetSize(), axis.GetSize()) << c.what;
                for (INT i = 0; i < wall.GetSize(); ++i) {
                    const trmGeomEnt& element = wall.GetData()[i];
                    P s, e, axisStart, axisEnd;
                    ASSERT_TRUE(EndsOf(element, s, e) && EndsOf(axis.GetData()[i], axisStart, axisEnd));
                    // A clockwise bend runs from its end to its start: ends are matched in order
                    // or crosswise.
                    const bool crosswise = s.distanceTo(axisEnd) < s.distanceTo(axisStart);
                    EXPECT_NEAR(s.distanceTo(crosswise ? axisEnd : axisStart), d, 1e-9) << c.what << " " << i;
                    EXPECT_NEAR(e.distanceTo(crosswise ? axisStart : axisEnd), d, 1e-9) << c.what << " " << i;
                    if (const TmGeCircArc3d* arc = element.AsArc()) {
                        const TmGeCircArc3d* axisArc = axis.GetData()[i].AsArc();
                        ASSERT_NE(axisArc, nullptr);
                        EXPECT_NEAR(std::fabs(arc->radius() - 30), d, 1e-9) << c.what << " " << i;
                        EXPECT_NEAR(arc->endAng() - arc->startAng(), axisArc->endAng() - axisArc->startAng(), 1e-9)
                            << c.what << " " << i;
                    }
                    P nextStart, nextEnd;
                    if (i + 1 < wall.GetSize() && EndsOf(wall.GetData()[i + 1], nextStart, nextEnd)) {
                        const bool meet = s.isEqualTo(nextStart) || s.isEqualTo(nextEnd) ||
                                          e.isEqualTo(nextStart) || e.isEqualTo(nextEnd);
                        EXPECT_TRUE(meet) << c.what << " " << i;
                    }
                }
            }
        }
    }
}

// The section hatches of a straight pipe with an external-cone start: each closes one wall's
// section on its own side, through the cone's flank, chamfer and bore at the start; the two are
// mirror images. Outside the section view, or with a vertical end, there is no boundary.
TEST_F(PipeDraw, SectionHatchesCloseEachWallThroughTheConeProfile) {
    PipePart part = MakePipe(P(), V(1, 0, 0), P(100, 0, 0), V(-1, 0, 0));
    part->links.Add(trmWorkID(3, 3));
    part->viewName = u"Section view";
    WritePath(part, 3, {{0, 0, 0, 0}, {100, 0, 0, 0}});
    TObjPtr<CManipulationTools> tools = Read(part);
    tools->m_StartKind = kEndExtCone;
    ASSERT_EQ(tools->BuildGraphics(0), S_OK);
    const trmGeomEntArray& drawing = part->drawGeometry;
    const double dn = tools->m_Dn, wall = tools->m_Wall, cone = tools->m_ConeLength;
    const double flankY = dn / 2 + tools->m_ConeSlant * std::sin(33 * M_PI / 180);
    std::vector<P> sides[2];
    for (INT h = 0; h < 2; ++h) {
        trmGeomEnt element = drawing.GetData()[h];
        const trmHatch* hatch = element.AsHatch();
        ASSERT_NE(hatch, nullptr);
        ASSERT_EQ(element.properties.GetSize(), 1);
        EXPECT_EQ(element.properties.GetData()[0].id, kTmGeomPropHatchStyle);
        EXPECT_EQ(element.properties.GetData()[0].value, 101 + h);
        ASSERT_EQ(hatch->Boundaries().GetSize(), 1);
        const trmPline3d& boundary = hatch->Boundaries().GetData()[0];
        EXPECT_TRUE(boundary.isClosed());
        for (INT i = 0; i < boundary.numVerts(); ++i)
            sides[h].push_back(boundary.vertexAt(i));
    }
    // Outer and inner wall corners at both ends, then the flank, chamfer and bore points.
    ASSERT_EQ(sides[0].size(), 7u);
    ASSERT_EQ(sides[1].size(), 7u);
    auto has = [](const std::vector<P>& points, const P& wanted) {
        return std::any_of(points.begin(), points.end(), [&](const P& p) { return p.isEqualTo(wanted); });
    };
    for (const P& p : sides[0]) {
        EXPECT_GT(p.y, 0) << p.x;
        EXPECT_TRUE(has(sides[1], P(p.x, -p.y, 0))) << p.x << " " << p.y;
    }
    for (const P& corner : {P(cone, dn / 2, 0), P(100, dn / 2, 0), P(100, dn / 2 - wall, 0), P(cone, dn / 2 - wall, 0)})
        EXPECT_TRUE(has(sides[0], corner)) << corner.x << " " << corner.y;
    EXPECT_EQ(std::count_if(sides[0].begin(), sides[0].end(), [&](const P& p) { return std::fabs(p.y - flankY) < 1e-9; }), 1);
    EXPECT_EQ(std::count_if(sides[0].begin(), sides[0].end(), [&](const P& p) { return p.x < cone - 1e-9; }), 3);

    trmGeomEntArray outer, inner;
    const double plus = M_PI / 2, half = dn / 2, bore = dn / 2 - wall;
    trmGeomEntArray axis;
    ASSERT_EQ(tools->BuildAxis(axis), S_OK);
    ASSERT_EQ(tools->OffsetContour(&plus, &half, axis, outer), S_OK);
    ASSERT_EQ(tools->OffsetContour(&plus, &bore, axis, inner), S_OK);
    trmPline3d boundary;
    tools->m_EndKind = kEndPlainUpZ;
    EXPECT_EQ(tools->BuildSectionBoundary(1, outer, inner, boundary), S_OK);
    EXPECT_EQ(boundary.numVerts(), 0);
    tools->m_EndKind = kEndPlain;
    tools->m_ViewMode = 0;
    EXPECT_EQ(tools->BuildSectionBoundary(1, outer, inner, boundary), S_OK);
    EXPECT_EQ(boundary.numVerts(), 0);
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
