// The wizard's armature step on a weld route: the categories and parts it shows with their
// status icons, the pipeline's parameters and the chosen bends' angles, the status menu, adding
// and erasing parts (the shared catalogue kept unless catalogue maintenance is on), and the joint
// record of a joint of tubes.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "fittings/jointdlg.h"
#include "routewiz_test_support.h"
#include "routing/routepagearmature.h"
#include "tmtyp/database.h"
#include "tmtyp/stream.h"
#include "trmtest/dialogscript.h"
#include "win/commctrl.h"
#include "win/text.h"

namespace {

// Two bends of the seed catalogue's weld-joint folder and its tee.
const double kBendKey = std::bit_cast<double>(0x42B1593E995E0500LL);
const double kBend90Key = std::bit_cast<double>(0x4EDF451ACF6A545ALL);
const double kTeeKey = std::bit_cast<double>(0x486FB624B7B2817DLL);

struct Row {
    const char16_t* name;
    INT status;
    double key;
};

class ArmaturePageTest : public routewiztest::RouteWizardTest {
protected:
    void SetUp() override {
        m_fittings.kind = 4;
        RouteWizardTest::SetUp();
    }
    // A weld route: bends (Default, For exchange, Reserved), one tee, the joints of tubes.
    void WeldRoute(UINT flags = 0x1 | 0x2 | 0x200) {
        StoredRoute();
        PipelineSettings& s = Route().GetPipelineSettings();
        // In place of what the seed catalogue's weld type brought along.
        s.categories.RemoveAll();
        Command().PartChoices().Clear();
        s.kind = 4;
        s.B = 57.0;
        s.s = 3.0;
        s.typeFlags = static_cast<INT>(flags);
        s.categories.Add(Category(26, u"Bends", {{u"Bend", 1, kBendKey}, {u"Bend 30", 2, 30.0}, {u"Bend 60", 0, 60.0}}));
        s.categories.Add(Category(3, u"Tees", {{u"Tee", 1, kTeeKey}}));
        s.categories.Add(Category(39, u"Joints of Tubes", {{u"Simple joint", 1, 1.0}, {u"Joint with butt strap", 0, 2.0}}));
        Choice(kBendKey, 26, {90.0, 45.0});
        Choice(30.0, 26, {30.0});
        Choice(60.0, 26, {60.0});
        Choice(kTeeKey, 3, {});
    }
    static FittingCategory Category(INT code, LPCWSTR name, std::initializer_list<Row> rows) {
        FittingCategory category;
        category.code = code;
        category.name = name;
        category.extra = 42;
        for (const Row& row : rows) {
            FittingReference reference;
            reference.name = row.name;
            reference.kind = row.status;
            reference.value = row.key;
            reference.categoryCode = code;
            category.references.Add(reference);
        }
        return category;
    }
    void Choice(double key, INT category, std::initializer_list<double> angles) {
        PartChoice choice;
        choice.key = choice.elementId = key;
        choice.category = category;
        choice.fits = true;  // a part of the route's size: entering the step keeps its status
        for (double angle : angles)
            choice.angles.Add(angle);
        Command().PartChoices().Add(choice);
    }
    ArmaturePage& Page() { return m_wizard->ArmatureStepPage(); }
    const FittingCategory& RouteCategory(INT index) { return Route().GetPipelineSettings().categories.GetData()[index]; }

    // The tree's items as "text:icon", children indented by two blanks.
    std::vector<std::string> TreeItems() {
        const HWND tree = Page().tree;
        std::vector<std::string> items;
        for (auto root = Next(tree, nullptr, TVGN_ROOT); root; root = Next(tree, root, TVGN_NEXT)) {
            items.push_back(ItemText(tree, root));
            for (auto child = Next(tree, root, TVGN_CHILD); child; child = Next(tree, child, TVGN_NEXT))
                items.push_back("  " + ItemText(tree, child));
        }
        return items;
    }
    // The parameter rows as "name=value".
    std::vector<std::string> Parameters() {
        std::vector<std::string> rows;
        const HWND list = Page().parameters;
        const INT count = static_cast<INT>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (INT row = 0; row < count; ++row)
            rows.push_back(CellText(list, row, 0) + "=" + CellText(list, row, 1));
        return rows;
    }
    static HTREEITEM Next(HWND tree, HTREEITEM item, UINT how) {
        return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
    }
    static std::string ItemText(HWND tree, HTREEITEM item) {
        WCHAR text[300] = {};
        TVITEMW info{};
        info.mask = TVIF_TEXT | TVIF_IMAGE;
        info.hItem = item;
        info.pszText = text;
        info.cchTextMax = 300;
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info));
        return trm::ToUtf8(text) + ":" + std::to_string(info.iImage);
    }
    static std::string CellText(HWND list, INT row, INT column) {
        WCHAR text[300] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 300;
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        return trm::ToUtf8(text);
    }
    bool ElementExists(double key) {
        TObjPtr<ITmDatabase> database;
        database.Attach(gpTmContext->getDatabase());
        TObjPtr<IDBElement> element;
        element.Attach(database->getElement(0, key, 0));
        return element.p != nullptr;
    }
};

TEST_F(ArmaturePageTest, ShowsTheCategoriesPartsAndParametersOfAWeldRoute) {
    WeldRoute();
    Route().GetPipelineSettings().categories.ElementAt(1).references.ElementAt(0).kind = 2;
    Open(kStepArmature);
    const std::vector<std::string> expected = {
        "Bends:0", "  Bend:4", "  Bend 30:3", "  Bend 60:2",
        "Tees:1", "  Tee:3",
        "Joints of Tubes:0", "  Simple joint:4", "  Joint with butt strap:2"};
    EXPECT_EQ(TreeItems(), expected);
    // The reserved bend's angles are not offered.
    EXPECT_EQ(Parameters(), (std::vector<std::string>{"Tube outer diameter=57", "Tube wallthickness=3",
                                                      "Available bend angles=30,45,90"}));
    EXPECT_TRUE(IsToolbarButtonEnabled(Page().toolBar, ID_PS_ADD_REFERENCE));
    EXPECT_FALSE(IsToolbarButtonEnabled(Page().toolBar, ID_PS_ERASE_REFERENCE));
    // Joints of tubes neither gain nor lose parts, but can be edited.
    Play("dialog 1118\n  choose 1242 \"Joint with butt strap\"\nend\n");
    EXPECT_FALSE(IsToolbarButtonEnabled(Page().toolBar, ID_PS_ERASE_REFERENCE));
    EXPECT_TRUE(IsToolbarButtonEnabled(Page().toolBar, ID_PS_EDIT_PARAMETERS));
}

// The page was filled when the wizard opened; the pipeline chosen on the settings step after
// that (its parts, its size) is what entering the step shows.
TEST_F(ArmaturePageTest, EnteringTheStepShowsThePipelineChosenBefore) {
    StoredRoute();
    const PipelineSettings chosen = Route().GetPipelineSettings();
    Route().GetPipelineSettings().categories.RemoveAll();
    Route().GetPipelineSettings().B = 25.0;
    Open(kStepRouting);
    ASSERT_TRUE(TreeItems().empty());
    // What leaving the settings step with another kind and size leaves for the later steps.
    Route().GetPipelineSettings() = chosen;
    Route().GetPipelineSettings().B = 57.0;
    Route().GetHeader().state |= 0x40 | 0x80;
    ASSERT_EQ(m_wizard->GoNext(), 0);
    const std::vector<std::string> tree = TreeItems();
    EXPECT_TRUE(std::find(tree.begin(), tree.end(), "Bends:0") != tree.end()) << ::testing::PrintToString(tree);
    ASSERT_FALSE(Parameters().empty());
    EXPECT_EQ(Parameters()[0], "Tube outer diameter=57");
}

// Going on to place fittings checks that each through-pass category has a chosen part whose
// ports are of one diameter: a reducing tee alone is reported.
TEST_F(ArmaturePageTest, PlacingFittingsNeedsThroughPassPartsOfOneDiameter) {
    for (const auto& [third, reported] : {std::pair{45.0, true}, std::pair{57.0, false}}) {
        WeldRoute();
        for (INT i = 0; i < Command().PartChoices().GetSize(); ++i) {
            PartChoice& choice = Command().PartChoices().m_entries.ElementAt(i);
            for (LPCWSTR port : {u"rdE1", u"rdE2", u"rdE3"}) {
                TmParamItem item;
                item.SetName(port);
                item.SetDouble(choice.category == 3 && port == std::u16string_view(u"rdE3") ? third : 57.0);
                choice.parameters.items.Add(item);
            }
        }
        Route().GetHeader().state |= 0x400;
        Open(kStepArmature);
        ASSERT_EQ(m_wizard->GoNext(), 0);
        EXPECT_EQ((Route().GetHeader().state & 0x8000000) != 0, reported) << third;
        m_wizard->Destroy();
    }
}

TEST_F(ArmaturePageTest, AnotherPipelineHidesTheJointsAndShowsItsOwnParameters) {
    Open(kStepRouting);
    WeldRoute(0x80 | 0x400 | 0x800 | 0x1000);
    PipelineSettings& s = Route().GetPipelineSettings();
    s.kind = 8;
    s.tubeInt2 = 2;
    s.tubeInt3 = 1;
    s.tubeInt5 = 3;
    s.tubeInt6 = 2;
    Page().Reload();
    for (const std::string& item : TreeItems())
        EXPECT_EQ(item.find("Joint"), std::string::npos) << item;
    EXPECT_EQ(Parameters(), (std::vector<std::string>{"Mounting=Radial", "Group=3", "Environment=Aggressive",
                                                      "Conic nipple design=2 - With groove for rubber ring"}));
}

TEST_F(ArmaturePageTest, AChosenPartShowsItsSpecificationAndAnyAngleShowsAsCustom) {
    WeldRoute();
    Choice(90.0, 26, {360.0});
    Route().GetPipelineSettings().categories.ElementAt(0).references.ElementAt(1).value = 90.0;
    Open(kStepArmature);
    EXPECT_EQ(Parameters().back(), "Available bend angles=Custom angles");
}

TEST_F(ArmaturePageTest, TheStatusMenuMovesTheDefaultAndTheBendAngles) {
    WeldRoute();
    Route().GetHeader().state = 0;
    Open(kStepArmature);
    // A default part and a category of one part offer no menu.
    Play("dialog 1118\n  click 1242 \"Bend\" icon\n  click 1242 \"Tee\" icon\n"
         "  click 1242 \"Bend 30\" icon\nend\nmenu 4\n");
    EXPECT_EQ(RouteCategory(0).references.GetAt(1).kind, 1);
    EXPECT_EQ(RouteCategory(0).references.GetAt(0).kind, 0);
    EXPECT_EQ(Route().GetHeader().state & 0x402u, 0x402u);
    EXPECT_EQ(TreeItems()[1], "  Bend:2");
    EXPECT_EQ(TreeItems()[2], "  Bend 30:4");
    EXPECT_EQ(Parameters()[2], "Available bend angles=30");
    // With the default reserved the category shows that it has none.
    Play("dialog 1118\n  click 1242 \"Bend 60\" icon\nend\nmenu 3\n");
    EXPECT_EQ(Parameters()[2], "Available bend angles=30,60");
    EXPECT_EQ(TreeItems()[0], "Bends:0");
}

TEST_F(ArmaturePageTest, ErasingAPartKeepsTheSharedCatalogue) {
    WeldRoute();
    Open(kStepArmature);
    Play("dialog 1118\n  choose 1242 \"Tee\"\n  press 1284 1721\nend\nanswer 57848 ok\n");
    EXPECT_EQ(RouteCategory(1).references.GetSize(), 1);
    Play("dialog 1118\n  choose 1242 \"Bend\"\n  press 1284 1721\nend\nanswer \"Are you sure?\" yes\n");
    ASSERT_EQ(RouteCategory(0).references.GetSize(), 2);
    // The erased default hands over to the first part left.
    EXPECT_EQ(RouteCategory(0).references.GetAt(0).kind, 1);
    EXPECT_EQ(Command().PartChoices().IndexOf(kBendKey), -1);
    EXPECT_TRUE(ElementExists(kBendKey));
    EXPECT_EQ(TreeItems()[0], "Bends:0");
}

TEST_F(ArmaturePageTest, UnderCatalogueMaintenanceAnErasedPartLeavesTheDatabase) {
    EnableFittingCodes();
    WeldRoute();
    Open(kStepArmature);
    Play("dialog 1118\n  choose 1242 \"Bend\"\n  press 1284 1721\nend\nanswer \"Are you sure?\" yes\n");
    EXPECT_FALSE(ElementExists(kBendKey));
}

TEST_F(ArmaturePageTest, AddsAnElementOfTheCatalogueOnceAsAPartForExchange) {
    WeldRoute();
    Open(kStepArmature);
    Play("dialog 1118\n  choose 1242 \"Bends\"\n  press 1284 1700\nend\nmenu 1\nanswer 57874 ok\n");
    EXPECT_EQ(RouteCategory(0).references.GetSize(), 3);
    Play("dialog 1118\n  press 1284 1700\nend\nmenu 2\n");
    ASSERT_EQ(RouteCategory(0).references.GetSize(), 4);
    const FittingReference& added = RouteCategory(0).references.GetData()[3];
    EXPECT_EQ(added.value, kBend90Key);
    // For exchange, unless the status check finds its part does not fit the pipeline.
    EXPECT_TRUE(added.kind == 2 || added.kind == 4) << added.kind;
    EXPECT_EQ(trm::ToUtf8(added.secondText.GetString()), "GOST 17375-2001");
    EXPECT_EQ(TreeItems()[4], "  Bend [GOST 17375-2001]:" + std::to_string(StatusIcon(added.kind)));
}

TEST_F(ArmaturePageTest, AJointWithoutARecordStartsFromTheDefaultsOfItsKind) {
    WeldRoute();
    Open(kStepArmature);
    FittingReference& strap = Route().GetPipelineSettings().categories.ElementAt(2).references.ElementAt(1);
    Script("dialog 1150\n  click ok\nend\n");
    ASSERT_EQ(Page().EditJointReference(strap), 1);
    ASSERT_TRUE(strap.data);
    strap.data->seek(0, kTrmSeekStart);
    TubeJointParams joint;
    ASSERT_EQ(TubeJointParams::ReadFromStream(joint, strap.data), S_OK);
    EXPECT_EQ(joint.jointType, 2);
    EXPECT_DOUBLE_EQ(joint.liningThickness, 3.0);
    EXPECT_DOUBLE_EQ(joint.gapLength, 3.0);
    EXPECT_DOUBLE_EQ(joint.liningLength, 114.0);
}

TEST_F(ArmaturePageTest, ShowsTheWeldRouteInEnglishAndRussian) {
    WeldRoute(0x1 | 0x2 | 0x200 | 0x8000);
    for (const auto& language : {std::pair<LANGID, const char*>{0x0409, "en"}, {0x0419, "ru"}}) {
        trm::SetUiLanguage(language.first);
        Open(kStepArmature);
        Play("dialog 1118\n  choose 1242 \"Bend 30\"\nend\n");
        trm::test::ExpectDialogPicture(m_wizard->Window(), std::string("routewiz_armature_") + language.second);
        m_wizard->Destroy();
    }
}

TEST(ChangedParameters, MatchByNameAndCompareByKind) {
    TmParamList saved, current, out;
    TmParamItem item;
    item.name = u"B";
    item.SetDouble(57.0);
    saved.items.Add(item);
    item.SetDouble(57.00001);
    current.items.Add(item);
    EXPECT_FALSE(CollectChangedParameters(current, out, saved));
    item.name = u"Other";
    item.kind = 8;  // a kind that is never compared counts as changed
    saved.items.Add(item);
    current.items.Add(item);
    item.name = u"Unpaired";
    current.items.Add(item);
    ASSERT_TRUE(CollectChangedParameters(current, out, saved));
    ASSERT_EQ(out.items.GetSize(), 1);
    EXPECT_EQ(trm::ToUtf8(out.items.GetAt(0).name.GetString()), "Other");
}

}  // namespace
