// The pipe parser functions: what concerns them, their results and codes, the items they write,
// and the host kinds they act on.
#include <cstring>

#include "pipe/commands.h"
#include "pipe_test_support.h"
#include "win/hostidentity.h"

using namespace pipetest;

namespace {

class PipeCommands : public PipeTest {
protected:
    int Call(PipeParserFunction function, std::vector<TmParamItem>& items, const trmWorkID& id) {
        int count = static_cast<int>(items.size());
        TmParamItem* first = items.data();
        return function(&count, &first, &id, nullptr);
    }
    static std::vector<TmParamItem> Items(size_t count) { return std::vector<TmParamItem>(count); }
};

TEST_F(PipeCommands, GetPipeEndReadsTheEndOrLeavesTheItems) {
    PipePart part = MakePipe(P(), V(1, 0, 0), P(100, 100, 0), V(0, -1, 0));
    std::vector<TmParamItem> items = Items(2);
    items[0].point = P(1, 2, 3);
    EXPECT_EQ(Call(PipeGetEnd, items, part->getWorkID()), 0);
    EXPECT_TRUE(items[0].point.isEqualTo(P(1, 2, 3)));
    EXPECT_EQ(Call(PipeGetEnd, items, trmWorkID()), 0);
    std::vector<TmParamItem> three = Items(3);
    EXPECT_EQ(Call(PipeGetEnd, three, part->getWorkID()), 0);
    EXPECT_EQ(Call(PipeGetEnd, items, trmWorkID(99, 99)), E_POINTER);

    WritePath(part, 3, {{0, 0, 0, 0}, {100, 0, 0, 30}, {100, 100, 0, 0}});
    EXPECT_EQ(Call(PipeGetEnd, items, part->getWorkID()), 1);
    EXPECT_TRUE(items[0].point.isEqualTo(P(100, 100, 0)));
    EXPECT_TRUE(items[1].vector.isEqualTo(V(0, -1, 0)));
}

TEST_F(PipeCommands, DrawingFunctionsLeaveInventorPipesAlone) {
    trm::SetCurrentHost(trm::kInventorHost);
    gHostFlavour = 0x2000;
    PipePart part = MakePipe(P(), V(1, 0, 0), P(100, 0, 0), V(-1, 0, 0));
    std::vector<TmParamItem> items = Items(3);
    // A grip is answered on every host: a pipe with no path is no concern of it.
    EXPECT_EQ(Call(PipeMovePathPoint, items, part->getWorkID()), 0);
    EXPECT_EQ(Call(PipeUpdateDraw, items, part->getWorkID()), 1);
    EXPECT_EQ(part->exData.GetSize(), 0);
    EXPECT_EQ(part->drawGeometry.GetSize(), 0);
}

TEST_F(PipeCommands, UpdatePipeDrawRedrawsAndRewrites) {
    PipePart part = MakePipe(P(), V(1, 0, 0), P(100, 100, 0), V(0, -1, 0));
    WritePath(part, 3, {{0, 0, 0, 0}, {100, 0, 0, 30}, {100, 100, 0, 0}});
    std::vector<TmParamItem> none;
    EXPECT_EQ(Call(PipeUpdateDraw, none, part->getWorkID()), 1);
    EXPECT_EQ(part->drawGeometry.GetSize(), 3 + 6);
    EXPECT_EQ(part->exData.GetSize(), 52 + 4 * 68);

    // A record that cannot be read is not written over: the failure is the result.
    part->exData.ElementAt(12) = 7;
    const std::vector<unsigned char> damaged(part->exData.GetData(), part->exData.GetData() + part->exData.GetSize());
    EXPECT_LT(Call(PipeUpdateDraw, none, part->getWorkID()), 0);
    EXPECT_EQ(std::vector<unsigned char>(part->exData.GetData(), part->exData.GetData() + part->exData.GetSize()),
              damaged);
}

// A pipe read from a document or an undo snapshot is drawn again as its redraw draws it, from
// the path it read, and nothing it saves changes: its record, grips, flags and an older view
// name stay as they were read. A record of no plan path, or an Inventor-type host, draws nothing.
TEST_F(PipeCommands, ALoadedPipeIsDrawnAgainAndKeepsWhatItSaves) {
    PipePart part = MakePipe(P(), V(1, 0, 0), P(100, 100, 0), V(0, -1, 0));
    WritePath(part, 3, {{0, 0, 0, 0}, {100, 0, 0, 30}, {100, 100, 0, 0}});
    std::vector<TmParamItem> none;
    ASSERT_EQ(Call(PipeUpdateDraw, none, part->getWorkID()), 1);
    const auto ends = [](const trmGeomEntArray& drawing) {
        std::vector<P> points;
        for (INT i = 0; i < drawing.GetSize(); ++i) {
            const trmGeomEnt& element = drawing.GetData()[i];
            if (const TmGeLineSeg3d* line = element.AsLineSeg())
                points.insert(points.end(), {line->startPoint(), line->endPoint()});
            else if (const TmGeCircArc3d* arc = element.AsArc())
                points.insert(points.end(), {arc->startPoint(), arc->endPoint()});
        }
        return points;
    };
    const std::vector<P> drawn = ends(part->drawGeometry);
    ASSERT_EQ(drawn.size(), 2u * (3 + 6));
    for (trmGeomEntArray* held : {&part->drawGeometry, &part->ownGeometry, &part->outline})
        held->RemoveAll();
    part->gripPoints.RemoveAll();
    part->viewName = u"V-";  // an older document's name of the front view, which opening rewrites
    part->flags = 0x40;
    const std::vector<unsigned char> record(part->exData.GetData(), part->exData.GetData() + part->exData.GetSize());

    EXPECT_EQ(DrawLoadedPipe(*part), S_OK);
    const std::vector<P> again = ends(part->drawGeometry);
    ASSERT_EQ(again.size(), drawn.size());
    for (size_t i = 0; i < drawn.size(); ++i)
        EXPECT_TRUE(again[i].isEqualTo(drawn[i])) << i;
    EXPECT_EQ(part->ownGeometry.GetSize(), part->drawGeometry.GetSize());
    EXPECT_EQ(part->outline.GetSize(), 1);
    EXPECT_EQ(part->gripPoints.GetSize(), 0);
    EXPECT_EQ(part->viewName, u"V-");
    EXPECT_EQ(part->flags, 0x40u);
    EXPECT_EQ(std::vector<unsigned char>(part->exData.GetData(), part->exData.GetData() + part->exData.GetSize()),
              record);

    PipePart older = MakePipe(P(), V(1, 0, 0), P(100, 100, 0), V(0, -1, 0));
    WritePath(older, 2, {{0, 0, 0, 0}, {100, 0, 0, 30}, {100, 100, 0, 0}});
    EXPECT_EQ(DrawLoadedPipe(*older), S_OK);
    EXPECT_EQ(older->drawGeometry.GetSize(), 0);
    // The plan path is drawn on an Inventor-type host too, as the DWG-type host drew it.
    trm::SetCurrentHost(trm::kInventorHost);
    gHostFlavour = 0x2000;
    const INT pieces = part->drawGeometry.GetSize();
    part->drawGeometry.RemoveAll();
    EXPECT_EQ(DrawLoadedPipe(*part), S_OK);
    EXPECT_EQ(part->drawGeometry.GetSize(), pieces);
}

TEST_F(PipeCommands, MovePipePathPointDragsAGrip) {
    PipePart part = MakePipe(P(), V(1, 0, 0), P(200, 200, 0), V(0, -1, 0));
    WritePath(part, 3, {{0, 0, 0, 0}, {200, 0, 0, 30}, {200, 200, 0, 0}});
    std::vector<TmParamItem> items = Items(3);
    items[0].number = 0;
    items[1].vector = V(-10, 0, 0);
    items[2].number = 1;
    EXPECT_EQ(Call(PipeMovePathPoint, items, part->getWorkID()), 1);
    TObjPtr<CManipulationTools> tools = Open(part);
    ASSERT_EQ(tools->ReadPath(), S_OK);
    EXPECT_NEAR(double(tools->m_PathM2.ElementAt(1).radius), 40, 1e-9);
    // A drag the bend cannot follow is refused with a word why, the path kept as it was.
    const TrmArray<unsigned char> record = part->exData;
    items[1].vector = V(0, 10, 0);
    Script("answer 59998 ok");
    EXPECT_EQ(Call(PipeMovePathPoint, items, part->getWorkID()), E_ACCESSDENIED);
    EXPECT_EQ(part->exData.GetSize(), record.GetSize());
    EXPECT_EQ(std::memcmp(part->exData.GetData(), record.GetData(), static_cast<size_t>(record.GetSize())), 0);
}

// An Inventor-type host drags no grip of a pipe: its path of corners is edited in the pipe's
// dialog. The drag answered "handled" with nothing done; it is refused in words, the record kept,
// and the pipe's end still follows its joined part there (the next step).
TEST_F(PipeCommands, AGripOfAnInventorPipeIsRefusedInWords) {
    trm::SetCurrentHost(trm::kInventorHost);
    gHostFlavour = 0x2000;
    PipePart part = MakePipe(P(), V(1, 0, 0), P(100, 100, 0), V(0, -1, 0));
    WritePath(part, 2, {{0, 0, 0, 0}, {100, 0, 0, 30}, {100, 100, 0, 0}});
    const TrmArray<unsigned char> record = part->exData;
    std::vector<TmParamItem> items = Items(3);
    items[0].number = 1;
    items[1].vector = V(0, 10, 0);
    Script("answer 58132 ok");
    EXPECT_EQ(Call(PipeMovePathPoint, items, part->getWorkID()), E_ACCESSDENIED);
    ASSERT_EQ(part->exData.GetSize(), record.GetSize());
    EXPECT_EQ(std::memcmp(part->exData.GetData(), record.GetData(), static_cast<size_t>(record.GetSize())), 0);
    part->links.Add(trmWorkID(5, 5));
    items[0].number = 1;
    items[1].point = P(0, 20, 0);
    items[2].vector = V(1, 0, 0);
    EXPECT_EQ(Call(PipeResetPathEnd, items, part->getWorkID()), 1);
    EXPECT_TRUE(part->origin.isEqualTo(P(0, 20, 0)));
}

TEST_F(PipeCommands, ResetPipePathEndMovesOnlyLinkedEnds) {
    PipePart part = MakePipe(P(), V(1, 0, 0), P(100, 100, 0), V(0, -1, 0));
    WritePath(part, 2, {{0, 0, 0, 0}, {100, 0, 0, 30}, {100, 100, 0, 0}});
    std::vector<TmParamItem> items = Items(3);
    items[0].number = 1;
    items[1].point = P(0, 20, 0);
    items[2].vector = V(2, 0, 0);
    EXPECT_EQ(Call(PipeResetPathEnd, items, part->getWorkID()), 0);
    part->links.Add(trmWorkID(5, 5));
    // A path of corners (version 2) is the Inventor-type host's: a DWG-type host leaves it as it is.
    const auto bytes = [&] {
        return std::vector<unsigned char>(part->exData.GetData(), part->exData.GetData() + part->exData.GetSize());
    };
    const std::vector<unsigned char> record = bytes();
    EXPECT_EQ(Call(PipeResetPathEnd, items, part->getWorkID()), 0);
    EXPECT_TRUE(part->origin.isEqualTo(P()));
    EXPECT_EQ(bytes(), record);
    trm::SetCurrentHost(trm::kInventorHost);
    gHostFlavour = 0x2000;
    EXPECT_EQ(Call(PipeResetPathEnd, items, part->getWorkID()), 1);
    EXPECT_TRUE(part->origin.isEqualTo(P(0, 20, 0)));

    // Past the corner no bend reaches the kept leg: a pipe free at its far end follows whole, one
    // joined there too is refused.
    items[1].point = P(300, 20, 0);
    EXPECT_EQ(Call(PipeResetPathEnd, items, part->getWorkID()), 1);
    EXPECT_TRUE(part->origin.isEqualTo(P(300, 20, 0)));
    items[1].point = P(600, 40, 0);
    part->links.Add(trmWorkID(6, 6));
    Script("answer 1606 ok");
    EXPECT_EQ(Call(PipeResetPathEnd, items, part->getWorkID()), -1);
    items[0].number = 3;
    EXPECT_EQ(Call(PipeResetPathEnd, items, part->getWorkID()), 0);
}

// A grip dragged and an end moved with its joined part change the path outside the pipe's
// dialogs: the read-only length and the end the part shows follow the path as stored.
TEST_F(PipeCommands, TheStoredLengthAndEndFollowAChangedPath) {
    struct Case {
        const char* what;
        PipeParserFunction function;
        double which;
        TmParamItem drag;
    };
    TmParamItem grip, moved;
    grip.vector = V(-10, 0, 0);
    moved.point = P(0, 20, 0);
    moved.vector = V(1, 0, 0);
    for (const Case& c : {Case{"grip", PipeMovePathPoint, 0, grip}, Case{"joined part moved", PipeResetPathEnd, 1, moved}}) {
        PipePart part = MakePipe(P(), V(1, 0, 0), P(200, 200, 0), V(0, -1, 0));
        part->links.Add(trmWorkID(5, 5));
        WritePath(part, 3, {{0, 0, 0, 0}, {200, 0, 0, 30}, {200, 200, 0, 0}});
        TmParamItem stale;
        stale.SetName(u"rPipeLen");
        stale.SetDouble(1.0);
        part->setParam(stale);
        std::vector<TmParamItem> items = Items(3);
        items[0].number = c.which;
        items[1] = c.drag;
        items[2].vector = c.drag.vector;
        items[2].number = 0;
        ASSERT_EQ(Call(c.function, items, part->getWorkID()), 1) << c.what;
        TObjPtr<CManipulationTools> tools = Open(part);
        P end;
        V direction;
        double length = 0.0;
        ASSERT_EQ(tools->MakeUrpParameters(end, direction, length), S_OK) << c.what;
        TmParamList params;
        ASSERT_EQ(part->getParameters(params, 1), S_OK);
        TmParamItem item;
        ASSERT_TRUE(params.Find(u"rPipeLen", item)) << c.what;
        EXPECT_GT(length, 300.0) << c.what;
        EXPECT_NEAR(item.number, length, 1e-9) << c.what;
        ASSERT_TRUE(params.Find(u"pntEnd", item)) << c.what;
        EXPECT_TRUE(item.point.isEqualTo(end)) << c.what;
    }
}

TEST_F(PipeCommands, KitChoiceCancelledOrTaken) {
    // Without a chooser the choice is cancelled; a test that loaded the library leaves the
    // library's dialog installed.
    SetKitChooserRunner(nullptr);
    PipePart part = MakePipe(P(), V(1, 0, 0), P(100, 0, 0), V(-1, 0, 0));
    std::vector<TmParamItem> items = Items(4);
    EXPECT_EQ(Call(PipeChooseICEquipmentKit, items, part->getWorkID()), 1);
    EXPECT_EQ(items[0].number, 2.0);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(items[i].number, -1.0);
    SetKitChooserRunner([] { return KitChoice{1, 1, 0, 2}; });
    EXPECT_EQ(Call(PipeChooseICEquipmentKit, items, part->getWorkID()), 1);
    SetKitChooserRunner(nullptr);
    EXPECT_EQ(items[0].number, 1.0);
    EXPECT_EQ(items[1].number, 1.0);
    EXPECT_EQ(items[2].number, 0.0);
    EXPECT_EQ(items[3].number, 2.0);
    std::vector<TmParamItem> five = Items(5);
    EXPECT_EQ(Call(PipeChooseICEquipmentKit, five, part->getWorkID()), 0);
}

}  // namespace
