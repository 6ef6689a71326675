/*
 * Exercises the driver that stands in for the user: code that would wait for a person asks it for
 * an answer instead. Most tests give the fixture's driver a script, then make the waits one after
 * another; each wait consumes the next action, so the order of the calls must follow the order of
 * the script lines. Actions that do not fit the wait reach a failure handler, which collects them
 * for comparison. The remaining tests cover the default driver, the choice of a cancelling button
 * and the listeners of the simulated clock.
 */
#include <gtest/gtest.h>

#include "trmtest/fixture.h"
#include "win/msgbox.h"
#include "win/resource.h"
#include "win/userdriver.h"

namespace {

using Kind = trm::MonitorAnswer::Kind;

class UserDriverTest : public trm::test::PlatformTest {
protected:
    void RecordFailures() {
        // The handler keeps a pointer to the fixture, so it must not be called once the test
        // object is gone. A test has to install it before the wait that is expected to fail.
        Driver().SetFailureHandler([this](const std::string& text) { failures.push_back(text); });
    }
    static trm::MonitorWait Input(std::vector<std::u16string> keywords = {}) {
        trm::MonitorWait wait;
        wait.prompt = u"Next point";
        wait.keywords = std::move(keywords);
        return wait;
    }
    std::vector<std::string> failures;
};

TEST_F(UserDriverTest, DefaultDriverReportsEveryWaitAndCancels) {
    // Passing null puts the default driver in place of the fixture's scripted one, which the
    // address comparison below confirms.
    trm::SetUserDriver(nullptr);
    trm::IUserDriver& driver = trm::GetUserDriver();
    EXPECT_NE(&driver, &Driver());

    // A Yes/No box has no Cancel button, so the cancelling answer is No.
    EXPECT_EQ(MessageBoxW(nullptr, u"Save changes?", u"Route", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(driver.MonitorInput(Input()).kind, Kind::Gone);
    EXPECT_FALSE(driver.FileDialog({}).has_value());
    EXPECT_EQ(driver.PopupMenu({}), 0u);
    EXPECT_FALSE(driver.SettingsPage({u"Units"}));
    const auto reports = EventsOf("driver");
    // One report for each of the five waits above. The assertion is fatal because the lines below
    // index into the list.
    ASSERT_EQ(reports.size(), 5u);
    EXPECT_EQ(reports[0], "unanswered: message box \"Save changes?\" (caption \"Route\", Yes/No)");
    EXPECT_EQ(reports[4], "unanswered: settings page \"Units\"");
}

TEST(UserDriver, CancellingButtonFollowsTheStyle) {
    // The icon and default-button bits are mixed into one style to show that only the button set
    // decides: MB_YESNO with both still gives IDNO.
    const std::pair<UINT, int> cases[] = {
        {MB_OK, IDOK},           {MB_OKCANCEL, IDCANCEL},  {MB_ABORTRETRYIGNORE, IDABORT},
        {MB_YESNOCANCEL, IDCANCEL}, {MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, IDNO}, {MB_RETRYCANCEL, IDCANCEL},
    };
    for (const auto& [style, button] : cases)
        EXPECT_EQ(trm::CancellingButton(style), button) << style;
}

TEST_F(UserDriverTest, MonitorInputActions) {
    Script(R"(
        pick 100,0,-2.5
        pick object 7
        move 4, 5, 6
        keyword length      # answered as the command spells it
        type "120.5"
        enter
        esc
    )");
    trm::IUserDriver& driver = trm::GetUserDriver();
    // The same wait serves all seven calls, since the script alone decides what each of them
    // returns.
    const auto wait = Input({u"Length", u"Angle"});

    trm::MonitorAnswer answer = driver.MonitorInput(wait);
    EXPECT_EQ(answer.kind, Kind::Point);
    EXPECT_EQ(std::tie(answer.x, answer.y, answer.z), std::make_tuple(100.0, 0.0, -2.5));
    answer = driver.MonitorInput(wait);
    EXPECT_EQ(answer.kind, Kind::Object);
    EXPECT_EQ(answer.object, 7);
    answer = driver.MonitorInput(wait);
    EXPECT_EQ(answer.kind, Kind::Move);
    EXPECT_EQ(answer.z, 6.0);
    answer = driver.MonitorInput(wait);
    EXPECT_EQ(answer.kind, Kind::Keyword);
    // The script says "length", yet the answer carries the spelling from the offered keywords.
    EXPECT_EQ(answer.text, u"Length");
    answer = driver.MonitorInput(wait);
    EXPECT_EQ(answer.kind, Kind::Value);
    EXPECT_EQ(answer.text, u"120.5");
    EXPECT_EQ(driver.MonitorInput(wait).kind, Kind::Enter);
    EXPECT_EQ(driver.MonitorInput(wait).kind, Kind::Esc);
}

// The error is told, and the input is asked again: the next action answers it, nothing ends it.
TEST_F(UserDriverTest, KeywordTheInputDoesNotOfferIsAnErrorAndTheInputIsAskedAgain) {
    RecordFailures();
    Script("keyword Radius\nkeyword length");

    EXPECT_EQ(trm::GetUserDriver().MonitorInput(Input({u"Length"})).kind, Kind::Pumped);
    EXPECT_EQ(failures, (std::vector<std::string>{"line 1: keyword Radius: the monitor input \"Next point\" "
                                                  "(keywords Length) does not offer this keyword; it asks again"}));
    const trm::MonitorAnswer again = trm::GetUserDriver().MonitorInput(Input({u"Length"}));
    EXPECT_EQ(again.kind, Kind::Keyword);
    EXPECT_EQ(again.text, u"Length");
}

TEST_F(UserDriverTest, FileMenuAndPageAnswers) {
    RecordFailures();
    Script(R"(
        file "C:\\out\\bend.xls"
        file cancel
        menu "Paste"
        menu 1001
        menu 9999
        menu cancel
        page ok
        page cancel
    )");
    trm::IUserDriver& driver = trm::GetUserDriver();
    trm::FileDialogWait save;
    save.save = true;
    save.title = u"Export";
    trm::MenuWait menu;
    // The script's "Paste" matches the second item although its label has an ampersand and a
    // shortcut after the tab.
    menu.items = {{1001, u"&Copy\tCtrl+C"}, {1002, u"&Paste\tCtrl+V"}};

    EXPECT_EQ(driver.FileDialog(save), std::optional<std::u16string>(u"C:\\out\\bend.xls"));
    EXPECT_EQ(driver.FileDialog(save), std::nullopt);
    EXPECT_EQ(driver.PopupMenu(menu), 1002u);
    EXPECT_EQ(driver.PopupMenu(menu), 1001u);
    // An unknown item and a cancelled menu both return 0; only the recorded failure tells them
    // apart.
    EXPECT_EQ(driver.PopupMenu(menu), 0u);
    EXPECT_EQ(driver.PopupMenu(menu), 0u);
    EXPECT_TRUE(driver.SettingsPage({u"Units"}));
    EXPECT_FALSE(driver.SettingsPage({u"Units"}));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "line 6: menu 9999: the popup menu [1001 \"&Copy\tCtrl+C\", 1002 \"&Paste\tCtrl+V\"] "
                           "has no such item");
}

// In a Russian session the menu that lacks the item is named in the case the sentence takes.
TEST_F(UserDriverTest, AMissingMenuItemIsSaidInRussian) {
    RecordFailures();
    trm::SetUiLanguage(0x0419);
    Script("menu 9999");
    trm::MenuWait menu;
    menu.items = {{1001, u"Копировать"}};
    EXPECT_EQ(trm::GetUserDriver().PopupMenu(menu), 0u);
    // The language is put back before the assertions, because a fatal one would leave the test
    // early.
    trm::SetUiLanguage(0x0409);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find(": в контекстном меню [1001 \"Копировать\"] нет такого пункта"), std::string::npos)
        << failures[0];
}

TEST_F(UserDriverTest, ClockListenersSeeTheTimePass) {
    std::vector<ULONGLONG> seen;
    // The listener writes to a local vector by reference, so it has to be removed before the test
    // returns.
    const int id = trm::AddClockListener([&](ULONGLONG now) { seen.push_back(now); });
    Script("clock +100");

    trm::AdvanceClock(50);
    trm::GetUserDriver().MonitorInput(Input());  // the script's clock step, reached by a wait
    trm::RemoveClockListener(id);
    trm::AdvanceClock(10);

    // The first step gives 50 and the script adds 100, giving 150. The last 10 pass after the
    // removal, so the listener misses them although the clock reaches 160.
    EXPECT_EQ(seen, (std::vector<ULONGLONG>{50, 150}));
    EXPECT_EQ(trm::ClockNow(), 160u);
    trm::ResetPlatform();
    EXPECT_EQ(trm::ClockNow(), 0u);
}

}  // namespace
