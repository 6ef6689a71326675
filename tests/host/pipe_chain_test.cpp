// Pipes whose ends leave the drawing's plane (DWG-type host) and the working frame of the 3D pipe
// dialogs (Inventor-type host), played as trmhost plays the example scripts.
#include <algorithm>
#include <string>

#include "examplesession.h"
#include "tmtyp/drawcontext.h"

namespace {

// The highest and lowest z of what the part draws.
std::pair<double, double> DrawnHeights(ITmIfaceEB98CA4F& part) {
    double low = 0, high = 0;
    for (const TmDrawnItem& item : trm::DrawingOf(part)) {
        for (const TmGePoint3d& point : item.points) {
            low = std::min(low, point.z);
            high = std::max(high, point.z);
        }
    }
    return {low, high};
}

TmGePoint3d EndOf(ITmIfaceEB98CA4F& part) {
    TmParamItem item;
    return part.parameters.Find(u"pntEnd", item) ? item.point : TmGePoint3d(-1, -1, -1);
}

size_t Count(const Strings& lines, const std::string& part) {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    }));
}

// A pipe joined to a port lifted 50 above the plane ends in the port, 50 up, its raised chain
// drawn between; one joined to a port looking up the plane's normal ends in that port at the
// plane, its riser drawn above it. A part inserted with a place and a turn takes its ports along.
TEST_F(ExampleSession, PipesReachARaisedAndAnUprightPortByTheirEndChains) {
    std::vector<TmGePoint3d> ends, ports;
    std::vector<std::pair<double, double>> heights;
    ASSERT_EQ(Play("pipechains.trms", trm::kDwgHost, "pipechains.trmdoc",
                   [&](ITmDocument& document) {
                       for (ITmIfaceEB98CA4F* pipe : PartsNamed(document, u"Pipe with external cone")) {
                           ends.push_back(EndOf(*pipe));
                           heights.push_back(DrawnHeights(*pipe));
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
    ASSERT_EQ(ends.size(), 2u);
    // The raised port: the end sits in the cone, along -X before the port, at its height.
    EXPECT_NEAR(ends[0].z, 50, 1e-6);
    EXPECT_NEAR(ends[0].y, 0, 1e-6);
    EXPECT_NEAR(heights[0].second, 50 + 8, 1) << "the chain is drawn up to the port";
    // The upright port: the end sits above it, the riser over it.
    EXPECT_NEAR(ends[1].x, 0, 1e-6);
    EXPECT_NEAR(ends[1].y, 600, 1e-6);
    EXPECT_GT(ends[1].z, 0);
    EXPECT_GT(heights[1].second, 50) << "the riser climbs before it comes down into the port";
}

// "Change UCS" in both 3D pipe dialogs: the plane is an angle's port face, the line one of its
// port axes. The axis along the face's normal is refused with its message in each dialog; the
// one in the face is taken, and in the create dialog the straight typed next runs along it.
TEST_F(ExampleSession, BothPipeDialogsTakeAFrameFromAFaceAndALineInIt) {
    std::vector<TmGePoint3d> starts, ends;
    ASSERT_EQ(Play("pipeucs.trms", trm::kInventorHost, "pipeucs.trmdoc",
                   [&](ITmDocument& document) {
                       for (ITmIfaceEB98CA4F* pipe : PartsNamed(document, u"Pipe with external cone")) {
                           TmParamItem start;
                           pipe->parameters.Find(u"pntStart", start);
                           starts.push_back(start.point);
                           ends.push_back(EndOf(*pipe));
                       }
                   }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(Count(trm::EventsOf("context"), "The selected line is out of the selected plane."), 2u);
    ASSERT_EQ(ends.size(), 1u);
    // The frame's X axis runs along the second port's axis, from the port towards the centre: -Y.
    EXPECT_TRUE(ends[0].isEqualTo(TmGePoint3d(-400, 50, 0))) << ends[0].x << "," << ends[0].y << "," << ends[0].z;
}

}  // namespace
