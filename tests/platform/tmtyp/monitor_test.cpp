// The input monitor: scripted moves, picks, keywords, typed values, Enter and Esc reaching the
// sink in order, the answers of both views, stopping a wait, and window messages pumped while
// a pick waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "testentity.h"
#include "tmtyp/context.h"
#include "tmtyp/monitor.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/testfixture.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/script.h"
#include "win/text.h"
#include "win/window.h"

namespace {

std::string PointText(const TmGePoint3d& point) {
    return std::to_string(static_cast<int>(point.x)) + "," + std::to_string(static_cast<int>(point.y)) + "," +
           std::to_string(static_cast<int>(point.z));
}

// Records what the monitor tells it; may stop the wait from a keyword.
class RecordingSink : public IUniEntMonitorSink {
public:
    HRESULT OnMonitorInput(PipeGeometryItem* input, BYTE* accept, void*) override {
        calls.push_back("input " + std::to_string(input->kind) + " " + PointText(input->cursorPoint) +
                        (input->objectId.IsNull() ? "" : " object"));
        *accept = acceptAnswer;
        return S_OK;
    }

    bool onKeyword(INT itemId, LPCWSTR text) override {
        calls.push_back("keyword " + std::to_string(itemId) + " " + trm::ToUtf8(trm::View(text)));
        if (stopOnKeyword)
            stopOnKeyword->cancelInput();
        return true;
    }

    std::vector<std::string> calls;
    IEntityMonitor* stopOnKeyword = nullptr;
    BYTE acceptAnswer = 1;
};

class MonitorTest : public trm::test::DocumentTest {
protected:
    IEntityMonitor* Monitor() { return gpTmContext->getDrawContext(); }
    ITmDrawContext* DrawContext() { return gpTmContext->getDrawContext(); }

    // A test entity appended to the active document (number 1, 2, ... in append order).
    TestEntity* AppendEntity() {
        auto* entity = new TestEntity;
        EXPECT_EQ(gpTmObjManager->appendObject(entity), S_OK);
        entity->Release();
        return entity;
    }

    RecordingSink m_sink;
};

constexpr const WCHAR* kPipeKeywords = u"1;301;303\nFitting\nF;304\nView\nV";

TEST_F(MonitorTest, InputsReachTheSinkInOrderUntilThePick) {
    Script("move 1,2,0\nmove 3,4,0\nkeyword f\ntype \"12.5\"\npick 5,6,0");
    IEntityMonitor* monitor = Monitor();
    ASSERT_NE(monitor, nullptr);
    monitor->setSink(&m_sink);
    monitor->setKeywords(640, kPipeKeywords);

    PipeGeometryItem input;
    INT kind = -7;
    EXPECT_EQ(monitor->getInput(u"Select length", 1, &input, 0, &kind), kTmInputPicked);

    EXPECT_EQ(kind, kTmInputPick);
    EXPECT_EQ(m_sink.calls, (std::vector<std::string>{"input 0 1,2,0", "input 0 3,4,0", "keyword 303 Fitting",
                                                      "keyword -1 12.5", "input 1 5,6,0"}));
    EXPECT_EQ(input.kind, kTrmGeomPoint);
    EXPECT_EQ(PointText(input.pickPoint), "5,6,0");
    EXPECT_TRUE(input.objectId.IsNull());
    EXPECT_EQ(EventsOf("monitor"),
              (std::vector<std::string>{"setSink sink no options", "setKeywords 640 \"1;301;303\\nFitting\\nF;304\\nView\\nV\"",
                                        "getInput \"Select length\" 0x1 0", "move 1,2,0", "move 3,4,0",
                                        "keyword 303 \"Fitting\"", "type \"12.5\"", "pick 5,6,0", "getInput -> 0"}));
}

TEST_F(MonitorTest, EnterEscAndPickEndTheWaitWithTheirAnswers) {
    struct Case {
        const char* script;
        INT result;
        INT kind;
    };
    const Case cases[] = {
        {"enter", kTmInputFinished, kTmInputEnter},
        {"esc", kTmInputCancelled, kTmInputEsc},
        {"pick 1,1,1", kTmInputPicked, kTmInputPick},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Script(c.script);
        INT kind = 0;
        EXPECT_EQ(Monitor()->getInput(u"", 0, nullptr, 0, &kind), c.result);
        EXPECT_EQ(kind, c.kind);
    }
    // Without a record, a kind or a sink the input is still answered.
    Script("pick 2,2,2");
    EXPECT_EQ(Monitor()->getInput(nullptr, 0, nullptr, 0, nullptr), kTmInputPicked);
}

// A wait the script leaves unanswered is reported and given up: not the answer of a person's Esc,
// so that a command whose cancel stays in its loop can tell that no answer will ever come. Both
// views end so; the status is negative, a cancel to the callers that take any negative as one.
TEST_F(MonitorTest, AnUnansweredWaitIsReportedAndEndsAborted) {
    std::vector<std::string> failures;
    Driver().SetFailureHandler([&failures](const std::string& text) { failures.push_back(text); });
    INT kind = -7;
    EXPECT_EQ(Monitor()->getInput(u"Select fitting marker", 1, nullptr, 1, &kind), kTmInputAborted);
    EXPECT_EQ(kind, 0);
    SpcPickContext pick;
    EXPECT_EQ(DrawContext()->getPoint(u"First point", 1, &pick, 0, 0), kTmInputAborted);
    EXPECT_EQ(pick.pointDelivered, 0);
    EXPECT_LT(kTmInputAborted, 0);
    EXPECT_EQ(failures, (std::vector<std::string>{
                            "unanswered: monitor input \"Select fitting marker\"; the script is played out",
                            "unanswered: monitor input \"First point\"; the script is played out"}));
    const std::vector<std::string> events = EventsOf("monitor");
    EXPECT_EQ(std::count(events.begin(), events.end(), "given up"), 2);
}

TEST_F(MonitorTest, CancelInputFromTheSinkStopsOnlyThatWait) {
    Script("keyword View\npick 1,0,0");
    IEntityMonitor* monitor = Monitor();
    EXPECT_EQ(monitor->cancelInput(), S_FALSE);  // nothing waits: nothing to stop later either
    m_sink.stopOnKeyword = monitor;
    monitor->setSink(&m_sink, nullptr);
    monitor->setKeywords(128, kPipeKeywords);

    INT kind = -1;
    EXPECT_EQ(monitor->getInput(u"Select view", 1, nullptr, 0, &kind), kTmInputStopped);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(monitor->getInput(u"Select view", 1, nullptr, 0, &kind), kTmInputPicked);
    EXPECT_EQ(m_sink.calls, (std::vector<std::string>{"keyword 304 View", "input 1 1,0,0"}));
}

TEST_F(MonitorTest, OptionsBlocksOfBothLayoutsAreTakenAndLogged) {
    PipeEndFlags flags;
    flags.flag1 = 0;
    MonitorOptions options;
    EXPECT_EQ(Monitor()->attachSink(&m_sink, flags), S_OK);
    EXPECT_EQ(Monitor()->setSink(&m_sink, &options), S_OK);
    EXPECT_EQ(EventsOf("monitor"), (std::vector<std::string>{"setSink sink options 0", "setSink sink options 1"}));

    // The gear-table block: 20 bytes with the mode at byte 12 and the flags at 16 and 17.
    const auto* bytes = reinterpret_cast<const BYTE*>(&options);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[12], 1);
    EXPECT_EQ(bytes[16], 1);
    EXPECT_EQ(bytes[17], 1);
}

TEST_F(MonitorTest, ObjectPickCarriesTheObjectAndWhatItPresents) {
    AppendEntity();
    TestEntity* second = AppendEntity();
    PipeGeometryItem plane;
    plane.kind = kTrmGeomPlane;
    plane.vector1 = TmGeVector3d(0, 0, 1);
    trm::SetPickRecord(second->getWorkID(), plane);
    Script("pick object 2\npick object 1\npick 3,3,0\npick object last 5,6,0\npick object last-1");
    IEntityMonitor* monitor = Monitor();
    monitor->setSink(&m_sink);
    trmWorkIDArray work;
    work.Add(second->getWorkID());
    monitor->setWorkIds(work);

    PipeGeometryItem input;
    EXPECT_EQ(monitor->getInput(u"Select new XY-plane", 0x10000, &input, 0, nullptr), kTmInputPicked);
    EXPECT_EQ(input.kind, kTrmGeomPlane);
    EXPECT_EQ(input.objectId, second->getWorkID());
    EXPECT_EQ(input.vector1.z, 1.0);
    EXPECT_EQ(monitor->getPickedObject(), static_cast<ITmObject*>(second));

    // An object that presents nothing is picked with kind 0; a point pick picks no object.
    EXPECT_EQ(monitor->getInput(u"", 1, &input, 0, nullptr), kTmInputPicked);
    EXPECT_EQ(input.kind, kTrmGeomNone);
    EXPECT_FALSE(input.objectId.IsNull());
    EXPECT_EQ(monitor->getInput(u"", 1, &input, 0, nullptr), kTmInputPicked);
    EXPECT_EQ(monitor->getPickedObject(), nullptr);
    EXPECT_EQ(trm::MonitorContextObjects().size(), 1u);
    // "last" is the object appended last, whatever its number; "last-1" the one before it.
    EXPECT_EQ(monitor->getInput(u"", 1, &input, 0, nullptr), kTmInputPicked);
    EXPECT_EQ(input.objectId, second->getWorkID());
    EXPECT_TRUE(input.cursorPoint.isEqualTo(TmGePoint3d(5, 6, 0)));
    EXPECT_EQ(monitor->getInput(u"", 1, &input, 0, nullptr), kTmInputPicked);
    EXPECT_NE(input.objectId, second->getWorkID());
    EXPECT_FALSE(input.objectId.IsNull());
}

TEST_F(MonitorTest, DrawContextAnswersPointsKeywordsAndCancel) {
    TestEntity* leader = AppendEntity();
    TrmHashsetEx<trmWorkID> excluded;
    excluded.SetAt(leader->getWorkID(), leader->getWorkID());
    Script("move 1,1,0\nkeyword horizontal\npick object 1\nenter\nesc");
    ITmDrawContext* context = DrawContext();
    ASSERT_NE(context, nullptr);
    SpcPickContext tracked;
    context->setMonitor(&m_sink, &tracked);
    context->setExcludedIds(excluded);
    context->setKeywords(1, u"1;2;1\nVertical\nVertical;2\nHorizontal\nHorizontal;");

    SpcPickContext record;
    EXPECT_EQ(context->getPoint(u"Select first point", 1, &record, 0, 0), kTmKeywordTyped);
    EXPECT_EQ(context->getKeyword(), 2);
    EXPECT_EQ(PointText(tracked.cursorPoint), "1,1,0");

    // The excluded object gives only its point.
    EXPECT_EQ(context->getPoint(u"Select first point", 1, &record, 0, 0), 0);
    EXPECT_TRUE(record.pointDelivered);
    EXPECT_TRUE(record.objectId.IsNull());

    EXPECT_EQ(context->getPoint(u"Select next point", 1, &record, 0, 0), kTmInputFinished);
    EXPECT_FALSE(record.pointDelivered);
    EXPECT_LT(context->getPoint(u"Select next point", 1, &record, 0, 0), 0);
    EXPECT_EQ(m_sink.calls, (std::vector<std::string>{"input 0 1,1,0", "keyword 2 Horizontal", "input 1 0,0,0"}));
}

// A script's move names the object the cursor passes over, by its number or counted from the
// last one.
TEST_F(MonitorTest, MovesOverObjectsShowTheObjectUnderTheCursorUnlessExcluded) {
    TestEntity* part = AppendEntity();
    Script("move object last 2,0,0\nesc\nmove object 1 2,0,0\nesc");
    ITmDrawContext* context = DrawContext();
    context->setMonitor(&m_sink, nullptr);
    SpcPickContext record;
    EXPECT_LT(context->getPoint(u"Select first point", 1, &record, 0, 0), 0);

    TrmHashsetEx<trmWorkID> excluded;
    excluded.SetAt(part->getWorkID(), part->getWorkID());
    context->setExcludedIds(excluded);
    EXPECT_LT(context->getPoint(u"Select first point", 1, &record, 0, 0), 0);
    EXPECT_EQ(m_sink.calls, (std::vector<std::string>{"input 0 2,0,0 object", "input 0 2,0,0"}));
    EXPECT_EQ(context->getPickedObject(), nullptr);
}

// Each input tells the view it was given in; a part under the cursor tells its name.
// A part drawn in no lines (a 3D tube) is picked by its body: the face of the straight run
// nearest the pick, a cylinder from the run's start at the tube's radius; an elbow by the leg
// under the cursor.
TEST_F(MonitorTest, APartWithoutDrawnLinesIsPickedByItsBody) {
    const auto addPart = [](const TmGePoint3d& origin, const TmGeVector3d& x) {
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
        auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(object.Get());
        part->origin = origin;
        part->xAxis = x;
        EXPECT_EQ(gpTmObjManager->appendObject(part), S_OK);
        return part;
    };
    ITmIfaceEB98CA4F* tube = addPart(TmGePoint3d(100, 0, 0), TmGeVector3d(1, 0, 0));
    TmParamItem item;
    item.SetName(u"Dn");
    item.SetDouble(16);
    tube->setParam(item);
    item.SetName(u"pntEnd");
    item.SetPoint(TmGePoint3d(500, 0, 0));
    tube->setParam(item);
    ITmIfaceEB98CA4F* elbow = addPart(TmGePoint3d(0, 0, 0), TmGeVector3d(1, 0, 0));
    item.SetName(u"Dn");
    item.SetDouble(20);
    elbow->setParam(item);
    for (const auto& [name, x, y, dx, dy] :
         {std::tuple{u"WP1", 0.0, -50.0, 0.0, -1.0}, std::tuple{u"WP2", 50.0, 0.0, 1.0, 0.0}}) {
        item.SetName(name);
        item.point = TmGePoint3d(x, y, 0);
        item.vector = TmGeVector3d(dx, dy, 0);
        item.kind = kTmParamPointVector;
        elbow->setParam(item);
    }
    Script("pick object 1 300,8,0\npick object 2 30,0,0");
    PipeGeometryItem input;
    ASSERT_EQ(Monitor()->getInput(u"", 0x20101, &input, 0, nullptr), kTmInputPicked);
    ASSERT_EQ(input.kind, kTrmGeomCylinder);
    const trmCylinder* face = input.geometry.AsCylinder();
    ASSERT_TRUE(face);
    EXPECT_TRUE(face->baseCenter().isEqualTo(TmGePoint3d(100, 0, 0)));
    EXPECT_TRUE(face->axis().isEqualTo(TmGeVector3d(1, 0, 0)));
    EXPECT_DOUBLE_EQ(face->radius(), 8);
    EXPECT_DOUBLE_EQ(face->height(), 400);
    EXPECT_EQ(input.objectId, tube->getWorkID());

    ASSERT_EQ(Monitor()->getInput(u"", 0x20101, &input, 0, nullptr), kTmInputPicked);
    ASSERT_EQ(input.kind, kTrmGeomCylinder);
    EXPECT_TRUE(input.geometry.AsCylinder()->baseCenter().isEqualTo(TmGePoint3d(50, 0, 0)));
    EXPECT_TRUE(input.geometry.AsCylinder()->axis().isEqualTo(TmGeVector3d(-1, 0, 0)));
}

// A parametric part appended to the document at a frame, with its number parameters.
ITmIfaceEB98CA4F* AddPart(const TmGePoint3d& origin, const TmGeVector3d& x, const TmGeVector3d& y,
                          std::initializer_list<std::pair<LPCWSTR, double>> numbers) {
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
    auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(object.Get());
    part->origin = origin;
    part->xAxis = x;
    part->yAxis = y;
    for (const auto& [name, value] : numbers) {
        TmParamItem item;
        item.SetName(name);
        item.SetDouble(value);
        part->setParam(item);
    }
    EXPECT_EQ(gpTmObjManager->appendObject(part), S_OK);
    return part;
}

void SetPoint(ITmIfaceEB98CA4F& part, LPCWSTR name, const TmGePoint3d& point, const TmGeVector3d* direction = nullptr) {
    TmParamItem item;
    item.SetName(name);
    item.SetPoint(point);
    if (direction) {
        item.vector = *direction;
        item.kind = kTmParamPointVector;
    }
    part.setParam(item);
}

// Asked for a plane, a part's body answers with the planar face nearest the pick (a tube's end,
// a fitting's port face), facing out; asked for a line, with the line of its axis sketch nearest
// the pick and that line's direction. Asked for neither, the body's run is picked as before.
TEST_F(MonitorTest, AFaceOrALineAskedForIsTheBodysFaceOrItsSketchsLine) {
    ITmIfaceEB98CA4F* tube = AddPart(TmGePoint3d(100, 0, 0), TmGeVector3d(1, 0, 0), TmGeVector3d(0, 1, 0), {{u"Dn", 16}});
    SetPoint(*tube, u"pntEnd", TmGePoint3d(500, 0, 0));
    ITmIfaceEB98CA4F* angle = AddPart(TmGePoint3d(), TmGeVector3d(1, 0, 0), TmGeVector3d(0, 1, 0), {{u"Dn", 20}});
    const TmGeVector3d down(0, -1, 0), east(1, 0, 0);
    SetPoint(*angle, u"WP1", TmGePoint3d(0, -50, 0), &down);
    SetPoint(*angle, u"WP2", TmGePoint3d(50, 0, 0), &east);
    struct Case {
        const char* pick;
        DWORD filter;
        ITmIfaceEB98CA4F* part;
        INT kind;
        TmGePoint3d at;      // a point of the face or the line
        TmGeVector3d along;  // the face's normal, or the line's direction (either way)
    };
    const Case cases[] = {
        {"pick object 1 95,3,0", 0x10000, tube, kTrmGeomPlane, TmGePoint3d(100, 0, 0), TmGeVector3d(-1, 0, 0)},
        {"pick object 1 498,-2,1", 0x10000, tube, kTrmGeomPlane, TmGePoint3d(500, 0, 0), TmGeVector3d(1, 0, 0)},
        {"pick object 2 2,-51,0", 0x10000, angle, kTrmGeomPlane, TmGePoint3d(0, -50, 0), TmGeVector3d(0, -1, 0)},
        {"pick object 2 1,-20,0", 256, angle, kTrmGeomLineSeg, TmGePoint3d(0, -50, 0), TmGeVector3d(0, 1, 0)},
        {"pick object 2 30,1,0", 256, angle, kTrmGeomLineSeg, TmGePoint3d(50, 0, 0), TmGeVector3d(1, 0, 0)},
        {"pick object 1 100,6,0", 256, tube, kTrmGeomLineSeg, TmGePoint3d(100, 0, 0), TmGeVector3d(0, 1, 0)},
    };
    for (const Case& c : cases) {
        Script(c.pick);
        PipeGeometryItem input;
        ASSERT_EQ(Monitor()->getInput(u"", c.filter, &input, 0, nullptr), kTmInputPicked) << c.pick;
        EXPECT_EQ(input.objectId, c.part->getWorkID()) << c.pick;
        ASSERT_EQ(input.kind, c.kind) << c.pick;
        if (c.kind == kTrmGeomPlane) {
            ASSERT_TRUE(input.geometry.AsPlane()) << c.pick;
            EXPECT_TRUE(input.plane.normal().isEqualTo(c.along)) << c.pick;
            EXPECT_TRUE(input.geometry.AsPlane()->normal().isEqualTo(c.along)) << c.pick;
            EXPECT_NEAR(input.plane.distanceTo(c.at), 0, 1e-9) << c.pick;
            continue;
        }
        const TmGeLineSeg3d* line = input.geometry.AsLineSeg();
        ASSERT_TRUE(line) << c.pick;
        EXPECT_TRUE(input.vector1.isParallelTo(c.along)) << c.pick;
        EXPECT_NEAR(line->closestPointTo(c.at).distanceTo(c.at), 0, 1e-9) << c.pick;
    }
    Script("pick object 1 300,8,0");
    PipeGeometryItem input;
    ASSERT_EQ(Monitor()->getInput(u"", 0x60000, &input, 0, nullptr), kTmInputPicked);
    EXPECT_EQ(input.kind, kTrmGeomCylinder);
}

// The path record of a pipe part: the 52-byte header of a versioned record (count at byte 8,
// size at 12) and corner entries of 36 bytes (x, y, z, radius, attribute) in the part's frame.
void WriteCornerRecord(ITmIfaceEB98CA4F& part, const std::vector<std::array<double, 4>>& corners) {
    const UINT count = static_cast<UINT>(corners.size());
    const INT size = static_cast<INT>(52 + 36 * corners.size());
    part.exData.SetSize(size);
    std::memset(part.exData.GetData(), 0, static_cast<size_t>(size));
    std::memcpy(part.exData.GetData() + 8, &count, sizeof count);
    std::memcpy(part.exData.GetData() + 12, &size, sizeof size);
    const INT version = 2;
    std::memcpy(part.exData.GetData() + 32, &version, sizeof version);
    for (size_t i = 0; i < corners.size(); ++i)
        std::memcpy(part.exData.GetData() + 52 + 36 * i, corners[i].data(), 4 * sizeof(double));
}

// A bent pipe off every route is picked by the run of its own path: near its first straight the
// pick finds that straight, from the start to where the bend begins, and near its last the last,
// in the model as the part's frame places the record's corners.
TEST_F(MonitorTest, ABentPipesBodyFollowsItsPathRecord) {
    // The frame turns the record's X onto the model's Y: the corners (0,0), (100,0) with a bend of
    // 20, (100,100) lie at (0,200), (0,300), (-100,300).
    ITmIfaceEB98CA4F* pipe =
        AddPart(TmGePoint3d(0, 200, 0), TmGeVector3d(0, 1, 0), TmGeVector3d(-1, 0, 0), {{u"Dn", 16}});
    SetPoint(*pipe, u"pntEnd", TmGePoint3d(-100, 300, 0));
    WriteCornerRecord(*pipe, {{0, 0, 0, 0}, {100, 0, 0, 20}, {100, 100, 0, 0}});
    Script("pick object 1 3,230,0\npick object 1 -70,297,0");
    PipeGeometryItem input;
    ASSERT_EQ(Monitor()->getInput(u"", 0x60000, &input, 0, nullptr), kTmInputPicked);
    ASSERT_EQ(input.kind, kTrmGeomCylinder);
    const trmCylinder* run = input.geometry.AsCylinder();
    EXPECT_TRUE(run->baseCenter().isEqualTo(TmGePoint3d(0, 200, 0)));
    EXPECT_TRUE(run->axis().isEqualTo(TmGeVector3d(0, 1, 0)));
    EXPECT_NEAR(run->height(), 80, 1e-9);
    ASSERT_EQ(Monitor()->getInput(u"", 0x60000, &input, 0, nullptr), kTmInputPicked);
    ASSERT_EQ(input.kind, kTrmGeomCylinder);
    run = input.geometry.AsCylinder();
    EXPECT_TRUE(run->baseCenter().isEqualTo(TmGePoint3d(-20, 300, 0)));
    EXPECT_TRUE(run->axis().isEqualTo(TmGeVector3d(-1, 0, 0)));
    EXPECT_NEAR(run->height(), 80, 1e-9);
}

TEST_F(MonitorTest, InputsCarryTheirViewDirectionAndPartsTheirName) {
    struct ViewSink : IUniEntMonitorSink {
        HRESULT OnMonitorInput(PipeGeometryItem* input, BYTE*, void*) override {
            directions.push_back(input->view ? input->view->getViewDirection() : TmGeVector3d());
            TComQIPtr<ITmNamedObject> named(static_cast<IUnknown*>(gpTmObjManager->getObject(input->objectId)));
            if (named)
                named->getName(hovered);
            return S_OK;
        }
        std::vector<TmGeVector3d> directions;
        TrmStringW hovered;
    } sink;
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
    dynamic_cast<ITmIfaceEB98CA4F*>(object.Get())->name = u"Flange";
    gpTmObjManager->appendObject(object.Get());

    Script("move 1,2,0\nmove 1,2,0 view 0,-1,0\npick object 1 view 1, 0, 0");
    Monitor()->setSink(&sink);
    PipeGeometryItem input;
    EXPECT_EQ(Monitor()->getInput(u"Select point", 1, &input, 0, nullptr), kTmInputPicked);
    EXPECT_EQ(sink.directions, (std::vector<TmGeVector3d>{TmGeVector3d(0, 0, -1), TmGeVector3d(0, -1, 0),
                                                          TmGeVector3d(1, 0, 0)}));
    EXPECT_EQ(sink.hovered, u"Flange");

    std::vector<trm::ScriptAction> actions;
    std::string error;
    EXPECT_FALSE(trm::ParseScript("move 1,2,0 view 0,0,0", actions, error)) << "a view needs a direction";
    EXPECT_NE(error.find("view takes a direction"), std::string::npos) << error;
    EXPECT_FALSE(trm::ParseScript("pick 1,2,0 view", actions, error));
}

TEST_F(MonitorTest, TestStateReadsTheStateWord) {
    EXPECT_FALSE(DrawContext()->testState(16));
    trm::SetMonitorState(16);
    EXPECT_TRUE(DrawContext()->testState(16));
    EXPECT_FALSE(DrawContext()->testState(1));
}

TEST_F(MonitorTest, BothViewsAreOneObjectHeldAsCallersHoldIt) {
    TObjPtr<IEntityMonitor> monitor;
    monitor = gpTmContext->getDrawContext();
    ASSERT_NE(monitor.Get(), nullptr);
    TComQIPtr<ITmDrawContext> context(gpTmContext->getDrawContext());
    ASSERT_NE(context.p, nullptr);
    void* asContext = nullptr;
    ASSERT_EQ(monitor->QueryInterface(IID_ITmDrawContext, &asContext), S_OK);
    EXPECT_EQ(asContext, context.p);
    context->Release();
    EXPECT_EQ(static_cast<IEntityMonitor*>(context.p), monitor.Get());
}

TEST_F(MonitorTest, EntityMonitorRefreshesItsEntityAndPassesQuestionsOn) {
    TestEntity* entity = AppendEntity();
    IEntityMonitor* monitor = nullptr;
    ASSERT_EQ(trmCreateEntityMonitor(entity, &monitor), S_OK);
    EXPECT_EQ(entity->monitor(), static_cast<IUnknown*>(monitor));

    EXPECT_EQ(monitor->refresh(), S_OK);
    EXPECT_EQ(monitor->update(), S_OK);
    EXPECT_EQ(entity->platformPart()->refreshCount(), 2);

    void* asEntity = nullptr;
    ASSERT_EQ(monitor->QueryInterface(IID_ITmEntity, &asEntity), S_OK);
    EXPECT_EQ(asEntity, static_cast<ITmEntity*>(entity));
    entity->Release();
    // An id neither knows is refused without going round in circles.
    void* unknown = nullptr;
    EXPECT_EQ(monitor->QueryInterface(trmMakeClassId(0x4242, 0x0001), &unknown), E_NOINTERFACE);

    monitor->Release();
    EXPECT_EQ(entity->monitor(), nullptr);
}

// ---- Window messages pumped while a pick waits ----

constexpr UINT kToolMessage = WM_APP + 1;
IEntityMonitor* gStopTarget = nullptr;
int gToolMessages = 0;

LRESULT CALLBACK ToolWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kToolMessage)
        return DefWindowProcW(window, message, wParam, lParam);
    ++gToolMessages;
    if (wParam == 1 && gStopTarget)
        gStopTarget->cancelInput();
    return 0;
}

TEST_F(MonitorTest, PostedWindowMessagesRunInsideThePickLoop) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ToolWindowProc;
    windowClass.lpszClassName = u"MonitorTestTool";
    RegisterClassW(&windowClass);
    HWND tool = CreateWindowExW(0, u"MonitorTestTool", u"Tool", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(tool, nullptr);
    gStopTarget = Monitor();
    gToolMessages = 0;

    // The driver acts on the tool window twice: a message that only counts, then one whose
    // handler stops the wait, as a modeless dialog's tool button does.
    for (WPARAM stop : {0, 1}) {
        Driver().OnMonitorInput([tool, stop](const trm::MonitorWait&) {
            PostMessageW(tool, kToolMessage, stop, 0);
            trm::MonitorAnswer answer;
            answer.kind = trm::MonitorAnswer::Kind::Pumped;
            return answer;
        });
    }
    INT kind = -1;
    EXPECT_EQ(Monitor()->getInput(u"Select fitting for connection", 0x7FFF03, nullptr, 0, &kind), kTmInputStopped);
    EXPECT_EQ(gToolMessages, 2);
    EXPECT_EQ(kind, 0);

    DestroyWindow(tool);
    gStopTarget = nullptr;
}

// A modeless tool dialog whose button stops the pending pick, as the 3D pipe dialogs do.
constexpr int kPlaneTool = 1001;

INT_PTR CALLBACK ToolDialogProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message != WM_COMMAND || LOWORD(wParam) != kPlaneTool)
        return FALSE;
    ++gToolMessages;
    if (gStopTarget)
        gStopTarget->cancelInput();
    return TRUE;
}

HWND CreateToolDialog() {
    trm::DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_VISIBLE | DS_MODALFRAME;
    dialog.cx = 100;
    dialog.cy = 40;
    dialog.caption = u"Pipe tools";
    trm::DialogControlTemplate button;
    button.style = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
    button.x = 10;
    button.y = 10;
    button.cx = 50;
    button.cy = 14;
    button.id = kPlaneTool;
    button.className = u"Button";
    button.text.name = u"Plane";
    dialog.controls.push_back(button);
    return trm::CreateDialogFromTemplate(nullptr, dialog, nullptr, ToolDialogProc, 0);
}

TEST_F(MonitorTest, ModelessDialogActsInsideThePickLoop) {
    HWND tools = CreateToolDialog();
    ASSERT_NE(tools, nullptr);
    gStopTarget = Monitor();
    gToolMessages = 0;
    m_sink.stopOnKeyword = nullptr;
    Monitor()->setSink(&m_sink);

    // The person moves the cursor, then presses the dialog's tool button: the wait ends as
    // stopped; the next prompt takes the pick.
    Script("move 1,1,0\ndialog \"Pipe tools\"\n  click 1001\nend\npick 2,2,0");
    INT kind = -1;
    EXPECT_EQ(Monitor()->getInput(u" ", 1, nullptr, 0, &kind), kTmInputStopped);
    EXPECT_EQ(gToolMessages, 1);
    EXPECT_EQ(Monitor()->getInput(u"Select new XY-plane", 0x10000, nullptr, 0, &kind), kTmInputPicked);
    EXPECT_EQ(m_sink.calls, (std::vector<std::string>{"input 0 1,1,0", "input 1 2,2,0"}));

    DestroyWindow(tools);
    gStopTarget = nullptr;
}

}  // namespace
