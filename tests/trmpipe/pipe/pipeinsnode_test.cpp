// The insert-node command as scripted sessions on a DWG-type host: which picks it accepts, the
// typed distance, a refused node and the catalogue again, the node's ports, the cut of the
// picked pipe and the second pipe for the path layouts, the question when the second pipe
// cannot be built (undo or keep), the nipple and nut, the kits of internal-cone pipes, and
// parameter 1051 around the command.
#include <gtest/gtest.h>

#include <bit>
#include <functional>

#include "pipe/pipeinsnode.h"
#include "pipe_test_support.h"
#include "tmtyp/context.h"
#include "tmtyp/defparams.h"
#include "tmtyp/monitor.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/tempdisplay.h"
#include "tmtyp/threed.h"
#include "win/eventlog.h"
#include "win/module.h"
#include "win/text.h"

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
    static double Length(const PipePart& part) {
        TmParamItem item;
        return part->parameters.Find(u"rPipeLen", item) ? item.number : -1.0;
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
        const bool fromPathM2 = points.empty();
        for (INT i = 0; fromPathM2 && i < tools->m_PathM2.GetSize(); ++i) {
            const TmPathPointM2& e = tools->m_PathM2.GetData()[i];
            points.push_back(P(e.x, e.y, e.z));
        }
        return points;
    }
    // The parts of the document, in their order, that pass `wanted`.
    std::vector<PipePart> PartsWhere(const std::function<bool(const PipePart&)>& wanted) {
        std::vector<PipePart> found;
        const trmWorkIDArray ids = Document()->objectIds();
        for (INT i = 0; i < ids.GetSize(); ++i) {
            PipePart part(gpTmObjManager->getObject(ids.GetData()[i]));
            if (part && wanted(part))
                found.push_back(part);
        }
        return found;
    }
    // The parts of the document with that "strTheName".
    std::vector<PipePart> Named(LPCWSTR name) {
        return PartsWhere([name](const PipePart& part) {
            TmParamItem item;
            return part->parameters.Find(u"strTheName", item) && item.text == name;
        });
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
    // The lengths the parts show follow their paths: the first pipe's 100 up to the node.
    EXPECT_NEAR(Length(pipe), 100, 1e-6);
    // The second one runs at least from its start to the old end, its bends cutting the corners
    // of its polyline.
    double corners = 0;
    for (size_t i = 1; i < second.size(); ++i)
        corners += second[i].distanceTo(second[i - 1]);
    EXPECT_LT(Length(pipes[1]), corners);
    EXPECT_GT(Length(pipes[1]), second.front().distanceTo(second.back()));
}

// The same split for each path layout: point paths (2 and 4) and the polyline with arcs (3),
// whose axis runs through all its entries.
TEST_F(InsertNode, EveryLayoutIsCutAndRefitted) {
    for (INT version : {2, 3, 4}) {
        PipePart pipe = CataloguePipe(version, {{-100, 0, 0, 0}, {200, 0, 0, 40}, {200, 300, 0, 0}});
        AxisLineUnderPicks(pipe, P(-100, 0, 0), P(160, 0, 0));
        Script(Pick(pipe) + Distance(nullptr) + "menu \"2ExtCone\"\nesc\nanswer 57714 no");
        RunInsertNodeCommand(TRMVariant());
        ExpectPoints(PathOf(pipe->getWorkID()), {P(-100, 0, 0), P()}, ("first pipe " + std::to_string(version)).c_str());
        const std::vector<PipePart> pipes = Named(u"PipeWithExternalCone");
        ASSERT_EQ(pipes.size(), 2u) << version;
        const std::vector<P> second = PathOf(pipes.back()->getWorkID());
        ASSERT_GE(second.size(), 3u) << version;
        EXPECT_TRUE(second.front().isEqualTo(P(20, 20, 0))) << version;
        EXPECT_TRUE(second.back().isEqualTo(P(200, 300, 0))) << version;
        if (version == 3) {
            TObjPtr<CManipulationTools> tools = Open(const_cast<PipePart&>(pipes.back()));
            ASSERT_EQ(tools->ReadPath(), S_OK);
            EXPECT_TRUE(IsTangentChain(tools->m_PathM2));
        }
        ClearDocument();
    }
}

// Picks closer than the minimum straight (32) to an end of the straight are refused in words,
// pipes of other names are not taken; a typed distance is taken only between 32 and the straight's length
// less 32, with a point or a comma: any other is named and asked again, and Cancel then keeps
// the picked distance.
TEST_F(InsertNode, PicksAndTypedDistances) {
    struct Case {
        const char* at;
        const char* typed;
        LPCWSTR name;
        bool placed;
        double x;
        const char* refusal = nullptr;  // the words the refused pick or distance is named in
    };
    const Case cases[] = {
        {"0,0,0", nullptr, u"PipeWithExternalCone", true, 0},
        {"0,0,0", "50", u"PipeWithExternalCone", true, -50},
        {"0,0,0", "50,5", u"PipeWithExternalCone", true, -49.5},
        {"0,0,0", "20", u"PipeWithExternalCone", true, 0, "the value \\\"20\\\" is not taken, for at least 32 is needed"},
        {"0,0,0", "380", u"PipeWithExternalCone", true, 0, "the value \\\"380\\\" is not taken, for at most 368 fits"},
        {"0,0,0", "nan", u"PipeWithExternalCone", true, 0, "the text \\\"nan\\\" is not a finite number"},
        {"0,0,0", "", u"PipeWithExternalCone", true, 0, "No value was typed: the field is empty."},
        {"0,0,0", "368", u"PipeWithExternalCone", true, 268},
        {"-90,0,0", nullptr, u"PipeWithExternalCone", false, 0, "the point picked is 10 from an end of the straight"},
        {"290,0,0", nullptr, u"PipeWithExternalCone", false, 0, "the point picked is 10 from an end of the straight"},
        {"0,0,0", nullptr, u"PipeWithFlanges", false, 0},
    };
    for (const Case& c : cases) {
        PipePart pipe = CataloguePipe(2, {{-100, 0, 0, 0}, {300, 0, 0, 0}});
        TmParamItem name;
        name.SetName(u"strTheName");
        name.SetText(c.name);
        pipe->setParam(name);
        AxisLineUnderPicks(pipe, P(-100, 0, 0), P(300, 0, 0));
        std::string script = Pick(pipe, c.at);
        if (c.refusal && c.placed)
            script += Distance(c.typed) + "answer \"" + c.refusal + "\" ok\n" + Distance(nullptr);
        else if (c.placed)
            script += Distance(c.typed);
        else if (c.refusal)
            script += "answer \"" + std::string(c.refusal) + "\" ok\n";
        if (c.placed)
            script += "menu \"2ExtCone\"\nesc\nanswer 57714 no";
        Script(script);
        const HRESULT status = RunInsertNodeCommand(TRMVariant());
        EXPECT_EQ(status, !c.placed && c.refusal ? E_ACCESSDENIED : S_OK) << c.at;
        const std::vector<PipePart> nodes = Named(u"2ExtCone");
        ASSERT_EQ(nodes.size(), c.placed ? 2u : 1u) << c.at << " " << (c.typed ? c.typed : "");
        if (c.placed) {
            EXPECT_TRUE(nodes[1]->origin.isEqualTo(P(c.x, 0, 0))) << (c.typed ? c.typed : "") << ": " << nodes[1]->origin.x;
        }
        // Nothing picked: the empty group is closed as failed.
        if (!c.placed) {
            EXPECT_EQ(EventsOf("trans").back(), "undo cancel undo");
        }
        ClearDocument();
    }
}

// A straight second pipe turns to the port only when the old end was free; a rest joined at its far
// end that no path takes from the node's port to that part is refused in words and the whole cut
// given back (a bare question once asked to undo it, and No left the cut pipe apart from the part).
TEST_F(InsertNode, ASecondPipeThatCannotReachThePartAtItsEndIsRefusedInWords) {
    PipePart pipe = CataloguePipe(2, {{-100, 0, 0, 0}, {300, 0, 0, 0}});
    PipePart end = MakePipe(P(300, 0, 0), V(1, 0, 0), P(400, 0, 0), V(-1, 0, 0), 16.0, u"2ExtCone");
    pipe->links.Add(end->getWorkID());
    const trmWorkID id = pipe->getWorkID();
    const INT objects = Document()->objectCount();
    AxisLineUnderPicks(pipe, P(-100, 0, 0), P(300, 0, 0));
    Script(Pick(pipe) + Distance(nullptr) + "menu \"2ExtCone\"\nesc\nanswer \"The node is not inserted: the rest of \" ok");
    EXPECT_EQ(RunInsertNodeCommand(TRMVariant()), E_ACCESSDENIED);
    EXPECT_EQ(Document()->objectCount(), objects);
    ExpectPoints(PathOf(id), std::vector<P>{P(-100, 0, 0), P(300, 0, 0)}, "refused");
    EXPECT_EQ(EventsOf("trans").back(), "undo cancel undo");
}

// A node that does not fit the pipe's cones is refused and the catalogue offered again; a free
// straight second pipe runs from the port as long as the old rest was; the nipple and the nut
// close the joint at the node.
TEST_F(InsertNode, ARefusedNodeIsChosenAgainAndTheJointGetsANippleAndANut) {
    PipePart pipe = CataloguePipe(2, {{-100, 0, 0, 0}, {300, 0, 0, 0}});
    AxisLineUnderPicks(pipe, P(-100, 0, 0), P(300, 0, 0));
    Script(Pick(pipe) + Distance(nullptr) +
           "menu \"2IntCone\"\nanswer 57709 ok\nmenu \"2ExtCone\"\nesc\nanswer 57714 yes");
    RunInsertNodeCommand(TRMVariant());
    EXPECT_TRUE(Named(u"2IntCone").empty());
    const std::vector<PipePart> pipes = Named(u"PipeWithExternalCone");
    ASSERT_EQ(pipes.size(), 2u);
    ExpectPoints(PathOf(pipes[1]->getWorkID()), {P(20, 20, 0), P(20, 320, 0)}, "second pipe");
    ASSERT_EQ(Named(u"Nipple").size(), 1u);
    ASSERT_EQ(Named(u"SleeveNut").size(), 1u);
    EXPECT_EQ(Named(u"Nipple")[0]->links.GetData()[0], pipes[1]->getWorkID());
    EXPECT_EQ(pipes[1]->flags & 0x2001, 0x2001u);
}

// The four-port node turned so that its third port sits at the insertion point; in the second
// port prompt that port is refused.
TEST_F(InsertNode, TheNodeTurnsToTheChosenPortWhichTheSecondPipeCannotTake) {
    PipePart pipe = CataloguePipe(2, {{-100, 0, 0, 0}, {300, 0, 0, 0}});
    AxisLineUnderPicks(pipe, P(-100, 0, 0), P(300, 0, 0));
    Script(Pick(pipe) + Distance(nullptr) + "menu \"4ExtCone\"\npick object last 40,0,0\npick object last-1 0,0,0\n" +
           "answer 57703 no");
    RunInsertNodeCommand(TRMVariant());
    const std::vector<PipePart> nodes = Named(u"4ExtCone");
    ASSERT_EQ(nodes.size(), 1u);
    TmParamItem wp3;
    ASSERT_TRUE(nodes[0]->parameters.Find(u"WP3", wp3));
    EXPECT_TRUE(wp3.point.isEqualTo(P()));
    EXPECT_TRUE(wp3.vector.isEqualTo(V(-1, 0, 0)));
    EXPECT_EQ(Named(u"PipeWithExternalCone").size(), 1u);
}

// Parameter 1051 is off while the command runs and back afterwards, also when it fails; off
// before, it stays off.
TEST_F(InsertNode, Parameter1051IsRestored) {
    ITmDefParamManager* params = Document()->getParams();
    for (const bool before : {true, false}) {
        params->setValue(kMonitorFlagParam, TRMVariant(before), 0x8000);
        Script("esc");
        RunInsertNodeCommand(TRMVariant());
        EXPECT_EQ(params->getBool(kMonitorFlagParam, 0x8000), before);
        EXPECT_EQ(EventsOf("trans").back(), "undo cancel undo");
    }
}

// What the monitor presents for the pipe's axis line from `a` to `b` under the cursor at `at`.
PipeGeometryItem AxisLineInput(const PipePart& pipe, const P& a, const P& b, const P& at) {
    PipeGeometryItem input;
    input.kind = kTrmGeomLineSeg;
    input.geometry.SetLineSeg(TmGeLineSeg3d(a, b));
    input.objectId = pipe->getWorkID();
    input.pickPoint = input.cursorPoint = at;
    return input;
}

trmArrow ArrowOf(const trmGeomEnt& entity) {
    trmGeomEnt copy(entity);
    const trmArrow* arrow = copy.AsArrow();
    return arrow ? *arrow : trmArrow();
}

std::string TextOf(const trmGeomEnt& entity) {
    const trmText* text = entity.AsText();
    return text ? trm::ToUtf8(text->String().GetString()) : "";
}

// On an Inventor-type host the segment pick is previewed in the 3D server: the dimension lines
// beside the straight, the two distances, arrows along the dimension and one at the insertion
// point; over anything but the node the port prompt hides it, and clearing takes it out of the
// server with the host layer's reactor quiet.
TEST_F(InsertNode, TheInventorPreviewDimensionsTheInsertionPoint) {
    PipePart pipe = CataloguePipe(2, {{-100, 0, 0, 0}, {300, 0, 0, 0}});
    gHostFlavour = 0x2000;
    Document()->setModelDocument(true);
    static BYTE reactor = 0;
    static const char anchor = 0;
    trm::RegisterPlatformModule(u"TRM4I.DLL", &anchor, {{"g_fInTransactionReactor", 0, &reactor}});
    trmCmd_InsertNodeIntoPipe command;
    ASSERT_EQ(command.InitPreview(), S_OK);
    ASSERT_TRUE(command.previewLines && command.previewArrows && command.previewTexts);
    EXPECT_EQ(command.previewLines->getGeometry(false)->GetSize(), 4);
    EXPECT_EQ(command.previewArrows->getGeometry(false)->GetSize(), 5);
    EXPECT_EQ(command.previewTexts->getGeometry(false)->GetSize(), 2);
    ASSERT_EQ(gp3dServer->tempGraphics().GetSize(), 1);
    EXPECT_EQ(gp3dServer->tempGraphics().GetData()[0], command.previewId);

    command.state = kInsPickSegment;
    PipeGeometryItem input = AxisLineInput(pipe, P(-100, 0, 0), P(300, 0, 0), P(0, 5, 0));
    BYTE accepted = 0;
    ASSERT_EQ(command.OnMonitorInput(&input, &accepted, nullptr), S_OK);
    EXPECT_EQ(accepted, 1);
    const V offset = command.segPerp * 50;
    const trmGeomEntArray& lines = *command.previewLines->getGeometry(false);
    ASSERT_EQ(lines.GetSize(), 4);
    EXPECT_TRUE(lines.GetData()[1].AsLineSeg()->startPoint().isEqualTo(P()));
    EXPECT_TRUE(lines.GetData()[1].AsLineSeg()->endPoint().isEqualTo(P() + offset));
    EXPECT_TRUE(lines.GetData()[3].AsLineSeg()->endPoint().isEqualTo(P(300, 0, 0) + offset));
    const trmGeomEntArray& texts = *command.previewTexts->getGeometry(false);
    ASSERT_EQ(texts.GetSize(), 2);
    EXPECT_EQ(TextOf(texts.GetData()[0]), "100.0");
    EXPECT_EQ(TextOf(texts.GetData()[1]), "300.0");
    EXPECT_TRUE(texts.GetData()[1].AsText()->Position().isEqualTo(P(150, 0, 0) + command.segPerp * 54));
    const trmGeomEntArray& arrows = *command.previewArrows->getGeometry(false);
    ASSERT_EQ(arrows.GetSize(), 5);
    EXPECT_TRUE(ArrowOf(arrows.GetData()[0]).vector.isEqualTo(V(-50, 0, 0)));
    EXPECT_TRUE(ArrowOf(arrows.GetData()[4]).basePoint.isEqualTo(P()));
    for (ITmTempDisplayItem* item : {command.previewLines.Get(), command.previewArrows.Get(), command.previewTexts.Get()})
        EXPECT_TRUE(item->isVisible());

    command.state = kInsPickNodePort;
    PipeGeometryItem elsewhere;
    ASSERT_EQ(command.OnMonitorInput(&elsewhere, &accepted, nullptr), S_OK);
    EXPECT_EQ(accepted, 0);
    EXPECT_FALSE(command.previewArrows->isVisible());
    EXPECT_FALSE(command.previewLines->isVisible());

    const std::string removal = "removeTempGraphics " + trm::ToUtf8(command.previewId.ToString().GetString());
    EXPECT_EQ(command.ClearGraphics(), S_OK);
    trm::HideModule(u"TRM4I.DLL");
    EXPECT_EQ(gp3dServer->tempGraphics().GetSize(), 0);
    EXPECT_EQ(reactor, 0);
    const std::vector<std::string> server = EventsOf("3d");
    EXPECT_NE(std::find(server.begin(), server.end(), removal + " (reactor quiet)"), server.end());
    EXPECT_TRUE(IsNullObjectId(command.previewId));
    EXPECT_FALSE(command.previewLines);
}

// On a DWG-type host the same figure, coloured from the default parameters, is what the
// temporary display shows; the port prompt clears it over anything but the node.
TEST_F(InsertNode, TheDwgPreviewIsShownOnTheTemporaryDisplay) {
    PipePart pipe = CataloguePipe(2, {{-100, 0, 0, 0}, {300, 0, 0, 0}});
    trmCmd_InsertNodeIntoPipe command;
    command.tempDisplay = gpTmContext->createTempDisplay();
    ASSERT_EQ(command.tempDisplay->attach(Document()->getGraphicsContainer(), 1, 1), S_OK);
    command.state = kInsPickSegment;
    PipeGeometryItem input = AxisLineInput(pipe, P(-100, 0, 0), P(300, 0, 0), P());
    BYTE accepted = 0;
    ASSERT_EQ(command.OnMonitorInput(&input, &accepted, nullptr), S_OK);
    EXPECT_EQ(accepted, 1);
    ASSERT_EQ(command.tempDisplay->getItemCount(), 1);
    const trmGeomEntArray& shown = *command.tempDisplay->getItem(0)->getGeometry(false);
    ASSERT_EQ(shown.GetSize(), 7);
    EXPECT_EQ(TextOf(shown.GetData()[4]), "100.0");
    EXPECT_EQ(TextOf(shown.GetData()[5]), "300.0");
    ASSERT_EQ(shown.GetData()[6].kind, kTrmGeomArrow);
    EXPECT_NEAR(ArrowOf(shown.GetData()[6]).vector.length(), 10, 1e-9);

    command.state = kInsPickNodePort;
    PipeGeometryItem elsewhere;
    ASSERT_EQ(command.OnMonitorInput(&elsewhere, &accepted, nullptr), S_OK);
    EXPECT_EQ(command.tempDisplay->getItemCount(), 0);
}

// Internal-cone pipes: the joints at the node are kits (nipple and nut for environment 0 and
// head 0) chosen in the kit chooser; the second pipe's port is picked on the node.
class InsertNodeKits : public InsertNode {
protected:
    const double kIntConeNode = std::bit_cast<double>(0x42B1593E995E0400ull);
    const double kNipple = std::bit_cast<double>(0x48B2D96B9840AFC7ull);

    static std::string ChooseKit() { return "dialog 1103\n  click ok\nend\n"; }
    static std::string PickPort(INT nodeNumber) { return "pick object " + std::to_string(nodeNumber) + " 20,20,0\n"; }
    static std::string Session(const PipePart& pipe, const std::string& afterNode) {
        return Pick(pipe) + Distance(nullptr) + "menu \"2IntCone\"\nesc\n" + afterNode;
    }
    static PipePart Linked(const PipePart& part, INT index) {
        if (part->links.GetSize() <= index)
            return PipePart();
        return PipePart(gpTmObjManager->getObject(part->links.GetData()[index]));
    }
    static TmParamItem Param(const PipePart& part, LPCWSTR name) {
        TmParamItem item;
        EXPECT_TRUE(part->parameters.Find(name, item));
        return item;
    }
    std::vector<PipePart> WithKey(double key) {
        return PartsWhere([key](const PipePart& part) { return part->elementKey == key; });
    }
    PipePart Place(double key, const P& origin, const V& x) {
        PipePart part;
        EXPECT_EQ(CreateParametricPart(key, origin, x, x.perpVector(), nullptr, part, 0), S_OK);
        return part;
    }
};

// A free old end: the first pipe gets a kit at the node (pntKit2/vecKit2 at the cut), the second
// pipe one at its start only; both kits hang on the node.
TEST_F(InsertNodeKits, AFreeEndGetsAKitAtTheNodeOnBothPipes) {
    PipePart pipe = CataloguePipe(2, {{-100, 0, 0, 0}, {200, 0, 0, 40}, {200, 300, 0, 0}}, kIntConePipeKey);
    AxisLineUnderPicks(pipe, P(-100, 0, 0), P(160, 0, 0));
    Script(Session(pipe, ChooseKit() + PickPort(Number(pipe) + 1) + ChooseKit()));
    RunInsertNodeCommand(TRMVariant());
    const std::vector<PipePart> nodes = WithKey(kIntConeNode);
    ASSERT_EQ(nodes.size(), 1u);
    const std::vector<PipePart> pipes = WithKey(pipe->elementKey);
    ASSERT_EQ(pipes.size(), 2u);
    const PipePart& second = pipes[1];
    ExpectPoints(PathOf(pipe->getWorkID()), {P(-100, 0, 0), P()}, "first pipe");
    const std::vector<P> path = PathOf(second->getWorkID());
    ASSERT_GE(path.size(), 3u);
    EXPECT_TRUE(path.front().isEqualTo(P(20, 20, 0)));
    EXPECT_TRUE(path.back().isEqualTo(P(200, 300, 0)));
    EXPECT_TRUE(Param(pipe, u"pntKit2").point.isEqualTo(P()));
    EXPECT_TRUE(Param(pipe, u"vecKit2").vector.isEqualTo(V(1, 0, 0)));
    EXPECT_TRUE(Param(second, u"pntKit1").point.isEqualTo(P(20, 20, 0)));
    EXPECT_TRUE(Param(second, u"vecKit1").vector.isEqualTo(V(0, 1, 0)));
    EXPECT_EQ(WithKey(kNipple).size(), 2u);
    for (const PipePart& nipple : {Linked(pipe, 1), Linked(second, 0)}) {
        ASSERT_TRUE(nipple);
        EXPECT_EQ(nipple->links.GetData()[0], nodes[0]->getWorkID());
    }
    EXPECT_EQ(second->links.GetSize(), 1);
    EXPECT_EQ(EventsOf("trans").back(), "undo end");
}

// The old end's kit part moves to the node: it leaves the objects it was tied to (all but the
// kept constraint; only the last one left is remembered) and the second pipe's far kit joins
// that last one at the old end's place.
TEST_F(InsertNodeKits, TheOldEndKitMovesToTheNodeAndTheSecondPipeJoinsWhatItLeft) {
    PipePart pipe = CataloguePipe(2, {{-100, 0, 0, 0}, {200, 0, 0, 40}, {200, 300, 0, 0}}, kIntConePipeKey);
    PipePart kept = Place(kIntConeNode, P(0, 900, 0), V(1, 0, 0));
    PipePart left = Place(kIntConeNode, P(0, 800, 0), V(1, 0, 0));
    PipePart last = Place(kIntConeNode, P(200, 320, 0), V(0, -1, 0));
    PipePart end = Place(kNipple, P(200, 300, 0), V(0, 1, 0));
    trmWorkIDArray ties;
    for (const PipePart* other : {&kept, &left, &last}) {
        ties.Add((*other)->getWorkID());
        end->entries.Add({end->getWorkID(), (*other)->getWorkID(), other == &kept ? 0x400u : 0u});
    }
    ASSERT_EQ(end->linkTo(ties, 0, nullptr), S_OK);
    pipe->links.Add(end->getWorkID());
    AxisLineUnderPicks(pipe, P(-100, 0, 0), P(160, 0, 0));
    Script(Session(pipe, PickPort(Number(end) + 1) + ChooseKit() + ChooseKit()));
    RunInsertNodeCommand(TRMVariant());
    const PipePart node = WithKey(kIntConeNode).back();
    ASSERT_TRUE(node->origin.isEqualTo(P()));
    EXPECT_TRUE(end->origin.isEqualTo(P()));
    EXPECT_TRUE(end->xAxis.isEqualTo(V(-1, 0, 0)));
    EXPECT_EQ(end->flags & 0x1000u, 0x1000u);
    const std::vector<trmWorkID> ties_left(end->links.GetData(), end->links.GetData() + end->links.GetSize());
    EXPECT_EQ(ties_left, (std::vector<trmWorkID>{kept->getWorkID(), node->getWorkID()}));
    const PipePart second = WithKey(pipe->elementKey).back();
    ASSERT_NE(second->getWorkID(), pipe->getWorkID());
    EXPECT_TRUE(Param(second, u"pntKit2").point.isEqualTo(P(200, 300, 0)));
    EXPECT_TRUE(Param(second, u"vecKit2").vector.isEqualTo(V(0, 1, 0)));
    ASSERT_EQ(second->links.GetSize(), 2);
    EXPECT_EQ(Linked(second, 0)->links.GetData()[0], node->getWorkID());
    EXPECT_EQ(Linked(second, 1)->links.GetData()[0], last->getWorkID());
    EXPECT_EQ(EventsOf("trans").back(), "undo end");
}

}  // namespace
}  // namespace pipetest
