// The rebuild of a pipe's path when an end moves: straight pipes, one and two bends in both
// path forms, the limits check after a diameter change, and the refusals that keep the record.
#include <cmath>

#include "pipe_test_support.h"
#include "tmtyp/context.h"

using namespace pipetest;

namespace {

// Each test writes a path into the pipe's record, moves one end and reads the record back, or
// compares its bytes when the move must be refused.
class PipeRebuild : public PipeTest {
protected:
    // A snapshot of the record, to show a refusal left it alone.
    static std::vector<unsigned char> Bytes(const PipePart& part) {
        return std::vector<unsigned char>(part->exData.GetData(), part->exData.GetData() + part->exData.GetSize());
    }
};

TEST_F(PipeRebuild, StraightPipeSlidesItsStart) {
    struct Case {
        INT endKind;
        P end;
    };
    // A plain end moves with the start; a connected end stays where it is.
    for (const Case c : {Case{kEndPlain, P(130, 0, 0)}, Case{kEndExtCone, P(100, 0, 0)}}) {
        PipePart part = MakePipe(P(), V(1, 0, 0), P(100, 0, 0), V(-1, 0, 0));
        WritePath(part, 2, {{0, 0, 0, 0}, {100, 0, 0, 0}});
        // Ends without a linked part keep the kinds their record holds.
        part->links.Add(trmWorkID());
        part->links.Add(trmWorkID());
        TObjPtr<CManipulationTools> tools = Open(part);
        ASSERT_EQ(tools->ReadPath(), S_OK);
        // Changed after ReadPath so that the reading does not overwrite it; the rebuild then works
        // with this end kind.
        tools->m_pExDataMgr->SetHeaderInt(2, c.endKind);
        ASSERT_EQ(tools->RebuildPath(1, P(30, 0, 0), V(1, 0, 0)), S_OK);
        // Read again so that the checks below see what the rebuild stored, not what the tools held
        // before.
        ASSERT_EQ(tools->ReadPath(), S_OK);
        EXPECT_TRUE(tools->m_Points.ElementAt(0).isEqualTo(P(30, 0, 0)));
        EXPECT_TRUE(tools->m_Points.ElementAt(1).isEqualTo(c.end)) << c.endKind;
        EXPECT_TRUE(part->origin.isEqualTo(P(30, 0, 0)));
    }
}

TEST_F(PipeRebuild, RefusalsLeaveTheRecord) {
    PipePart straight = MakePipe(P(), V(1, 0, 0), P(100, 0, 0), V(-1, 0, 0));
    WritePath(straight, 2, {{0, 0, 0, 0}, {100, 0, 0, 0}});
    // Both ends carry a link here, unlike the null links of the sliding test, so the far end is
    // not free to follow the start.
    straight->links.Add(trmWorkID(1, 1));
    straight->links.Add(trmWorkID(2, 2));
    const auto before = Bytes(straight);
    TObjPtr<CManipulationTools> tools = Open(straight);
    // Three moves that a straight pipe cannot follow: off its axis, to within 10 of its far end,
    // and with its direction turned. They answer E_NOTIMPL; an end number other than 1 or 2 is a
    // caller's error and answers E_INVALIDARG.
    EXPECT_EQ(tools->RebuildPath(1, P(10, 5, 0), V(1, 0, 0)), E_NOTIMPL);
    EXPECT_EQ(tools->RebuildPath(1, P(90, 0, 0), V(1, 0, 0)), E_NOTIMPL);
    EXPECT_EQ(tools->RebuildPath(1, P(10, 0, 0), V(0, 1, 0)), E_NOTIMPL);
    EXPECT_EQ(tools->RebuildPath(3, P(10, 0, 0), V(1, 0, 0)), E_INVALIDARG);
    EXPECT_EQ(Bytes(straight), before);

    // The new start ray meets the other leg behind the start.
    PipePart bend = MakePipe(P(), V(1, 0, 0), P(100, 100, 0), V(0, -1, 0));
    WritePath(bend, 2, {{0, 0, 0, 0}, {100, 0, 0, 30}, {100, 100, 0, 0}});
    const auto bent = Bytes(bend);
    tools = Open(bend);
    // The start would stand at x = 200 and head towards +X, while the other leg lies at x = 100.
    EXPECT_EQ(tools->RebuildPath(1, P(200, 0, 0), V(1, 0, 0)), E_NOTIMPL);
    EXPECT_EQ(Bytes(bend), bent);
}

TEST_F(PipeRebuild, OneBendIsRefittedAtTheNewCorner) {
    PipePart part = MakePipe(P(), V(1, 0, 0), P(100, 100, 0), V(0, -1, 0));
    WritePath(part, 2, {{0, 0, 0, 0}, {100, 0, 0, 30}, {100, 100, 0, 0}});
    TObjPtr<CManipulationTools> tools = Open(part);
    ASSERT_EQ(tools->RebuildPath(1, P(0, 20, 0), V(1, 0, 0)), S_OK);
    ASSERT_EQ(tools->ReadPath(), S_OK);
    // The new start ray runs along y = 20 and meets the unmoved end leg, x = 100, at (100,20,0).
    // The bend keeps its radius of 30 because both legs are still long enough for it.
    EXPECT_TRUE(tools->m_Points.ElementAt(1).isEqualTo(P(100, 20, 0)));
    EXPECT_EQ(tools->m_Rows.ElementAt(1).radius, 30.0);
    EXPECT_TRUE(part->origin.isEqualTo(P(0, 20, 0)));
}

TEST_F(PipeRebuild, TwoBendsOfAPointPathAreRefitted) {
    PipePart part = MakePipe(P(), V(1, 0, 0), P(300, 200, 0), V(-1, 0, 0));
    WritePath(part, 2, {{0, 0, 0, 0}, {150, 0, 0, 30}, {150, 200, 0, 30}, {300, 200, 0, 0}});
    TObjPtr<CManipulationTools> tools = Open(part);
    // Moves the end instead of the start. The end ray drops from y = 200 to y = 150 and the second
    // corner goes with it; the leg between the bends shrinks from 200 to 150, which still has room
    // for two radii of 30.
    ASSERT_EQ(tools->RebuildPath(2, P(300, 150, 0), V(-1, 0, 0)), S_OK);
    ASSERT_EQ(tools->ReadPath(), S_OK);
    ASSERT_EQ(tools->m_Points.GetSize(), 4);
    EXPECT_TRUE(tools->m_Points.ElementAt(3).isEqualTo(P(300, 150, 0)));
    EXPECT_NEAR(double(tools->m_Points.ElementAt(2).y), 150, 1e-9);
}

// The limits grow with the diameter: Dn 20 needs a bend radius of 50.
TEST_F(PipeRebuild, AGrownDiameterChecksTheLimitsFirst) {
    PipePart part = MakePipe(P(), V(1, 0, 0), P(100, 100, 0), V(0, -1, 0));
    WritePath(part, 2, {{0, 0, 0, 0}, {100, 0, 0, 30}, {100, 100, 0, 0}});
    const auto before = Bytes(part);
    TObjPtr<CManipulationTools> tools = Open(part);
    // Only the loaded limits change; the path still has its radius of 30, below the 50 now needed.
    // The rebuild therefore fails with a message, though the move itself is possible.
    ASSERT_EQ(tools->LoadPipeParameters(20, 0, 0), S_OK);
    Script("answer 57680 ok");
    EXPECT_EQ(tools->RebuildPath(1, P(0, 20, 0), V(1, 0, 0)), E_FAIL);
    EXPECT_EQ(Bytes(part), before);

    // The same move with a smaller diameter succeeds, so the refusal above came from the limits
    // and not from the geometry.
    ASSERT_EQ(tools->LoadPipeParameters(8, 0, 0), S_OK);
    EXPECT_EQ(tools->RebuildPath(1, P(0, 20, 0), V(1, 0, 0)), S_OK);
}

TEST_F(PipeRebuild, PolylinePathsByEntryCount) {
    PipePart five = MakePipe(P(), V(1, 0, 0), P(100, 100, 0), V(0, -1, 0));
    WritePath(five, 3, {{0, 0, 0, 0}, {100, 0, 0, 30}, {100, 100, 0, 0}});
    TObjPtr<CManipulationTools> tools = Open(five);
    ASSERT_EQ(tools->ReadPath(), S_OK);
    // One bend is stored as four entries: start, both tangent points and end. A fifth entry fits
    // neither one bend (four) nor two (six), and the rebuild refuses it.
    tools->m_PathM2.InsertAt(2, tools->m_PathM2.ElementAt(2));
    ASSERT_EQ(tools->WritePath(kWritePathM2, kFormM2), S_OK);
    EXPECT_EQ(tools->RebuildPath(1, P(0, 10, 0), V(1, 0, 0)), E_NOTIMPL);

    PipePart one = MakePipe(P(), V(1, 0, 0), P(100, 100, 0), V(0, -1, 0));
    WritePath(one, 3, {{0, 0, 0, 0}, {100, 0, 0, 30}, {100, 100, 0, 0}});
    tools = Open(one);
    ASSERT_EQ(tools->RebuildPath(1, P(0, 20, 0), V(1, 0, 0)), S_OK);
    ASSERT_EQ(tools->ReadPath(), S_OK);
    ASSERT_EQ(tools->m_PathM2.GetSize(), 4);
    // The corner moves to (100,20,0). A right angle of radius 30 begins 30 before it, hence the
    // tangent point (70,20). The path turns left there, so the bulge stays positive.
    EXPECT_NEAR(double(tools->m_PathM2.ElementAt(1).x), 70, 1e-9);
    EXPECT_NEAR(double(tools->m_PathM2.ElementAt(1).y), 20, 1e-9);
    EXPECT_GT(double(tools->m_PathM2.ElementAt(1).bulge), 0);

    PipePart two = MakePipe(P(), V(1, 0, 0), P(300, 200, 0), V(-1, 0, 0));
    WritePath(two, 3, {{0, 0, 0, 0}, {150, 0, 0, 30}, {150, 200, 0, 30}, {300, 200, 0, 0}});
    tools = Open(two);
    ASSERT_EQ(tools->RebuildPath(2, P(300, 150, 0), V(-1, 0, 0)), S_OK);
    ASSERT_EQ(tools->ReadPath(), S_OK);
    // Two ends and two tangent points for each of the two bends; entry 5 is the end that was
    // moved.
    ASSERT_EQ(tools->m_PathM2.GetSize(), 6);
    EXPECT_NEAR(double(tools->m_PathM2.ElementAt(5).y), 150, 1e-9);
}

// Parallel end rays far enough apart are joined by a half circle; closer ones are refused.
TEST_F(PipeRebuild, ParallelRaysGetAHalfCircle) {
    // A half circle between parallel rays has half the gap as its radius: 30 for 60, 20 for 40.
    // The limit of 50 tested below is thus a radius of 25.
    for (const double gap : {60.0, 40.0}) {
        PipePart part = MakePipe(P(), V(1, 0, 0), P(0, 100, 0), V(1, 0, 0));
        WritePath(part, 3, {{0, 0, 0, 0}, {100, 0, 0, 30}, {100, 100, 0, 0}});
        TObjPtr<CManipulationTools> tools = Open(part);
        ASSERT_EQ(tools->ReadPath(), S_OK);
        // Entries 2 and 3 are the last straight, moved to y = gap so that it runs parallel to the
        // start. The list is written back because the rebuild starts from the record.
        tools->m_PathM2.ElementAt(3).x = 0;
        tools->m_PathM2.ElementAt(3).y = gap;
        tools->m_PathM2.ElementAt(2).y = gap;
        EXPECT_EQ(tools->WritePath(kWritePathM2, kFormM2), S_OK);
        // The start is given where it already is, so the call only refits the bend between the two
        // rays.
        const HRESULT result = tools->RebuildPath(1, P(), V(1, 0, 0));
        EXPECT_EQ(result, gap >= 50 ? S_OK : E_NOTIMPL) << gap;
    }
}

}  // namespace
