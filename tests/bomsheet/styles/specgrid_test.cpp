// The specification grid in the editor window, driven through the user driver: the outline of
// each view mode, opening and closing headers and keeping the opened ones, cell edits and their
// refusals, record operations, the owner-drawn rows and the commands the grid handles itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "gridtest.h"
#include "win/gdi.h"

namespace bomsheet::test {
namespace {

// ---------------------------------------------------------------------------------------------
// Outline

TEST_F(GridTest, ViewModesBuildTheirHeaderRows) {
    // What one view mode must show: the names its outline begins with, compared as a prefix, and
    // the attributes and key of row 0.
    struct Case {
        INT type;
        std::vector<std::string> firstRows;
        BYTE firstAttributes;
        UINT firstKey;
    };
    const Case cases[] = {
        {kSpcTypeSimple, {"Documentation", "Complexes"}, 7, 0xFFFF0000u},
        {kSpcTypeGroupB, {"Documentation", "Complexes"}, 7, 0xFFFF0000u},
        {kSpcTypeGroupA, {"Permanent perfomance data", "Alternating performace data", "AB.1-05 Lit. \"A\""}, 15, 0xFFFFFFFFu},
        {kSpcTypeWiring, {"Documentation", "Complexes"}, 7, 0x0000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CSpecification* spec = Spec(c.type);
        SpcExecution execution;
        // The execution is inserted at index 0 with number 5. Together with letter A and the
        // designation AB.1 it makes the Group type A header AB.1-05 Lit. "A", the number padded to
        // two digits.
        spec->InsertExecution(0, 5);
        ISpecificationStyle* style = spec->GetStyle();
        execution.number = 5;
        execution.letter = u'A';
        style->SetExecution(0, &execution);
        // GetStyle hands out a reference that the caller has to release.
        style->Release();
        SpcTitleField designation;
        designation.Key = u"Designation";
        designation.Value = u"AB.1";
        spec->SetTitleField(designation);
        Run({Check([&](CSpecificationTable& grid) {
            EXPECT_EQ(grid.GetViewMode(), c.type);
            const auto names = Names(grid);
            // Guards the iterator range below from running past the end; a failed ASSERT leaves
            // only this callback, not the whole test.
            ASSERT_GE(names.size(), c.firstRows.size());
            EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + c.firstRows.size()), c.firstRows);
            EXPECT_EQ(grid.GetRecordAttributes(0), c.firstAttributes);
            // In the simple and Group type B views a partition header's key has 0xFFFF in its high
            // word and the partition in the low one: Documentation (0) is 0xFFFF0000, and Parts
            // (3) is 0xFFFF0003.
            EXPECT_EQ(grid.GetRecordLinkedData(0), c.firstKey);
            EXPECT_EQ(grid.GetColumnField(0), 0) << "the Special symbol column";
            if (c.type == kSpcTypeGroupB) {
                // Count columns are numbered from kGridCountColumnBase, one for each execution;
                // going from field to column and back shows that the first one exists.
                EXPECT_EQ(grid.GetColumnField(grid.FindColumnByField(kGridCountColumnBase)), kGridCountColumnBase);
            }
            if (c.type == kSpcTypeWiring) {
                EXPECT_EQ(grid.GetRecordLinkedData(grid.GetItemCount() - 1), 0x1FFFFu) << "the Set header comes last";
            }
        })});
    }
}

TEST_F(GridTest, HeadersOpenAndCloseAndStayOpenAcrossEditors) {
    CSpecification* spec = Spec(kSpcTypeSimple);
    // Performance -1 makes the record common to all executions.
    Add(spec, {{kSpcFieldPartition, TRMVariant(3)}, {kSpcFieldName, TRMVariant(u"Bolt")}, {kSpcFieldPerformance, TRMVariant(-1)}});
    Add(spec, {{kSpcFieldPartition, TRMVariant(4)}, {kSpcFieldName, TRMVariant(u"Nut")}, {kSpcFieldPerformance, TRMVariant(-1)}});
    Run({Check([&](CSpecificationTable& grid) {
        const int parts = RowOf(grid, "Parts");
        // The header image tells whether there is anything to open: Parts holds Bolt and shows
        // closed, Documentation has no records and shows empty.
        EXPECT_EQ(grid.GetItemImage(parts), kImageClosed);
        EXPECT_EQ(grid.GetItemImage(RowOf(grid, "Documentation")), kImageEmpty);
        grid.RecordAction(parts, -1, 109);  // minus on a closed header: nothing
        EXPECT_EQ(RowOf(grid, "Bolt"), -1);
        grid.RecordAction(parts, -1, 107);
        EXPECT_EQ(RowOf(grid, "Bolt"), parts + 1);
        const int rows = grid.GetItemCount();
        grid.RecordAction(parts, -1, 107);  // plus on an open header inserts nothing
        EXPECT_EQ(grid.GetItemCount(), rows);
        // Without a key code the action opens this closed header. It is left open while Parts is
        // closed again, so the second editor can tell a remembered state from a default one.
        grid.RecordAction(RowOf(grid, "Standart parts"), -1, -1);
        grid.RecordAction(parts, -1, 109);
        EXPECT_EQ(RowOf(grid, "Bolt"), -1);
        EXPECT_EQ(grid.GetItemImage(parts), kImageClosed);
    })});
    // A second editor on the same specification: the open headers can only have come through the
    // specification, as the first grid is gone.
    Run({Check([&](CSpecificationTable& grid) {
        EXPECT_EQ(RowOf(grid, "Bolt"), -1);
        EXPECT_EQ(RowOf(grid, "Nut"), RowOf(grid, "Standart parts") + 1) << "the header left open is open again";
    })});
}

// A stored block may hold 50 keys and no terminator, or garbage: the grid reads at most 49 keys
// and never past the block.
TEST_F(GridTest, OpenedHeadersAreReadWithinTheirBound) {
    CSpecification* spec = Spec(kSpcTypeSimple);
    Add(spec, {{kSpcFieldPartition, TRMVariant(3)}, {kSpcFieldName, TRMVariant(u"Bolt")}, {kSpcFieldPerformance, TRMVariant(-1)}});
    // Exactly 50 keys of four bytes, so no room is left for a terminator.
    BYTE block[200];
    for (int i = 0; i < 50; ++i) {
        // Only the first key names a header, Parts; the other 49 match none.
        const UINT key = i == 0 ? 0xFFFF0003u : 0x12345678u;
        // Keys are stored low byte first, so 0xFFFF0003 becomes 03 00 FF FF.
        for (int b = 0; b < 4; ++b)
            block[i * 4 + b] = static_cast<BYTE>(key >> (8 * b));
    }
    spec->SetDataBlock(kOpenedHeadersBlock, block, sizeof(block));
    Run({Check([&](CSpecificationTable& grid) { EXPECT_EQ(RowOf(grid, "Bolt"), RowOf(grid, "Parts") + 1); })});
    BYTE stored[200] = {};
    // The block is read after the editor has closed, when the grid has written back the headers
    // that were really open; the 49 unmatched keys are gone.
    const INT size = spec->GetDataBlock(kOpenedHeadersBlock, stored, sizeof(stored));
    EXPECT_EQ(size, 8) << "one key and the terminator";
    // The top byte is widened to UINT before the shift, so that a value of 0x80 or more does not
    // run into the sign bit of int.
    EXPECT_EQ(stored[4] | stored[5] << 8 | stored[6] << 16 | static_cast<UINT>(stored[7]) << 24, kOpenedTerminator);
}

// The largest count a record takes, a count with a fraction and the largest position are shown
// whole: their columns grow to hold them, in the simple view and under the executions of Group
// type B alike.
TEST_F(GridTest, CountsAreShownWithAllTheirDigits) {
    for (INT type : {kSpcTypeSimple, kSpcTypeGroupB}) {
        SCOPED_TRACE(type);
        CSpecification* spec = Spec(type);
        // 2147483647 is the largest 32-bit signed integer, ten digits long.
        Add(spec, {{kSpcFieldPartition, TRMVariant(3)}, {kSpcFieldName, TRMVariant(u"Many")},
                   {kSpcFieldCount, TRMVariant(2147483647)}, {kSpcFieldPosition, TRMVariant(1)}});
        // A double holds 2147483646.5 exactly, so a lost fraction would be the fault of the
        // display and not of the value.
        Add(spec, {{kSpcFieldPartition, TRMVariant(3)}, {kSpcFieldName, TRMVariant(u"Part")},
                   {kSpcFieldCount, TRMVariant(2147483646.5)}, {kSpcFieldPosition, TRMVariant(2147483647)}});
        Run({Check([&](CSpecificationTable& grid) {
            grid.RecordAction(RowOf(grid, "Parts"), -1, 107);
            int counts = 0;
            for (const char* name : {"Many", "Part"}) {
                const int row = RowOf(grid, name);
                ASSERT_GE(row, 0) << name;
                for (int column = 0; column < grid.CountColumns(); ++column) {
                    const CString text = grid.GetItemText(row, column);
                    const INT field = grid.GetColumnField(column);
                    if (!text.GetLength() ||
                        !(field == kSpcFieldCount || field == kSpcFieldPosition || field >= kGridCountColumnBase))
                        continue;
                    // The position of "Many" is a single digit and would fail the length check
                    // below, so it is passed over.
                    if (field == kSpcFieldPosition && GridText(text) == "1")
                        continue;
                    ++counts;
                    // The shortest text expected here is 2147483647 with ten characters; the count
                    // with a fraction has twelve.
                    EXPECT_GE(GridText(text).size(), 10u);
                    CRect cell;
                    ASSERT_TRUE(grid.GetSubItemRect(row, column, cell));
                    // The list view reports the bare width of the text without any cell margin,
                    // hence the two extra pixels demanded below.
                    const int width = static_cast<int>(
                        SendMessageW(grid.m_hWnd, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text.GetString())));
                    EXPECT_GE(cell.Width(), width + 2) << GridText(text);
                }
            }
            // Both counts and the large position make three cells; without this the test would
            // pass when no cell had any text.
            EXPECT_GE(counts, 3);
        })});
    }
}

TEST_F(GridTest, GroupBCountsShowUpToTheLargestUsedExecution) {
    CSpecification* spec = Spec(kSpcTypeGroupB);
    // A new specification may bring executions of its own; they are removed so that the count
    // columns are exactly 00, 01 and 02.
    while (spec->GetExecutionCount() > 0)
        spec->RemoveExecution(0);
    for (INT number : {0, 1, 2})
        spec->InsertExecution(number, number);
    Add(spec, {{kSpcFieldPartition, TRMVariant(3)}, {kSpcFieldName, TRMVariant(u"Common")}, {kSpcFieldCount, TRMVariant(4)},
               {kSpcFieldPerformance, TRMVariant(-1)}, {kSpcFieldPosition, TRMVariant(1)}});
    Add(spec, {{kSpcFieldPartition, TRMVariant(3)}, {kSpcFieldName, TRMVariant(u"Own")}, {kSpcFieldCount, TRMVariant(2)},
               {kSpcFieldPerformance, TRMVariant(1)}, {kSpcFieldPosition, TRMVariant(2)}});
    Run({Check([&](CSpecificationTable& grid) {
        grid.RecordAction(RowOf(grid, "Parts"), -1, 107);
        const int common = RowOf(grid, "Common");
        auto counts = [&](int row) {
            std::string text;
            for (int column = 0; column < grid.CountColumns(); ++column) {
                // The leader count column is numbered above the execution columns, so the upper
                // bound keeps it out.
                if (grid.GetColumnField(column) >= kGridCountColumnBase && grid.GetColumnField(column) < kGridLeaderCountColumn)
                    text += "[" + GridText(grid.GetItemText(row, column)) + "]";
            }
            return text;
        };
        // "Own" belongs to execution 01, the highest one with a record of its own. The common
        // count 4 is therefore repeated under 00 and 01 and left blank under 02.
        EXPECT_EQ(grid.GetShownExecutionLimit(), 1);
        EXPECT_EQ(counts(common), "[4][4][]");
        EXPECT_EQ(counts(RowOf(grid, "Own")), "[][2][]");
    })});
}

// A count typed under one execution of a record common to all executions goes to that
// execution alone: the common count stays where it stood and the other columns keep theirs.
TEST_F(GridTest, GroupBCountOfACommonRecordLandsInItsOwnExecution) {
    CSpecification* spec = Spec(kSpcTypeGroupB);
    while (spec->GetExecutionCount() > 0)
        spec->RemoveExecution(0);
    for (INT number : {0, 1, 2})
        spec->InsertExecution(number, number);
    // Neither record gets a performance, which leaves both common. Two of them are needed so that
    // each edit can be checked for leaking into the other row.
    for (const char16_t* name : {u"Nut", u"Shaft"})
        Add(spec, {{kSpcFieldPartition, TRMVariant(3)}, {kSpcFieldName, TRMVariant(name)}, {kSpcFieldCount, TRMVariant(4)},
                   {kSpcFieldPosition, TRMVariant(name[0] == u'N' ? 1 : 2)}});
    Run({Check([&](CSpecificationTable& grid) {
        grid.RecordAction(RowOf(grid, "Parts"), -1, 107);
        // The row is looked up by name on each call, since an edit may rebuild the rows.
        auto counts = [&](const char* name) {
            const int row = RowOf(grid, name);
            std::string text;
            for (INT execution : {0, 1, 2})
                text += "[" + GridText(grid.GetItemText(row, grid.FindColumnByField(kGridCountColumnBase + execution))) + "]";
            return text;
        };
        // Stands in for typing into the cell: the text goes in first, because AfterEdit stores
        // what the cell then holds.
        auto type = [&](const char* name, INT execution, const char16_t* text) {
            const int row = RowOf(grid, name);
            const int column = grid.FindColumnByField(kGridCountColumnBase + execution);
            grid.SetItemText(row, column, text);
            grid.AfterEdit(row, column);
        };
        type("Nut", 1, u"5");
        EXPECT_EQ(counts("Nut"), "[4][5][]");
        EXPECT_EQ(counts("Shaft"), "[4][4][]");
        type("Shaft", 2, u"7");
        EXPECT_EQ(counts("Shaft"), "[4][4][7]");
        // Execution 02 is in use now through Shaft, yet the count of Nut does not spread into it.
        EXPECT_EQ(counts("Nut"), "[4][5][]");
        type("Shaft", 0, u"6");
        EXPECT_EQ(counts("Shaft"), "[6][4][7]");
    })});
}

// A Group type B group of Gear: execution 00 linked to a drawing object, 01 in no leader or link.
class GroupBTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        CSpecification* spec = Spec(kSpcTypeGroupB);
        while (spec->GetExecutionCount() > 0)
            spec->RemoveExecution(0);
        for (INT number : {0, 1, 2})
            spec->InsertExecution(number, number);
        // The linked member starts without the drawing mark and the free one carries it, so a test
        // can see the mark change hands.
        m_linked = Member(0, 2, 0);
        m_free = Member(1, 3, kSpcRecordIsDrawing);
        SpcLinkEntry entry;
        entry.ObjectId = TRMVariant(trmWorkID().Generate());
        entry.RecordId = m_linked;
        spec->SetLinkEntry(entry);
        // The key of the Parts header, 0xFFFF0003, then the terminator, both low byte first, so
        // every editor starts with Parts open. The length is given because the bytes contain a
        // zero.
        spec->SetDataBlock(kOpenedHeadersBlock, "\x03\x00\xFF\xFF\xFE\xFF\xFE\xFF", 8);
    }
    // Partition, name and position are the same for every member, which puts them in one grid row;
    // only execution, count and flags differ. Returns the new record's id.
    INT Member(INT execution, INT count, INT flags) {
        return Add(m_spec, {{kSpcFieldPartition, TRMVariant(3)}, {kSpcFieldName, TRMVariant(u"Gear")}, {kSpcFieldPosition, TRMVariant(1)},
                            {kSpcFieldPerformance, TRMVariant(execution)}, {kSpcFieldCount, TRMVariant(count)},
                            {kSpcFieldFlags, TRMVariant(flags)}});
    }
    static std::string Counts(CSpecificationTable& grid, int row) {
        std::string text;
        for (INT execution : {0, 1, 2})
            text += "[" + GridText(grid.GetItemText(row, grid.FindColumnByField(kGridCountColumnBase + execution))) + "]";
        return text;
    }
    INT m_linked = -1;
    INT m_free = -1;
};

// The count of an execution whose record is in no leader and no link is red.
TEST_F(GroupBTest, CountsOfUnusedExecutionsAreRed) {
    Run({Check([&](CSpecificationTable& grid) {
        ASSERT_EQ(Counts(grid, RowOf(grid, "Gear")), "[2][3][]");
        // Makes the pending paint happen now, so that the picture read next holds the drawn rows.
        UpdateWindow(grid.m_hWnd);
        const trm::DisplayList* picture = trm::WindowPicture(grid.m_hWnd);
        ASSERT_NE(picture, nullptr);
        // Keyed by the drawn text, with a later item replacing an earlier one; this works because
        // 2, 3 and Gear each mark a different cell of the row.
        std::map<std::u16string, COLORREF> colours;
        for (const trm::DrawItem& item : *picture) {
            if (item.kind == trm::DrawItem::Kind::Text)
                colours[item.text] = item.textColor;
        }
        // 3 is the count of execution 01, the member without a link; 2 belongs to the linked 00.
        EXPECT_EQ(colours[u"3"], RGB(255, 0, 0));
        EXPECT_EQ(colours[u"2"], GetSysColor(COLOR_WINDOWTEXT));
        EXPECT_EQ(colours[u"Gear"], GetSysColor(COLOR_WINDOWTEXT));
    })});
}

// Clearing the count of an execution takes its record away when nothing uses it; the drawing
// mark it had goes over to the rest of the group.
TEST_F(GroupBTest, ClearingACountRemovesTheUnusedExecution) {
    Run({Check([&](CSpecificationTable& grid) {
        const int row = RowOf(grid, "Gear");
        const int column = grid.FindColumnByField(kGridCountColumnBase + 1);
        grid.SetItemText(row, column, u"");
        grid.AfterEdit(row, column);
        EXPECT_EQ(Counts(grid, row), "[2][][]");
        // The row survives the removal and still stands for the linked record.
        EXPECT_EQ(static_cast<INT>(grid.GetItemData(row)), m_linked);
        // The same edit on the linked execution: here only the count may go.
        grid.SetItemText(row, grid.FindColumnByField(kGridCountColumnBase), u"");
        grid.AfterEdit(row, grid.FindColumnByField(kGridCountColumnBase));
    })});
    EXPECT_EQ(m_spec->GetRecord(m_free), nullptr);
    // This record was made with no flags, so the mark can only have come from the removed member.
    EXPECT_NE(Get(m_spec, m_linked, kSpcFieldFlags).ToInt() & kSpcRecordIsDrawing, 0);
    ASSERT_NE(m_spec->GetRecord(m_linked), nullptr) << "a linked execution stays, only its count goes";
    EXPECT_TRUE(Get(m_spec, m_linked, kSpcFieldCount).IsEmpty());
}

// A count of an execution is typed only for a numbered record with a name or a mark.
TEST_F(GroupBTest, ACountNeedsAPositionAndANameOrMark) {
    // Filled by the first step and read by the later ones through the references they capture.
    int row = -1, column = -1;
    // Position and name are captured by value, because the step is played after this lambda has
    // returned.
    auto refused = [&](INT position, const char16_t* name) {
        return Check([&, position, name](CSpecificationTable& grid) {
            IRecord* record = m_spec->GetRecord(m_linked);
            record->SetField(kSpcFieldPosition, TRMVariant(position));
            record->SetField(kSpcFieldName, TRMVariant(name));
            EXPECT_EQ(grid.BeforeEdit(row, column), 0) << position;
        });
    };
    // The position is tested before the name: 0 brings message 57761, then position 1 with an
    // empty name brings 57762. Each answer step closes the message raised by the step before it.
    Run({Check([&](CSpecificationTable& grid) {
             row = RowOf(grid, "Gear");
             column = grid.FindColumnByField(kGridCountColumnBase);
             ASSERT_GE(column, 0);
         }),
         refused(0, u"Gear"), "answer 57761 ok", refused(1, u""), "answer 57762 ok",
         Check([&](CSpecificationTable& grid) {
             IRecord* record = m_spec->GetRecord(m_linked);
             // Position 1 is still there from the last refusal, so restoring the name is enough to
             // allow the edit.
             record->SetField(kSpcFieldName, TRMVariant(u"Gear"));
             EXPECT_NE(grid.BeforeEdit(row, column), 0);
         })});
}

// "Main performance" Yes makes the selected record common to every execution and drops the
// rest of its group; No makes it execution 00 again with a copy for every used execution.
TEST_F(GroupBTest, MainPerformanceJoinsAndSplitsTheGroup) {
    // Shaft makes 02 the highest used execution. That is why splitting Gear later gives records
    // for 00, 01 and 02, although the group began with only 00 and 01.
    Add(m_spec, {{kSpcFieldPartition, TRMVariant(3)}, {kSpcFieldName, TRMVariant(u"Shaft")}, {kSpcFieldPosition, TRMVariant(2)},
                 {kSpcFieldPerformance, TRMVariant(2)}, {kSpcFieldCount, TRMVariant(1)}});
    auto gearPerformances = [&] {
        SpcIdList all;
        m_spec->QueryRecordIds(all, 0, 0);
        std::vector<INT> performances;
        for (INT i = 0; i < all.GetSize(); ++i) {
            if (Get(m_spec, all.GetAt(i), kSpcFieldName).ToText() == u"Gear")
                performances.push_back(Get(m_spec, all.GetAt(i), kSpcFieldPerformance).ToInt());
        }
        // Sorted so that the comparison does not depend on the order the query returns.
        std::sort(performances.begin(), performances.end());
        return performances;
    };
    // SetMainPerformance works on the selected row, so the row is found and selected anew in each
    // step.
    auto mainPerformance = [&](bool yes) {
        return Check([&, yes](CSpecificationTable& grid) {
            grid.SelectItem(RowOf(grid, "Gear"), 1);
            grid.SetMainPerformance(yes);
        });
    };
    // Each setting is applied twice: repeating it must neither add nor drop a record.
    Run({mainPerformance(true), mainPerformance(true)});
    EXPECT_EQ(gearPerformances(), std::vector<INT>{-1});
    EXPECT_EQ(m_spec->GetRecord(m_free), nullptr);
    Run({mainPerformance(false), mainPerformance(false)});
    EXPECT_EQ(gearPerformances(), (std::vector<INT>{0, 1, 2}));
    // The selected record keeps its id through both changes, so its link still points at a live
    // record.
    EXPECT_EQ(Get(m_spec, m_linked, kSpcFieldPerformance).ToInt(), 0);
}

TEST_F(GridTest, ColumnCaptionIsOwnedAndCut) {
    CSpecification* spec = Spec(kSpcTypeSimple);
    SpcColumnCaption first;
    SpcColumnCaption second;
    // Two captions are fetched before the first is read; a buffer shared between calls would make
    // it show the second one's text.
    ASSERT_EQ(GetFieldColumnCaption(spec, kSpcFieldName, first), 1);
    ASSERT_EQ(GetFieldColumnCaption(spec, kSpcFieldMark, second), 1);
    EXPECT_EQ(trm::ToUtf8(first.caption.GetString()), "Name") << "the next call leaves it alone";
    EXPECT_EQ(first.width, 240);
    std::u16string longName(400, u'x');
    ISpecificationStyle* style = spec->GetStyle();
    style->SetColumnName(kSpcFieldNote, longName.c_str());
    style->Release();
    ASSERT_EQ(GetFieldColumnCaption(spec, kSpcFieldNote, first), 1);
    // The 400 characters are cut to 255.
    EXPECT_EQ(first.caption.GetLength(), 255);
    // A field without a column and a null specification both give 0, so the caller has to test the
    // result before using the caption.
    EXPECT_EQ(GetFieldColumnCaption(spec, 4711, first), 0);
    EXPECT_EQ(GetFieldColumnCaption(nullptr, kSpcFieldName, first), 0);
}

TEST_F(GridTest, MaterialTextsJoinWithEmptyPlacesKept) {
    struct Case {
        const char16_t *a, *b, *c;
        const char* joined;
    };
    // An empty place keeps its separator as long as the second or third text is present: a,
    // nothing and c give "a||c", and a, b and nothing give "a|b|". With only the first text there
    // are no separators at all.
    for (const Case& c : {Case{u"a", u"b", u"c", "a|b|c"}, Case{u"a", u"", u"c", "a||c"}, Case{u"a", u"b", u"", "a|b|"},
                          Case{u"a", u"", u"", "a"}})
        EXPECT_EQ(trm::ToUtf8(JoinMaterialName(c.a, c.b, c.c).GetString()), c.joined);
}

}  // namespace
}  // namespace bomsheet::test
