// The create-pipe parser function: calls that do not concern it, old records, the checks of the
// two linked parts with their messages, the pipe command run on each host kind with the six
// items read back, and the nipple and nut offered at newly linked external-cone ends.
#include <gtest/gtest.h>

#include "pipe/commands.h"
#include "pipe/pipeacadcmd.h"
#include "pipe/pipetools.h"
#include "pipe3d_test_support.h"
#include "tmtyp/objmanager.h"
#include "win/hostidentity.h"

namespace pipetest {
namespace {

class CreatePipeFunction : public PipeDialogTest {
protected:
    int Call(const PipePart& pipe, std::vector<TmParamItem>& items) {
        return CallWith(pipe->getWorkID(), items);
    }
    static int CallWith(const trmWorkID& id, std::vector<TmParamItem>& items) {
        int count = static_cast<int>(items.size());
        TmParamItem* first = items.data();
        return PipeExecuteCreateDialog(&count, &first, &id, nullptr);
    }

    // A two-port node of external cones with the diameters at its ports.
    PipePart Node(double dn1 = 10.0, double dn2 = 10.0, double scale = 1.0) {
        PipePart node = MakePipe(P(-50, 0, 0), V(1, 0, 0), P(), V(-1, 0, 0), 10.0, u"2ExtCone");
        SetNumber(node, u"rDnE1", dn1);
        SetNumber(node, u"rDnE2", dn2);
        node->scaleFactor = scale;
        return node;
    }
    static void SetNumber(PipePart& part, LPCWSTR name, double value) {
        TmParamItem item;
        item.SetName(name);
        item.SetDouble(value);
        part->setParam(item);
    }
    // A stored external-cone pipe between two parts, on ports 1 and 2, its path in the form the
    // current host keeps (the plan polyline on a DWG-type host, the corners on the other).
    PipePart LinkedBetween(const PipePart& a, const PipePart& b, double port1 = 1, double port2 = 2) {
        PipePart pipe = MakePipe(P(), V(1, 0, 0), P(200, 0, 0), V(-1, 0, 0));
        WritePath(pipe, IsDwgHost() ? 3 : 2, {{0, 0, 0, 0}, {200, 0, 0, 0}});
        SetNumber(pipe, u"rIOitem1", port1);
        SetNumber(pipe, u"rIOitem2", port2);
        pipe->links.Add(a->getWorkID());
        pipe->links.Add(b->getWorkID());
        return pipe;
    }
    INT CountParts(LPCWSTR name) {
        INT found = 0;
        const trmWorkIDArray ids = Document()->objectIds();
        for (INT i = 0; i < ids.GetSize(); ++i) {
            PipePart part(gpTmObjManager->getObject(ids.GetData()[i]));
            TmParamItem item;
            if (part && part->parameters.Find(u"strTheName", item) && item.text == name)
                ++found;
        }
        return found;
    }
};

TEST_F(CreatePipeFunction, CallsThatDoNotConcernIt) {
    PipePart pipe = MakePipe(P(), V(1, 0, 0), P(100, 0, 0), V(-1, 0, 0));
    for (size_t size : {5u, 7u}) {
        std::vector<TmParamItem> items(size);
        EXPECT_EQ(Call(pipe, items), 0) << size;
        for (const TmParamItem& item : items) {
            EXPECT_EQ(item.kind, kTmParamNumber);
            EXPECT_EQ(item.number, -0.12345);
        }
    }
    std::vector<TmParamItem> items(6);
    EXPECT_EQ(CallWith(trmWorkID(), items), 0);
    EXPECT_EQ(items[0].kind, kTmParamNumber);
    // Not a part: the kinds are set all the same.
    EXPECT_EQ(CallWith(trmWorkID(99, 99), items), E_POINTER);
    const INT kinds[] = {kTmParamPoint, kTmParamVector, kTmParamPoint, kTmParamVector, kTmParamNumber, kTmParamNumber};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(items[i].kind, kinds[i]) << i;
}

TEST_F(CreatePipeFunction, AVersionOneRecordIsNotEdited) {
    PipePart pipe = MakePipe(P(), V(1, 0, 0), P(100, 0, 0), V(-1, 0, 0));
    WritePath(pipe, 1, {{0, 0, 0, 0}, {100, 0, 0, 0}});
    std::vector<TmParamItem> items(6);
    EXPECT_EQ(Call(pipe, items), 0);
    EXPECT_EQ(items[4].number, 1.0);
    EXPECT_TRUE(EventsOf("monitor").empty());
}

// A stored record that cannot be read (cut short in its entries or in its header) is named on
// either host kind: no dialog opens, and of the items only the outcome is written, so that the
// pipe keeps its ends and its length.
TEST_F(CreatePipeFunction, ADamagedRecordIsNamedAndTheStoredValuesKept) {
    const struct {
        trm::HostIdentity host;
        DWORD flavour;
        INT keptBytes;  // of the record; below 0: all but that many
    } cases[] = {{trm::kDwgHost, 0x1000, -8}, {trm::kDwgHost, 0x1000, 10}, {trm::kInventorHost, 0x2000, -8}};
    for (const auto& c : cases) {
        trm::SetCurrentHost(c.host);
        gHostFlavour = c.flavour;
        PipePart pipe = MakePipe(P(), V(1, 0, 0), P(100, 100, 0), V(0, -1, 0));
        WritePath(pipe, 3, {{0, 0, 0, 0}, {100, 0, 0, 25}, {100, 100, 0, 0}});
        pipe->exData.SetSize(c.keptBytes < 0 ? pipe->exData.GetSize() + c.keptBytes : c.keptBytes);
        trm::ClearEvents();
        Script("answer 57981 ok");
        std::vector<TmParamItem> items(6);
        items[0].point = P(1, 2, 3);
        items[5].number = 425.664;
        EXPECT_EQ(Call(pipe, items), 0) << c.keptBytes;
        EXPECT_EQ(items[4].number, 2.0) << c.keptBytes;
        EXPECT_EQ(items[5].number, 425.664) << c.keptBytes;
        EXPECT_TRUE(items[0].point.isEqualTo(P(1, 2, 3))) << c.keptBytes;
        EXPECT_TRUE(EventsOf("monitor").empty()) << c.keptBytes;
    }
}

// Each refusal shows its message and leaves 2 in items[4]; a missing value fails silently.
TEST_F(CreatePipeFunction, TheLinkedPartsAreChecked) {
    // A stored pipe on a DWG-type host opens the 2D pipe dialog.
    static constexpr const char* kCancel2d = "dialog 1090\n  click cancel\nend";
    struct Case {
        double port1, port2, dn2, scale;
        bool samePart;
        const char* script;
        int result;
        double outcome;
    };
    const Case cases[] = {
        {2, 2, 10, 1, true, "answer 57677 ok", 0, 2.0},
        {1, 2, 12, 1, false, "answer 1534 ok", 0, 2.0},
        {1, 2, 10, 1.001, false, "answer 1615 ok", 0, 2.0},
        {1, 3, 10, 1, false, "", E_FAIL, -0.12345},
        {1, 2, 10, 1.00001, false, kCancel2d, 1, 2.0},
        {1, 2, 10, 1, true, kCancel2d, 1, 2.0},
    };
    for (const Case& c : cases) {
        PipePart a = Node(), b = Node(10, c.dn2, c.scale);
        PipePart pipe = LinkedBetween(a, c.samePart ? a : b, c.port1, c.port2);
        Script(c.script);
        std::vector<TmParamItem> items(6);
        EXPECT_EQ(Call(pipe, items), c.result) << c.script;
        EXPECT_EQ(items[4].number, c.outcome) << c.script;
        EXPECT_EQ(items[4].kind, kTmParamNumber);
    }
}

TEST_F(CreatePipeFunction, TheDwgCommandDrawsANewPipeAndTheItemsFollow) {
    PipePart pipe = MakePipe(P(10, 0, 0), V(2, 0, 0), P(10, 0, 0), V(-1, 0, 0));
    Script("type \"100\"\ntype \"90\"\ntype \"50\"\nenter");
    std::vector<TmParamItem> items(6);
    EXPECT_EQ(Call(pipe, items), 1);
    EXPECT_TRUE(items[0].point.isEqualTo(P(10, 0, 0)));
    EXPECT_TRUE(items[1].vector.isEqualTo(V(1, 0, 0)));
    EXPECT_TRUE(items[2].point.isEqualTo(P(135, 75, 0), TmGeTol(1e-6, 1e-6)));
    EXPECT_NEAR(items[3].vector.length(), 1.0, 1e-12);
    EXPECT_EQ(items[4].number, 0.0);
    EXPECT_GT(items[5].number, 150.0);
    EXPECT_GT(pipe->exData.GetSize(), 0);
}

TEST_F(CreatePipeFunction, CancellingOnAnInventorHostAsksNothing) {
    trm::SetCurrentHost(trm::kInventorHost);
    gHostFlavour = 0x2000;
    Document()->setModelDocument(true);
    PipePart a = Node(), b = Node();
    PipePart pipe = LinkedBetween(a, b);
    PlayDialog(IDD_PIPE3D_MODIFY, {"click cancel"});
    std::vector<TmParamItem> items(6);
    EXPECT_EQ(Call(pipe, items), 1);
    EXPECT_EQ(items[4].number, 2.0);
    EXPECT_EQ(pipe->getDisplayFactor(), 1.0);

    PlayDialog(IDD_PIPE3D_MODIFY, {"click ok"});
    EXPECT_EQ(Call(pipe, items), 1);
    EXPECT_EQ(items[4].number, 0.0);
    EXPECT_NEAR(items[5].number, 200.0, 1e-9);
    EXPECT_TRUE(items[2].point.isEqualTo(P(200, 0, 0)));
}

// Escape in the create dialog leaves it open; Escape at the prompt after it gives the new pipe
// up with its typed segment: nothing stored, no nipple question.
TEST_F(CreatePipeFunction, EscapeAtThePromptGivesUpANewPipeOnAnInventorHost) {
    trm::SetCurrentHost(trm::kInventorHost);
    gHostFlavour = 0x2000;
    Document()->setModelDocument(true);
    PipePart node = Node();
    PipePart pipe = MakePipe(P(), V(1, 0, 0), P(), V(-1, 0, 0));
    pipe->links.Add(node->getWorkID());
    PlayDialog(IDD_PIPE3D_CREATE, {"focus 1025\nset 1025 \"100\"\nkey enter\nkey escape"});
    Script("esc");
    const INT nipples = CountParts(u"Nipple");
    std::vector<TmParamItem> items(6);
    EXPECT_EQ(Call(pipe, items), 1);
    EXPECT_EQ(items[4].number, 2.0);
    EXPECT_EQ(pipe->exData.GetSize(), 0);
    EXPECT_EQ(CountParts(u"Nipple"), nipples);
}

// A new pipe accepted with a part at its start gets a nipple and a nut there, unless the user
// declines or kits are recorded at that end already.
TEST_F(CreatePipeFunction, NippleAndNutAtANewlyLinkedEnd) {
    struct Case {
        const char* answer;
        INT keptEntries;
        INT nipples;
    };
    for (const Case& c : {Case{"answer 57714 yes", 0, 1}, Case{"answer 57714 no", 0, 0}, Case{"answer 57714 yes", 2, 0}}) {
        const INT before = CountParts(u"Nipple");
        PipePart node = Node();
        PipePart pipe = MakePipe(P(), V(1, 0, 0), P(), V(-1, 0, 0));
        pipe->links.Add(node->getWorkID());
        for (INT i = 0; i < c.keptEntries; ++i)
            pipe->entries.Add(TmPartEntry{pipe->getWorkID(), node->getWorkID(), kPartEntryCalcConstraint});
        Script(std::string("type \"100\"\nenter\n") + c.answer);
        std::vector<TmParamItem> items(6);
        EXPECT_EQ(Call(pipe, items), 1) << c.answer;
        EXPECT_EQ(CountParts(u"Nipple") - before, c.nipples) << c.answer;
        if (c.nipples == 0)
            continue;
        EXPECT_EQ(pipe->flags & 0x2001, 0x2001u);
        const trmWorkIDArray ids = Document()->objectIds();
        PipePart nut(gpTmObjManager->getObject(ids.GetData()[ids.GetSize() - 1]));
        PipePart nipple(gpTmObjManager->getObject(ids.GetData()[ids.GetSize() - 2]));
        ASSERT_TRUE(nut && nipple);
        EXPECT_EQ(nipple->links.GetData()[0], pipe->getWorkID());
        EXPECT_EQ(nut->links.GetData()[0], nipple->getWorkID());
        EXPECT_TRUE(nipple->origin.isEqualTo(P()));
        EXPECT_EQ(nut->flags & 0x1000, 0x1000u);
    }
}

}  // namespace
}  // namespace pipetest
