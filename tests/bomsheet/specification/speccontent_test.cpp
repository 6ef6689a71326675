// The texts the specification derives for the drawing: leader item texts, compacted zone
// lists, the record content of a leader refreshed from its records, and the owner entity's id.
#include <gtest/gtest.h>

#include "leaders/leadertest.h"
#include "specification/specentity.h"
#include "tmtyp/format.h"
#include "tmtyp/objmanager.h"

namespace bomsheet::test {
namespace {

TEST(LeaderItemText, PositionAndShownCount) {
    struct Case {
        INT position;
        TRMVariant count;
        TRMVariant showCount;
        const char* text;
    };
    const Case cases[] = {
        {3, TRMVariant(2), TRMVariant(true), "3(2)"},
        {3, TRMVariant(2.5), TRMVariant(1), "3(2.5)"},
        {3, TRMVariant(1234567.0), TRMVariant(true), "3(1234567)"},  // in full, not "1.23457e+06"
        {3, TRMVariant(2147483647.0), TRMVariant(true), "3(2147483647)"},
        {3, TRMVariant(2), TRMVariant(false), "3"},
        {3, TRMVariant(0), TRMVariant(true), "3"},
        {3, TRMVariant(), TRMVariant(true), "3"},
        {0, TRMVariant(2), TRMVariant(true), ""},
        {-1, TRMVariant(2), TRMVariant(true), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Utf8(FormatLeaderItemText(c.position, c.count, c.showCount)), c.text);
    }
}

class SpecContentTest : public LeaderTest {};

TEST_F(SpecContentTest, ZoneListsCompactBySheet) {
    struct Case {
        LPCWSTR text;
        bool changed;
        const char* result;
    };
    const Case cases[] = {
        {u"B2, A1 Sheet 2, A1, B2", true, "A1, B2, A1 Sheet 2"},
        {u"C4 Sheet 3, A2 Sheet 2 ,  , B1", true, "B1, A2 Sheet 2, C4 Sheet 3"},
        {u"a1, B1, A1", true, "a1, A1, B1"},
        {u"A1", false, "unchanged"},
        {u"A1,", false, "unchanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.text));
        TrmStringW result(u"unchanged");
        EXPECT_EQ(CompactZoneList(c.text, result), c.changed);
        EXPECT_EQ(Utf8(result), c.result);
    }
}

// Items follow their records (found through the links of their parts); an item whose record
// is gone leaves the content; the records get the mark of being shown by a leader.
TEST_F(SpecContentTest, RefreshContentItems) {
    CSpecification* specification = NewSpec();
    const INT linked = Add(specification, {{kSpcFieldPosition, TRMVariant(5)}, {kSpcFieldName, TRMVariant(u"Nut #M8#")},
                                           {kSpcFieldCount, TRMVariant(4)}, {kSpcFieldShowCount, TRMVariant(true)}});
    SpcLinkEntry entry;
    entry.ObjectId = TRMVariant(trmWorkID(1, 2));
    entry.RecordId = linked;
    specification->SetLinkEntry(entry);
    SpcRecordContent content;
    content.LeaderId = TRMVariant(trmWorkID(9, 9));
    SpcLeaderItem viaPart = Item(-1);
    viaPart.ObjectId = entry.ObjectId;
    viaPart.Count = 1;
    content.Items.Add(Item(-1, 7, u"kept"));
    content.Items.Add(Item(4242));
    content.Items.Add(viaPart);
    EXPECT_EQ(specification->RefreshContentItems(content), 1);
    ASSERT_EQ(content.Items.GetSize(), 2);
    EXPECT_EQ(Utf8(content.Items.GetAt(0).Label), "kept");
    EXPECT_EQ(Utf8(content.Items.GetAt(1).Label), "5(4)");
    EXPECT_EQ(Utf8(content.Items.GetAt(1).Name), "Nut M8");
    EXPECT_EQ(Get(specification, linked, kSpcFieldFlags).ToInt() & 0x40, 0x40);

    // With counts in the leaders the item's own count shows.
    Document()->getParams()->setDefaultValue(kLeaderItemCounts, TRMVariant(true));
    specification->RefreshContentItems(content);
    EXPECT_EQ(Utf8(content.Items.GetAt(1).Label), "5(1)");
}

TEST_F(SpecContentTest, OwnerEntityId) {
    EXPECT_TRUE(GetOwnerEntityId(nullptr).IsNull());
    CSpecification* loose = NewSpec();
    EXPECT_TRUE(GetOwnerEntityId(loose).IsNull());
    CTmSpecificationObject* entity = NewEntity();
    ITmFormat* format = trm::AddFormat(Document(), u"A3", 1, u"A3", TmGePoint3d());
    entity->SetFormatObjectId(format->getWorkID(), false);
    CSpecification* specification = entity->GetSpecification();
    EXPECT_EQ(GetOwnerEntityId(specification), format->getWorkID());
    gpTmObjManager->eraseObject(entity);
    EXPECT_TRUE(GetOwnerEntityId(specification).IsNull());
    specification->Release();
}

}  // namespace
}  // namespace bomsheet::test
