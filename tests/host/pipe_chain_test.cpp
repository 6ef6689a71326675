// Pipes whose ends leave the drawing's plane (DWG-type host) and the working frame of the 3D pipe
// dialogs (Inventor-type host), played as trmhost plays the example scripts.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "examplesession.h"

namespace {

// The points of a pipe's path record in the model: corner entries (36 bytes, after a header of 32
// or 52 bytes) in the part's frame, or polyline entries (68 bytes, after 52) as they are.
std::vector<TmGePoint3d> PathPoints(ITmIfaceEB98CA4F& part) {
    const TrmArray<unsigned char>& record = part.exData;
    if (record.GetSize() < 52)
        return {};
    UINT count = 0;
    INT size = 0;
    std::memcpy(&count, record.GetData() + 8, sizeof count);
    std::memcpy(&size, record.GetData() + 12, sizeof size);
    const bool polyline = size == static_cast<INT>(52 + 68 * count);
    const INT header = polyline || size == static_cast<INT>(52 + 36 * count) ? 52 : 32;
    const TmGeVector3d x = part.xAxis.normal(), y = part.yAxis.normal(), z = x.crossProduct(y);
    std::vector<TmGePoint3d> points;
    for (UINT i = 0; i < count; ++i) {
        double p[3];
        std::memcpy(p, record.GetData() + header + i * (polyline ? 68 : 36), sizeof p);
        points.push_back(polyline ? TmGePoint3d(p[0], p[1], p[2]) : part.origin + x * p[0] + y * p[1] + z * p[2]);
    }
    return points;
}

double HighestOf(const std::vector<TmGePoint3d>& points) {
    double high = -1e300;
    for (const TmGePoint3d& point : points)
        high = std::max(high, point.z);
    return high;
}

bool Passes(const std::vector<TmGePoint3d>& points, const TmGePoint3d& wanted) {
    return std::any_of(points.begin(), points.end(), [&](const TmGePoint3d& p) { return p.isEqualTo(wanted); });
}

size_t Count(const Strings& lines, const std::string& part) {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    }));
}

// A pipe joined to a port lifted 50 above the plane ends in the port, 50 up, its path climbing
// there by the raised chain; one joined to a port looking up the plane's normal comes down into
// that port from above by its riser. Each angle was inserted lifted or turned, its ports with it.
// Each pipe's rPipeLen is its whole path's length, the chain out of the plane with it (the check
// after every command compares them).
TEST_F(ExampleSession, PipesReachARaisedAndAnUprightPortByTheirEndChains) {
    std::vector<std::vector<TmGePoint3d>> paths;
    std::vector<double> lengths;
    std::vector<TmGePoint3d> ports;
    ASSERT_EQ(Play("pipechains.trms", trm::kDwgHost, "pipechains.trmdoc",
                   [&](ITmDocument& document) {
                       for (ITmIfaceEB98CA4F* pipe : PartsNamed(document, u"Pipe with external cone")) {
                           paths.push_back(PathPoints(*pipe));
                           lengths.push_back(Number(*pipe, u"rPipeLen"));
                       }
                       for (ITmIfaceEB98CA4F* angle : PartsNamed(document, u"2ExtCone")) {
                           TmParamItem port;
                           if (angle->parameters.Find(u"WP1", port))
                               ports.push_back(port.point);
                       }
                   }),
              trm::host::kExitOk)
        << m_err.str();
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_TRUE(ports[0].isEqualTo(TmGePoint3d(0, 0, 50))) << ports[0].x << "," << ports[0].y << "," << ports[0].z;
    EXPECT_TRUE(ports[1].isEqualTo(TmGePoint3d(0, 600, 0))) << ports[1].x << "," << ports[1].y << "," << ports[1].z;
    ASSERT_EQ(paths.size(), 2u);
    ASSERT_GE(paths[0].size(), 10u);
    ASSERT_GE(paths[1].size(), 8u);
    // The raised port: the path starts in the plane and ends set into the port's cone, 50 up.
    const TmGePoint3d raisedEnd = paths[0].back(), uprightEnd = paths[1].back();
    EXPECT_TRUE(paths[0].front().isEqualTo(TmGePoint3d(-600, 200, 0)));
    EXPECT_NEAR(raisedEnd.z, 50, 1e-6) << raisedEnd.x << "," << raisedEnd.y << "," << raisedEnd.z;
    EXPECT_NEAR(raisedEnd.y, 0, 1e-6);
    // The upright port: the path comes down into it from its riser's top.
    EXPECT_TRUE(paths[1].front().isEqualTo(TmGePoint3d(600, 800, 0)));
    EXPECT_NEAR(uprightEnd.x, 0, 1e-6) << uprightEnd.x << "," << uprightEnd.y << "," << uprightEnd.z;
    EXPECT_NEAR(uprightEnd.y, 600, 1e-6);
    EXPECT_LT(uprightEnd.z, 0) << "set into the cone below the port";
    EXPECT_GT(HighestOf(paths[1]), 40) << "the riser climbs before it comes down into the port";
    const TmGePoint3d& beforeEnd = paths[1][paths[1].size() - 2];
    EXPECT_TRUE((beforeEnd - uprightEnd).isParallelTo(TmGeVector3d(0, 0, 1))) << "it comes down along the port's axis";
    // The plan path alone is 684.69 and 660.648 long.
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_NEAR(lengths[0], 1014.02, 0.01);
    EXPECT_NEAR(lengths[1], 965.587, 0.001);

    // The raised angle moved and the move undone, the document opened again and by the other
    // kind of host.
    PlayNextSteps("command move 1 0,30,0\ncommand undo\n", trm::kDwgHost, "pipechains.trmdoc");
}

// The angle of the raised port moved across its axis: the pipe joined to it refits its end chain
// and the two bends before it, each bend an arc from its start to its end (the refit once wrote
// the chain's first point over the second bend's end, its centre left 76.9 from it at a radius of
// 40, which the check names). The undo, the move again, the upright angle's move, the document
// reopened and opened by the other kind of host are whole.
TEST_F(ExampleSession, AJoinedAnglesMoveRefitsTheEndChainWithEveryBendWhole) {
    ASSERT_EQ(Play("pipechains.trms", trm::kDwgHost, "pipechains.trmdoc"), trm::host::kExitOk) << m_err.str();
    std::vector<double> lengths;
    ASSERT_EQ(Play("pipechainsangle.trms", trm::kDwgHost, "pipechains.trmdoc",
                   [&](ITmDocument& document) {
                       for (ITmIfaceEB98CA4F* pipe : PartsNamed(document, u"Pipe with external cone"))
                           lengths.push_back(Number(*pipe, u"rPipeLen"));
                   }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(m_err.str().find("invariant"), std::string::npos) << m_err.str();
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_NEAR(lengths[0], 1002.646, 0.001);
    EXPECT_NEAR(lengths[1], 945.587, 0.001);
    PlayNextSteps("command move 1 0,-60,0\ncommand undo\ncommand move 3 -40,0,0\n", trm::kDwgHost, "pipechains.trmdoc");
}

// Grips a pipe cannot take are refused in words, the line failing and the pipe kept: a bent
// pipe's grip dragged where its bends cannot follow (once an rc 0 with nothing changed and
// nothing said), in either language. A grip in range then drags as before, and the undo,
// the reopen and the other host kind are whole.
TEST_F(ExampleSession, GripsAPipeCannotTakeAreRefusedInWords) {
    const struct {
        const char* steps;
        trm::host::Language language;
        const char* said;
    } cases[] = {
        {"play \"" TRM_EXAMPLES_DIR "/pipegripfar.trms\"\n", trm::host::Language::English,
         "refused the drag of its grip 1 by 0,3000,0: The grip cannot be dragged there"},
        {"command grip 2 1 0,3000,0\nanswer * ok\n", trm::host::Language::Russian,
         "отклонил перетаскивание ручки 1 на 0,3000,0: Ручку нельзя перетащить туда"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        NewProcess();
        ASSERT_EQ(Play("pipechains.trms", trm::kDwgHost, "pipechains.trmdoc"), trm::host::kExitOk) << m_err.str();
        double length = 0;
        EXPECT_EQ(PlayText(c.steps, trm::kDwgHost, "pipechains.trmdoc",
                           [&](ITmDocument& document) {
                               length = Number(*PartsNamed(document, u"Pipe with external cone").front(), u"rPipeLen");
                           },
                           c.language),
                  trm::host::kExitFailed);
        EXPECT_NE(m_err.str().find(c.said), std::string::npos) << m_err.str();
        EXPECT_EQ(m_err.str().find("could not carry it out"), std::string::npos) << m_err.str();
        EXPECT_NEAR(length, 1014.02, 0.01);
    }
    PlayNextSteps("command grip 2 1 0,5,0\ncommand undo\n", trm::kDwgHost, "pipechains.trmdoc");
}

// A free copy of the pipe joined to the raised port, moved by the host off the drawing's plane:
// the move is refused in words and the copy keeps its path, its rPipeLen and its drawing (the
// check after every command compares them); moved within the plane it is taken, and the undo,
// the document opened again and by the other kind of host are whole.
TEST_F(ExampleSession, APipeMovedOffThePlaneIsRefusedAndKeepsItsLengthAndDrawing) {
    ASSERT_EQ(Play("pipechains.trms", trm::kDwgHost, "pipechains.trmdoc"), trm::host::kExitOk) << m_err.str();
    std::vector<double> lengths;
    ASSERT_EQ(Play("pipechainsmove.trms", trm::kDwgHost, "pipechains.trmdoc",
                   [&](ITmDocument& document) {
                       lengths.clear();
                       for (ITmIfaceEB98CA4F* pipe : PartsNamed(document, u"Pipe with external cone"))
                           lengths.push_back(Number(*pipe, u"rPipeLen"));
                   }),
              trm::host::kExitFailed)
        << m_err.str();
    EXPECT_EQ(m_err.str().find("invariant"), std::string::npos) << m_err.str();
    ASSERT_EQ(lengths.size(), 3u);
    EXPECT_NEAR(lengths.back(), 1014.02, 0.01) << "the copy keeps the path it was copied with";
    PlayNextSteps("command copy 2 0,-300,0\ncommand move 5 10,0.5,0\ncommand undo\n", trm::kDwgHost, "pipechains.trmdoc");
}

// "Change UCS" in both 3D pipe dialogs: the plane is an angle's port face, the line one of its
// port axes. The axis along the face's normal is refused with its message in each dialog and
// another line asked for; the one in the face is taken, and in the create dialog the straight
// typed next runs along it: from (-300,150,0) to (-300,50,0).
TEST_F(ExampleSession, BothPipeDialogsTakeAFrameFromAFaceAndALineInIt) {
    std::vector<std::vector<TmGePoint3d>> paths;
    ASSERT_EQ(Play("pipeucs.trms", trm::kInventorHost, "pipeucs.trmdoc",
                   [&](ITmDocument& document) {
                       for (ITmIfaceEB98CA4F* pipe : PartsNamed(document, u"Pipe with external cone"))
                           paths.push_back(PathPoints(*pipe));
                   }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(Count(trm::EventsOf("context"), "The selected line is out of the selected plane."), 2u);
    EXPECT_EQ(Count(trm::EventsOf("monitor"), "getInput \"Select new X-axis\""), 4u);
    ASSERT_EQ(paths.size(), 1u);
    for (const TmGePoint3d& corner : {TmGePoint3d(-400, 150, 0), TmGePoint3d(-300, 150, 0), TmGePoint3d(-300, 50, 0)})
        EXPECT_TRUE(Passes(paths[0], corner)) << corner.x << "," << corner.y;
}

}  // namespace
