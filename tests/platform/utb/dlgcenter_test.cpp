/*
 * Checks that the dialog centre puts a dialog's controls where its template has them and then
 * tells the dialog so. The fixture creates a real dialog from template 1118, works out where its
 * edit belongs and moves the edit away. A call to the centre should then send kSmartDlgLaidOut, on
 * which LayoutProc counts the message and records the edit's place in gObserved. The tests compare
 * that record, the returned codes and the "dlgcenter" event log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trmtest/fixture.h"
#include "utb/dlgcenter.h"
#include "win/dialog.h"
#include "win/module.h"
#include "win/resource.h"

extern "C" const trm::ResourceTable* TrmModuleResources();

namespace {

// Only its address is used, as an address belonging to the test module.
const char gAnchor = 0;

HMODULE TestModule() {
    HMODULE module = trm::RegisterPlatformModule(u"UtbTest.dll", &gAnchor, {});
    trm::RegisterModuleResources(u"UtbTest.dll", TrmModuleResources());
    return module;
}

constexpr int kEdit = 1105;

// What the dialog saw when the centre said it had laid the controls out.
struct Observed {
    int laidOut = 0;
    RECT editRect{};
};
// Shared by the window procedure and the tests, so SetUp clears it before the dialog is created.
Observed gObserved;

// GetWindowRect answers in screen coordinates; mapping from the null window to the dialog turns
// both corners, hence 2 points, into the dialog's client coordinates.
RECT ChildRect(HWND dialog, int id) {
    RECT rect{};
    HWND control = GetDlgItem(dialog, id);
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<LPPOINT>(&rect), 2);
    return rect;
}

INT_PTR CALLBACK LayoutProc(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message != kSmartDlgLaidOut)
        return FALSE;
    ++gObserved.laidOut;
    // The place is read while the message is handled, which proves the layout was done before the
    // dialog was told and not after.
    gObserved.editRect = ChildRect(dialog, kEdit);
    return TRUE;
}

// RECT has no comparison of its own. The tests wrap this one in EXPECT_TRUE because gtest's
// templates would not find an operator declared in this namespace.
bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class DlgCenterTest : public trm::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        gObserved = {};
        m_dialog = CreateDialogParamW(TestModule(), MAKEINTRESOURCEW(1118), nullptr, LayoutProc, 0);
        ASSERT_NE(m_dialog, nullptr);
        // The edit's corners in dialog units; MapDialogRect turns them into pixels for this
        // dialog's font, so the dialog must exist first.
        m_templateEdit = {20, 20, 100, 32};
        MapDialogRect(m_dialog, &m_templateEdit);
        // The dialog has moved its edit away, as a window that was resized by hand would.
        MoveWindow(GetDlgItem(m_dialog, kEdit), 0, 0, 5, 5, FALSE);
    }
    void TearDown() override {
        DestroyWindow(m_dialog);
        PlatformTest::TearDown();
    }

    HWND m_dialog = nullptr;
    RECT m_templateEdit{};
};

TEST_F(DlgCenterTest, EveryFormLaysOutThenTellsTheDialog) {
    EXPECT_EQ(gpSmartDlgCenter->activateDialog(m_dialog, 1118, 1, u"Main", 1, 1, 0), S_OK);
    EXPECT_EQ(gObserved.laidOut, 1);
    EXPECT_TRUE(gObserved.editRect == m_templateEdit);

    EXPECT_EQ(gpSmartDlgCenter->bindScriptGroup(m_dialog, 1118, 1, 1, 1, u"Main", 0, 1, 1, 0), S_OK);
    EXPECT_EQ(gpSmartDlgCenter->bindScriptGroup(m_dialog, 3001, 1, 1, 1, u"CommonScript", 1, 1, 0), S_OK);
    EXPECT_EQ(gpSmartDlgCenter->bindScriptGroupEx(m_dialog, 154, 1, 1, 1, nullptr, 1, 1, 0, 1, 1), S_OK);
    EXPECT_EQ(gpSmartDlgCenter->activateDialog(m_dialog, 3001, u"CommonScript"), S_OK);
    EXPECT_EQ(gpSmartDlgCenter->activateDialog(m_dialog, 1000), S_OK);
    // One message from the first call and one from each of the five after it, so every form tells
    // the dialog exactly once.
    EXPECT_EQ(gObserved.laidOut, 6);

    EXPECT_EQ(EventsOf("dlgcenter"), (std::vector<std::string>{
                                         "activateDialog 1118 1 \"Main\" 1 1 0",
                                         "bindScriptGroup 1118 1 1 1 \"Main\" 0 1 1 0",
                                         "bindScriptGroup 3001 1 1 1 \"CommonScript\" 1 1 0",
                                         "bindScriptGroupEx 154 1 1 1 none 1 1 0 1 1",
                                         "activateDialog 3001 \"CommonScript\"",
                                         "activateDialog 1000 none",
                                     }));
}

TEST_F(DlgCenterTest, TemplateTheModuleLacksLeavesTheControlsWhereTheyAre) {
    // The dialog is still told, but its edit stays at the 5 by 5 place SetUp moved it to.
    EXPECT_EQ(gpSmartDlgCenter->bindScriptGroup(m_dialog, 215, 1, 1, 1, nullptr, 1, 1, 0), S_OK);
    EXPECT_EQ(gObserved.laidOut, 1);
    EXPECT_TRUE(gObserved.editRect == (RECT{0, 0, 5, 5}));
}

TEST_F(DlgCenterTest, ActivationFailsWhenMadeToAndForANonWindow) {
    // While the failure is switched on, calls return E_FAIL, are logged with "-> failed" and send
    // the dialog nothing.
    trm::FailSmartDlgActivation(true);
    EXPECT_EQ(gpSmartDlgCenter->activateDialog(m_dialog, 3001, u"CommonScript"), E_FAIL);
    EXPECT_EQ(gpSmartDlgCenter->activateDialog(m_dialog, 1118, 1, u"Main", 1, 1, 0), E_FAIL);
    EXPECT_EQ(gObserved.laidOut, 0);
    EXPECT_EQ(EventsOf("dlgcenter"), (std::vector<std::string>{
                                         "activateDialog 3001 \"CommonScript\" -> failed",
                                         "activateDialog 1118 1 \"Main\" 1 1 0 -> failed",
                                     }));

    // A fresh platform (which also closes the windows) activates again.
    trm::ResetPlatform();
    // The reset closed the fixture's window, so m_dialog must take a new one, which TearDown then
    // destroys.
    m_dialog = CreateDialogParamW(TestModule(), MAKEINTRESOURCEW(1118), nullptr, LayoutProc, 0);
    EXPECT_EQ(gpSmartDlgCenter->activateDialog(m_dialog, 30025), S_OK);
    EXPECT_EQ(gpSmartDlgCenter->activateDialog(nullptr, 30025), E_INVALIDARG);
    EXPECT_EQ(gpSmartDlgCenter->bindScriptGroup(nullptr, 215, 1, 1, 1, nullptr, 1, 1, 0), E_INVALIDARG);
}

TEST_F(DlgCenterTest, TreeLeftIsTheTemplatesLeftmostControl) {
    // The control's corners in dialog units; only the left edge, 10 units turned into pixels, is
    // compared.
    RECT leftmost{10, 4, 186, 14};
    MapDialogRect(m_dialog, &leftmost);
    EXPECT_EQ(gpSmartDlgCenter->getPlacement(kSmartDlgTreeLeft, m_dialog), leftmost.left);
    EXPECT_EQ(gpSmartDlgCenter->getPlacement(kSmartDlgTreeLeft, nullptr), 0);
    // A placement the centre does not know gives 0, just as a null window does.
    EXPECT_EQ(gpSmartDlgCenter->getPlacement(0x01000000, m_dialog), 0);
    EXPECT_EQ(EventsOf("dlgcenter").front(), "getPlacement 0x0F000000 -> " + std::to_string(leftmost.left));
}

}  // namespace
