// The route display settings page: it shows the stored settings, writes what the person typed
// on OK (refusing an out-of-range text height), leaves the store alone on Cancel, answers the
// platform's page "15003" (also to a script's "page ok"), and shows in English and Russian.
#include <gtest/gtest.h>

#include "pipe/pipedlg_test_support.h"
#include "resource.h"
#include "routing/routedispdlg.h"
#include "tmtyp/defparams.h"
#include "tmtyp/document.h"
#include "tmtyp/settingspages.h"
#include "trmgeometry.h"
#include "win/text.h"

namespace pipetest {
namespace {

// Runs the modal page against the real parameter store. SetUp fills the document scope with known
// values, each test queues its steps with PlayDialog or Script, and only then opens the page,
// because the call does not return until the queued steps have closed it. The result is 1 after OK
// and 0 after Cancel. The store is read back after the page has returned, so the checks see what
// the page wrote and not what its controls held.
class RouteDisplayPage : public PipeDialogTest {
protected:
    void SetUp() override {
        PipeDialogTest::SetUp();
        // Each colour gets its own value, so a control tied to the wrong id shows up: id 16010
        // holds 0x100, or 256, and 16020 holds 0x100 * 11 = 2816.
        for (INT i = 0; i < CRouteDisplayDlg::kColourCount; ++i)
            Put(16010 + i, TRMVariant(0x100 * (i + 1)));
        Put(16022, TRMVariant(20));
        Put(14154, TRMVariant(10.0));
        Put(14155, TRMVariant(true));
    }
    // Writes to the same document scope that Int reads. A value put into another scope could hide
    // behind the document's one.
    static void Put(INT id, const TRMVariant& value) { gpTmDefParamManager->setValue(id, value, kTmScopeDocument); }
    static INT Int(INT id) { return gpTmDefParamManager->getInt(id, kTmScopeDocument); }
};

TEST_F(RouteDisplayPage, ShowsTheStoreAndWritesItBackOnOk) {
    // The second step types height 0, which is refused with a message, so the page stays open for
    // the third step. That one types 255, the highest height allowed, and its OK closes the page.
    PlayDialog(IDD_ROUTE_DISPLAY, {[](HWND page) {
                                       EXPECT_EQ(ItemText(page, IDC_RD_COLOUR1), "256");
                                       EXPECT_EQ(ItemText(page, IDC_RD_COLOUR11), "2816");
                                       EXPECT_EQ(ItemText(page, IDC_RD_TEXT_HEIGHT), "20");
                                       EXPECT_EQ(ItemText(page, IDC_RD_LENGTH_STEP), "10");
                                       EXPECT_TRUE(IsChecked(page, IDC_RD_LENGTH_SNAP));
                                   },
                                   "set 15012 \"33023\"\nset 15030 \"0\"\nclick ok\nanswer \"between 1 and 255\" ok",
                                   "set 15030 \"255\"\nset 15031 \"2.5\"\ncheck 15032 off\nclick ok"});
    EXPECT_EQ(ShowRouteDisplayPage(nullptr), 1);
    EXPECT_EQ(Int(16011), 33023);
    // Only the second colour was typed over, so the first must come back from OK with its old
    // value.
    EXPECT_EQ(Int(16010), 0x100);
    EXPECT_EQ(Int(16022), 255);
    // 2.5 has an exact binary form, so comparing doubles for equality holds here.
    EXPECT_EQ(gpTmDefParamManager->getDouble(14154, kTmScopeDocument), 2.5);
    EXPECT_FALSE(gpTmDefParamManager->getBool(14155, kTmScopeDocument));
}

TEST_F(RouteDisplayPage, CancelKeepsTheStore) {
    PlayDialog(IDD_ROUTE_DISPLAY, {"set 15011 \"99\"\nset 15030 \"7\"\nclick cancel"});
    EXPECT_EQ(ShowRouteDisplayPage(nullptr), 0);
    EXPECT_EQ(Int(16010), 0x100);
    EXPECT_EQ(Int(16022), 20);
}

// A setting the store does not hold shows the module's start-up value.
TEST_F(RouteDisplayPage, ShowsTheModulesValueOfASettingTheStoreLacks) {
    // SetUp stored 20 for this id. It is reset in the document's parameters and through the
    // manager, so that neither can supply the height.
    Document()->getParams()->resetValue(16022);
    gpTmDefParamManager->resetValue(16022);
    // gRouteDisplay is global and outlives the test, so its value is kept here and put back at the
    // end. Otherwise later tests would start from 31.
    const INT before = gRouteDisplay.Get(16022);
    gRouteDisplay.values[RouteDisplaySettings::SlotOf(16022)] = 31;
    PlayDialog(IDD_ROUTE_DISPLAY, {[](HWND page) { EXPECT_EQ(ItemText(page, IDC_RD_TEXT_HEIGHT), "31"); }, "click cancel"});
    EXPECT_EQ(ShowRouteDisplayPage(nullptr), 0);
    gRouteDisplay.values[RouteDisplaySettings::SlotOf(16022)] = before;
}

// Registered as the platform's page "15003", the page answers its OK to "page ok".
TEST_F(RouteDisplayPage, IsThePlatformsPageAndTakesThePageAnswers) {
    trm::SetSettingsPage(u"15003", ShowRouteDisplayPage);
    Script("page ok");
    EXPECT_EQ(ShowSettingsPage(nullptr, u"15003", 0), 1);
    Script("page cancel");
    EXPECT_EQ(ShowSettingsPage(nullptr, u"15003", 0), 0);
    // With the registration taken back, the scripted answer alone has to give the result 1. This
    // also leaves no page behind for later tests.
    trm::SetSettingsPage(u"15003", nullptr);
    Script("page ok");
    EXPECT_EQ(ShowSettingsPage(nullptr, u"15003", 0), 1);
}

TEST_F(RouteDisplayPage, ShowsInEnglishAndRussian) {
    const struct {
        LANGID language;
        const char* name;
        const char* caption;
        const char* snap;
    } languages[] = {
        {0x0409, "route_display_en", "Route display settings", "Snap lengths to the step"},
        {0x0419, "route_display_ru", "Настройки отображения трассы", "Округлять длины до шага"},
    };
    for (const auto& l : languages) {
        // The language has to be chosen before the page opens, since the first step already
        // compares its texts.
        trm::SetUiLanguage(l.language);
        // The step captures the loop's entry by reference. That works because the page runs and
        // closes within the same pass of the loop.
        PlayDialog(IDD_ROUTE_DISPLAY, {[&](HWND page) {
                                           WCHAR caption[128] = {};
                                           GetWindowTextW(page, caption, 128);
                                           EXPECT_EQ(trm::ToUtf8(caption), l.caption);
                                           EXPECT_EQ(ItemText(page, IDC_RD_LENGTH_SNAP), l.snap);
                                           ExpectPicture(page, l.name);
                                       },
                                       "click cancel"});
        EXPECT_EQ(ShowRouteDisplayPage(nullptr), 0);
    }
}

}  // namespace
}  // namespace pipetest
