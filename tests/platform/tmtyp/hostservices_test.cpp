// The recording host services: style manager, notification list and native gate, as the
// plug-ins call them, with the calls logged in order.
#include <gtest/gtest.h>

#include "tmtyp/nativegate.h"
#include "tmtyp/notificator.h"
#include "tmtyp/stylemanager.h"
#include "trmtest/fixture.h"
#include "win/eventlog.h"

namespace {

using HostServicesTest = trm::test::PlatformTest;

// The log is compared whole at the end, so a logged call added to the body needs its line in the
// expected list, in the same order. Refused calls are logged too.
TEST_F(HostServicesTest, StyleManagerEnsuresNamedStylesAndAnswersTheDrawingsValues) {
    // Asking twice for one name gives the same pointer: a style is made on the first call and
    // found on the second.
    ITmTextStyle* routing = gpTmStyleManager->ensureStyle(u"tmRouting_TextStyle_Drawing");
    ASSERT_NE(routing, nullptr);
    EXPECT_EQ(gpTmStyleManager->ensureStyle(u"tmRouting_TextStyle_Drawing"), routing);
    EXPECT_EQ(routing->setFont(u"tmRouting_TextStyle_Drawing", u"GOST 2.304 type A", 0, false, 1, 0), S_OK);
    // The name passed to setFont must be the style's own. The refused call leaves the font alone,
    // which is why getFont still answers the GOST font and not Arial.
    EXPECT_EQ(routing->setFont(u"Other", u"Arial", 0, false, 1, 0), E_INVALIDARG);
    TrmStringW text;
    routing->getFont(text);
    EXPECT_EQ(text, u"GOST 2.304 type A");

    // A null name asks for the current style, which is Standard here, so both lookups must give
    // one pointer. An unknown name gives null and creates nothing, unlike ensureStyle.
    ITmTextStyle* current = gpTmStyleManager->getStyleByName(nullptr);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(gpTmStyleManager->getStyleByName(u"Standard"), current);
    EXPECT_EQ(gpTmStyleManager->getStyleByName(u"Unknown"), nullptr);
    // The text still holds "Standard" from the first call when index 3 is refused, so the empty
    // text shows that a failure clears the output.
    EXPECT_EQ(gpTmStyleManager->getStyleName(1, text), S_OK);
    EXPECT_EQ(text, u"Standard");
    EXPECT_EQ(gpTmStyleManager->getStyleName(3, text), E_INVALIDARG);
    EXPECT_TRUE(text.IsEmpty());

    // Kind 2 is given type 3 and weight 18, and both come back. Kind 1 has weight 50 without being
    // set here, and kind 5, which is not known, answers -1 in place of a weight.
    gpTmStyleManager->setLineKind(2, TmLineKind{3, 18});
    EXPECT_EQ(gpTmStyleManager->getLineWeight(1, nullptr), 50);
    EXPECT_EQ(gpTmStyleManager->getLineType(2, nullptr), 3);
    EXPECT_EQ(gpTmStyleManager->getLineWeight(2, nullptr), 18);
    EXPECT_EQ(gpTmStyleManager->getLineWeight(5, nullptr), -1);

    // setLineKind and getFont leave no line here. A null name is logged as the word null, and
    // false as 0.
    const std::vector<std::string> expected = {
        "ensureStyle tmRouting_TextStyle_Drawing", "ensureStyle tmRouting_TextStyle_Drawing",
        "setFont tmRouting_TextStyle_Drawing GOST 2.304 type A 0 0 1 0", "setFont Other Arial 0 0 1 0",
        "getStyleByName null", "getStyleByName Standard", "getStyleByName Unknown", "getStyleName 1", "getStyleName 3",
        "getLineWeight 1", "getLineType 2", "getLineWeight 2", "getLineWeight 5",
    };
    EXPECT_EQ(trm::EventsOf("style"), expected);
}

// A width is the number of characters times 0.7 times the height: 4 * 0.7 * 5.0 = 14 for "ABCD".
// The width factor 0.8 is kept but takes no part, or the result would be 11.2.
TEST_F(HostServicesTest, TextStyleMeasuresAtItsHeightAndCurrentValuesAreTheHosts) {
    ITmTextStyle* style = gpTmStyleManager->addTextStyle(u"GOST", 5.0, 0.8);
    EXPECT_DOUBLE_EQ(style->getTextWidth(u"ABCD"), 4 * 0.7 * 5.0);
    EXPECT_DOUBLE_EQ(style->getTextWidth(nullptr), 0.0);
    // A height of zero is refused. The new height counts from the next measurement: 2 * 0.7 * 3.5
    // = 4.9.
    EXPECT_EQ(style->setHeight(0.0), E_INVALIDARG);
    EXPECT_EQ(style->setHeight(3.5), S_OK);
    EXPECT_DOUBLE_EQ(style->getTextWidth(u"AB"), 2 * 0.7 * 3.5);
    EXPECT_DOUBLE_EQ(style->getWidthFactor(), 0.8);

    // The four values set together are read back through four separate getters.
    gpTmStyleManager->setCurrent(7, u"Layer A", 2.0, 1);
    TrmStringW name;
    gpTmStyleManager->getCurrentName(name);
    EXPECT_EQ(name, u"Layer A");
    EXPECT_EQ(gpTmStyleManager->getCurrentKind(), 7);
    EXPECT_DOUBLE_EQ(gpTmStyleManager->getScale(true), 2.0);
    EXPECT_EQ(gpTmStyleManager->getDraftingMode(), 1);

    // A node handed out carries a reference that the caller must release.
    IUnknown* node = nullptr;
    ASSERT_EQ(gpTmStyleManager->getSettingsNode(&node, 1), S_OK);
    ASSERT_NE(node, nullptr);
    node->Release();
    gpTmStyleManager->setSettingsNode(nullptr);
    // The pointer starts as a non-null dummy that must not be dereferenced. Only then does the
    // null afterwards prove that the call clears it when there is no node to give.
    node = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(gpTmStyleManager->getSettingsNode(&node, 1), S_FALSE);
    EXPECT_EQ(node, nullptr);

    // A reset drops the added style and puts the current kind back from 7 to 0, so nothing set
    // here reaches a later test.
    trm::ResetPlatform();
    EXPECT_EQ(gpTmStyleManager->getStyleByName(u"GOST"), nullptr);
    EXPECT_EQ(gpTmStyleManager->getCurrentKind(), 0);
}

// Keeps the handles it is told of in order of arrival, so a test can see which lines reached it.
// It is counted by reference and created with one reference, which its creator must release.
class CountingReactor : public ITmNotifyReactor {
public:
    bool OnNotification(ULONGLONG handle) override {
        activated.push_back(handle);
        return true;
    }
    std::vector<ULONGLONG> activated;
};

TEST_F(HostServicesTest, NotificatorGroupsLinesAndCallsTheReactorOfAnActivatedLine) {
    // Group and child both name the reactor, so with the creator's own reference the count is 3.
    // The third line has no reactor and adds nothing.
    auto* reactor = new CountingReactor;
    const ULONGLONG group = gpTmNotificator->notify(u"Route", kNotifyGroup, 0, reactor, 0);
    const ULONGLONG child = gpTmNotificator->notify(u"Bend too small", kNotifyError, group, reactor, 0);
    const ULONGLONG top = gpTmNotificator->notify(u"Done", kNotifyInformation, 0, nullptr, 0);
    // Handle 0 means refused: 999 is no line's handle, and a line needs a text. Neither call adds
    // a line, so the list stays at three.
    EXPECT_EQ(gpTmNotificator->notify(u"Orphan", kNotifyError, 999, nullptr, 0), 0u);
    EXPECT_EQ(gpTmNotificator->notify(nullptr, kNotifyError, 0, nullptr, 0), 0u);
    ASSERT_NE(group, 0u);
    EXPECT_NE(child, group);
    EXPECT_EQ(reactor->RefCount(), 3);
    ASSERT_EQ(gpTmNotificator->lines().size(), 3u);
    EXPECT_EQ(gpTmNotificator->lines()[1].parent, group);
    EXPECT_EQ(gpTmNotificator->lines()[2].parent, 0u);

    // Activation succeeds for the child, whose reactor is called with the child's own handle. It
    // fails for a line without a reactor and for an unknown handle, and the reactor hears of
    // neither.
    EXPECT_TRUE(gpTmNotificator->activate(child));
    EXPECT_FALSE(gpTmNotificator->activate(top));
    EXPECT_FALSE(gpTmNotificator->activate(12345));
    EXPECT_EQ(reactor->activated, std::vector<ULONGLONG>{child});

    // Emptying a reactor's lines keeps the others; emptying the list drops them all.
    EXPECT_EQ(gpTmNotificator->clearReactor(reactor), S_OK);
    // Dropping the group and the child gives back their two references, 3 - 2 = 1. That leaves the
    // creator's, released below once the list is empty.
    EXPECT_EQ(reactor->RefCount(), 1);
    ASSERT_EQ(gpTmNotificator->lines().size(), 1u);
    EXPECT_EQ(gpTmNotificator->lines()[0].handle, top);
    // No line of this reactor is left, so there is nothing to clear and the answer is S_FALSE, not
    // an error.
    EXPECT_EQ(gpTmNotificator->clearReactor(reactor), S_FALSE);
    EXPECT_EQ(gpTmNotificator->clear(), S_OK);
    EXPECT_TRUE(gpTmNotificator->lines().empty());
    reactor->Release();

    // Handles are given out from 1 in order: the child is logged with parent 1, and activating
    // child and top logs 2 and 3. The number after notify is the kind, with -1 for a group.
    const std::vector<std::string> expected = {
        "notify -1 0 Route", "notify 4 1 Bend too small", "notify 1 0 Done", "notify 4 999 Orphan", "notify 4 0 null",
        "activate 2", "activate 3", "activate 12345", "clearReactor", "clearReactor", "clear",
    };
    EXPECT_EQ(trm::EventsOf("notify"), expected);
}

// The gate refuses a null object id and an empty list of ids, yet logs both calls.
TEST_F(HostServicesTest, NativeGateRecordsRedrawsWritesAndBatchedStates) {
    trmWorkID pipe;
    pipe.Generate();
    EXPECT_EQ(gpTmNativeGate->redrawObject(pipe, 1), S_OK);
    EXPECT_EQ(gpTmNativeGate->redrawObject(trmWorkID(), 1), E_INVALIDARG);

    trmWorkIDArray ids;
    EXPECT_EQ(gpTmNativeGate->writeObjects(ids, TmWriteObjectsOptions{}), E_INVALIDARG);
    ids.Add(pipe);
    EXPECT_EQ(gpTmNativeGate->writeObjects(ids, TmWriteObjectsOptions{u"", u"", 1.0, 0, 0x10100}), S_OK);
    ASSERT_EQ(gpTmNativeGate->writtenObjects().size(), 1u);
    EXPECT_EQ(gpTmNativeGate->writtenObjects()[0].ElementAt(0), pipe);

    // A state can be set only between beginBatch and endBatch. Batches don't nest, but the refused
    // second begin leaves the first one open, so the state set after it is taken.
    EXPECT_EQ(gpTmNativeGate->setEntityState(pipe, 1.0), E_UNEXPECTED);
    EXPECT_EQ(gpTmNativeGate->beginBatch(), S_OK);
    EXPECT_EQ(gpTmNativeGate->beginBatch(), E_UNEXPECTED);
    EXPECT_EQ(gpTmNativeGate->setEntityState(pipe, 1.0), S_OK);
    EXPECT_EQ(gpTmNativeGate->endBatch(), S_OK);
    EXPECT_EQ(gpTmNativeGate->endBatch(), E_UNEXPECTED);
    // The state stays readable after its batch has ended, and reading it is not logged.
    double state = 0;
    EXPECT_TRUE(gpTmNativeGate->entityState(pipe, state));
    EXPECT_DOUBLE_EQ(state, 1.0);

    // The id is generated anew on each run, so the expected lines are built from it. writeObjects
    // logs the number of ids first and its last option in hexadecimal.
    const std::string id = trm::ToUtf8(pipe.ToString().GetString());
    const std::vector<std::string> expected = {
        "redrawObject " + id + " 1",
        "redrawObject {00000000-0000-0000-0000-000000000000} 1",
        "writeObjects 0 \"\" \"\" 1.000000 0 0x0",
        "writeObjects 1 \"\" \"\" 1.000000 0 0x10100",
        "setEntityState " + id + " 1.000000",
        "beginBatch",
        "beginBatch",
        "setEntityState " + id + " 1.000000",
        "endBatch",
        "endBatch",
    };
    EXPECT_EQ(trm::EventsOf("native"), expected);
}

// Before the host gives a bill of materials the gate fails with a null pointer. A missing assembly
// is milder: S_FALSE and a null id.
TEST_F(HostServicesTest, NativeGateHandsOutTheHostsBillOfMaterials) {
    IHostBom* bom = nullptr;
    EXPECT_EQ(gpTmNativeGate->getBillOfMaterials(&bom, trmWorkID()), E_FAIL);
    EXPECT_EQ(bom, nullptr);
    trmWorkID assembly;
    EXPECT_EQ(gpTmNativeGate->getAssemblyId(assembly), S_FALSE);
    EXPECT_TRUE(assembly.IsNull());

    ASSERT_EQ(trm::CreateHostBom(&bom), S_OK);
    const INT row = bom->addRow(2, u"Детали");
    bom->setCell(row, kHostBomKey, u"Part1.ipt");
    bom->setReference(TRMVariant(7));
    // The gate holds its own reference, so the test can release its own at once and still get the
    // bill below. The one handed out is released at the end.
    gpTmNativeGate->setBillOfMaterials(bom);
    bom->Release();

    IHostBom* got = nullptr;
    ASSERT_EQ(gpTmNativeGate->getBillOfMaterials(&got, trmWorkID()), S_OK);
    ASSERT_EQ(got->getRowCount(), 1);
    TrmStringW text;
    EXPECT_EQ(got->getCell(0, kHostBomKey, text), S_OK);
    EXPECT_EQ(text, u"Part1.ipt");
    // A cell never filled in an existing row answers S_FALSE with an empty text. Row 1 is past the
    // single row 0, and that is an error.
    EXPECT_EQ(got->getCell(0, kHostBomMass, text), S_FALSE);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(got->getCell(1, kHostBomKey, text), E_INVALIDARG);
    INT kind = 0;
    EXPECT_EQ(got->getRowKind(0, kind, text), S_OK);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(text, u"Детали");
    TRMVariant reference;
    got->getReference(reference);
    EXPECT_EQ(reference.ToInt(), 7);
    // An update must be begun before it can be ended. Cells can also be set outside one, as the
    // first setCell above was.
    EXPECT_EQ(got->endUpdate(), E_UNEXPECTED);
    EXPECT_EQ(got->beginUpdate(), S_OK);
    EXPECT_EQ(got->setCell(0, kHostBomMark, u"АБВГ.001"), S_OK);
    EXPECT_EQ(got->endUpdate(), S_OK);
    got->Release();
}

}  // namespace
