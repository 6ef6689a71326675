// The pipe toolkit: working sizes and limits from the part's parameters, the version of a new
// record, reading and writing the path in both forms, and the plan path.
#include <chrono>
#include <cmath>
#include <thread>

#include "pipe_test_support.h"
#include "route/pipeoptions.h"
#include "tmtyp/nativegate.h"
#include "win/hostidentity.h"

using namespace pipetest;

namespace {

// Runs the pipe toolkit directly on parts built in memory, with no dialog or drawing involved. A
// test makes a part, may store a path record in it, lets Open or the constructor attach a
// CManipulationTools, then checks the toolkit's members and the part it changed. The toolkit and
// the part share state: parameters are read from the part, ReadPath fills the rows and path arrays
// from exData, and WritePath replaces exData. Changes made to a part after loading need another
// LoadPipeParameters or ReadPath to be seen.
constexpr double kDegree = M_PI / 180;

using PipeTools = PipeTest;

// With diameter 10 the shortest straight is 20, and the smallest bend radius adds half the
// diameter to it: 20 + 5 = 25. At scale 2 the straight doubles to 40 but the half diameter does
// not, which gives 40 + 5 = 45.
TEST_F(PipeTools, SizesAndLimitsFollowDiameterScaleAndOptions) {
    PipePart part = MakePipe(P(), V(1, 0, 0), P(100, 0, 0), V(-1, 0, 0));
    TObjPtr<CManipulationTools> tools = Open(part);
    EXPECT_EQ(tools->m_PipeKind, kPipeKindExtCone);
    EXPECT_DOUBLE_EQ(tools->m_MinStraight, 20);
    EXPECT_DOUBLE_EQ(tools->m_MinBendRadius, 25);
    EXPECT_DOUBLE_EQ(tools->WeightedSum(), 115);
    EXPECT_DOUBLE_EQ(tools->WeightedSumPlus(), 160);
    // The expected sizes are rebuilt from the angles instead of being typed in rounded, so 1e-12
    // can be the tolerance. They come to about 8.432 for the inset and 0.419 for the shoulder, and
    // the cone length is about 3.080 + 0.419 = 3.499.
    const double inset = (14 - 1.54 * std::sin(57 * kDegree)) * 0.5 * std::tan(53 * kDegree);
    const double shoulder = std::cos(57 * kDegree) * 0.77;
    EXPECT_NEAR(tools->m_ConeInset, inset, 1e-12);
    EXPECT_NEAR(tools->m_ConeShoulder, shoulder, 1e-12);
    EXPECT_NEAR(tools->m_ConeSlant, 2 / std::sin(33 * kDegree), 1e-12);
    EXPECT_NEAR(tools->m_ConeLength, 2 / std::tan(33 * kDegree) + shoulder, 1e-12);

    // Of the cone sizes only the inset follows the scale factor.
    part->scaleFactor = 2.0;
    // The sizes are held in the toolkit, so the new scale factor shows only after the parameters
    // are loaded again.
    ASSERT_EQ(tools->LoadPipeParameters(), S_OK);
    EXPECT_NEAR(tools->m_ConeInset, 2 * inset, 1e-12);
    EXPECT_NEAR(tools->m_ConeSlant, 2 / std::sin(33 * kDegree), 1e-12);
    EXPECT_DOUBLE_EQ(tools->m_MinStraight, 40);
    EXPECT_DOUBLE_EQ(tools->m_MinBendRadius, 45);
}

TEST_F(PipeTools, CallerOverridesReplaceOnlyDifferentValues) {
    PipePart part = MakePipe(P(), V(1, 0, 0), P(100, 0, 0), V(-1, 0, 0));
    TObjPtr<CManipulationTools> tools = Open(part);
    struct Case {
        double dn;
        double expected;
        bool overridden;
    };
    // Zero means no override. 10.00005 is close enough to the part's 10 to count as the same
    // value, and m_Dn must then be exactly 10, not the caller's number. Only 12 replaces it, and
    // m_ObjectDn keeps the part's own 10 throughout.
    for (const Case c : {Case{0, 10, false}, Case{10.00005, 10, false}, Case{12, 12, true}}) {
        ASSERT_EQ(tools->LoadPipeParameters(c.dn, 0, 0), S_OK);
        EXPECT_EQ(tools->m_Dn, c.expected) << c.dn;
        EXPECT_EQ(tools->m_DnOverridden, c.overridden) << c.dn;
        EXPECT_EQ(tools->m_ObjectDn, 10.0);
    }
    // The second and third arguments override the cone diameter and the wall independently of the
    // first, which is left at zero here.
    ASSERT_EQ(tools->LoadPipeParameters(0, 16, 1.5), S_OK);
    EXPECT_EQ(tools->m_ConeD, 16.0);
    EXPECT_EQ(tools->m_Wall, 1.5);
}

TEST_F(PipeTools, UnknownPipesAndMissingParametersAreRefused) {
    PipePart unknown = MakePipe(P(), V(1, 0, 0), P(100, 0, 0), V(-1, 0, 0), 10, u"Hose");
    TObjPtr<CManipulationTools> tools;
    // The toolkit is constructed directly so that the result of LoadPipeParameters itself can be
    // checked, including failure.
    tools.Attach(new CManipulationTools(unknown));
    EXPECT_EQ(tools->LoadPipeParameters(), E_FAIL);
    EXPECT_EQ(tools->m_PipeKind, kPipeKindNone);

    PipePart internal = MakePipe(P(), V(1, 0, 0), P(100, 0, 0), V(-1, 0, 0), 10, u"PipeWithInternalCone");
    tools.Attach(new CManipulationTools(internal));
    EXPECT_EQ(tools->LoadPipeParameters(), S_OK);
    EXPECT_EQ(tools->m_PipeKind, kPipeKindIntCone);
    // A pipe with an internal cone loads successfully, but its m_ConeLength stays zero.
    EXPECT_EQ(tools->m_ConeLength, 0.0);

    PipePart noEnd = MakePipe(P(), V(1, 0, 0), P(100, 0, 0), V(-1, 0, 0));
    TmParamList kept;
    // The list is rebuilt without pntEnd, so the missing end point is the only difference from a
    // pipe that loads.
    for (INT i = 0; i < noEnd->parameters.items.GetSize(); ++i) {
        if (!(noEnd->parameters.items.ElementAt(i).name == u"pntEnd"))
            kept.Add(noEnd->parameters.items.ElementAt(i));
    }
    noEnd->parameters = kept;
    tools.Attach(new CManipulationTools(noEnd));
    EXPECT_EQ(tools->LoadPipeParameters(), E_FAIL);
}

TEST_F(PipeTools, OlderViewNamesAreRenamed) {
    struct Case {
        LPCWSTR name;
        INT mode;
        LPCWSTR renamed;
        bool changed;
    };
    // The first two names are old ones and get replaced; the last two are already current and must
    // stay as they are. The changed flag may be set only when the name was really rewritten.
    const Case cases[] = {{u"V-Line", 0, u"Front", true},
                          {u"S-Cut", 1, u"Section view", true},
                          {u"Section view Fill", 1, u"Section view Fill", false},
                          {u"Fill", 2, u"Fill", false}};
    for (const Case& c : cases) {
        PipePart part = MakePipe(P(), V(1, 0, 0), P(100, 0, 0), V(-1, 0, 0));
        part->viewName = c.name;
        // Cleared before Open, so a changed flag found afterwards was set by opening the pipe.
        part->flags = 0;
        TObjPtr<CManipulationTools> tools = Open(part);
        EXPECT_EQ(tools->m_ViewMode, c.mode);
        EXPECT_TRUE(part->viewName == c.renamed);
        EXPECT_EQ((part->flags & kPartChanged) != 0, c.changed);
    }
}

TEST_F(PipeTools, NewPipesTakeTheVersionOfTheHost) {
    struct Case {
        LONG flavour;
        DWORD hostVersion;
        INT version;
    };
    for (const Case c : {Case{0x1000, 0, 3}, Case{0x4000, 0, 3}, Case{0x2000, 0x0A000000, 2},
                         Case{0x2000, 0x0B000000, 4}, Case{0x8000, 0, -1}}) {
        // The flavour and host version are set before the toolkit is made, because m_Version is
        // checked straight after construction, with no parameters loaded. Flavour 0x2000 appears
        // twice since there the host version decides between 2 and 4; 0x8000 gives -1.
        gHostFlavour = c.flavour;
        gpTmNativeGate->setVersion(c.hostVersion);
        PipePart part = MakePipe(P(), V(1, 0, 0), P(100, 0, 0), V(-1, 0, 0));
        TObjPtr<CManipulationTools> tools;
        tools.Attach(new CManipulationTools(part));
        EXPECT_EQ(tools->m_Version, c.version) << c.flavour;
    }
    // Back to a flavour that yields a usable version. The pipe made next has no stored record, so
    // ReadPath must refuse it and leave the path empty.
    gHostFlavour = 0x1000;
    PipePart part = MakePipe(P(), V(1, 0, 0), P(100, 0, 0), V(-1, 0, 0));
    TObjPtr<CManipulationTools> tools = Open(part);
    EXPECT_EQ(tools->ReadPath(), E_INVALIDARG);
    EXPECT_EQ(tools->m_PathM2.GetSize(), 0);
}

TEST_F(PipeTools, PathsRoundTripInBothFormsAndEachWriteIsStamped) {
    PipePart part = MakePipe(P(10, 0, 0), V(1, 0, 0), P(110, 100, 0), V(0, -1, 0));
    WritePath(part, 2, {{10, 0, 0, 0}, {110, 0, 0, 30}, {110, 100, 0, 0}});
    // The record is 52 fixed bytes plus 36 for each row in this form: 52 + 108 = 160.
    ASSERT_EQ(part->exData.GetSize(), 52 + 3 * 36);
    const TrmArray<unsigned char> first = part->exData;
    TObjPtr<CManipulationTools> tools = Open(part);
    ASSERT_EQ(tools->ReadPath(), S_OK);
    ASSERT_EQ(tools->m_Rows.GetSize(), 3);
    EXPECT_DOUBLE_EQ(double(tools->m_Rows.ElementAt(1).radius), 30.0);
    EXPECT_EQ(tools->m_Rows.ElementAt(0).flags, kRowEndOrFree | kRowSharpEnd);
    EXPECT_EQ(tools->m_Rows.ElementAt(1).flags, kRowEndOrFree);
    EXPECT_TRUE(tools->m_Points.ElementAt(2).isEqualTo(P(110, 100, 0)));

    // The pause lets the clock move on, so the stamp of the second write can differ from the
    // first.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    ASSERT_EQ(tools->WritePath(kWriteRows, kFormM1), S_OK);
    EXPECT_EQ(part->exData.GetSize(), first.GetSize());
    // The stamp is the last 16 of the 52 fixed bytes, from offset 36. IsCopyOf must still accept
    // the two records as copies although these bytes differ.
    EXPECT_NE(std::memcmp(first.GetData() + 36, part->exData.GetData() + 36, 16), 0);
    EXPECT_TRUE(tools->m_pExDataMgr->IsCopyOf(first, part->exData));

    PipePart arcs = MakePipe(P(), V(1, 0, 0), P(100, 100, 0), V(0, -1, 0));
    WritePath(arcs, 3, {{0, 0, 0, 0}, {100, 0, 0, 30}, {100, 100, 0, 0}});
    // Version 3 stores the bend as its two tangent points, so three corners become four entries of
    // 68 bytes. Radius 30 at (100, 0) puts them at (70, 0) and (100, 30), hence the x of 70 below.
    ASSERT_EQ(arcs->exData.GetSize(), 52 + 4 * 68);
    tools = Open(arcs);
    ASSERT_EQ(tools->ReadPath(), S_OK);
    ASSERT_EQ(tools->m_PathM2.GetSize(), 4);
    EXPECT_NEAR(double(tools->m_PathM2.ElementAt(1).x), 70, 1e-9);
    EXPECT_EQ(tools->m_PlanPathM2.GetSize(), 4);
}

// A write that cannot finish leaves the record the part had.
TEST_F(PipeTools, AFailedWriteKeepsTheOldRecord) {
    PipePart part = MakePipe(P(), V(1, 0, 0), P(100, 0, 0), V(-1, 0, 0));
    WritePath(part, 2, {{0, 0, 0, 0}, {100, 0, 0, 0}});
    const TrmArray<unsigned char> before = part->exData;
    TObjPtr<CManipulationTools> tools = Open(part);
    ASSERT_EQ(tools->ReadPath(), S_OK);
    // With the two rows already read this makes 23, which the write must refuse with a negative
    // result.
    for (INT i = 0; i < 21; ++i) {
        PathSectionRow row;
        row.point = P(200 + i, 0, 0);
        tools->m_Rows.Add(row);
    }
    EXPECT_LT(tools->WritePath(kWriteRows, kFormM1), 0);
    // The sizes must match before the bytes are compared, or memcmp could read past the shorter
    // record.
    ASSERT_EQ(part->exData.GetSize(), before.GetSize());
    EXPECT_EQ(std::memcmp(part->exData.GetData(), before.GetData(), before.GetSize()), 0);

    // An empty path is refused too, and again the stored record stays.
    tools->m_Rows.RemoveAll();
    EXPECT_LT(tools->WritePath(kWriteRows, kFormM1), 0);
    EXPECT_EQ(part->exData.GetSize(), before.GetSize());
}

// The entry form follows the record's version, whatever a caller names.
TEST_F(PipeTools, AVersionTwoPipeIsNeverWrittenInThePolylineForm) {
    PipePart part = MakePipe(P(), V(1, 0, 0), P(100, 100, 0), V(0, -1, 0));
    WritePath(part, 2, {{0, 0, 0, 0}, {100, 0, 0, 30}, {100, 100, 0, 0}});
    TObjPtr<CManipulationTools> tools = Open(part);
    ASSERT_EQ(tools->ReadPath(), S_OK);
    ASSERT_EQ(tools->WritePath(kWritePathM2, kFormM2), S_OK);
    // Three rows of 36 bytes show the row form was used; the polyline form would have taken 52 + 4
    // * 68 = 324 bytes.
    EXPECT_EQ(part->exData.GetSize(), 52 + 3 * 36);
    ASSERT_EQ(tools->ReadPath(), S_OK);
    // Reading back must give the bend's corner, not one of its tangent points.
    EXPECT_TRUE(tools->m_Points.ElementAt(1).isEqualTo(P(100, 0, 0)));
}

TEST_F(PipeTools, PathEndPointsBackIntoThePipe) {
    PipePart part = MakePipe(P(), V(1, 0, 0), P(50, 0, 0), V(-1, 0, 0));
    WritePath(part, 2, {{0, 0, 0, 0}, {50, 0, 0, 0}});
    TObjPtr<CManipulationTools> tools = Open(part);
    P end;
    V direction;
    // The path runs along +X, so the direction reported at its end is -X. ReadPath is not called
    // first here.
    ASSERT_EQ(tools->GetPathEnd(end, direction), S_OK);
    EXPECT_TRUE(end.isEqualTo(P(50, 0, 0)));
    EXPECT_TRUE(direction.isEqualTo(V(-1, 0, 0)));
}

TEST_F(PipeTools, PlanPathDropsRisers) {
    PipePart part = MakePipe(P(), V(0, 0, 1), P(100, 0, 0), V(-1, 0, 0));
    TObjPtr<CManipulationTools> tools = Open(part);
    for (INT n : {8, 12}) {
        tools->m_PathM2.RemoveAll();
        for (INT i = 0; i < n; ++i) {
            TmPathPointM2 entry;
            entry.x = i;
            // Each entry is given a height of 5, so a z of 0 in the result shows that the plan
            // path was flattened.
            entry.z = 5;
            tools->m_PathM2.Add(entry);
        }
        ASSERT_EQ(tools->BuildPlanPath(), S_OK);
        // Both lengths fit 1 + (n - 7): 2 entries for 8 points and 6 for 12. The last entry is
        // still the path's last point, with x 7 or 11.
        const INT expected = n == 8 ? 2 : 1 + (n - 7);
        ASSERT_EQ(tools->m_PlanPathM2.GetSize(), expected) << n;
        EXPECT_DOUBLE_EQ(double(tools->m_PlanPathM2.ElementAt(0).z), 0.0);
        EXPECT_DOUBLE_EQ(double(tools->m_PlanPathM2.ElementAt(expected - 1).x), n - 1.0);
    }
    tools->m_PathM2.RemoveAll();
    // An empty path is reported as 1, which is neither S_OK nor a failure code.
    EXPECT_EQ(tools->BuildPlanPath(), 1);
}

// Opening a pipe whose linked start looks along Z rewrites its view direction.
TEST_F(PipeTools, VerticalLinkedStartMarksThePipeChanged) {
    PipePart part = MakePipe(P(), V(0, 0, 1), P(100, 0, 0), V(-1, 0, 0));
    // The link is what makes this start a cone end looking up. Flags are cleared next so that the
    // changed flag can only come from Open.
    part->links.Add(trmWorkID(7, 7));
    part->flags = 0;
    TObjPtr<CManipulationTools> tools = Open(part);
    EXPECT_EQ(tools->m_StartKind, kEndExtConeUpZ);
    EXPECT_EQ(part->viewDirection, kViewAlongPlusZ);
    EXPECT_NE(part->flags & kPartChanged, 0u);
    EXPECT_TRUE(tools->m_PlaneNormal.isEqualTo(V(0, 0, 1)));
}

}  // namespace
