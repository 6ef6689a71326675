// The part caches of the fitting code and the node search of a PDMS branch.
#include <gtest/gtest.h>

#include "core_test_support.h"
#include "routetypes.h"
#include "tmtyp/testfixture.h"

using namespace core_test;

namespace records_test {

class PartTableTest : public trm::test::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        Mem().StartRecording();
    }

    // A part object in the active document; the caller owns the reference.
    static ITmObject* NewPart() {
        auto* part = new ITmObject;
        EXPECT_EQ(gpTmObjManager->appendObject(part), S_OK);
        return part;
    }

    static PartChoice Choice(double key, double elementId) {
        PartChoice choice;
        choice.key = key;
        choice.elementId = elementId;
        choice.category = 26;
        choice.angles.Add(360.0);
        return choice;
    }
};

TEST_F(PartTableTest, IndexIsMadeAtOnceWithTheTableBuckets) {
    PartChoiceTable choices;
    PartSelectionTable selections;
    const auto tables = CallsFrom("trmmap.h", TrmMemOp::Alloc);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].size, 499 * sizeof(void*));
    EXPECT_EQ(tables[1].size, 199 * sizeof(void*));
}

TEST_F(PartTableTest, EntriesAreFoundUnderBothKeysByBitPattern) {
    PartChoiceTable table;
    EXPECT_EQ(table.Add(Choice(2.5, 7.0)), 0);
    EXPECT_EQ(table.Add(Choice(0.0, 8.0)), 1);
    EXPECT_EQ(table.IndexOf(2.5), 0);
    EXPECT_EQ(table.IndexOf(7.0), 0);
    EXPECT_EQ(table.IndexOf(0.0), 1);
    EXPECT_EQ(table.IndexOf(-0.0), -1);
    EXPECT_EQ(table.IndexOf(3.0), -1);

    PartChoice out;
    ASSERT_TRUE(table.GetAt(0, out));
    EXPECT_EQ(out.key, 2.5);
    EXPECT_EQ(out.category, 26);
    ASSERT_EQ(out.angles.GetSize(), 1);
    EXPECT_EQ(out.angles.GetData()[0], 360.0);
    for (INT bad : {-1, 2})
        EXPECT_FALSE(table.GetAt(bad, out)) << bad;

    // A position the entries no longer reach is not an answer.
    table.m_index.SetAt(TrmKeyBits(9.0), 2);
    EXPECT_EQ(table.IndexOf(9.0), -1);
}

TEST_F(PartTableTest, RemovedKeyBlanksItsEntryInPlace) {
    PartSelectionTable table;
    PartSelection entry;
    entry.key = 25.0;
    entry.elementId = 4.0;
    entry.diameters.Add(32.0);
    table.Add(entry);

    EXPECT_TRUE(table.RemoveKey(25.0));
    EXPECT_EQ(table.GetSize(), 1);
    EXPECT_EQ(table.IndexOf(25.0), -1);
    // The other key still leads to the place, which now holds an empty entry.
    EXPECT_EQ(table.IndexOf(4.0), 0);
    PartSelection out;
    ASSERT_TRUE(table.GetAt(0, out));
    EXPECT_EQ(out.key, 0.0);
    EXPECT_EQ(out.diameters.GetSize(), 0);
    EXPECT_FALSE(table.RemoveKey(25.0));
}

TEST_F(PartTableTest, CopiesHoldTheirOwnReferenceToThePart) {
    ITmObject* part = NewPart();
    PartChoice choice = Choice(1.0, 2.0);
    choice.part = part;
    {
        PartChoice copy(choice);
        EXPECT_EQ(copy.part.p, part);
        EXPECT_EQ(part->refCount(), 4);  // caller, document, choice, copy
        copy = copy;
        EXPECT_EQ(part->refCount(), 4);
    }
    EXPECT_EQ(part->refCount(), 3);
    choice.part.Release();
    part->Release();
}

TEST_F(PartTableTest, ClearAndDestructionTakeHeldPartsOutOfTheDocument) {
    TComPtr<ITmObject> chosen(NewPart());
    chosen->Release();
    TComPtr<ITmObject> selected(NewPart());
    selected->Release();
    const trmWorkID chosenId = chosen->getWorkID();
    const trmWorkID selectedId = selected->getWorkID();

    PartChoiceTable choices;
    PartChoice choice = Choice(1.0, 2.0);
    choice.part = chosen.p;
    choices.Add(choice);
    choices.Add(Choice(3.0, 4.0));  // no part: nothing to erase
    choices.Clear();
    EXPECT_EQ(choices.GetSize(), 0);
    EXPECT_EQ(choices.IndexOf(1.0), -1);
    EXPECT_EQ(gpTmObjManager->getObject(chosenId), nullptr);
    EXPECT_EQ(gpTmObjManager->counters().erased, 1);

    {
        PartSelectionTable selections;
        PartSelection entry;
        entry.key = 5.0;
        entry.part = selected.p;
        selections.Add(entry);
    }
    EXPECT_EQ(gpTmObjManager->getObject(selectedId), nullptr);
    EXPECT_EQ(gpTmObjManager->counters().erased, 2);
}

TEST(PdmsBranchTest, FindNodeTakesTheFirstNodeWithinTolerance) {
    PdmsBranch branch;
    INT index = 7;
    EXPECT_FALSE(branch.FindNode(TmGePoint3d(0, 0, 0), index));
    EXPECT_EQ(index, -1);

    PdmsNode origin;
    EXPECT_EQ(origin.routePointId, -1);
    branch.nodes.Add(origin);
    PdmsNode near;
    near.point = TmGePoint3d(0.00015, 0, 0);
    branch.nodes.Add(near);

    struct Case {
        TmGePoint3d point;
        INT index;
    };
    for (const Case& c : {Case{{0.0001, 0, 0}, 0}, Case{{0, 0, -0.0001}, 0}, Case{{0.0002, 0, 0}, 1},
                          Case{{0.0003, 0, 0}, -1}, Case{{0, 0.0002, 0}, -1}}) {
        EXPECT_EQ(branch.FindNode(c.point, index), c.index >= 0) << c.point.x << " " << c.point.y;
        EXPECT_EQ(index, c.index) << c.point.x << " " << c.point.y;
    }
}

}  // namespace records_test
