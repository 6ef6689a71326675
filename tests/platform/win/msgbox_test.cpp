/*
 * Checks how message boxes get their answers without a user. A script line or a driver callback
 * supplies the button, and answered boxes are logged with text, caption, style and answer. A box
 * without an answer, or with one its style does not offer, goes to a failure handler; the fixture
 * can collect those reports as strings, so the tests compare their wording too. The assertions on
 * constants hold the Windows values at compile time.
 */
#include <gtest/gtest.h>

#include "trmtest/fixture.h"
#include "win/msgbox.h"
#include "win/resource.h"

namespace {

static_assert(MB_OK == 0 && MB_OKCANCEL == 1 && MB_ABORTRETRYIGNORE == 2 && MB_YESNOCANCEL == 3 && MB_YESNO == 4 &&
              MB_RETRYCANCEL == 5);
// Icon, default button and modality flags lie above the low four bits, which hold the button set,
// so both parts can be combined with OR and separated again.
static_assert(MB_ICONHAND == 0x10 && MB_ICONQUESTION == 0x20 && MB_ICONEXCLAMATION == 0x30 &&
              MB_ICONINFORMATION == 0x40 && MB_DEFBUTTON2 == 0x100 && MB_TASKMODAL == 0x2000 &&
              MB_SETFOREGROUND == 0x10000 && MB_TOPMOST == 0x40000);
static_assert(IDOK == 1 && IDCANCEL == 2 && IDABORT == 3 && IDRETRY == 4 && IDIGNORE == 5 && IDYES == 6 && IDNO == 7);

class MessageBoxTest : public trm::test::PlatformTest {
protected:
    void RecordFailures() {
        // The handler captures the fixture, so it must not be called after the test object is
        // gone. Install it before showing a box that is expected to fail.
        Driver().SetFailureHandler([this](const std::string& text) { failures.push_back(text); });
    }
    std::vector<std::string> failures;
};

TEST_F(MessageBoxTest, ScriptedAnswersAreLogged) {
    // The lines are played in order, one for each box, so the calls below must keep this order.
    // The first matches the string number given as the last argument of ShowMessageBox.
    Script(R"(
        answer 57703 yes            # by the string the text came from
        answer "Overwrite" cancel   # by a part of the text
        answer * retry
        answer "Пересчитать" no
    )");

    EXPECT_EQ(trm::ShowMessageBox(nullptr, u"Delete the route?", u"Route", MB_YESNO, 57703), IDYES);
    EXPECT_EQ(MessageBoxW(nullptr, u"Overwrite bend.xls?", nullptr, MB_OKCANCEL | MB_ICONWARNING), IDCANCEL);
    EXPECT_EQ(MessageBoxW(nullptr, u"Disk full", u"Export", MB_ABORTRETRYIGNORE), IDRETRY);
    // Narrow text is in the ANSI page (1251): "Пересчитать?"
    EXPECT_EQ(MessageBoxA(nullptr, "\xCF\xE5\xF0\xE5\xF1\xF7\xE8\xF2\xE0\xF2\xFC?", "Involca", MB_YESNOCANCEL), IDNO);

    // A null caption turns into "Error". The style is logged as passed, icon included: 0x1 for
    // OK/Cancel with 0x30 for the icon gives 0x31.
    EXPECT_EQ(EventsOf("msgbox"), (std::vector<std::string>{
                                      "\"Delete the route?\" caption \"Route\" style 0x4 -> Yes",
                                      "\"Overwrite bend.xls?\" caption \"Error\" style 0x31 -> Cancel",
                                      "\"Disk full\" caption \"Export\" style 0x2 -> Retry",
                                      "\"Пересчитать?\" caption \"Involca\" style 0x3 -> No",
                                  }));
}

// A box without a caption of its own is captioned in the session's language.
TEST_F(MessageBoxTest, TheDefaultCaptionSpeaksTheSessionsLanguage) {
    Script("answer * ok");
    trm::SetUiLanguage(0x0419);
    EXPECT_EQ(MessageBoxW(nullptr, u"Книгу нельзя создать", nullptr, MB_OK), IDOK);
    // The language outlives the call, and the test above expects the English default caption.
    trm::SetUiLanguage(0x0409);
    EXPECT_EQ(EventsOf("msgbox"), (std::vector<std::string>{"\"Книгу нельзя создать\" caption \"Ошибка\" style 0x0 -> OK"}));
}

TEST_F(MessageBoxTest, UnansweredBoxIsReportedWithItsTextAndCancelled) {
    RecordFailures();

    // Without an answer the box falls back on Cancel if its style has that button. A Yes/No box
    // has none, so the second one below gives No.
    EXPECT_EQ(MessageBoxW(nullptr, u"Save changes to Drawing1?", u"Route", MB_YESNOCANCEL), IDCANCEL);
    // A line that does not match is neither skipped nor used up. The report quotes it as the next
    // action, and it still answers the last box of this test.
    Script("answer \"Other text\" yes");
    EXPECT_EQ(MessageBoxW(nullptr, u"Pipe is too short", u"Pipe", MB_YESNO), IDNO);

    EXPECT_EQ(failures, (std::vector<std::string>{
                            "unanswered: message box \"Save changes to Drawing1?\" (caption \"Route\", Yes/No/Cancel); "
                            "the script is played out",
                            "unanswered: message box \"Pipe is too short\" (caption \"Pipe\", Yes/No); "
                            "the script's next action is line 1: answer \"Other text\" yes",
                        }));
    EXPECT_EQ(MessageBoxW(nullptr, u"Other text", u"Pipe", MB_YESNO), IDYES);  // plays the script out
}

// The refusal names the box in the session's language, the Russian one in the genitive the
// sentence takes ("у окна сообщения").
TEST_F(MessageBoxTest, AnswerTheStyleDoesNotOfferIsAnError) {
    struct Case {
        LANGID language;
        const char* answer;
        UINT style;
        const char* said;
    };
    const Case cases[] = {
        {0x0409, "yes", MB_OK, ": the message box \"Done\" (caption \"Export\", OK) has no Yes button"},
        {0x0419, "ok", MB_YESNO, ": у окна сообщения \"Done\" (заголовок \"Export\", Yes/No) нет кнопки OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        // Reports pile up in the fixture, and the count checked below is for this case alone.
        failures.clear();
        trm::SetUiLanguage(c.language);
        RecordFailures();
        Script(std::string("answer * ") + c.answer);
        MessageBoxW(nullptr, u"Done", u"Export", c.style | MB_ICONINFORMATION);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(failures[0].find(c.said), std::string::npos) << failures[0];
    }
    trm::SetUiLanguage(0x0409);
}

TEST_F(MessageBoxTest, ADriverAnswerOutsideTheStyleIsCorrected) {
    RecordFailures();
    // IDIGNORE is 5 and Retry/Cancel does not offer it, so the caller receives Cancel and the
    // report names the number.
    Driver().OnMessageBox([](const trm::MessageBoxWait&) { return IDIGNORE; });

    EXPECT_EQ(MessageBoxW(nullptr, u"Retry?", u"Export", MB_RETRYCANCEL), IDCANCEL);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "answer 5 is not a button of the message box \"Retry?\" (caption \"Export\", Retry/Cancel)");
}

}  // namespace
