// The grid's leader view, as the position dialog shows one leader: rows keep the leader item they
// stand for past records that are left out, the row limit is checked before a record is made,
// and a position whose executions 00 to 99 are all used gets no hundredth.
#include <gtest/gtest.h>

#include "gridtest.h"
#include "leaders/trmspcleader.h"
#include "tmtyp/format.h"
#include "tmtyp/objmanager.h"

namespace bomsheet::test {
namespace {

class LeaderViewTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        trmWorkID leader;
        m_params.LeaderId = TRMVariant(leader.Generate());
    }
    // A leader whose items refer to the records, in this order.
    void Leader(const std::vector<INT>& records) {
        SpcRecordContent content;
        content.LeaderId = m_params.LeaderId;
        for (INT id : records) {
            SpcLeaderItem item;
            item.RecordId = id;
            content.Items.Add(item);
        }
        m_spec->SetRecordContent(content);
    }
    SpcRecordContent Content() {
        SpcRecordContent content;
        m_spec->GetRecordContent(m_params.LeaderId, content);
        return content;
    }
    DialogStep LeaderView() {
        return Check([this](CSpecificationTable& grid) {
            grid.SetEditorParams(&m_params);
            grid.SetViewMode(kViewLeader);
        });
    }
    INT Named(const char16_t* name, INT flags = 0) {
        return Add(m_spec, {{kSpcFieldName, TRMVariant(name)}, {kSpcFieldPartition, TRMVariant(3)},
                            {kSpcFieldFlags, TRMVariant(flags)}, {kSpcFieldPosition, TRMVariant(1)}});
    }

    SpcEditorParams m_params;
};

// The hidden record's item is not shown; a click on the last row's "Hide" cell switches the last
// item, not the one that a count of rows would give.
TEST_F(LeaderViewTest, RowsKeepTheirItemPastLeftOutRecords) {
    Spec(kSpcTypeSimple);
    const INT hidden = Named(u"Hidden", kSpcRecordHidden);
    const INT shown = Named(u"Shown");
    const INT last = Named(u"Last");
    Leader({hidden, shown, last});
    Run({LeaderView(), Check([&](CSpecificationTable& grid) {
             ASSERT_EQ(grid.GetItemCount(), 2);
             EXPECT_EQ(grid.GetRowLeaderItem(1), 2);
         }),
         "cell 3004 1 1", Check([&](CSpecificationTable&) {
             const SpcRecordContent content = Content();
             EXPECT_EQ(content.Items.ElementAt(2).Shown, 0) << "the item of the clicked row";
             EXPECT_EQ(content.Items.ElementAt(1).Shown, 1);
         })});
}

TEST_F(LeaderViewTest, AFullLeaderMakesNoRecord) {
    Spec(kSpcTypeSimple);
    std::vector<INT> records;
    for (int i = 0; i < 30; ++i)
        records.push_back(Named(u"Item"));
    Leader(records);
    const INT before = m_spec->GetRecordCount();
    Run({LeaderView(), Check([&](CSpecificationTable& grid) {
        ASSERT_EQ(grid.GetItemCount(), 30);
        grid.SelectItem(0, 2);
        EXPECT_EQ(grid.InsertNewRecord(), -1);
    })});
    EXPECT_EQ(m_spec->GetRecordCount(), before) << "no record without a row";
    EXPECT_EQ(Content().Items.GetSize(), 30);
}

TEST_F(LeaderViewTest, NewItemsGoWhereTheirRowGoes) {
    Spec(kSpcTypeSimple);
    const INT first = Named(u"First");
    const INT second = Named(u"Second");
    Leader({first, second});
    Run({LeaderView(), Check([&](CSpecificationTable& grid) {
        grid.SelectItem(0, 2);
        const int row = grid.InsertNewRecord();
        ASSERT_EQ(row, 1) << "the row goes after the selection";
        EXPECT_EQ(grid.GetRowLeaderItem(row), 2) << "its item is appended";
        EXPECT_EQ(grid.GetRowLeaderItem(2), 1);
        grid.SwapRecords(1, 2);
        const SpcRecordContent content = Content();
        ASSERT_EQ(content.Items.GetSize(), 3);
        EXPECT_EQ(content.Items.ElementAt(1).RecordId, second) << "the items follow the rows";
        EXPECT_EQ(content.Items.ElementAt(2).RecordId, grid.GetInsertedRecord());
    })});
}

// A Name edit in the leader view of a record linked to drawing objects moves the leader item
// (and the link of its object) to the record of that name instead of renaming a shared record.
TEST_F(LeaderViewTest, RebindingANameMovesTheItemNotTheSharedRecord) {
    struct Case {
        const char* name;
        bool pinExists;   // a linked record named "Pin" is there already
        bool shared;      // a second object links the edited record
        bool keptRecord;  // the edited record is still there afterwards
        const char* editedName;
    };
    const Case cases[] = {{"renamed in place", false, false, true, "Pin"},
                          {"a copy takes the name", false, true, true, "Bolt"},
                          {"joins Pin, the record goes", true, false, false, nullptr},
                          {"joins Pin, the record stays", true, true, true, "Bolt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spec(kSpcTypeSimple);
        const INT bolt = Named(u"Bolt");
        const TRMVariant object(trmWorkID().Generate());
        auto link = [&](const TRMVariant& id, INT record) {
            SpcLinkEntry entry;
            entry.ObjectId = id;
            entry.RecordId = record;
            m_spec->SetLinkEntry(entry);
        };
        link(object, bolt);
        if (c.shared)
            link(TRMVariant(trmWorkID().Generate()), bolt);
        const INT pin = c.pinExists ? Named(u"Pin") : -1;
        if (c.pinExists)
            link(TRMVariant(trmWorkID().Generate()), pin);
        SpcRecordContent content;
        content.LeaderId = m_params.LeaderId;
        SpcLeaderItem item;
        item.RecordId = bolt;
        item.ObjectId = object;
        content.Items.Add(item);
        m_spec->SetRecordContent(content);
        INT target = -1;
        Run({LeaderView(), Check([&](CSpecificationTable& grid) {
            Edit(grid, 0, kSpcFieldName, u"Pin");
            target = static_cast<INT>(grid.GetItemData(0));
        })});
        EXPECT_EQ(Content().Items.ElementAt(0).RecordId, target) << "the item follows the row";
        SpcLinkEntry entry;
        ASSERT_TRUE(m_spec->GetLinkEntry(object, entry));
        EXPECT_EQ(entry.RecordId, target) << "so does the link of its object";
        EXPECT_EQ(trm::ToUtf8(Get(m_spec, target, kSpcFieldName).ToText().GetString()), "Pin");
        const INT expected = c.pinExists ? pin : c.shared ? target : bolt;
        EXPECT_EQ(target, expected);
        if (c.shared && !c.pinExists) {
            EXPECT_NE(target, bolt);
            EXPECT_EQ(Get(m_spec, target, kSpcFieldPosition).ToInt(), 0) << "a new record";
        }
        EXPECT_EQ(m_spec->GetRecord(bolt) != nullptr, c.keptRecord);
        if (c.keptRecord) {
            EXPECT_EQ(trm::ToUtf8(Get(m_spec, bolt, kSpcFieldName).ToText().GetString()), c.editedName);
        }
    }
}

// A leader placed on a sheet format gets its first records in the position dialog, a new one and
// one taken from the specification: each item takes the leader's zone, so the records show it
// once the editor updates from the drawing.
TEST_F(LeaderViewTest, RecordsAddedToALeaderTakeItsZone) {
    Spec(kSpcTypeSimple);
    trm::AddFormat(Document(), u"Sheet 1", 1, u"A4", TmGePoint3d());
    ITmObject* object = nullptr;
    CreateSpcLeaderObject(&object);
    auto* leader = dynamic_cast<CTmSpcLeader*>(object);
    leader->SetOriginPoint(TmGePoint3d(50, 100, 0));
    leader->SetShelfPoint(TmGePoint3d(80, 150, 0));
    gpTmObjManager->appendObject(object);
    object->Release();
    m_params.LeaderId = TRMVariant(leader->getWorkID());
    const INT taken = Named(u"Taken");
    gSelectPositionRecord = [&](CSpecification*, INT* record, INT* performance) {
        *record = taken;
        *performance = -1;
        return TRUE;
    };
    Run({LeaderView(), Check([&](CSpecificationTable& grid) {
        ASSERT_GE(grid.InsertNewRecord(), 0);
        m_spec->GetRecord(grid.GetInsertedRecord())->SetField(kSpcFieldName, TRMVariant(u"Typed"));
        grid.SelectItem(0, 2);
        grid.AddPositionOrPerformance();
    })});
    const SpcRecordContent content = Content();
    ASSERT_EQ(content.Items.GetSize(), 2);
    m_spec->UpdateFromDrawing(1);
    for (INT i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        TrmStringW zone;
        EXPECT_TRUE(content.GetZone(i, zone));
        EXPECT_EQ(trm::ToUtf8(zone.GetString()), "D4");
        EXPECT_EQ(trm::ToUtf8(Get(m_spec, content.Items.GetAt(i).RecordId, kSpcFieldZone).ToText().GetString()), "D4");
    }
}

// A leader's record is given a partition before its performance.
TEST_F(LeaderViewTest, APerformanceWaitsForThePartition) {
    Spec(kSpcTypeGroupA);
    const INT id = Add(m_spec, {{kSpcFieldName, TRMVariant(u"Gear")}, {kSpcFieldPartition, TRMVariant(-1)},
                                {kSpcFieldPerformance, TRMVariant(0)}, {kSpcFieldPosition, TRMVariant(1)}});
    Leader({id});
    int column = -1;
    Run({LeaderView(), Check([&](CSpecificationTable& grid) {
             column = grid.FindColumnByField(kSpcFieldPerformance);
             ASSERT_GE(column, 0);
             EXPECT_EQ(grid.BeforeEdit(0, column), 0);
         }),
         "answer 57763 ok", Check([&](CSpecificationTable& grid) {
             m_spec->GetRecord(id)->SetField(kSpcFieldPartition, TRMVariant(3));
             EXPECT_NE(grid.BeforeEdit(0, column), 0);
         })});
}

TEST_F(LeaderViewTest, NoExecutionBeyondNinetyNine) {
    CSpecification* spec = Spec(kSpcTypeGroupA);
    while (spec->GetExecutionCount() > 0)
        spec->RemoveExecution(0);
    INT chosen = -1;
    for (INT number = 0; number < 100; ++number) {
        spec->InsertExecution(number, number);
        chosen = Add(spec, {{kSpcFieldName, TRMVariant(u"Gear")}, {kSpcFieldPosition, TRMVariant(4)},
                            {kSpcFieldPerformance, TRMVariant(number)}, {kSpcFieldPartition, TRMVariant(3)}});
    }
    Leader({chosen});
    gSelectPositionRecord = [&](CSpecification*, INT* record, INT* performance) {
        *record = chosen;
        *performance = -1;
        return TRUE;
    };
    Run({LeaderView(), Check([&](CSpecificationTable& grid) {
             grid.SelectItem(0, 2);
             grid.AddPositionOrPerformance();
         }),
         "answer 57766 yes", "answer 57831 ok"});
    EXPECT_EQ(spec->GetExecutionCount(), 100);
    EXPECT_LT(spec->FindExecution(100), 0);
}

}  // namespace
}  // namespace bomsheet::test
