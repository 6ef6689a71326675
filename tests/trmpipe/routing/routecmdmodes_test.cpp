// Tests of the target, plane, frame, dimension and fitting modes: what each accepts under the
// cursor, the move along a target axis with its limit and signed value, snapping to the guides,
// the compass handles and alignments, and the value panel's trial and side switch.
#include "routecmd_test_support.h"

#include <cmath>

#include "tmtyp/defparams.h"
#include "tmtyp/sketchgate.h"
#include "win/eventlog.h"
#include "win/text.h"
#include "win/window.h"

namespace {

using routecmdtest::PipingCommandTest;

class PipingModesTest : public PipingCommandTest {
protected:
    trmWorkID PointObject(INT id) { return Route().GetGeometry().points.PLookup(id)->drawnObjectId; }
    trmWorkID MarkerObject(INT id) { return Route().GetGeometry().points.PLookup(id)->markerObjectId; }
    trmWorkID ItemObject(INT item) { return Command().PreviewItem(item)->getId(); }

    BYTE Input(const PipeGeometryItem& input) {
        BYTE accept = 7;
        EXPECT_EQ(Command().OnMonitorInput(const_cast<PipeGeometryItem*>(&input), &accept, nullptr), S_OK);
        return accept;
    }
    BYTE Hover(const trmWorkID& object, const TmGePoint3d& cursor = TmGePoint3d()) {
        PipeGeometryItem input;
        input.objectId = object;
        input.cursorPoint = cursor;
        input.geometry.SetPoint(cursor);
        return Input(input);
    }
    // A target on a host arc: its centre, its normal as the target's axis.
    void TargetOnArc(const TmGePoint3d& centre) {
        State().mode = kModeBuildToPoint;
        PipeGeometryItem input;
        input.geometry.SetArc(TmGeCircArc3d(centre, TmGeVector3d(0, 0, 1), 10.0));
        input.cursorPoint = centre;
        Input(input);
    }
    // A host object whose pick delivers `geometry`; a face also answers its bounds and normal.
    // Its number for "pick object N".
    INT HostObject(const trmGeomEnt& geometry) {
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
        EXPECT_EQ(gpTmObjManager->appendObject(object.Get()), S_OK);
        PipeGeometryItem record;
        record.kind = geometry.GetKind();
        record.geometry = geometry;
        if (const TmGePlane* plane = const_cast<trmGeomEnt&>(geometry).AsPlane()) {
            // A face is delivered as the platform does: the plane kind with its plane.
            record.geometry.Destroy();
            record.plane = *plane;
            _trmBoundBlock bounds(false);
            bounds.set(plane->pointOnPlane() + TmGeVector3d(0, -50, -50), plane->pointOnPlane() + TmGeVector3d(0, 50, 50));
            trm::SetHostFace(object->getWorkID(), bounds, plane->normal());
        }
        trm::SetPickRecord(object->getWorkID(), record);
        return object->platformPart()->number();
    }
    static INT ObjectNumber(const trmWorkID& id) {
        ITmObject* object = gpTmObjManager->getObject(id);
        return object ? object->platformPart()->number() : 0;
    }
    static trmGeomEnt Face(const TmGePoint3d& origin, const TmGeVector3d& normal) {
        trmGeomEnt face;
        face.Create(kTrmGeomPlane);
        *face.AsPlane() = TmGePlane(origin, normal);
        return face;
    }
    std::string Messages() {
        std::string all;
        for (const std::string& text : trm::EventsOf("context"))
            if (text.starts_with("showMessage"))
                all += text + "\n";
        return all;
    }
};

TEST_F(PipingModesTest, EachModeAcceptsItsObjectsUnderTheCursor) {
    ASSERT_EQ(Command().CreateGraphics(), S_OK);
    // A start with four lines, a corner of two lines, a point between an arc and a line.
    const INT hub = Point(0, 0), a = Point(100, 0), b = Point(-100, 0), c = Point(0, 100), d = Point(0, -100);
    Line(hub, a), Line(hub, b), Line(hub, c), Line(hub, d);
    const INT corner = Point(100, 100);
    Line(a, corner);
    const INT lone = Point(500, 500);
    Route().RedrawAllPoints(true);
    State().currentIds[kCurrentPoint] = corner;
    const struct {
        const char* name;
        INT mode;
        trmWorkID object;
        BYTE accepted;
        INT picked;
    } cases[] = {
        {"a compass handle in serial building", kModeSerialBuilding, ItemObject(kItemPatchXY), 1, -1},
        {"a compass handle while fittings are chosen", kModeSelectPointFitting, ItemObject(kItemCompassZ), 1, -1},
        {"a target point with four lines", kModeBuildToPoint, PointObject(hub), 0, -1},
        {"a target point of two lines", kModeBuildToPoint, PointObject(a), 1, a},
        {"the current point as target", kModeBuildToPoint, PointObject(corner), 0, -1},
        {"a frame from any point", kModeUcsFromPoint, PointObject(hub), 1, hub},
        {"a frame from a lone point", kModeUcsFromPoint, PointObject(lone), 1, lone},
        {"a frame from nothing", kModeUcsFromPoint, trmWorkID(), 0, -1},
        {"a dimension pick on nothing", kModeEditDimensions, trmWorkID(), 1, -1},
        {"a dimension pick on a point", kModeEditDimensions, PointObject(a), 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        State().mode = c.mode;
        State().currentIds[kPickedPoint] = -1;
        EXPECT_EQ(Hover(c.object), c.accepted);
        EXPECT_EQ(State().currentIds[kPickedPoint], c.picked);
    }
    // A hovered handle takes the pick: nothing else happens in the mode.
    State().mode = kModeSerialBuilding;
    Hover(ItemObject(kItemCompassY));
    EXPECT_TRUE(Command().HandleCompassPick());
    Hover(trmWorkID());
    EXPECT_FALSE(Command().HandleCompassPick());
}

TEST_F(PipingModesTest, FittingModesAcceptTheMarkersOfPointsTheirFittingFits) {
    const INT end = Point(0, 0), middle = Point(100, 0), last = Point(200, 0);
    Line(end, middle);
    Line(middle, last);
    const struct {
        const char* name;
        INT mode, point;
        UINT category;
        BYTE accepted;
    } cases[] = {
        {"any fitting anywhere", kModeInsertPointFitting, end, 26, 1},
        {"an assembled bend between two", kModeInsertAssembledBend, middle, 26, 1},
        {"an assembled bend at an end", kModeInsertAssembledBend, end, 26, 0},
        {"a tube joint between two", kModeInsertTubeJoint, middle, 39, 1},
        {"a tube joint at a bend's point", kModeInsertTubeJoint, middle, 26, 0},
        {"a work plane at an end", kModeInsertFlangeJoint, end, 40, 1},
        {"a cutting-in between two", kModeInsertCuttingIn, middle, 41, 1},
        // A catalogue may lack the folders of some of the three straight-stretch fittings: any
        // one of them left at a straight pass offers all three there.
        {"a cutting-in where only a joint is catalogued", kModeInsertCuttingIn, middle, 39, 1},
        {"a work plane where only a joint is catalogued", kModeInsertFlangeJoint, middle, 39, 1},
        {"a cutting-in at an end that takes a work plane", kModeInsertCuttingIn, end, 40, 1},
        {"a joint at an end without a work plane", kModeInsertTubeJoint, end, 39, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TmRoutePoint& point = *Route().GetGeometry().points.PLookup(c.point);
        point.partNumbers.RemoveAll();
        point.partNumbers.Add(c.category);
        ASSERT_TRUE(Route().SetFittingMarkerVisible(c.point, true, 1));
        State().mode = c.mode;
        Command().SwitchMode(kModeSerialBuilding);
        Command().SwitchMode(c.mode);
        EXPECT_EQ(Hover(MarkerObject(c.point)), c.accepted);
        EXPECT_EQ(Command().MarkerUnderCursor(), c.accepted ? c.point : -1);
        Command().SwitchMode(kModePlaceFittingsStep);
        State().mode = kModeSerialBuilding;
    }
}

// The target's axis line drags the point: short moves are raised to Lmin, and the value reads
// negative against the axis, in the value panel and on the move's dimension line.
TEST_F(PipingModesTest, AMoveAlongTheTargetAxisKeepsLminAndItsSign) {
    ASSERT_EQ(Command().CreateGraphics(), S_OK);
    TargetOnArc(TmGePoint3d(100, 0, 0));
    ASSERT_TRUE(Command().PreviewItem(kItemReferenceSphere)->isVisible());
    Command().SwitchMode(kModeMoveAlongAxis);
    EXPECT_EQ(State().mode, kModeMoveAlongAxis);
    State().currentIds[kCurrentPoint] = Point(0, 0);
    PipeGeometryItem input;
    input.objectId = ItemObject(kItemGuideLine1);
    const struct {
        double z;
        const char* shown;
    } cases[] = {{3.0, "5.0"}, {-2.0, "-5.0"}, {-20.25, "-20.2"}, {40.0, "40.0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.z);
        input.cursorPoint = TmGePoint3d(100, -30, c.z);
        EXPECT_EQ(Input(input), 1);
        EXPECT_EQ(trm::ToUtf8(m_wizard.valueText), c.shown);
        EXPECT_TRUE(m_wizard.valueShown);
        ITmTempDisplayItem* arrows = Command().PreviewItem(kItemHandleArrows);
        ASSERT_EQ(arrows->getGeometry(false)->GetSize(), 1);
        const trmDimArrow* dimension = arrows->getGeometry(false)->ElementAt(0).AsDimArrow();
        ASSERT_NE(dimension, nullptr);
        EXPECT_EQ(trm::ToUtf8(trm::View(dimension->text)), c.shown);
        EXPECT_TRUE(arrows->isVisible());
    }
}

// A typed move of 0 towards a target route point ends the step on that point: no new point,
// and the run goes back to serial building.
TEST_F(PipingModesTest, ATypedMoveOfZeroEndsOnTheTargetRoutePoint) {
    ASSERT_EQ(Command().CreateGraphics(), S_OK);
    const INT a = Point(0, 0), b = Point(100, 0);
    Line(a, b);
    const INT target = Point(300, 0), above = Point(300, 100);
    Line(above, target);
    Route().RedrawAllPoints(true);
    State().currentIds[kCurrentPoint] = b;
    State().currentIds[kCurrentSegment] = 0;
    State().mode = kModeBuildToPoint;
    EXPECT_EQ(Hover(PointObject(target)), 1);
    Command().SwitchMode(kModeMoveAlongAxis);
    ASSERT_EQ(State().currentIds[kTargetPoint], target);
    const INT points = Route().GetGeometry().points.GetCount();

    ASSERT_TRUE(Command().ApplyTypedValue(0.0));
    EXPECT_EQ(Route().GetGeometry().points.GetCount(), points);
    const TmRouteSegment joined = Segment(State().currentIds[kCurrentSegment]);
    EXPECT_EQ(joined.startPointId, b);
    EXPECT_EQ(joined.endPointId, target);
    EXPECT_EQ(joined.flags & 0x4u, 0u);
    EXPECT_EQ(State().currentIds[kCurrentPoint], target);
    EXPECT_EQ(State().currentIds[kTargetPoint], -1);
    EXPECT_EQ(State().mode, kModeSerialBuilding);
}

// Picks played through the mode loop. A face picked in mode 9 (the compass handles out of the
// way during the prompt) becomes the target plane; a pick in 10 moves it to its offset (x = 200)
// and goes on to 11, where a pick on the target plane builds up to it. A face and an edge in it picked in 25 and 26 turn the compass.
TEST_F(PipingModesTest, TheLoopTakesPlaneAndFramePicks) {
    ASSERT_EQ(Command().CreateGraphics(), S_OK);
    const INT a = Point(0, 0), b = Point(100, 0);
    const INT first = Line(a, b);
    State().currentIds[kCurrentPoint] = b;
    State().currentIds[kCurrentSegment] = first;
    State().geometry0 = Segment(first).geometry;
    State().origin = TmGePoint3d(100, 0, 0);
    Route().GetHeader().created.wYear = 2026;
    // Two legs in XY: the leg across, of length 0 on the plane's marker, is left out.
    State().state2 = 4;
    const INT face = HostObject(Face(TmGePoint3d(300, 0, 0), TmGeVector3d(1, 0, 0)));
    bool handlesOff = false;
    Driver().OnMonitorInput([&](const trm::MonitorWait&) {
        handlesOff = !Command().PreviewItem(kItemCompassX)->isPickable() &&
                     !Command().PreviewItem(kItemPatchXY)->isPickable();
        trm::MonitorAnswer answer;
        answer.kind = trm::MonitorAnswer::Kind::Object;
        answer.object = face;
        return answer;
    });
    Script("pick 200,0,0");
    Driver().OnMonitorInput([&](const trm::MonitorWait&) {
        trm::MonitorAnswer answer;
        answer.kind = trm::MonitorAnswer::Kind::Object;
        answer.object = ObjectNumber(ItemObject(kItemTargetPlane));
        answer.x = 250;
        return answer;
    });
    Script("enter");
    Command().SwitchMode(kModePlanePick);
    ASSERT_EQ(Command().RunInteractive(), S_OK);
    EXPECT_TRUE(handlesOff);
    EXPECT_TRUE(Position(State().currentIds[kCurrentPoint]).isEqualTo(TmGePoint3d(200, 0, 0)))
        << Position(State().currentIds[kCurrentPoint]).x;
    EXPECT_EQ(State().mode, kModeBuildToPlane);
}

TEST_F(PipingModesTest, TheLoopTurnsTheCompassOntoAPickedFaceAndEdge) {
    ASSERT_EQ(Command().CreateGraphics(), S_OK);
    const INT a = Point(0, 0), b = Point(100, 0);
    State().currentIds[kCurrentPoint] = b;
    State().currentIds[kCurrentSegment] = Line(a, b);
    State().origin = TmGePoint3d(100, 0, 0);
    Route().GetHeader().created.wYear = 2026;
    trmGeomEnt edge;
    edge.SetLineSeg(TmGeLineSeg3d(TmGePoint3d(0, 0, 0), TmGePoint3d(0, 0, 10)));
    const INT face = HostObject(Face(TmGePoint3d(0, 0, 0), TmGeVector3d(1, 0, 0)));
    const INT line = HostObject(edge);
    Command().SwitchMode(kModeSerialBuilding);
    Command().SwitchMode(kModeUcsPlane);
    Script("pick object " + std::to_string(face) + "\npick object " + std::to_string(line) + "\nenter");
    ASSERT_EQ(Command().RunInteractive(), S_OK);
    EXPECT_TRUE(State().axisX.isEqualTo(TmGeVector3d(0, 0, 1)));
    EXPECT_TRUE(State().axisZ.isEqualTo(TmGeVector3d(1, 0, 0)));
    EXPECT_EQ(State().mode, kModeSerialBuilding);
}

// Mode 23 played through the loop: the picked host sketch comes in as one undoable step, its
// segment joining the points it named although the route model gives them ids of its own.
TEST_F(PipingModesTest, TheLoopImportsAPickedSketch) {
    const INT a = Point(0, 0), b = Point(100, 0);
    State().currentIds[kCurrentPoint] = b;
    State().currentIds[kCurrentSegment] = Line(a, b);
    Route().GetHeader().created.wYear = 2026;
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
    ASSERT_EQ(gpTmObjManager->appendObject(object.Get()), S_OK);
    trm::HostSketchState sketch;
    for (const auto& [id, x] : {std::pair{7, 0.0}, std::pair{9, 200.0}}) {
        RouteSketchPoint& point = sketch.points.ElementAt(sketch.points.Add(RouteSketchPoint()));
        point.elementId = id;
        point.position = TmGePoint3d(x, 500, 0);
    }
    RouteSketchSegment& line = sketch.segments.ElementAt(sketch.segments.Add(RouteSketchSegment()));
    line.elementId = 11;
    line.startPointId = 7;
    line.endPointId = 9;
    line.geometry.SetLineSeg(TmGeLineSeg3d(TmGePoint3d(0, 500, 0), TmGePoint3d(200, 500, 0)));
    trm::SetHostSketch(object->getWorkID(), sketch);
    Command().SwitchMode(kModeSerialBuilding);
    Command().SwitchMode(kModeImportSketch3D);
    Script("pick object " + std::to_string(object->platformPart()->number()) + "\nenter");
    ASSERT_EQ(Command().RunInteractive(), S_OK);

    EXPECT_EQ(State().mode, kModeSerialBuilding);
    m_wizard.visible = true;  // the run closed it; the history answers while it is shown
    EXPECT_EQ(Command().GetHistoryCount(), 1);
    EXPECT_EQ(Route().GetGeometry().points.GetCount(), 4);
    INT imported = -1;
    ForEachEntry(Route().GetGeometry().segments, [&](INT id, const TmRouteSegment& segment) {
        if (Position(segment.startPointId).y == 500.0)
            imported = id;
    });
    ASSERT_NE(imported, -1);
    EXPECT_TRUE(Position(Segment(imported).startPointId).isEqualTo(TmGePoint3d(0, 500, 0)));
    EXPECT_TRUE(Position(Segment(imported).endPointId).isEqualTo(TmGePoint3d(200, 500, 0)));
    ASSERT_TRUE(Command().Undo());
    EXPECT_EQ(Route().GetGeometry().points.GetCount(), 2);
}

// In the fitting steps the object under the cursor shows its name as a tip while hover tips are
// on; moving off it takes the tip away. With tips off nothing shows.
TEST_F(PipingModesTest, HoverTipsNameTheObjectUnderTheCursor) {
    TComPtr<ITmObject> named = gpTmObjManager->createObject(CLSID_TmRouteEntity);
    ASSERT_EQ(gpTmObjManager->appendObject(named.Get()), S_OK);
    ASSERT_EQ(SetObjectName(named.Get(), u"Route 7"), S_OK);
    const INT number = named->platformPart()->number();
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        gpTmDefParamManager->setValue(1074, TRMVariant(on), 0x8000);
        // A run of its own each time: one run ends once.
        m_command = std::make_unique<trmCmdPiping>();
        m_command->SetWizard(&m_wizard);
        Route().SetDrawContext(&m_context);
        Route().GetHeader().created.wYear = 2026;
        State().mode = kModePlaceFittingsStep;
        for (const INT over : {number, number, 0})
            Driver().OnMonitorInput([over](const trm::MonitorWait&) {
                trm::MonitorAnswer answer;
                answer.kind = trm::MonitorAnswer::Kind::Move;
                answer.object = over;
                return answer;
            });
        Script("enter");
        trm::ClearEvents();
        ASSERT_EQ(Command().RunInteractive(), S_OK);
        std::vector<std::string> tips;
        for (const std::string& event : trm::EventsOf("uxctl"))
            tips.push_back(event.find("\"Route 7\"") != std::string::npos ? "name" : event);
        const std::vector<std::string> expected = {"name", "name", "tip hidden"};
        EXPECT_EQ(tips, on ? expected : std::vector<std::string>{});
    }
}

TEST_F(PipingModesTest, APickedGuideGivesTheTrackedPoint) {
    ASSERT_EQ(Command().CreateGraphics(), S_OK);
    TargetOnArc(TmGePoint3d(100, 50, 0));
    State().mode = kModeMoveAlongAxis;
    State().state2 = 1;
    State().state3 = 0;
    State().options[kOrthogonalInput] = 1;
    Command().UpdateSegmentPreview();
    // The sphere along compass X: level with its centre on the X axis.
    ASSERT_TRUE(Command().TrackPoint(TmGePoint3d(30, 0, 0), TmGeVector3d(0, 0, -1), ItemObject(kItemReferenceSphere)));
    const TrmArray<trmGeomEnt>& lines = Command().PreviewLines();
    EXPECT_TRUE(lines.GetAt(lines.GetSize() - 1).AsLineSeg()->endPoint().isEqualTo(TmGePoint3d(100, 0, 0)));
    // Without a guide the cursor is tracked along X as it is.
    ASSERT_TRUE(Command().TrackPoint(TmGePoint3d(30, 0, 0), TmGeVector3d(0, 0, -1), trmWorkID()));
    EXPECT_TRUE(lines.GetAt(lines.GetSize() - 1).AsLineSeg()->endPoint().isEqualTo(TmGePoint3d(30, 0, 0)));
}

TEST_F(PipingModesTest, ACompassHandleSwitchesTheRoutingPageTool) {
    ASSERT_EQ(Command().CreateGraphics(), S_OK);
    State().mode = kModeSerialBuilding;
    m_wizard.pressed = {1061};
    Hover(ItemObject(kItemPatchXZ));
    EXPECT_TRUE(Command().HandleCompassPick());
    EXPECT_EQ(m_wizard.pressed, (std::set<INT>{1062})) << "one plane at a time";
    EXPECT_EQ(m_wizard.ran, (std::vector<INT>{1062}));
    // A pressed button of a check group stays as it is, and the pick is still taken.
    m_wizard.grouped = true;
    m_wizard.ran.clear();
    EXPECT_TRUE(Command().HandleCompassPick());
    EXPECT_EQ(m_wizard.pressed, (std::set<INT>{1062}));
    EXPECT_TRUE(m_wizard.ran.empty());
    // An axis arrow toggles its own button only.
    Hover(ItemObject(kItemCompassY));
    EXPECT_TRUE(Command().HandleCompassPick());
    EXPECT_EQ(m_wizard.pressed, (std::set<INT>{1062, 1065}));
}

TEST_F(PipingModesTest, TheCompassAlignsToAPlaneAndALineInIt) {
    State().origin = TmGePoint3d(1, 2, 3);
    const double tilt = 0.01 * M_PI / 180.0;
    Command().SetPickedFrame(TmGeVector3d(0, 0, 1), TmGeVector3d(0, std::cos(tilt), std::sin(tilt)));
    Script("answer * ok");
    EXPECT_FALSE(Command().AlignCompassToPlaneAndLine());
    EXPECT_NE(Messages().find("The selected line is out of the selected plane."), std::string::npos);
    EXPECT_TRUE(State().axisX.isEqualTo(TmGeVector3d(1, 0, 0))) << "nothing changes";

    Command().SetPickedFrame(TmGeVector3d(0, 0, 1), TmGeVector3d(0, 1, 0));
    ASSERT_TRUE(Command().AlignCompassToPlaneAndLine());
    EXPECT_TRUE(State().origin.isEqualTo(TmGePoint3d(1, 2, 3)));
    EXPECT_TRUE(State().axisX.isEqualTo(TmGeVector3d(0, 1, 0)));
    EXPECT_TRUE(State().axisY.isEqualTo(TmGeVector3d(-1, 0, 0))) << "X turned a quarter about the normal";
    EXPECT_TRUE(State().axisZ.isEqualTo(TmGeVector3d(0, 0, 1)));
}

TEST_F(PipingModesTest, ATypedValueIsTriedWithoutChangingTheRoute) {
    ASSERT_EQ(Command().CreateGraphics(), S_OK);
    const Corner c = BuildCorner();
    State().mode = kModeEditDimensions;
    State().currentIds[kPreviousSegment] = c.first;
    const std::string before = Tables();
    EXPECT_TRUE(Command().PreviewTypedValue(150.0));
    EXPECT_EQ(Tables(), before) << "the trial is cancelled";
    const trmGeomEntArray& lines = *Command().PreviewItem(kItemValueLines)->getGeometry(false);
    ASSERT_GT(lines.GetSize(), 0);
    EXPECT_TRUE(Command().PreviewItem(kItemValueLines)->isVisible());
    bool lengthened = false;
    for (INT i = 0; i < lines.GetSize(); ++i)
        lengthened = lengthened || std::fabs(lines.GetData()[i].AsLineSeg()->length() - 150.0) < 1e-6;
    EXPECT_TRUE(lengthened);
    m_wizard.visible = false;
    EXPECT_FALSE(Command().PreviewTypedValue(150.0)) << "only while the wizard shows";
}

// Switching the edited side keeps the split point where it is: the value is kept as a number,
// never read back from the rounded text.
TEST_F(PipingModesTest, ReversingTheEditedSideKeepsTheSplitPoint) {
    const Corner c = BuildCorner();
    State().mode = kModeSeparateSegment;
    Route().RedrawAllPoints(true);
    PipeGeometryItem input;
    input.objectId = Route().GetGeometry().segments.PLookup(c.first)->drawnObjectId;
    input.cursorPoint = TmGePoint3d(30.25, 0, 0);
    ASSERT_EQ(Input(input), 1);
    State().options[kMeasureFromStart] = 1;
    ASSERT_TRUE(Command().ReverseTypedValue());
    EXPECT_EQ(State().options[kMeasureFromStart], 0);
    EXPECT_TRUE(State().trackPoint.isEqualTo(TmGePoint3d(30.25, 0, 0)));
    State().mode = kModeSerialBuilding;
    EXPECT_FALSE(Command().ReverseTypedValue());
}

// Esc does what the mode's cancel does, however often a person gives it: the building modes and
// the steps stay, the back modes go back, a fitting tool returns to its step; Enter then commits.
// A prompt nobody is there to answer (a played-out script) ends the run at once without a commit.
TEST_F(PipingModesTest, EscFollowsTheModeAndAnInputGivenUpEndsTheRun) {
    struct Case {
        const char* name;
        std::vector<INT> modes;  // switched to in turn before the run
        const char* script;
        INT prompts;
        INT endMode;
        bool committed;
    };
    const Case cases[] = {
        // The joint tool leaves for its step, whose Esc stays there instead of going back into it.
        {"tool esc, step esc, enter", {kModePlaceFittingsStep, kModeInsertTubeJoint}, "esc\nesc\nenter", 3,
         kModePlaceFittingsStep, true},
        {"building esc thrice, enter", {kModeSerialBuilding}, "esc\nesc\nesc\nenter", 4, kModeSerialBuilding, true},
        // Two back modes entered one from the other go back to each other.
        {"target esc, plane esc, enter", {kModePlanePick, kModeBuildToPoint}, "esc\nesc\nenter", 3,
         kModeBuildToPoint, true},
        {"tool unanswered", {kModePlaceFittingsStep, kModeInsertTubeJoint}, "", 1, kModeInsertTubeJoint, false},
        {"building unanswered", {kModeSerialBuilding}, "", 1, kModeSerialBuilding, false},
        {"target esc, plane unanswered", {kModePlanePick, kModeBuildToPoint}, "esc", 2, kModePlanePick, false},
    };
    std::vector<std::string> failures;
    Driver().SetFailureHandler([&failures](const std::string& text) { failures.push_back(text); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        failures.clear();
        m_command = std::make_unique<trmCmdPiping>();
        m_command->SetWizard(&m_wizard);
        Route().SetDrawContext(&m_context);
        Route().GetHeader().created.wYear = 2026;
        for (const INT mode : c.modes)
            Command().SwitchMode(mode);
        Script(c.script);
        trm::ClearEvents();
        ASSERT_EQ(Command().RunInteractive(), S_OK);
        INT prompts = 0;
        for (const std::string& event : trm::EventsOf("monitor"))
            prompts += event.starts_with("getInput \"") ? 1 : 0;
        EXPECT_EQ(prompts, c.prompts);
        EXPECT_EQ(State().mode, c.endMode);
        EXPECT_EQ(Command().CommitRequested(), c.committed);
        EXPECT_EQ(failures.size(), c.committed ? 0u : 1u);
    }
}

}  // namespace

namespace {

// The monitor's option flag follows the mode: on where objects under the cursor are looked at
// (a target point here), off in serial building; the sink is attached again on each change only.
TEST_F(PipingModesTest, TheMonitorOptionFollowsTheMode) {
    const INT a = Point(0, 0), b = Point(100, 0);
    State().currentIds[kCurrentPoint] = b;
    State().currentIds[kCurrentSegment] = Line(a, b);
    Route().GetHeader().created.wYear = 2026;
    Command().SwitchMode(kModeSerialBuilding);
    Command().SwitchMode(kModeBuildToPoint);
    Script("esc\nenter");
    trm::ClearEvents();
    ASSERT_EQ(Command().RunInteractive(), S_OK);
    std::vector<std::string> attached;
    for (const std::string& event : trm::EventsOf("monitor"))
        if (event.starts_with("setSink"))
            attached.push_back(event);
    EXPECT_EQ(attached, (std::vector<std::string>{"setSink sink options 1", "setSink sink options 0",
                                                  "setSink null options 0"}));
}

}  // namespace

namespace {

// A split point follows the grid and a locked value, and shows both distances; the value panel
// shows the side it edits.
TEST_F(PipingModesTest, TheSplitPointTakesTheGridAndALockedValue) {
    ASSERT_EQ(Command().CreateGraphics(), S_OK);
    const INT a = Point(0, 0), b = Point(100, 0);
    const INT line = Line(a, b);
    Route().RedrawSegment(line, true);
    gpTmDefParamManager->setValue(14155, TRMVariant(true), 0x8000);
    gpTmDefParamManager->setValue(14154, TRMVariant(10.0), 0x8000);
    State().mode = kModeSeparateSegment;
    PipeGeometryItem input;
    input.objectId = Route().GetGeometry().segments.PLookup(line)->drawnObjectId;
    input.cursorPoint = TmGePoint3d(37, 0, 0);
    const auto texts = [&] {
        std::vector<std::string> shown;
        trmGeomEntArray* arrows = Command().PreviewItem(kItemHandleArrows)->getGeometry(false);
        for (INT i = 0; i < arrows->GetSize(); ++i)
            shown.push_back(trm::ToUtf8(trm::View(arrows->ElementAt(i).AsDimArrow()->text)));
        return shown;
    };
    State().options[kMeasureFromStart] = 0;
    ASSERT_EQ(Input(input), 1);
    EXPECT_TRUE(State().trackPoint.isEqualTo(TmGePoint3d(30, 0, 0)));
    EXPECT_EQ(texts(), (std::vector<std::string>{"30.0", "70.0"}));
    EXPECT_EQ(m_wizard.valueText, u"70.0");
    EXPECT_TRUE(Command().PreviewItem(kItemHandlePoint)->isVisible());
    // Too near an end it stays Lmin away.
    input.cursorPoint = TmGePoint3d(99, 0, 0);
    gpTmDefParamManager->setValue(14155, TRMVariant(false), 0x8000);
    ASSERT_EQ(Input(input), 1);
    EXPECT_TRUE(State().trackPoint.isEqualTo(TmGePoint3d(95, 0, 0)));
    // A locked value is measured from the edited end.
    State().options[kMeasureFromStart] = 1;
    m_wizard.locks[57842] = u"12";
    ASSERT_EQ(Input(input), 1);
    EXPECT_TRUE(State().trackPoint.isEqualTo(TmGePoint3d(12, 0, 0)));
    EXPECT_EQ(m_wizard.valueText, u"12.0");
}

// The value panel shows the split point's distance even where no preview figures could be made.
TEST_F(PipingModesTest, TheSplitDistanceIsShownWithoutPreviewFigures) {
    const INT line = Line(Point(0, 0), Point(100, 0));
    gpTmDefParamManager->setValue(14155, TRMVariant(false), 0x8000);  // no grid
    State().mode = kModeSeparateSegment;
    State().currentIds[kPickedSegment] = line;
    State().geometry1 = Route().GetGeometry().segments.PLookup(line)->geometry;
    State().options[kMeasureFromStart] = 1;
    PipeGeometryItem input;
    input.cursorPoint = TmGePoint3d(37, 0, 0);
    ASSERT_EQ(Input(input), 1);
    EXPECT_EQ(m_wizard.valueText, u"37.0");
    EXPECT_TRUE(m_wizard.valueShown);
}

}  // namespace

namespace {

// A new route starts on what lies under the cursor: a line's or a cylinder's nearer end, a face
// under the cursor; Ctrl turns the direction round, and the marker shows while there is a start.
TEST_F(PipingModesTest, TheRouteStartFollowsTheGeometryUnderTheCursor) {
    ASSERT_EQ(Command().CreateGraphics(), S_OK);
    State().mode = kModeRouteStart;
    trmGeomEnt line, cylinder, plane;
    line.SetLineSeg(TmGeLineSeg3d(TmGePoint3d(0, 0, 0), TmGePoint3d(100, 0, 0)));
    cylinder.Create(kTrmGeomCylinder);
    cylinder.AsCylinder()->setData(TmGePoint3d(0, 0, 0), TmGeVector3d(0, 0, 1), 5.0, 50.0);
    plane = Face(TmGePoint3d(0, 0, 0), TmGeVector3d(0, 0, 1));
    struct Case {
        const char* name;
        trmGeomEnt geometry;
        TmGePoint3d cursor;
        bool ctrl;
        TmGePoint3d start;
        TmGeVector3d direction;
    };
    const Case cases[] = {
        {"the nearer end of a line", line, TmGePoint3d(90, 0, 0), false, TmGePoint3d(100, 0, 0), TmGeVector3d(1, 0, 0)},
        {"the same with Ctrl", line, TmGePoint3d(90, 0, 0), true, TmGePoint3d(100, 0, 0), TmGeVector3d(-1, 0, 0)},
        {"the top of a cylinder", cylinder, TmGePoint3d(0, 30, 45), false, TmGePoint3d(0, 0, 50), TmGeVector3d(0, 0, 1)},
        {"a face under the cursor", plane, TmGePoint3d(10, 20, 50), false, TmGePoint3d(10, 20, 0), TmGeVector3d(0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PipeGeometryItem input;
        input.cursorPoint = c.cursor;
        input.geometry = c.geometry;
        keybd_event(VK_CONTROL, 0, c.ctrl ? 0 : KEYEVENTF_KEYUP, 0);
        trm::PumpMessages();
        Input(input);
        keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
        trm::PumpMessages();
        EXPECT_TRUE(Command().StartPoint().isEqualTo(c.start)) << Command().StartPoint().x;
        EXPECT_TRUE(Command().StartDirection().normal().isEqualTo(c.direction));
        EXPECT_TRUE(Command().PreviewItem(kItemStartMarker)->isVisible());
        EXPECT_TRUE(Command().PreviewItem(kItemStartArrow)->isVisible());
    }
    PipeGeometryItem nothing;
    nothing.cursorPoint = TmGePoint3d(5, 5, 5);
    Input(nothing);
    EXPECT_FALSE(Command().PreviewItem(kItemStartMarker)->isVisible());
}

}  // namespace

namespace {

// The subroute modes offer only what they may touch: a protected segment is not erased, a locked
// one not locked again and a fixed lock not cleared, however it is picked. A refused pick leaves
// the selection waiting; nothing else picked, the mode goes back.
TEST_F(PipingModesTest, SubrouteModesRefuseWhatTheyMayNotTouch) {
    const struct {
        const char* name;
        INT mode;
        UINT flags;
        bool changed;
    } cases[] = {
        {"erase a free segment", kModeEraseSubroute, 0, true},
        {"erase a protected segment", kModeEraseSubroute, 0x2, false},
        {"lock a free segment", kModeLockSubroute, 0, true},
        {"lock a locked segment", kModeLockSubroute, 0x4, false},
        {"unlock a locked segment", kModeUnlockSubroute, 0x4, true},
        {"unlock a fixed lock", kModeUnlockSubroute, 0x1 | 0x4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is a run of its own.
        m_command = std::make_unique<trmCmdPiping>();
        m_command->SetWizard(&m_wizard);
        m_wizard.visible = true;
        Route().SetDrawContext(&m_context);
        Route().GetHeader().created.wYear = 2026;
        const INT a = Point(0, 0), b = Point(100, 0), end = Point(100, 100);
        Line(a, b);
        const INT segment = Line(b, end, c.flags);
        State().currentIds[kCurrentPoint] = end;
        State().currentIds[kCurrentSegment] = segment;
        // The segment stands in the host sketch as an object the user picks.
        TComPtr<ITmObject> item = gpTmObjManager->createObject(CLSID_TmParametricPart);
        ASSERT_EQ(gpTmObjManager->appendObject(item.Get()), S_OK);
        ASSERT_TRUE(Route().SetSegmentSketchIds(segment, item->getWorkID(), trmWorkID()));
        const trmWorkID picked = item->getWorkID();
        const std::string before = Tables();
        Command().SwitchMode(kModeSerialBuilding);
        Command().SwitchMode(c.mode);
        // The pick, then Esc ends the selection and Enter the run.
        Script("pick object " + std::to_string(ObjectNumber(picked)) + "\nesc\nenter");
        ASSERT_EQ(Command().RunInteractive(), S_OK);
        EXPECT_EQ(Tables() != before, c.changed);
    }
}

}  // namespace
