// The wizard's fitting-types step against the seed database's reference table: rows sorted by
// caption with their codes, hidden and unknown codes, and a code chosen from the context menu
// written back into the row.
#include <gtest/gtest.h>

#include <algorithm>

#include "routewiz_test_support.h"
#include "tmtyp/database.h"
#include "win/commctrl.h"
#include "win/text.h"

namespace {

class FittingTypesPageTest : public routewiztest::RouteWizardTest {
protected:
    TObjPtr<ITmDbNode> Row(LONG id) {
        TObjPtr<ITmDatabase> database;
        database.Attach(gpTmContext->getDatabase());
        TObjPtr<ITmDbNode> row;
        row.Attach(database->getNode(id));
        return row;
    }
    void Rename(LONG id, LPCWSTR name) {
        TObjPtr<ITmDbNode> row = Row(id);
        ASSERT_NE(row.p, nullptr);
        row->setName(name);
        row->update();
    }
    void OpenTypes() {
        EnableFittingCodes();
        Open(kStepFittingTypes);
    }
    // The tree's items, children indented by two blanks.
    std::vector<std::string> TreeItems() {
        const HWND tree = m_wizard->TypesPage().tree;
        std::vector<std::string> items;
        for (auto root = Next(tree, nullptr, TVGN_ROOT); root; root = Next(tree, root, TVGN_NEXT)) {
            items.push_back(Text(tree, root));
            for (auto child = Next(tree, root, TVGN_CHILD); child; child = Next(tree, child, TVGN_NEXT))
                items.push_back("  " + Text(tree, child));
        }
        return items;
    }
    static HTREEITEM Next(HWND tree, HTREEITEM item, UINT how) {
        return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
    }
    static std::string Text(HWND tree, HTREEITEM item) {
        WCHAR text[300] = {};
        TVITEMW info{};
        info.mask = TVIF_TEXT;
        info.hItem = item;
        info.pszText = text;
        info.cchTextMax = 300;
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info));
        return trm::ToUtf8(text);
    }
};

TEST_F(FittingTypesPageTest, ListsTheReferenceTableSortedWithItsCodes) {
    Rename(13, u"27");  // "Cross tees" of the external cone: read, not shown
    Rename(30, u"12");  // a connection type beyond the ten
    OpenTypes();
    const FittingTypesPage& page = m_wizard->TypesPage();
    ASSERT_EQ(page.nodes.GetSize(), 10);
    EXPECT_EQ(trm::ToUtf8(page.nodes.GetAt(7).name.GetString()), "External cone");
    EXPECT_EQ(page.nodes.GetAt(7).items.GetSize(), 8);
    const std::vector<std::string> items = TreeItems();
    // Rows in the order of their captions, whatever their order in the table.
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front(), "Ball nipple [Code = Ball nipple]");
    const auto expanded = std::find(items.begin(), items.end(), "Expanded joint [Code]");
    ASSERT_NE(expanded, items.end());
    ASSERT_LT(expanded + 2, items.end());
    EXPECT_EQ(*(expanded + 1), "  Pipes [Code = Pipes]");
    EXPECT_EQ(*(expanded + 2), "External cone [Code = External cone]");
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [](const std::string& s) { return s.find("Cross tees") != std::string::npos; }), 1);
}

TEST_F(FittingTypesPageTest, AChosenCodeIsWrittenIntoTheRow) {
    Rename(30, u"12");
    OpenTypes();
    // The right click selects the row it falls on before the menu opens.
    Play("dialog 1118\n  rclick 1270 \"Expanded joint [Code]\"\nend\nmenu 4\n");
    TrmStringW name;
    Row(30)->getName(name);
    EXPECT_EQ(std::u16string(name.GetString()), u"4");
    const std::vector<std::string> items = TreeItems();
    EXPECT_NE(std::find(items.begin(), items.end(), "Expanded joint [Code = Weld joint]"), items.end());
    EXPECT_EQ(m_wizard->TypesPage().nodes.GetAt(6).code, 4);
}

TEST_F(FittingTypesPageTest, WithoutTheTableTheTreeIsEmpty) {
    Rename(2, u"Other");
    OpenTypes();
    EXPECT_EQ(m_wizard->TypesPage().nodes.GetSize(), 0);
    EXPECT_TRUE(TreeItems().empty());
    EXPECT_EQ(m_wizard->TypesPage().ChangeCode(), -1);
}

}  // namespace
