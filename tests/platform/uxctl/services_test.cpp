// The library as a module, its dialogs (input box, material chooser), the hover tip and the
// common image lists.
#include <gtest/gtest.h>

#include "uxctl/uxctl.h"
#include "uxctltest.h"
#include "win/commctrl.h"
#include "win/module.h"
#include "win/text.h"

namespace {

using ServicesTest = uxtest::DialogTest;

// Finds the chooser through the module's export table instead of the linked symbol. The result is
// null when the module is not registered.
SelectMaterialDlgProc Chooser() {
    HMODULE module = GetModuleHandleW(u"Uxctl.dll");
    return module ? trm::ProcAs<SelectMaterialDlgProc>(GetProcAddress(module, "SelectMaterialDlg")) : nullptr;
}

TEST_F(ServicesTest, MaterialChooserIsFoundByNameAndReturnsTheChoice) {
    SelectMaterialDlgProc choose = Chooser();
    // The exported name must lead to the very function this program links. The ASSERT also stops
    // the test before a null pointer is called.
    ASSERT_EQ(choose, &SelectMaterialDlg);
    EXPECT_EQ(LoadLibraryW(u"Uxctl.dll"), GetModuleHandleW(u"Uxctl.dll"));
    // The script fills the name and the grade but leaves the standard alone, so its preset has to
    // travel into the dialog and back.
    Script(R"(dialog 101
  set 1011 "Steel 45"
  set 1013 "Bar 20"
  click 1
end)");
    CString name, standard(u"GOST 1050-88"), grade;
    // The chooser returns 0 for a confirmed choice and 1 for a cancelled one.
    EXPECT_EQ(choose(&name, &standard, &grade, nullptr), 0);
    EXPECT_STREQ(trm::ToUtf8(name.Str()).c_str(), "Steel 45");
    EXPECT_STREQ(trm::ToUtf8(standard.Str()).c_str(), "GOST 1050-88");  // shown preset, kept
    EXPECT_STREQ(trm::ToUtf8(grade.Str()).c_str(), "Bar 20");
}

TEST_F(ServicesTest, CancelledMaterialChooserKeepsTheTexts) {
    Script(R"(dialog 101
  set 1011 "Brass"
  click 2
end)");
    CString name(u"Steel 20"), standard, grade;
    EXPECT_EQ(Chooser()(&name, &standard, &grade, nullptr), 1);
    EXPECT_STREQ(trm::ToUtf8(name.Str()).c_str(), "Steel 20");
    // The script's one dialog block serves the call above. A null name must give the same answer
    // as Cancel.
    EXPECT_EQ(Chooser()(nullptr, &standard, &grade, nullptr), 1);
}

// Two calls take the two script blocks in order. The first confirms 12,5; the second types 99 but
// cancels, so the text must still be 12,5.
TEST_F(ServicesTest, InputBoxGivesTheTypedTextOnlyWhenConfirmed) {
    Script(R"(dialog 100
  set 1002 "12,5"
  click 1
end
dialog 100
  set 1002 "99"
  click 2
end)");
    VxInputTextWnd box;
    TrmStringW text(u"250");
    EXPECT_EQ(box.getText(text, u"Enter the precision value"), 0);
    EXPECT_TRUE(text == u"12,5");
    EXPECT_EQ(box.getText(text, u"Enter the precision value", nullptr, u"Distance"), 1);
    EXPECT_TRUE(text == u"12,5");
}

// Three calls give three events: shown, moved and hidden. The move must reuse the same window, or
// the handle compared below would differ.
TEST_F(ServicesTest, HoverTipFollowsTheCursorAndIsRecorded) {
    const trmWorkID id;
    TRM_TrackToolTip({120, 80}, u"Pipe 1", id, 0);
    HWND tip = TrackToolTipWindow();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(IsWindowVisible(tip));
    TRM_TrackToolTip({130, 85}, u"Pipe 1", id, 0);
    EXPECT_EQ(TrackToolTipWindow(), tip);
    // An empty text hides the tip but keeps its window, so the handle can still be asked for its
    // visibility.
    TRM_TrackToolTip({130, 85}, u"", id, 0);
    EXPECT_FALSE(IsWindowVisible(tip));
    const std::vector<std::string> events = EventsOf("uxctl");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_NE(events[0].find("tip 120,80"), std::string::npos);
    EXPECT_NE(events[0].find("\"Pipe 1\""), std::string::npos);
    EXPECT_NE(events[1].find("tip 130,85"), std::string::npos);
    EXPECT_EQ(events[2], "tip hidden");
}

TEST_F(ServicesTest, CommonImageListsHoldEveryIndexWithDistinctLocks) {
    for (HIMAGELIST list : {GetCommonImageList16x16(), GetCommonImageListDisabled16x16()}) {
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(ImageList_GetImageCount(list), kCommonImageCount);
        int width = 0, height = 0;
        ImageList_GetIconSize(list, &width, &height);
        EXPECT_EQ(width, 16);
        EXPECT_EQ(height, 16);
    }
    const trm::Image* locked = trm::ImageListImage(GetCommonImageList16x16(), kCommonImageLocked);
    const trm::Image* unlocked = trm::ImageListImage(GetCommonImageList16x16(), kCommonImageUnlocked);
    ASSERT_TRUE(locked && unlocked);
    EXPECT_NE(locked->pixels, unlocked->pixels);
    // The top byte of a pixel is its alpha.
    EXPECT_EQ(locked->At(0, 0) >> 24, 0u);  // the corners are transparent

    // The disabled pictures are grey where the normal ones are coloured.
    const trm::Image* help = trm::ImageListImage(GetCommonImageListDisabled16x16(), kCommonImageHelp);
    ASSERT_NE(help, nullptr);
    // The pixel must be opaque, and its red (bits 16 to 23) must equal its blue (bits 0 to 7), as
    // in a grey.
    const DWORD centre = help->At(8, 8);
    EXPECT_EQ(centre >> 24, 0xFFu);
    EXPECT_EQ(centre >> 16 & 0xFF, centre & 0xFF);
}

// The first call makes sure the list exists before the reset. Afterwards the getter has to build a
// new one, since a handle remembered across the reset would no longer name a full list.
TEST_F(ServicesTest, CommonImageListsComeBackAfterAPlatformReset) {
    ASSERT_NE(GetCommonImageList16x16(), nullptr);
    trm::ResetPlatform();
    EXPECT_EQ(ImageList_GetImageCount(GetCommonImageList16x16()), kCommonImageCount);
}

TEST_F(ServicesTest, UnplottedLayerHasAName) {
    ASSERT_NE(TmGetUnplottedLayerName(), nullptr);
    EXPECT_GT(trm::StrLen(TmGetUnplottedLayerName()), 0u);
}

}  // namespace
