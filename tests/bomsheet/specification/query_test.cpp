// Queries, ordering, sorting and numbering of records, and the record searches.
#include <gtest/gtest.h>

#include "bomsheettest.h"
#include "tmtyp/context.h"

namespace bomsheet::test {
namespace {

using QueryTest = SpecTest;

// Copies the list in its own order into a vector, so that one EXPECT_EQ checks length, order and
// content together. An empty list gives an empty vector.
std::vector<INT> Ids(const SpcIdList& list) {
    std::vector<INT> ids;
    for (INT i = 0; i < list.GetSize(); ++i)
        ids.push_back(list.GetAt(i));
    return ids;
}

// Reads the position field of each id as an integer, in the order asked for. The ids must exist,
// since GetRecord returns null for an unknown id and the result is used at once. The variant is
// made anew in each round, so a number read from one record cannot show up for the next.
std::vector<INT> Positions(CSpecification* spec, std::vector<INT> ids) {
    std::vector<INT> positions;
    for (INT id : ids) {
        TRMVariant value;
        spec->GetRecord(id)->GetField(kSpcFieldPosition, value);
        positions.push_back(value.ToInt());
    }
    return positions;
}

// Kind 1 asks for one group by its key, and the key -1 for the records that belong to no group.
// The same six records are queried under four specification types, because the type decides
// whether field 11 or the additional partition takes part in the grouping. The steps build on each
// other: each query also leaves order numbers in the records.
TEST_F(QueryTest, PartitionGroupsOfEachType) {
    CSpecification* spec = NewSpec(kSpcTypeSimple);
    const INT noExecution = Add(spec, {{0, TRMVariant(3)}});
    const INT zero = Add(spec, {{0, TRMVariant(3)}, {11, TRMVariant(0)}});
    const INT two = Add(spec, {{0, TRMVariant(3)}, {11, TRMVariant(2)}});
    const INT unknown = Add(spec, {{0, TRMVariant(77)}});
    const INT hidden = Add(spec, {{0, TRMVariant(3)}, {19, TRMVariant(kSpcRecordHidden)}});
    const INT other = Add(spec, {{0, TRMVariant(4)}, {11, TRMVariant(1)}});
    SpcIdList list;
    // Records without an execution keep their partition group.
    spec->QueryRecordIds(list, 1, MakePartitionKey(3, -1));
    EXPECT_EQ(Ids(list), (std::vector<INT>{noExecution, zero}));
    // For the simple type an execution above 0 takes a record out of its partition group: two
    // (partition 3, execution 2) and other (partition 4, execution 1) land here beside the unknown
    // partition 77.
    spec->QueryRecordIds(list, 1, -1);
    EXPECT_EQ(Ids(list), (std::vector<INT>{two, unknown, other}));
    // Kind 0 lists the records without grouping. Six were added and five come back, because the
    // hidden one is left out.
    spec->QueryRecordIds(list, 0, 0);
    EXPECT_EQ(list.GetSize(), 5);
    EXPECT_FALSE(list.Contains(hidden));

    spec->SetSpecificationType(kSpcTypeGroupA);
    // With group type A the execution is part of the key, so record two now has a group of its own
    // under (3, 2) and leaves the group -1. So does other, under partition 4 and execution 1.
    spec->QueryRecordIds(list, 1, MakePartitionKey(3, 2));
    EXPECT_EQ(Ids(list), (std::vector<INT>{two}));
    spec->QueryRecordIds(list, 1, -1);
    EXPECT_EQ(Ids(list), (std::vector<INT>{unknown}));
    // Execution 9 has no group in this style, so changing 1 to 9 sends the record back to the
    // group -1.
    spec->GetRecord(other)->SetField(11, TRMVariant(9));
    spec->QueryRecordIds(list, 1, -1);
    EXPECT_EQ(Ids(list), (std::vector<INT>{unknown, other}));

    // The earlier queries wrote the orders 1, 2 and 1: the group comes back in that order.
    spec->SetSpecificationType(kSpcTypeGroupB);
    // Type B puts the executions of a partition under one key with -1. The records noExecution and
    // two both hold order 1 and keep their record order, and zero with order 2 comes last.
    spec->QueryRecordIds(list, 1, MakePartitionKey(3, -1));
    EXPECT_EQ(Ids(list), (std::vector<INT>{noExecution, two, zero}));

    spec->SetSpecificationType(kSpcTypeWiring);
    // For the wiring type the second half of the key is the additional partition, not the
    // execution. Record two moves to (3, 1), while records without that field count as 0 and are
    // found under (3, 0).
    spec->GetRecord(two)->SetField(kSpcFieldAdditionalPartition, TRMVariant(1));
    spec->QueryRecordIds(list, 1, MakePartitionKey(3, 1));
    EXPECT_EQ(Ids(list), (std::vector<INT>{two}));
    spec->QueryRecordIds(list, 1, MakePartitionKey(3, 0));
    EXPECT_EQ(Ids(list), (std::vector<INT>{noExecution, zero}));

    // The error is cleared first, so that the code read afterwards must come from the refused
    // query and not from an earlier call.
    SetLastError(0);
    EXPECT_EQ(spec->QueryRecordIds(list, 7, 0), 0);
    EXPECT_EQ(GetLastError(), kSpcErrorUnsupportedKind);
}

// QueryRecords filters a given list into out. Kind 2 picks numbered records, kind 3 those with a
// given position, kind 4 those equal to a given record. The same out list is used throughout, so
// each query has to replace what the one before left in it.
TEST_F(QueryTest, NumberedPositionAndEqualQueries) {
    CSpecification* spec = NewSpec(kSpcTypeGroupB);
    const INT a = Add(spec, {{3, TRMVariant(5)}, {5, TRMVariant(u"Bolt")}, {0, TRMVariant(4)}, {11, TRMVariant(0)}});
    const INT b = Add(spec, {{3, TRMVariant(5)}, {5, TRMVariant(u"Bolt")}, {0, TRMVariant(4)}, {11, TRMVariant(1)}});
    const INT c = Add(spec, {{3, TRMVariant(7)}});
    // A position held as text is the odd case: kind 2 passes over it, but kind 3 with the value 5
    // finds it beside the integer fives.
    const INT text = Add(spec, {{3, TRMVariant(u"5")}});
    const INT unnumbered = Add(spec, {{3, TRMVariant(0)}, {5, TRMVariant(u"Nut")}, {11, TRMVariant(0)}});
    const INT otherExecution = Add(spec, {{3, TRMVariant(0)}, {5, TRMVariant(u"Nut")}, {11, TRMVariant(1)}});
    SpcIdList all, out;
    spec->QueryRecordIds(all, 0, 0);
    spec->QueryRecords(out, all, 2, 0);
    EXPECT_EQ(Ids(out), (std::vector<INT>{a, b, c}));
    // With 1 as the last argument equal records are reported once: a and b share position 5 and
    // the name, so b is dropped and c stays.
    spec->QueryRecords(out, all, 2, 1);
    EXPECT_EQ(Ids(out), (std::vector<INT>{a, c}));
    // Position 0 means no number, so asking for it finds nothing, even though two records hold a 0
    // in that field.
    spec->QueryRecords(out, all, 3, 0);
    EXPECT_TRUE(Ids(out).empty());
    spec->QueryRecords(out, all, 3, 5);
    EXPECT_EQ(Ids(out), (std::vector<INT>{a, b, text}));
    // Numbered records with the same position and name are equal across executions: a has
    // execution 0 and b has 1, and both are found.
    spec->QueryRecords(out, all, 4, a);
    EXPECT_EQ(Ids(out), (std::vector<INT>{a, b}));
    // Without a number the execution counts: the other "Nut" matches in name and position 0 but
    // has execution 1, so the record equals just itself.
    spec->QueryRecords(out, all, 4, unnumbered);
    EXPECT_EQ(Ids(out), (std::vector<INT>{unnumbered}));
    (void)otherExecution;
    // An id that no record has gives an empty result, not the list left from the query before.
    spec->QueryRecords(out, all, 4, 999);
    EXPECT_TRUE(Ids(out).empty());
}

// OrderRecords sorts a list by field 18 and writes the new order numbers back into the records.
TEST_F(QueryTest, Ordering) {
    CSpecification* spec = NewSpec(kSpcTypeSimple);
    const INT a = Add(spec, {{18, TRMVariant(3)}});
    const INT b = Add(spec, {});
    const INT c = Add(spec, {{18, TRMVariant(1)}});
    const INT d = Add(spec, {});
    SpcIdList list;
    for (INT id : {a, b, c, d})
        list.Add(id);
    // Records with an order come first by its value, c with 1 and then a with 3. Those without one
    // follow in the order they had in the list, b before d.
    spec->OrderRecords(list, 0);
    EXPECT_EQ(Ids(list), (std::vector<INT>{c, a, b, d}));
    spec->OrderRecords(list, 1);
    // The numbers are closed up to 1, 2, 3, 4, so d, which began without an order, now holds 4.
    EXPECT_EQ(Get(spec, d, 18).ToInt(), 4);

    // A missing record stops the swaps that would pass it.
    SpcIdList gap;
    for (INT id : {a, 999, c})
        gap.Add(id);
    // Record a gets 5 while c still holds 1. As neighbours they would change places, but the id
    // 999 stands between them and the list stays as it was.
    spec->GetRecord(a)->SetField(18, TRMVariant(5));
    spec->OrderRecords(gap, 0);
    EXPECT_EQ(Ids(gap), (std::vector<INT>{a, 999, c}));

    SpcIdList single;
    single.Add(Add(spec, {}));
    // A list of one needs no sorting but must still be numbered, so a shortcut for short lists may
    // not skip the writing.
    spec->OrderRecords(single, 0);
    EXPECT_EQ(Get(spec, single.GetAt(0), 18).ToInt(), 1);

    // Group type B: the records of one merged group share the order of the first one met.
    CSpecification* merged = NewSpec(kSpcTypeGroupB);
    const INT first = Add(merged, {{3, TRMVariant(2)}, {5, TRMVariant(u"Pin")}});
    const INT lone = Add(merged, {{3, TRMVariant(1)}, {5, TRMVariant(u"Nut")}});
    const INT twin = Add(merged, {{3, TRMVariant(2)}, {5, TRMVariant(u"Pin")}});
    SpcIdList two;
    two.Add(first);
    two.Add(lone);
    merged->OrderRecords(two, 1);
    // The twin was never in the list, yet it gets order 1 because it has the same position and
    // name as first. The next record then takes 2.
    EXPECT_EQ(Get(merged, twin, 18).ToInt(), 1);
    EXPECT_EQ(Get(merged, lone, 18).ToInt(), 2);
}

TEST_F(QueryTest, RepeatedRecords) {
    CSpecification* spec = NewSpec(kSpcTypeGroupB);
    const INT a = Add(spec, {{3, TRMVariant(1)}, {5, TRMVariant(u"Bolt")}});
    const INT repeat = Add(spec, {{3, TRMVariant(1)}, {5, TRMVariant(u"Bolt")}});
    const INT unnumbered = Add(spec, {{5, TRMVariant(u"Bolt")}, {11, TRMVariant(0)}});
    const INT blank = Add(spec, {});
    const INT blankRepeat = Add(spec, {});
    SpcIdList list;
    for (INT id : {a, repeat, unnumbered, blank, blankRepeat})
        list.Add(id);
    // The result is the number of records left in the list, 4 of 5, not the number removed. A
    // repeat needs the same position and name: the unnumbered bolt stays, and so do both blank
    // records, which have nothing to be equal by.
    EXPECT_EQ(spec->RemoveGroupRepeats(list), 4);
    EXPECT_EQ(Ids(list), (std::vector<INT>{a, unnumbered, blank, blankRepeat}));
}

// The sort compares the mark first and the name second. Mark "A" leads in spite of its name "z",
// and between the two "B" records the empty name comes before "a". The records are added in
// another order, so an unsorted list would fail.
TEST_F(QueryTest, SortPartitionByMarkAndName) {
    CSpecification* spec = NewSpec(kSpcTypeSimple);
    const INT c = Add(spec, {{0, TRMVariant(3)}, {4, TRMVariant(u"B")}, {5, TRMVariant(u"a")}});
    const INT a = Add(spec, {{0, TRMVariant(3)}, {4, TRMVariant(u"A")}, {5, TRMVariant(u"z")}});
    const INT b = Add(spec, {{0, TRMVariant(3)}, {4, TRMVariant(u"B")}, {5, TRMVariant(u"")}});
    EXPECT_EQ(spec->SortAll(), 0);
    SpcIdList list;
    spec->QueryRecordIds(list, 1, MakePartitionKey(3, -1));
    EXPECT_EQ(Ids(list), (std::vector<INT>{a, b, c}));

    // As the reader's language orders them, not by code units: lower case is not after "Z",
    // and Cyrillic follows Latin.
    CSpecification* words = NewSpec(kSpcTypeSimple);
    // By code units the order would be Beta, Zeta, alpha and then the Cyrillic word. The expected
    // list differs from that and from the order of adding.
    const INT zeta = Add(words, {{0, TRMVariant(3)}, {4, TRMVariant(u"Zeta")}});
    const INT cyrillic = Add(words, {{0, TRMVariant(3)}, {4, TRMVariant(u"болт")}});
    const INT alpha = Add(words, {{0, TRMVariant(3)}, {4, TRMVariant(u"alpha")}});
    const INT beta = Add(words, {{0, TRMVariant(3)}, {4, TRMVariant(u"Beta")}});
    words->SortAll();
    list.RemoveAll();
    words->QueryRecordIds(list, 1, MakePartitionKey(3, -1));
    EXPECT_EQ(Ids(list), (std::vector<INT>{alpha, beta, zeta, cyrillic}));
}

// Renumber returns 1 on success. Records that held the same number before must share one
// afterwards, although they are numbered afresh.
TEST_F(QueryTest, RenumberSharesParkedNumbers) {
    CSpecification* spec = NewSpec(kSpcTypeSimple);
    const INT a = Add(spec, {{0, TRMVariant(3)}, {3, TRMVariant(5)}, {11, TRMVariant(0)}});
    const INT b = Add(spec, {{0, TRMVariant(3)}, {3, TRMVariant(5)}, {11, TRMVariant(0)}});
    const INT c = Add(spec, {{0, TRMVariant(3)}, {3, TRMVariant(7)}, {11, TRMVariant(0)}});
    const INT next = Add(spec, {{0, TRMVariant(4)}});
    const INT kept = Add(spec, {{0, TRMVariant(4)}, {3, TRMVariant(-3)}});
    const INT documentation = Add(spec, {{0, TRMVariant(0)}});
    const INT farFirst = Add(spec, {{0, TRMVariant(5)}, {3, TRMVariant(-15)}});
    const INT farSecond = Add(spec, {{0, TRMVariant(5)}, {3, TRMVariant(-15)}});
    ASSERT_EQ(spec->Renumber(), 1);
    // Worked through: a and b shared 5 and become 1, c becomes 2, and partition 4 starts after a
    // gap of 3 at 2 + 3 = 5. The record with -3 keeps it and uses up no number, and partition 0 is
    // not numbered. Partition 5 then starts at 5 + 3 = 8.
    EXPECT_EQ(Positions(spec, {a, b, c, next, kept, documentation}), (std::vector<INT>{1, 1, 2, 5, -3, 0}));
    // Records that share a low number are numbered together, as parked ones are.
    EXPECT_EQ(Positions(spec, {farFirst, farSecond}), (std::vector<INT>{8, 8}));
    // A record of a partition without numbering keeps its number instead of a park value.
    const INT documented = Add(spec, {{0, TRMVariant(0)}, {3, TRMVariant(12)}});
    // A low number such as -20 is not kept as -3 is. In partition 7 the record gets no new number
    // in its place either, and ends with 0.
    const INT userParked = Add(spec, {{0, TRMVariant(7)}, {3, TRMVariant(-20)}});
    ASSERT_EQ(spec->Renumber(), 1);
    EXPECT_EQ(Positions(spec, {documented, userParked}), (std::vector<INT>{12, 0}));
    // A second run gives the same numbers and leaves nothing parked.
    ASSERT_EQ(spec->Renumber(), 1);
    EXPECT_EQ(Positions(spec, {a, b, c, next, kept, documentation, farFirst}), (std::vector<INT>{1, 1, 2, 5, -3, 0, 8}));
}

// The numbers follow the order of the groups, not that of the records: none is added last but is
// numbered second, with 4.
TEST_F(QueryTest, RenumberOfGroupsAndUnnumberedPartitions) {
    CSpecification* spec = NewSpec(kSpcTypeGroupA);
    const INT outside = Add(spec, {{0, TRMVariant(3)}, {11, TRMVariant(9)}});
    const INT e0 = Add(spec, {{0, TRMVariant(3)}, {11, TRMVariant(0)}});
    const INT e1 = Add(spec, {{0, TRMVariant(3)}, {11, TRMVariant(1)}});
    const INT none = Add(spec, {{0, TRMVariant(3)}});
    ASSERT_EQ(spec->Renumber(), 1);
    // No partition first, then execution -1, 0, 1 ... each group ending with the gap of 3.
    EXPECT_EQ(Positions(spec, {outside, none, e0, e1}), (std::vector<INT>{1, 4, 7, 10}));
}

TEST_F(QueryTest, RenumberOfMergedGroups) {
    CSpecification* spec = NewSpec(kSpcTypeGroupB);
    const INT first = Add(spec, {{0, TRMVariant(3)}, {3, TRMVariant(5)}, {5, TRMVariant(u"Pin")}, {11, TRMVariant(0)}});
    const INT twin = Add(spec, {{0, TRMVariant(3)}, {3, TRMVariant(5)}, {5, TRMVariant(u"Pin")}, {11, TRMVariant(1)}});
    const INT other = Add(spec, {{0, TRMVariant(3)}, {5, TRMVariant(u"Nut")}, {11, TRMVariant(0)}});
    ASSERT_EQ(spec->Renumber(), 1);
    // The twin shares the number in spite of its other execution, and "Nut" follows with 2. The
    // gap of 3 is not added between records of the same merged group.
    EXPECT_EQ(Positions(spec, {first, twin, other}), (std::vector<INT>{1, 1, 2}));
    EXPECT_EQ(Get(spec, twin, 18).ToInt(), Get(spec, first, 18).ToInt());
}

TEST_F(QueryTest, SortAllOfEachExecution) {
    CSpecification* spec = NewSpec(kSpcTypeGroupA);
    const INT b1 = Add(spec, {{0, TRMVariant(3)}, {4, TRMVariant(u"B")}, {11, TRMVariant(1)}});
    const INT a1 = Add(spec, {{0, TRMVariant(3)}, {4, TRMVariant(u"A")}, {11, TRMVariant(1)}});
    const INT b0 = Add(spec, {{0, TRMVariant(3)}, {4, TRMVariant(u"B")}, {11, TRMVariant(0)}});
    const INT a0 = Add(spec, {{0, TRMVariant(3)}, {4, TRMVariant(u"A")}, {11, TRMVariant(0)}});
    // Each execution is sorted within its own group. Both start with "B" before "A", so each of
    // the two queries below would fail if its group were left alone.
    spec->SortAll();
    SpcIdList list;
    spec->QueryRecordIds(list, 1, MakePartitionKey(3, 1));
    EXPECT_EQ(Ids(list), (std::vector<INT>{a1, b1}));
    spec->QueryRecordIds(list, 1, MakePartitionKey(3, 0));
    EXPECT_EQ(Ids(list), (std::vector<INT>{a0, b0}));
}

TEST_F(QueryTest, RenumberRules) {
    CSpecification* spec = NewSpec(kSpcTypeSimple);
    ISpecificationStyle* style = spec->GetStyle();
    // The rule gives two numbers in a row and then steps on by 5 from the last one: 1, 2, then 2 +
    // 5 = 7, 8, then 8 + 5 = 13.
    const SpcNumberingRule rule{2, 5, 3};
    style->SetNumberingRule(3, &rule);
    std::vector<INT> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(Add(spec, {{0, TRMVariant(3)}}));
    ASSERT_EQ(spec->Renumber(), 1);
    EXPECT_EQ(Positions(spec, ids), (std::vector<INT>{1, 2, 7, 8, 13}));

    // A rule with 0 as its first number lets the first record have 1 and then yields no further
    // number, so Renumber stops with an error.
    const SpcNumberingRule broken{0, 1, 3};
    style->SetNumberingRule(3, &broken);
    // The numbers of the run above are wiped first; otherwise they could be taken for results of
    // the failed run.
    for (INT id : ids)
        spec->GetRecord(id)->SetField(kSpcFieldPosition, TRMVariant(0));
    // The answer has to be scripted before Renumber is called, and once more for each further run
    // that fails.
    Script("answer 57749 ok\n");
    SetLastError(0);
    EXPECT_EQ(spec->Renumber(), 0);
    EXPECT_EQ(GetLastError(), kSpcErrorNoNumbering);
    EXPECT_EQ(Positions(spec, ids), (std::vector<INT>{1, 0, 0, 0, 0}));
    // Numbers parked when the numbering stops come back.
    for (INT id : ids)
        spec->GetRecord(id)->SetField(kSpcFieldPosition, TRMVariant(id + 40));
    Script("answer 57749 ok\n");
    EXPECT_EQ(spec->Renumber(), 0);
    EXPECT_EQ(Positions(spec, ids), (std::vector<INT>{1, ids[1] + 40, ids[2] + 40, ids[3] + 40, ids[4] + 40}));

    style->SetStartNumber(0);
    Script("answer 57749 ok\n");
    EXPECT_EQ(spec->Renumber(), 0);
    style->Release();
}

// A record without a count is taken once: 1.25 + 2.0 * 3 = 7.25. The third record has no mass and
// adds nothing.
TEST_F(QueryTest, TotalMassAndMaxExecution) {
    CSpecification* spec = NewSpec(kSpcTypeSimple);
    Add(spec, {{8, TRMVariant(1.25)}, {11, TRMVariant(4)}});
    Add(spec, {{8, TRMVariant(2.0)}, {6, TRMVariant(3)}, {11, TRMVariant(2)}});
    Add(spec, {{6, TRMVariant(0)}, {11, TRMVariant(8)}});
    EXPECT_DOUBLE_EQ(spec->GetTotalMass(), 7.25);
    // The expected value is 2 although field 11 holds 4, 2 and 8, so this is not the plain maximum
    // of that field.
    EXPECT_EQ(spec->GetMaxExecution(), 2);
    ISpecificationStyle* style = spec->GetStyle();
    SpcStyleSettings settings;
    // The digits of the style apply to the next call without any refresh, and 7.25 becomes 7 with
    // none.
    settings.MassDigits = 0;
    WriteStyleSettings(style, settings);
    EXPECT_DOUBLE_EQ(spec->GetTotalMass(), 7.0);
    settings.MassDigits = 1;
    WriteStyleSettings(style, settings);
    // A half is rounded up: one digit gives 7.3, not 7.2. The expected value is written as a whole
    // number of tenths.
    EXPECT_DOUBLE_EQ(spec->GetTotalMass(), 73 * 0.1);
    Add(spec, {{8, TRMVariant(0.5)}});
    settings.MassDigits = 0;
    WriteStyleSettings(style, settings);
    EXPECT_DOUBLE_EQ(spec->GetTotalMass(), 8.0);
    style->Release();
}

TEST_F(QueryTest, Searches) {
    CSpecification* spec = NewSpec(kSpcTypeSimple);
    const INT bolt = Add(spec, {{5, TRMVariant(u"Bolt M8")}});
    // The # signs in the searched name are ignored, so "Bolt #M8#" matches "Bolt M8". With -2 as
    // the last argument the record is found, with 3 it is not.
    EXPECT_EQ(spec->FindRecordByNameMark(u"Bolt #M8#", u"", -1, 0, -2), bolt);
    EXPECT_EQ(spec->FindRecordByNameMark(u"Bolt #M8#", u"", -1, 0, 3), -1);
    EXPECT_EQ(spec->FindRecordAnyPartition(u"Bolt M8", u"", -1), -1);
    // FindRecordAnyPartition passes over the record until it is flagged as coming from an object.
    spec->GetRecord(bolt)->SetField(kSpcFieldFlags, TRMVariant(kSpcRecordFromObject));
    EXPECT_EQ(spec->FindRecordAnyPartition(u"Bolt M8", u"", -1), bolt);

    CRecord* probe = NewSpcRecord();
    probe->SetField(5, TRMVariant(u"Bolt M8"));
    // The position does not count for equality, since the bolt has none and is still found. A note
    // in field 7 does count and ends the match. The probe itself is never added to the
    // specification.
    probe->SetField(3, TRMVariant(4));
    EXPECT_EQ(spec->FindEqualRecord(probe), bolt);
    probe->SetField(7, TRMVariant(u"note"));
    EXPECT_EQ(spec->FindEqualRecord(probe), -1);
    EXPECT_EQ(spec->FindEqualRecord(nullptr), -1);
    probe->Release();
}

}  // namespace
}  // namespace bomsheet::test
