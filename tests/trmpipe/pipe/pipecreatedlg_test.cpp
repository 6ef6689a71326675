// The create dialog on an Inventor-type host: a new pipe's first-segment lock, typed points in
// the axis and two-segment modes with their refusals, the compass snap near a full turn,
// deleting the last segment, point frames, the UCS from a picked plane and line, Esc, the join
// to a part's port and to a cylinder's axis, and the pictures in English and Russian.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "pipe/pipecreatedlg.h"
#include "pipe3d_test_support.h"
#include "route/pipeoptions.h"
#include "typedvalues_table.h"
#include "tmtyp/monitor.h"
#include "tmtyp/objmanager.h"
#include "win/commctrl.h"
#include "win/eventlog.h"

namespace pipetest {
namespace {

class PipeCreate : public Pipe3DDialog {
protected:
    PipePart NewPipe(const P& start = P(), const V& dir = V(1, 0, 0)) {
        return MakePipe(start, dir, start, -dir);
    }

    HRESULT RunCreate(PipePart& pipe, const std::vector<DialogStep>& steps) {
        return RunDialog(IDD_PIPE3D_CREATE, pipe, steps);
    }

    static CUniCreatePipe3DDialog& Dialog() { return *gPipeCreateDialog; }
    static INT Rows() { return gInvPipeCommand.tools->m_Rows.GetSize(); }
    static P RowPoint(INT i) { return gInvPipeCommand.tools->m_Rows.GetData()[i].point; }

    static bool ButtonPressed(HWND d, INT bar, UINT command) {
        return SendMessageW(GetDlgItem(d, bar), TB_ISBUTTONCHECKED, command, 0) != 0;
    }
    static bool ButtonEnabled(HWND d, INT bar, UINT command) {
        return SendMessageW(GetDlgItem(d, bar), TB_ISBUTTONENABLED, command, 0) != 0;
    }

    static std::string LastMessage() {
        const std::vector<std::string> shown = trm::EventsOf("context");
        return shown.empty() ? "" : shown.back();
    }

    // An object whose pick delivers `record`; its number for "pick object N" is the last.
    void PickRecord(const PipeGeometryItem& record) {
        PipePart face = MakePipe(P(0, 0, -500), V(1, 0, 0), P(10, 0, -500), V(-1, 0, 0));
        trm::SetPickRecord(face->getWorkID(), record);
    }
};

constexpr const char* kLength100 = "focus 1025\nset 1025 \"100\"\nkey enter";

TEST_F(PipeCreate, ANewPipeStartsWithTheFirstSegmentLocked) {
    PipePart pipe = NewPipe();
    RunCreate(pipe, {[](HWND d) {
                         EXPECT_EQ(Rows(), 2);
                         EXPECT_FALSE(ButtonEnabled(d, IDC_PC_MAINBAR, ID_PC_DELETE_LAST));
                         EXPECT_FALSE(ButtonEnabled(d, IDC_PC_MAINBAR, ID_P3D_CHANGE_UCS));
                         EXPECT_FALSE(ButtonEnabled(d, IDC_PC_PLANEBAR, ID_PC_PLANE_XZ));
                         EXPECT_FALSE(IsEnabled(d, IDC_PC_Y));
                         EXPECT_FALSE(IsEnabled(d, IDC_PC_RADIUS));
                         EXPECT_TRUE(IsEnabled(d, IDC_PC_X));
                         EXPECT_TRUE(IsEnabled(d, IDC_PC_LENGTH));
                         EXPECT_EQ(Dialog().ConstructionMode, 1);
                     },
                     "click ok"});
    // OK with only the start point is Cancel.
    EXPECT_EQ(m_tools->m_EditAction, 2);
    EXPECT_EQ(pipe->exData.GetSize(), 0);
}

TEST_F(PipeCreate, TypedPointsBuildThePathAndOkWritesIt) {
    PipePart pipe = NewPipe();
    RunCreate(pipe, {kLength100,
                     [](HWND d) {
                         EXPECT_EQ(Rows(), 3);
                         EXPECT_TRUE(RowPoint(1).isEqualTo(P(100, 0, 0)));
                         EXPECT_TRUE(ButtonEnabled(d, IDC_PC_MAINBAR, ID_PC_DELETE_LAST));
                         EXPECT_TRUE(IsEnabled(d, IDC_PC_RADIUS));
                         EXPECT_EQ(ItemText(d, IDC_PC_RADIUS), "20.000");
                     },
                     "press 1005 1064\npress 1005 1065\nset 1031 \"30\"\n" + std::string(kLength100),
                     [](HWND d) {
                         EXPECT_EQ(Dialog().ConstructionMode, 2);
                         EXPECT_TRUE(RowPoint(2).isEqualTo(P(100, 100, 0)));
                         EXPECT_EQ(ItemText(d, IDC_PC_TOTAL).substr(0, 14), " Full Length :");
                     },
                     "click ok"});
    EXPECT_EQ(m_tools->m_EditAction, 1);
    // The end direction is handed back as the last straight, not normalised.
    EXPECT_TRUE(m_tools->m_Ends.endDir.isEqualTo(V(0, -100, 0)));
    TObjPtr<CManipulationTools> stored = Open(pipe);
    ASSERT_EQ(stored->ReadPath(), S_OK);
    ASSERT_EQ(stored->m_Rows.GetSize(), 3);
    EXPECT_NEAR(stored->m_Rows.GetData()[1].radius, 35, 1e-9);
    EXPECT_TRUE(stored->m_Rows.GetData()[2].point.isEqualTo(P(100, 100, 0), TmGeTol(1e-6, 1e-6)));
}

// The bending export of Tools lists the points the pipe has, not the point still being drawn:
// a three-point pipe gives three points, the ends without a bend, and no straight of no length.
TEST_F(PipeCreate, TheBendingExportListsThePointsThePipeHas) {
    PipePart pipe = NewPipe();
    RunCreate(pipe, {kLength100, "press 1005 1064\npress 1005 1065\nset 1031 \"30\"\n" + std::string(kLength100),
                     "press 1034 1617\ndialog 1102\n  click cancel\nend",
                     [](HWND) {
                         const TrmArray<TmPathPointM1>& exported = gInvPipeCommand.tools->m_PathM1;
                         ASSERT_EQ(exported.GetSize(), 3);
                         const TmPathPointM1* p = exported.GetData();
                         EXPECT_TRUE(P(p[2].x, p[2].y, p[2].z).isEqualTo(P(100, 100, 0), TmGeTol(1e-6, 1e-6)));
                         EXPECT_EQ(+p[2].radius, 0.0);
                         for (INT i = 0; i + 1 < exported.GetSize(); ++i)
                             EXPECT_GT(P(p[i].x, p[i].y, p[i].z).distanceTo(P(p[i + 1].x, p[i + 1].y, p[i + 1].z)), 1.0);
                     },
                     "click cancel"});
}

// A path that cannot be stored keeps the dialog open with its rows, writes nothing and does not
// count as accepted; the message names the cause when it is the pipe's own diameter.
TEST_F(PipeCreate, AFailedStoreKeepsTheDialogOpen) {
    const struct {
        const char* what;
        std::function<void(CManipulationTools&)> damage;
        const char* message;
    } cases[] = {
        {"a wall no record may hold", [](CManipulationTools& t) { t.m_Wall = -1; },
         "The pipe's wall thickness -1 is no wall a pipe can have (a number not below 0), so its path cannot be stored. "
         "The document was left as it was."},
        {"a diameter that is no number",
         [](CManipulationTools& t) { t.m_Dn = std::numeric_limits<double>::quiet_NaN(); },
         "The pipe's diameter is not a number, so no path can be built for it. The document was left as it was."},
    };
    for (const auto& c : cases) {
        PipePart pipe = NewPipe();
        INT rows = 0;
        RunCreate(pipe, {kLength100,
                         [&](HWND) {
                             rows = Rows();
                             c.damage(*gInvPipeCommand.tools);
                         },
                         "click ok\nanswer * ok",
                         [&](HWND d) {
                             EXPECT_TRUE(IsWindowVisible(d)) << c.what;
                             EXPECT_EQ(gInvPipeCommand.finished, 0) << c.what;
                             EXPECT_EQ(Rows(), rows) << c.what;
                         },
                         "click cancel"});
        EXPECT_EQ(m_tools->m_EditAction, 2) << c.what;
        EXPECT_EQ(pipe->exData.GetSize(), 0) << c.what;
        EXPECT_EQ(LastMessage(), "showMessage \"" + std::string(c.message) + "\" 0") << c.what;
    }
}

TEST_F(PipeCreate, TypedPointsThatBreakALimitAreRefused) {
    const struct {
        std::string steps;
        const char* message;
    } cases[] = {
        {"focus 1025\nset 1025 \"19.9\"\nkey enter", "The length of segment must be not less than 20.0000 ."},
        {std::string(kLength100) + "\nset 1031 \"5\"\n" + kLength100, "Bend radius must be not less than 20.0000 ."},
        {std::string(kLength100) + "\n" + kLength100, "There is no fillet angle between segments."},
        {std::string(kLength100) + "\nset 1028 \"0.5\"\nset 1025 \"100\"\nkey enter",
         "On 2 point of path the fillet angle is less than  limit."},
        // all inputs zero: the model origin, behind a start at 50 along X
        {"focus 1025\nset 1025 \"0\"\nkey enter", "Anti-aligned segments."},
        // a text is not read as 0, nor a value beyond any finite one taken
        {"focus 1025\nset 1025 \"abc\"\nkey enter",
         "The text \"abc\" is not a finite number. Type a number with a point or a comma as the decimal separator."},
        {"focus 1025\nset 1025 \"1e999\"\nkey enter",
         "The text \"1e999\" is not a finite number. Type a number with a point or a comma as the decimal separator."},
        {"focus 1025\nset 1025 \"100abc\"\nkey enter",
         "The text \"100abc\" is not a finite number. Type a number with a point or a comma as the decimal separator."},
        // finite, but beyond what the path's geometry can take: no point at 1e300
        {"focus 1025\nset 1025 \"1e300\"\nkey enter",
         "The value \"1e300\" is too large for a length or a coordinate of a pipe: at most 1000000000 either way is "
         "taken."},
        {"focus 1013\nset 1013 \"-2e9\"\nkey enter",
         "The value \"-2e9\" is too large for a length or a coordinate of a pipe: at most 1000000000 either way is "
         "taken."},
    };
    for (const auto& c : cases) {
        PipePart pipe = NewPipe(P(50, 0, 0));
        INT rows = 0;
        RunCreate(pipe, {c.steps + "\nanswer * ok", [&](HWND) { rows = Rows(); }, "click cancel"});
        EXPECT_EQ(LastMessage(), "showMessage \"" + std::string(c.message) + "\" 0") << c.steps;
        EXPECT_LE(rows, 3) << c.steps;
    }
}

// The typed fields refuse the table in the words of every other door, an empty one included
// (it was once read as 0), and no point is added.
TEST_F(PipeCreate, TypedFieldsRefuseTheTableInTheWordsOfEveryDoor) {
    for (const char* field : {"1025", "1013"}) {
        for (const auto& row : typedtable::kRefusedLengths) {
            PipePart pipe = NewPipe(P(50, 0, 0));
            INT rows = 0;
            trm::ClearEvents();
            RunCreate(pipe, {std::string("focus ") + field + "\nset " + field + " \"" + row.text +
                                 "\"\nkey enter\nanswer * ok",
                             [&](HWND) { rows = Rows(); }, "click cancel"});
            EXPECT_NE(LastMessage().find(row.words), std::string::npos) << field << " \"" << row.text << "\": " << LastMessage();
            EXPECT_EQ(rows, 2) << field << " \"" << row.text << "\"";
        }
    }
}

// 1e20 and 1e22 degrees are whole numbers, 280 degrees past whole turns: the second straight
// leaves the corner as one typed with 280 does, where radians first gave unrelated directions.
TEST_F(PipeCreate, AHugeTypedAngleTurnsAsItsRestInOneTurn) {
    std::vector<P> ends;
    for (const char* angle : {"280", "1e20", "1e22"}) {
        PipePart pipe = NewPipe();
        INT rows = 0;
        trm::ClearEvents();
        RunCreate(pipe, {std::string(kLength100) + "\nset 1028 \"" + angle + "\"\nset 1025 \"100\"\nkey enter",
                         [&](HWND) {
                             rows = Rows();
                             ends.push_back(RowPoint(2));
                         },
                         "click cancel"});
        EXPECT_EQ(rows, 4) << angle << ": " << LastMessage();
    }
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_NEAR(ends[0].x, 100 + 100 * std::cos(280 * 3.14159265358979323846 / 180), 1e-9);
    for (const P& end : ends)
        EXPECT_TRUE(end.isEqualTo(ends[0], TmGeTol(1e-9, 1e-9))) << end.x << "," << end.y << "," << end.z;
}

TEST_F(PipeCreate, TwoSegmentModeBuildsTheCornerFirst) {
    PipePart pipe = NewPipe();
    RunCreate(pipe, {std::string(kLength100) + "\npress 1005 1065",  // X and Y: two segments in XY
                     [](HWND) {
                         EXPECT_EQ(Dialog().ConstructionMode, 4);
                         EXPECT_EQ(Rows(), 4);
                     },
                     "set 1013 \"60\"\nset 1016 \"100\"\nkey enter",
                     [](HWND) {
                         ASSERT_EQ(Rows(), 6);
                         EXPECT_TRUE(RowPoint(2).isEqualTo(P(100, 100, 0), TmGeTol(1e-6, 1e-6)));
                         EXPECT_TRUE(RowPoint(3).isEqualTo(P(160, 100, 0), TmGeTol(1e-6, 1e-6)));
                     },
                     "click cancel"});
}

TEST_F(PipeCreate, TheCompassSnapsAcrossTheFullTurn) {
    gPipeOptions.compassStep = 15;
    gPipeOptions.compassSnap = true;
    gPipeOptions.compassDiameter = 150;
    PipePart pipe = NewPipe();
    RunCreate(pipe, {std::string(kLength100) + "\npress 1005 1064",  // no axis: free in the XY plane
                     [](HWND d) {
                         EXPECT_EQ(Dialog().ConstructionMode, 0);
                         EXPECT_TRUE(ButtonPressed(d, IDC_PC_MAINBAR, ID_PC_COMPASS));
                         EXPECT_EQ(gInvPipeCommand.Array(kArrCompassTicks)->GetSize(), 24);
                     },
                     "move 200,-1.745,0",  // 359 degrees about (100, 0): next to the tick at 0, not at 345
                     [](HWND) { EXPECT_TRUE(RowPoint(2).isEqualTo(P(200, 0, 0), TmGeTol(1e-6, 1e-6))); },
                     "move 200,25,0",  // 14 degrees: the tick at 15
                     [](HWND) {
                         const V d = RowPoint(2) - P(100, 0, 0);
                         EXPECT_NEAR(d.y / d.x, std::tan(15 * 3.14159265358979323846 / 180), 1e-9);
                     },
                     "click cancel"});
}

// The cursor is tracked across the plane its input lies in (here the model's XY plane), not
// along the direction it is seen from.
TEST_F(PipeCreate, TrackingFollowsTheInputPlaneNotTheView) {
    PipePart pipe = NewPipe();
    RunCreate(pipe, {std::string(kLength100) + "\npress 1005 1064",  // free in the XY plane
                     "move 200,50,30 view 1,0,-1",
                     [](HWND) {
                         ASSERT_EQ(Dialog().ConstructionMode, 0);
                         EXPECT_TRUE(RowPoint(2).isEqualTo(P(200, 50, 0), TmGeTol(1e-6, 1e-6)))
                             << RowPoint(2).x << "," << RowPoint(2).y << "," << RowPoint(2).z;
                     },
                     "click cancel"});
}

TEST_F(PipeCreate, DeletingTheLastSegmentsReturnsToTheStart) {
    PipePart pipe = NewPipe();
    RunCreate(pipe, {std::string(kLength100) + "\npress 1005 1064\npress 1005 1065\n" + kLength100,
                     [](HWND) { EXPECT_EQ(Rows(), 4); },
                     "press 1034 1081\nanswer \"Delete last segment\" yes",
                     [](HWND) {
                         EXPECT_EQ(Rows(), 3);
                         EXPECT_TRUE(Dialog().CurrentPoint.isEqualTo(P(100, 0, 0)));
                     },
                     "press 1034 1081\nanswer \"Delete last segment\" yes",
                     [](HWND d) {
                         EXPECT_EQ(Rows(), 2);
                         EXPECT_TRUE(Dialog().CurrentPoint.isEqualTo(P()));
                         EXPECT_FALSE(ButtonEnabled(d, IDC_PC_MAINBAR, ID_PC_DELETE_LAST));
                         EXPECT_FALSE(IsEnabled(d, IDC_PC_RADIUS));
                     },
                     "click cancel"});
}

// A point-and-radius path of layout 2 holds 21 points: a pick beyond them is refused.
TEST_F(PipeCreate, ALayout2PathTakesNoMoreThan21Points) {
    PipePart pipe = NewPipe();
    INT rows = 0;
    RunCreate(pipe, {[&](HWND) {
                         gInvPipeCommand.tools->m_Version = 2;
                         while (Rows() < 22)
                             gInvPipeCommand.tools->m_Rows.InsertAt(1, PathSectionRow());
                         rows = Rows();
                     },
                     "pick 300,0,0\nanswer \"Too many points\" ok",
                     [&](HWND) { EXPECT_EQ(Rows(), rows); },
                     "click cancel"});
    EXPECT_EQ(LastMessage(), "showMessage \"Too many points in Pipe's path. Now supported 21 points.\" 0");
}

TEST_F(PipeCreate, ThePointNumberWraps) {
    PipePart pipe = NewPipe();
    RunCreate(pipe, {[](HWND d) {
                         for (INT i = 0; i < 4; ++i)
                             gInvPipeCommand.tools->m_Rows.Add(PathSectionRow());
                         Dialog().PointCount = 6;
                         SetDlgItemTextW(d, IDC_PC_POINT, u"5");
                         EXPECT_EQ(ItemText(d, IDC_PC_POINT), "1");
                         SetDlgItemTextW(d, IDC_PC_POINT, u"0");
                         EXPECT_EQ(ItemText(d, IDC_PC_POINT), "4");
                     },
                     "click cancel"});
}

TEST_F(PipeCreate, TheUcsTakesAPlaneAndALineInIt) {
    PipePart pipe = NewPipe();
    PipeGeometryItem plane;
    plane.kind = kTrmGeomPlane;
    plane.plane = TmGePlane(P(), V(0, 0, 1));
    PickRecord(plane);
    const double off = 89.99 * 3.14159265358979323846 / 180;
    PipeGeometryItem skew;
    skew.kind = kTrmGeomLineSeg;
    skew.vector1 = V(0, std::sin(off), std::cos(off));
    PickRecord(skew);
    PipeGeometryItem line;
    line.kind = kTrmGeomLineSeg;
    line.vector1 = V(0, 1, 0);
    PickRecord(line);
    RunCreate(pipe, {kLength100,
                     "press 1034 1068\npick object last-2\npick object last-1\nanswer \"out of the selected plane\" ok",
                     [](HWND d) {
                         EXPECT_EQ(gInvPipeCommand.state, kInvPickAxis);
                         EXPECT_TRUE(ButtonPressed(d, IDC_PC_MAINBAR, ID_P3D_CHANGE_UCS));
                     },
                     "pick object last",
                     [](HWND d) {
                         EXPECT_EQ(gInvPipeCommand.state, kInvFree);
                         EXPECT_FALSE(ButtonPressed(d, IDC_PC_MAINBAR, ID_P3D_CHANGE_UCS));
                         EXPECT_TRUE(Dialog().m_frameX.isEqualTo(V(0, 1, 0)));
                         EXPECT_TRUE(Dialog().m_frameY.isEqualTo(V(-1, 0, 0)));
                     },
                     "click cancel"});
    EXPECT_NE(std::find(trm::EventsOf("context").begin(), trm::EventsOf("context").end(),
                        "showMessage \"The selected line is out of the selected plane.\" 0"),
              trm::EventsOf("context").end());
}

TEST_F(PipeCreate, EscGivesUpAWaitingPick) {
    PipePart pipe = NewPipe();
    RunCreate(pipe, {kLength100, "press 1034 1076",
                     [](HWND) {
                         EXPECT_EQ(gInvPipeCommand.state, kInvPickDistanceFace);
                         EXPECT_EQ(gInvPipeCommand.toolActive, 1);
                     },
                     "key esc",
                     [](HWND d) {
                         EXPECT_EQ(gInvPipeCommand.state, kInvFree);
                         EXPECT_EQ(gInvPipeCommand.toolActive, 0);
                         EXPECT_FALSE(ButtonPressed(d, IDC_PC_MAINBAR, ID_PC_DISTANCE_FACE));
                     },
                     "click cancel"});
}

TEST_F(PipeCreate, ThePathIsLedOntoAPickedAxis) {
    PipePart pipe = NewPipe();
    PipeGeometryItem cylinder;
    cylinder.kind = kTrmGeomCylinder;
    cylinder.geometry.Create(kTrmGeomCylinder);
    cylinder.geometry.AsCylinder()->setData(P(400, 300, 0), V(1, 0, 0), 20, 100);
    PickRecord(cylinder);
    P axisPoint;
    RunCreate(pipe, {kLength100, "press 1034 1080\npick object last\npick 900,300,0",
                     [&](HWND d) {
                         axisPoint = gInvPipeCommand.axisPoint;
                         EXPECT_NEAR(axisPoint.y, 300, 1e-6);
                         EXPECT_TRUE(Dialog().ExtendLast);
                         ASSERT_GE(Rows(), 5);
                         EXPECT_TRUE(RowPoint(Rows() - 2).isEqualTo(axisPoint, TmGeTol(1e-6, 1e-6)));
                         EXPECT_NEAR(RowPoint(Rows() - 3).y, 300, 1e-6);  // V2 on the axis behind A
                         EXPECT_LT(RowPoint(Rows() - 3).x, axisPoint.x);
                         EXPECT_FALSE(ButtonEnabled(d, IDC_PC_MAINBAR, ID_PC_CONNECT));
                     },
                     "focus 1025\nset 1025 \"50\"\nkey enter",
                     [&](HWND) {
                         EXPECT_FALSE(Dialog().ExtendLast);
                         EXPECT_TRUE(RowPoint(Rows() - 2).isEqualTo(axisPoint + V(50, 0, 0), TmGeTol(1e-6, 1e-6)));
                     },
                     "click cancel"});
}

TEST_F(PipeCreate, TheEndIsJoinedToAPartsPort) {
    // A two-cone angle of the catalogue; its port WP1 at the origin looks along -X.
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
    PipePart angle(static_cast<IUnknown*>(object.Get()));
    double key = 0;
    const ULONGLONG bits = 0x42B1593E995E0100;
    std::memcpy(&key, &bits, sizeof key);
    ASSERT_EQ(angle->setElementKey(key), S_OK);
    ASSERT_EQ(gpTmObjManager->appendObject(angle), S_OK);
    TmParamItem dn;
    dn.SetName(u"rDnE1");
    dn.SetDouble(10);
    angle->setParam(dn);
    PipePart pipe = NewPipe(P(-300, 80, 0));
    const std::string pick = "pick object " + std::to_string(angle->platformPart()->number());
    RunCreate(pipe, {"press 1034 1069\n" + pick + "\nanswer \"Connection successfully\" ok"});
    EXPECT_EQ(m_tools->m_EditAction, 1);
    // Linked at its end, the start left free: link 1 is the end's.
    ASSERT_EQ(pipe->links.GetSize(), 2);
    EXPECT_TRUE(IsNullObjectId(pipe->links.GetData()[0]));
    EXPECT_TRUE(pipe->links.GetData()[1] == angle->getWorkID());
    TObjPtr<CManipulationTools> stored = Open(pipe);
    ASSERT_EQ(stored->ReadPath(), S_OK);
    const INT n = stored->m_Rows.GetSize();
    ASSERT_EQ(n, 4);
    EXPECT_TRUE(stored->m_Rows.GetData()[n - 1].point.isEqualTo(m_tools->m_SnapPoint, TmGeTol(1e-6, 1e-6)));
    EXPECT_EQ(stored->m_Rows.GetData()[n - 2].attribute, n);  // measured from the joined end
}

void AddNumber(TmParamList& params, LPCWSTR name, double value) {
    TmParamItem item;
    item.SetName(name);
    item.SetDouble(value);
    params.Add(item);
}

void AddText(TmParamList& params, LPCWSTR name, LPCWSTR value) {
    TmParamItem item;
    item.SetName(name);
    item.SetText(value);
    params.Add(item);
}

void SetParams(PipePart& part, const TmParamList& params) {
    for (INT i = 0; i < params.items.GetSize(); ++i)
        part->setParam(params.items.GetData()[i]);
}

// A part of `type` and `name` with the parameters of `setup`, in the document; its number.
INT MakeJoinPart(LPCWSTR type, LPCWSTR name, const std::function<void(TmParamList&)>& setup) {
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
    PipePart part(static_cast<IUnknown*>(object.Get()));
    EXPECT_EQ(gpTmObjManager->appendObject(part), S_OK);
    TmParamList params;
    AddText(params, u"strTheType", type);
    AddText(params, u"strTheSubType", u"");
    AddText(params, u"strTheName", name);
    setup(params);
    SetParams(part, params);
    return part->platformPart()->number();
}

void AddPort(TmParamList& params, const P& at, const V& direction) {
    TmParamItem item;
    item.SetName(u"WP1");
    item.point = at;
    item.vector = direction;
    item.kind = kTmParamPointVector;
    params.Add(item);
}

// A part the end cannot be joined to is refused with its reason and the dialog stays: no port
// to join, another diameter or series behind a linked start, a straight to the port shorter
// than the minimum.
TEST_F(PipeCreate, JoinsToUnfitPartsAreRefused) {
    const struct {
        const char* what;
        LPCWSTR pipeName;
        LPCWSTR type;
        LPCWSTR name;
        std::function<void(TmParamList&)> setup;
        const char* message;
    } cases[] = {
        {"no port", u"PipeWithExternalCone", u"2Angle", u"2ExtCone", [](TmParamList& p) { AddNumber(p, u"rDnE0", 10); },
         "Cannot find working planes."},
        {"another diameter", u"PipeWithExternalCone", u"2Angle", u"2ExtCone",
         [](TmParamList& p) {
             AddPort(p, P(300, 200, 0), V(0, -1, 0));
             AddNumber(p, u"rDnE1", 12);
         },
         "The node to connect has different diameter."},
        {"another series", u"PipeVOSS", u"Pipe2Pipe", u"Adapter",
         [](TmParamList& p) {
             AddPort(p, P(300, 200, 0), V(0, -1, 0));
             AddNumber(p, u"rDtr1", 10);
             AddText(p, u"Series", u"S");
         },
         "The node to connect has different series."},
        {"too short", u"PipeWithExternalCone", u"2Angle", u"2ExtCone",
         [](TmParamList& p) {
             AddPort(p, P(1, 0, 0), V(-1, 0, 0));
             AddNumber(p, u"rDnE1", 10);
         },
         "The length of linear segment is less than limit."},
    };
    for (const auto& c : cases) {
        PipePart start = MakePipe(P(-50, 0, 0), V(1, 0, 0), P(), V(-1, 0, 0));
        PipePart pipe = MakePipe(P(), V(1, 0, 0), P(), V(-1, 0, 0), 10.0, c.pipeName);
        pipe->links.Add(start->getWorkID());
        // A Voss pipe of series "L": tube diameter and wall under their own names.
        if (TrmStringW(c.pipeName) == u"PipeVOSS") {
            TmParamList voss;
            AddNumber(voss, u"Dtr", 10);
            AddNumber(voss, u"s", 1);
            AddText(voss, u"Series", u"L");
            SetParams(pipe, voss);
        }
        const INT part = MakeJoinPart(c.type, c.name, c.setup);
        const std::string answer = "\nanswer \"" + std::string(c.message) + "\" ok";
        std::string pick = "press 1034 1069\npick object " + std::to_string(part) + answer;
        // A single straight too short for the port is also shown in a box of its own.
        if (std::string(c.what) == "too short")
            pick += answer;
        RunCreate(pipe, {pick, [](HWND d) { EXPECT_TRUE(IsWindowVisible(d)); }, "click cancel"});
        const std::vector<std::string> shown = trm::EventsOf("context");
        EXPECT_NE(std::find(shown.begin(), shown.end(), "showMessage \"" + std::string(c.message) + "\" 0"), shown.end())
            << c.what;
        EXPECT_EQ(pipe->links.GetSize(), 1) << c.what;
        EXPECT_EQ(m_tools->m_EditAction, 2) << c.what;
    }
}

// Joined to the free end of another pipe, the path runs on through the other pipe's points to
// its start, keeping its bend; the pipe is linked to the part at the other pipe's start and the
// other pipe is erased.
TEST_F(PipeCreate, AnotherPipeIsMergedUpToItsStart) {
    PipePart startPart = MakePipe(P(400, 400, 0), V(0, -1, 0), P(400, 300, 0), V(0, 1, 0));
    PipePart other = MakePipe(P(400, 300, 0), V(0, -1, 0), P(300, 0, 0), V(1, 0, 0));
    WritePath(other, 2, {{400, 300, 0, 0}, {400, 0, 0, 25}, {300, 0, 0, 0}});
    other->links.Add(startPart->getWorkID());
    PipePart pipe = NewPipe();
    for (PipePart* part : {&other, &pipe}) {
        TmParamItem item;
        item.SetName(u"rIOitem2");
        item.SetDouble(0);
        (*part)->setParam(item);
    }
    const trmWorkID otherId = other->getWorkID();
    const std::string pick = "pick object " + std::to_string(other->platformPart()->number());
    RunCreate(pipe, {"press 1034 1069\n" + pick + "\nanswer \"Connection successfully\" ok"});
    EXPECT_EQ(m_tools->m_EditAction, 1);
    EXPECT_EQ(gpTmObjManager->getObject(otherId), nullptr);
    ASSERT_GE(pipe->links.GetSize(), 1);
    EXPECT_TRUE(pipe->links.GetData()[pipe->links.GetSize() - 1] == startPart->getWorkID());
    TObjPtr<CManipulationTools> stored = Open(pipe);
    ASSERT_EQ(stored->ReadPath(), S_OK);
    const P expected[] = {P(0, 0, 0), P(400, 0, 0), P(400, 300, 0)};
    ASSERT_EQ(stored->m_Rows.GetSize(), 3);
    for (INT i = 0; i < 3; ++i)
        EXPECT_TRUE(stored->m_Rows.GetData()[i].point.isEqualTo(expected[i], TmGeTol(1e-6, 1e-6))) << i;
    EXPECT_NEAR(stored->m_Rows.GetData()[1].radius, 25, 1e-9);
}

TEST_F(PipeCreate, ShowsInEnglishAndRussian) {
    ExpectShownInBothLanguages(IDD_PIPE3D_CREATE, [&] { return NewPipe(); }, "pipe3d_create", "Create Pipe",
                               "Создание трубы");
}

}  // namespace
}  // namespace pipetest
