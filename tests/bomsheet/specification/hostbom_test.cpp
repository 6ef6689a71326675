// The host's bill of materials in document mode: rows read into link entries (partitions from
// the row kinds and categories, quantities of one key added up) and values written back.
#include <gtest/gtest.h>

#include <algorithm>

#include "bomsheettest.h"
#include "specification/drawingrecord.h"
#include "specification/tmspecification.h"
#include "tmtyp/nativegate.h"
#include "win/eventlog.h"
#include "win/hostidentity.h"
#include "win/text.h"

namespace bomsheet::test {
namespace {

std::string Utf8(const TrmStringW& text) { return trm::ToUtf8(text.GetString()); }

// One row of the host's bill as a test writes it. Only the listed columns are set, so leaving a
// column out is how a test gives a row no position or no name.
struct Row {
    INT kind;
    const WCHAR* category;
    std::vector<std::pair<INT, const WCHAR*>> cells;
};

// Sets up a host bill and hands it to the native gate, which is where SyncWithHostBom finds it,
// since that call receives just the specification and a direction.
class HostBomTest : public SpecTest {
protected:
    void SetUp() override {
        SpecTest::SetUp();
        // Document specifications outlast a single test, so they are reset both before and after,
        // and no test sees entries left by another.
        ResetDocumentSpecifications();
        trm::SetCurrentHost(trm::kInventorHost);
    }
    void TearDown() override {
        if (m_bom)
            m_bom->Release();
        ResetDocumentSpecifications();
        SpecTest::TearDown();
    }
    // The host's bill with these rows.
    IHostBom* Bom(std::initializer_list<Row> rows) {
        trm::CreateHostBom(&m_bom);
        for (const Row& row : rows) {
            const INT index = m_bom->addRow(row.kind, row.category);
            for (const auto& [column, text] : row.cells)
                m_bom->setCell(index, column, text);
        }
        // A reading sync takes this reference over as the id of the specification.
        m_bom->setReference(TRMVariant(u"assembly"));
        gpTmNativeGate->setBillOfMaterials(m_bom);
        return m_bom;
    }
    // Reads one field of the entry with the given key and fails the test if there is no such
    // entry. A field that the entry lacks comes back as an empty variant, which the callers check
    // with IsEmpty.
    static TRMVariant EntryField(CSpecification* spec, LPCWSTR key, INT field) {
        SpcLinkEntry entry;
        TRMVariant value;
        EXPECT_EQ(spec->GetLinkEntry(TRMVariant(key), entry), 1) << trm::ToUtf8(key);
        entry.GetField(field, value);
        return value;
    }
    std::string Cell(INT row, INT column) {
        TrmStringW text;
        m_bom->getCell(row, column, text);
        return Utf8(text);
    }

private:
    IHostBom* m_bom = nullptr;
};

TEST_F(HostBomTest, RowsReadIntoLinkEntries) {
    CSpecification* spec = NewSpec();
    // The category is built from the specification's own name for partition 4, so the test does
    // not depend on the wording. The "Group: " in front shows that the name is found inside a
    // longer category text.
    const TrmStringW standard = spec->GetPartitionName(4);
    TrmStringW category(u"Group: ");
    category += standard.GetString();
    Bom({{2, u"", {{kHostBomKey, u"K1"}, {kHostBomPosition, u"1"}, {kHostBomQuantity, u"2"}, {kHostBomName, u"Shaft#1"}, {kHostBomMark, u"M1"}}},
         {2, u"", {{kHostBomKey, u"K1"}, {kHostBomQuantity, u"3"}, {kHostBomNote, u"n"}}},
         {1, u"", {{kHostBomKey, u"K2"}, {kHostBomName, u"Bolt#M8"}, {kHostBomMass, u"0.1"}}},
         {0, category.GetString(), {{kHostBomKey, u"K3"}, {kHostBomName, u"Nut#M8"}}},
         {9, u"", {{kHostBomKey, u"K4"}, {kHostBomName, u"Odd#1"}}}});
    // No row of the bill has this key, so the reading sync has to remove the entry.
    SpcLinkEntry stale;
    stale.ObjectId = TRMVariant(u"stale");
    spec->SetLinkEntry(stale);

    // Direction 1 reads the bill into the link entries; direction 0, used in the next test, writes
    // the entries to the bill.
    ASSERT_TRUE(SyncWithHostBom(spec, 1));
    // Both K1 rows count: 2 + 3 gives 5, stored as a double although the cells hold text. The
    // other fields are not merged, so the position "1" of the first row is gone.
    EXPECT_DOUBLE_EQ(EntryField(spec, u"K1", kSpcFieldCount).ToDouble(), 5.0);
    EXPECT_EQ(EntryField(spec, u"K1", kSpcFieldCount).GetType(), TRMVT_DOUBLE);
    EXPECT_EQ(EntryField(spec, u"K1", kSpcFieldPartition).ToInt(), 3);
    // The later row of a key gives the entry its fields afresh.
    EXPECT_TRUE(EntryField(spec, u"K1", kSpcFieldPosition).IsEmpty());
    EXPECT_EQ(Utf8(EntryField(spec, u"K1", kSpcFieldNote).ToText()), "n");
    // The row's key also serves as the file field of its entry.
    EXPECT_EQ(Utf8(EntryField(spec, u"K1", kSpcFieldFile).ToText()), "K1");
    EXPECT_EQ(EntryField(spec, u"K2", kSpcFieldPartition).ToInt(), 4);
    // A standard product keeps the "#" in its name, while K4, which is not one, has it removed:
    // "Odd#1" becomes "Odd1".
    EXPECT_EQ(Utf8(EntryField(spec, u"K2", kSpcFieldName).ToText()), "Bolt#M8");
    EXPECT_EQ(Utf8(EntryField(spec, u"K2", kSpcFieldMass).ToText()), "0.1");
    // A category naming the standard products makes the row a standard one: its name stays.
    EXPECT_EQ(EntryField(spec, u"K3", kSpcFieldPartition).ToInt(), 4);
    EXPECT_EQ(Utf8(EntryField(spec, u"K3", kSpcFieldName).ToText()), "Nut#M8");
    // Kind 9 with an empty category leads to no partition, yet the row still gets an entry.
    EXPECT_TRUE(EntryField(spec, u"K4", kSpcFieldPartition).IsEmpty());
    EXPECT_EQ(Utf8(EntryField(spec, u"K4", kSpcFieldName).ToText()), "Odd1");
    SpcLinkEntry entry;
    EXPECT_EQ(spec->GetLinkEntry(TRMVariant(u"stale"), entry), 0);
    EXPECT_EQ(Utf8(spec->GetId().ToText()), "assembly");
}

TEST_F(HostBomTest, ValuesWrittenBack) {
    CSpecification* spec = NewSpec();
    IHostBom* bom = Bom({{2, u"", {{kHostBomKey, u"K1"}, {kHostBomName, u"old"}}},
                         {1, u"", {{kHostBomKey, u"K2"}, {kHostBomName, u"old"}}},
                         {2, u"", {{kHostBomKey, u"K3"}, {kHostBomName, u"old"}}}});
    // K3 gets no entry on purpose, so that its row shows what writing back leaves alone.
    for (LPCWSTR key : {u"K1", u"K2"}) {
        SpcLinkEntry entry;
        entry.ObjectId = TRMVariant(key);
        entry.SetField(kSpcFieldPosition, TRMVariant(u"4"));
        entry.SetField(kSpcFieldCount, TRMVariant(2));
        entry.SetField(kSpcFieldShowCount, TRMVariant(1));
        entry.SetField(kSpcFieldMark, TRMVariant(u"АБВГ.001"));
        entry.SetField(kSpcFieldName, TRMVariant(u"Shaft#2"));
        entry.SetField(kSpcFieldNote, TRMVariant(u"note"));
        spec->SetLinkEntry(entry);
    }
    trm::ClearEvents();
    ASSERT_TRUE(SyncWithHostBom(spec, 0));
    // Because the show-count field is 1, the count is appended to the position in brackets:
    // position 4 and count 2 give "4(2)".
    EXPECT_EQ(Cell(0, kHostBomPosition), "4(2)");
    EXPECT_EQ(Cell(0, kHostBomMark), "АБВГ.001");
    // The "#" is dropped on the way to the bill as well, so "Shaft#2" is written as "Shaft2".
    EXPECT_EQ(Cell(0, kHostBomName), "Shaft2");
    EXPECT_EQ(Cell(0, kHostBomNote), "note");
    // The second row is of kind 1, a standard product. It takes the position from its entry but
    // keeps its own name.
    EXPECT_EQ(Cell(1, kHostBomName), "old");
    EXPECT_EQ(Cell(1, kHostBomPosition), "4(2)");
    EXPECT_EQ(Cell(2, kHostBomName), "old");
    EXPECT_EQ(Cell(2, kHostBomPosition), "");
    // A depth of 0 means that each update begun on the bill was also ended.
    EXPECT_EQ(bom->updateDepth(), 0);
    const std::vector<std::string> context = trm::EventsOf("context");
    // The progress range covers the three rows of the bill, not the two link entries.
    EXPECT_NE(std::find(context.begin(), context.end(), "progress range 0 3"), context.end());
    EXPECT_NE(std::find(context.begin(), context.end(), "progress end"), context.end());
}

TEST_F(HostBomTest, WithoutAHostBill) {
    CSpecification* spec = NewSpec();
    // With no bill at the gate the sync answers false and adds no entries; a null specification is
    // answered the same way.
    EXPECT_FALSE(SyncWithHostBom(spec, 1));
    EXPECT_FALSE(SyncWithHostBom(nullptr, 1));
    EXPECT_EQ(spec->GetLinkEntryCount(), 0);
    CTmSpecification* document = TRM_GetDocSpecification(nullptr);
    EXPECT_EQ(UpdateSpcLinks(document, 1), 0);
    Bom({{2, u"", {{kHostBomKey, u"K1"}}}});
    // The same call that returned 0 without a bill now returns 1, and the document's specification
    // holds the entry for K1.
    EXPECT_EQ(UpdateSpcLinks(document, 1), 1);
    EXPECT_EQ(document->GetLinkEntryCount(), 1);
    document->Release();
}

TEST_F(HostBomTest, PartitionsOfHostKinds) {
    CSpecification* spec = NewSpec();
    const TrmStringW parts = spec->GetPartitionName(3);
    struct Case {
        INT kind;
        TrmStringW category;
        INT partition;  // -1: none
        INT kindAfter;
    };
    // An empty category leaves the choice to the kind: 0, 1, 2 and 3 give partitions 5, 4, 3 and
    // 2, and kind 6 gives none. A category naming partition 3 outweighs kind 0 and turns the
    // reported kind into 2, the one that belongs to that partition. Kind 5 with an unknown
    // category keeps its kind and gets no partition.
    const Case cases[] = {{0, u"", 5, 0}, {1, u"", 4, 1}, {2, u"", 3, 2}, {3, u"", 2, 3}, {6, u"", -1, 6},
                          {0, parts, 3, 2}, {5, u"nothing alike", -1, 5}};
    IHostBom* bom = Bom({});
    for (const Case& c : cases) {
        const INT row = bom->addRow(c.kind, c.category);
        INT kind = 0;
        TRMVariant partition;
        PartitionFromHostKind(bom, row, spec, kind, partition);
        // An empty partition is turned into -1 so that the table can state "none" as a plain
        // number.
        EXPECT_EQ(partition.IsEmpty() ? -1 : partition.ToInt(), c.partition) << Utf8(c.category) << c.kind;
        EXPECT_EQ(kind, c.kindAfter) << Utf8(c.category) << c.kind;
    }
}

}  // namespace
}  // namespace bomsheet::test
