// The insert-node command as scripted sessions on a DWG-type host: which picks it accepts, the
// typed distance, a refused node and the catalogue again, the node's ports, the cut of the
// picked pipe and the second pipe for the path layouts, the question when the second pipe
// cannot be built (undo or keep), the nipple and nut, and parameter 1051 around the command.
#include <gtest/gtest.h>

#include "pipe_test_support.h"
#include "pipeinsnode.h"
#include "tmtyp/defparams.h"
#include "tmtyp/monitor.h"
#include "tmtyp/objmanager.h"

namespace pipetest {
namespace {

constexpr double kExtConePipeKey = 19540205924362.0;
constexpr double kIntConePipeKey = 19075000000003.0;
constexpr INT kMonitorFlagParam = 1051;

class InsertNode : public PipeTest {
protected:
    // A catalogue pipe (Dn 16: minimum straight 32, bend radius 40) with a part at its start.
    PipePart CataloguePipe(INT version, std::initializer_list<Corner> corners, double key = kExtConePipeKey) {
        const Corner& first = *corners.begin();
        const Corner& second = *(corners.begin() + 1);
        const P start(first.x, first.y, first.z);
        const V direction = (P(second.x, second.y, second.z) - start).normal();
        PipePart startPart = MakePipe(start - direction * 50, direction, start, -direction, 16.0, u"2ExtCone");
        PipePart pipe;
        EXPECT_EQ(CreateParametricPart(key, start, direction, direction.perpVector(), nullptr, pipe, 0), S_OK);
        WritePath(pipe, version, corners);
        pipe->links.Add(startPart->getWorkID());
        return pipe;
    }
    // What a pick on the pipe's axis line between the two points presents.
    static void AxisLineUnderPicks(const PipePart& pipe, const P& a, const P& b) {
        PipeGeometryItem record;
        record.kind = kTrmGeomLineSeg;
        record.geometry.SetLineSeg(TmGeLineSeg3d(a, b));
        trm::SetPickRecord(pipe->getWorkID(), record);
    }
    static INT Number(const PipePart& part) {
        return part->platformPart()->number();
    }
    static std::vector<P> PathOf(const trmWorkID& id) {
        PipePart part(gpTmObjManager->getObject(id));
        TObjPtr<CManipulationTools> tools;
        tools.Attach(new CManipulationTools(part));
        tools->InitCoordSystem();
        tools->LoadPipeParameters();
        std::vector<P> points;
        if (FAILED(tools->ReadPath()))
            return points;
        for (INT i = 0; i < tools->m_Points.GetSize(); ++i)
            points.push_back(tools->m_Points.GetData()[i]);
        for (INT i = 0; points.empty() && i < tools->m_PathM2.GetSize(); ++i) {
            const TmPathPointM2& e = tools->m_PathM2.GetData()[i];
            points.push_back(P(e.x, e.y, e.z));
        }
        return points;
    }
    // The parts of the document with that "strTheName".
    std::vector<PipePart> Named(LPCWSTR name) {
        std::vector<PipePart> found;
        const trmWorkIDArray ids = Document()->objectIds();
        for (INT i = 0; i < ids.GetSize(); ++i) {
            PipePart part(gpTmObjManager->getObject(ids.GetData()[i]));
            TmParamItem item;
            if (part && part->parameters.Find(u"strTheName", item) && item.text == name)
                found.push_back(part);
        }
        return found;
    }
    void ClearDocument() {
        const trmWorkIDArray ids = Document()->objectIds();
        for (INT i = 0; i < ids.GetSize(); ++i)
            gpTmObjManager->removeObject(ids.GetData()[i]);
    }
    static std::string Pick(const PipePart& pipe, const char* at = "0,0,0") {
        return "pick object " + std::to_string(Number(pipe)) + " " + at + "\n";
    }
    static std::string Distance(const char* typed) {
        if (!typed)
            return "dialog 100\n  click cancel\nend\n";
        return std::string("dialog 100\n  set 1002 \"") + typed + "\"\n  click ok\nend\n";
    }
};

void ExpectPoints(const std::vector<P>& actual, const std::vector<P>& expected, const char* what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_TRUE(actual[i].isEqualTo(expected[i], TmGeTol(1e-6, 1e-6)))
            << what << " " << i << ": " << actual[i].x << "," << actual[i].y << "," << actual[i].z;
}

// An external-cone pipe with a bend gets a two-cone angle at the origin: the first pipe ends
// there, the second starts at the angle's second port and reaches the old path with two bends.
TEST_F(InsertNode, AnAngleSplitsAnExternalConePipe) {
    PipePart pipe = CataloguePipe(2, {{-100, 0, 0, 0}, {200, 0, 0, 40}, {200, 300, 0, 0}});
    AxisLineUnderPicks(pipe, P(-100, 0, 0), P(160, 0, 0));
    Script(Pick(pipe) + Distance(nullptr) + "menu \"2ExtCone\"\nesc\nanswer 57714 no");
    RunInsertNodeCommand(TRMVariant());
    const std::vector<PipePart> nodes = Named(u"2ExtCone");
    ASSERT_EQ(nodes.size(), 2u);  // the start part and the new node
    const PipePart& node = nodes[1];
    EXPECT_TRUE(node->origin.isEqualTo(P()));
    ExpectPoints(PathOf(pipe->getWorkID()), {P(-100, 0, 0), P()}, "first pipe");
    const std::vector<PipePart> pipes = Named(u"PipeWithExternalCone");
    ASSERT_EQ(pipes.size(), 2u);
    const std::vector<P> second = PathOf(pipes[1]->getWorkID());
    ASSERT_GE(second.size(), 3u);
    EXPECT_TRUE(second.front().isEqualTo(P(20, 20, 0))) << second.front().x << "," << second.front().y;
    EXPECT_TRUE(second.back().isEqualTo(P(200, 300, 0)));
    EXPECT_EQ(pipe->links.GetData()[1], node->getWorkID());
    EXPECT_EQ(pipes[1]->links.GetData()[0], node->getWorkID());
    EXPECT_EQ(pipe->getDisplayFactor(), 1.0);
    const std::vector<std::string> trans = EventsOf("trans");
    EXPECT_EQ(trans.back(), "undo end");
}

}  // namespace
}  // namespace pipetest
