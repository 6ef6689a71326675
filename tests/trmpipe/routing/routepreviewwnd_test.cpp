// The armature step's preview window: its size before and after the wizard opened, the display
// it draws with, the picture filling it when resized, the owner told when it closes, and its
// pictures in English and Russian.
#include <gtest/gtest.h>

#include "routewiz_test_support.h"
#include "routing/routepreviewwnd.h"
#include "trmtest/dialogscript.h"
#include "win/dialog.h"
#include "win/gdi.h"

namespace {

std::vector<UINT> gOwnerMessages;

INT_PTR CALLBACK OwnerProc(HWND, UINT message, WPARAM, LPARAM) {
    if (message == kPreviewClosed)
        gOwnerMessages.push_back(message);
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

class PreviewWindowTest : public routewiztest::RouteWizardTest {
protected:
    void SetUp() override {
        RouteWizardTest::SetUp();
        gOwnerMessages.clear();
        m_owner = CreateDialogParamW(GetModuleHandleW(u"TrmPipe.dll"), MAKEINTRESOURCEW(IDD_RW_ARMATURE_PAGE),
                                     gpTmContext->getMainWindow(), OwnerProc, 0);
    }
    void TearDown() override {
        m_preview.reset();
        DestroyWindow(m_owner);
        RouteWizardTest::TearDown();
    }
    void OpenPreview() {
        m_preview = std::make_unique<PreviewWindow>();
        ASSERT_EQ(ShowPreviewWindow(*m_preview, gpTmContext->getMainWindow(), m_owner), 0);
        ASSERT_NE(m_preview->window, nullptr);
    }
    static SIZE SizeOf(HWND window) {
        RECT rect;
        GetWindowRect(window, &rect);
        return {rect.right - rect.left, rect.bottom - rect.top};
    }

    HWND m_owner = nullptr;
    std::unique_ptr<PreviewWindow> m_preview;
};

TEST_F(PreviewWindowTest, IsSquareAsHighAsTheWizardAndDrawsOnWhite) {
    gWizardPreviewSize = 200;  // as in a session whose wizard never opened
    OpenPreview();
    EXPECT_EQ(SizeOf(m_preview->window).cx, 200);
    EXPECT_EQ(SizeOf(m_preview->window).cy, 200);
    ASSERT_TRUE(m_preview->display);
    EXPECT_EQ(m_preview->display->getWindow(), m_preview->picture);
    const std::vector<std::string> events = EventsOf("tempdisplay");
    EXPECT_NE(std::find_if(events.begin(), events.end(),
                           [](const std::string& e) {
                               return e.find("setBackgroundColors") == 0 &&
                                      e.find(" 16777215 3993043201") != std::string::npos;
                           }),
              events.end());
    EXPECT_TRUE(m_preview->SetPicture(VxImage()));
    m_preview.reset();

    Open(kStepPipelineSettings);
    OpenPreview();
    RECT master;
    GetWindowRect(m_wizard->Window(), &master);
    EXPECT_EQ(SizeOf(m_preview->window).cy, master.bottom - master.top);
    EXPECT_EQ(SizeOf(m_preview->window).cx, master.bottom - master.top);
}

TEST_F(PreviewWindowTest, ThePictureFillsTheWindowLessTheGap) {
    OpenPreview();
    SetWindowPos(m_preview->window, nullptr, 0, 0, 300, 260, SWP_NOMOVE | SWP_NOZORDER);
    RECT client;
    GetClientRect(m_preview->window, &client);
    EXPECT_EQ(SizeOf(m_preview->picture).cx, client.right - gWizardWideMargin);
    EXPECT_EQ(SizeOf(m_preview->picture).cy, client.bottom - gWizardWideMargin);
    EXPECT_GT(gWizardWideMargin, 0);
}

TEST_F(PreviewWindowTest, ClosingTellsAVisibleOwnerOnly) {
    ShowWindow(m_owner, SW_SHOW);
    OpenPreview();
    Play("dialog \"Preview\"\n  close\nend\n");
    EXPECT_EQ(m_preview->window, nullptr);
    EXPECT_FALSE(m_preview->display);
    EXPECT_EQ(gOwnerMessages, std::vector<UINT>{kPreviewClosed});
    EXPECT_FALSE(m_preview->SetPicture(VxImage()));

    ShowWindow(m_owner, SW_HIDE);
    OpenPreview();
    SendMessageW(m_preview->window, WM_CLOSE, 0, 0);
    EXPECT_EQ(gOwnerMessages.size(), 1u);
}

// The reference's picture centred on the white of the preview.
TEST_F(PreviewWindowTest, ShowsInEnglishAndRussian) {
    VxImage pictogram;
    const std::vector<DWORD> blue(48 * 48, 0xFF3366CC);
    ASSERT_TRUE(pictogram.setPixels(48, 48, blue.data()));
    for (const auto& language : {std::pair<LANGID, const char*>{0x0409, "en"}, {0x0419, "ru"}}) {
        trm::SetUiLanguage(language.first);
        OpenPreview();
        ShowWindow(m_preview->window, SW_SHOW);
        ASSERT_TRUE(m_preview->SetPicture(pictogram));
        RECT window{}, picture{};
        GetWindowRect(m_preview->window, &window);
        GetWindowRect(m_preview->picture, &picture);
        const trm::Image shot = trm::RenderWindow(m_preview->window);
        EXPECT_EQ(shot.At((picture.left + picture.right) / 2 - window.left, (picture.top + picture.bottom) / 2 - window.top),
                  0xFF3366CCu);
        EXPECT_EQ(shot.At(picture.left - window.left + 4, picture.top - window.top + 4), 0xFFFFFFFFu);
        trm::test::ExpectDialogPicture(m_preview->window, std::string("routepreview_") + language.second);
        m_preview.reset();
    }
}

}  // namespace

namespace {

// The preview keeps beside the master window as it moves.
TEST_F(PreviewWindowTest, FollowsTheMasterWindow) {
    StoredRoute();
    Open(kStepArmature);
    PreviewWindow& preview = m_wizard->ArmatureStepPage().preview;
    ShowPreviewWindow(preview, gpTmContext->getMainWindow(), m_wizard->PageWindow(kStepArmature));
    ShowWindow(preview.window, SW_SHOW);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const SIZE master = SizeOf(m_wizard->Window()), side = SizeOf(preview.window);
    auto moveMaster = [&](INT x, INT y) {
        SetWindowPos(m_wizard->Window(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        RECT rect;
        GetWindowRect(preview.window, &rect);
        return POINT{rect.left, rect.top};
    };
    // Near the left edge there is no room on the left.
    POINT at = moveMaster(10, 40);
    EXPECT_EQ(at.x, 10 + master.cx);
    EXPECT_EQ(at.y, 40);
    // Moved left, the preview was beyond the master's right edge: it stays on the right.
    at = moveMaster(5, 60);
    EXPECT_EQ(at.x, 5 + master.cx);
    // Moved right, it goes to the left.
    at = moveMaster(20 + side.cx, 60);
    EXPECT_EQ(at.x, 20);
    // No room on the right: on the left, not beyond the edge.
    at = moveMaster(work.right - master.cx, 0);
    EXPECT_EQ(at.x, work.right - master.cx - side.cx);
}

}  // namespace
