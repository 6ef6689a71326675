/*
 * Holds the driver that answers the program's waits for a user, puts those waits into words, and
 * keeps a clock that moves only when told to. GetUserDriver gives the driver in force;
 * SetUserDriver with null brings back the built-in one, so there is always one to call. The
 * built-in driver describes a wait through DescribeWait, reports it as a failure and returns a
 * cancelling answer. AdvanceClock adds to the time and then calls the listeners, which are kept
 * under ids; a platform reset sets the time to 0 but leaves listeners and ids alone.
 */
#include "win/userdriver.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "win/eventlog.h"
#include "win/msgbox.h"
#include "win/resource.h"
#include "win/text.h"

namespace trm {

namespace {

// A wait is described in the session's language: the terminal shows it as its prompt.
std::string Said(const char* english, const char* russian) {
    // Only the primary language is compared, so every regional variant of Russian gets the Russian
    // text.
    return PRIMARYLANGID(UiLanguage()) == LANG_RUSSIAN ? russian : english;
}

// Appended piece by piece: "\"" + a temporary, inlined, makes g++ 12 warn of an overflow that
// cannot happen.
std::string Quoted(std::u16string_view text) {
    std::string quoted = "\"";
    quoted += ToUtf8(text);
    quoted += '"';
    return quoted;
}

// Until a driver is installed nobody can answer: every wait is a fault, given its cancelling
// answer so that the caller goes on.
class DefaultDriver : public IUserDriver {
public:
    void WindowOpened(IDriverTarget&) override {}
    void WindowClosed(IDriverTarget&) override {}
    IdleAnswer DialogIdle(const DialogWait& wait) override {
        Unanswered(DescribeWait(wait));
        return IdleAnswer::Abandon;
    }
    int MessageBox(const MessageBoxWait& wait) override {
        Unanswered(DescribeWait(wait));
        return CancellingButton(wait.style);
    }
    std::optional<std::u16string> FileDialog(const FileDialogWait& wait) override {
        Unanswered(DescribeWait(wait));
        return std::nullopt;
    }
    UINT PopupMenu(const MenuWait& wait) override {
        Unanswered(DescribeWait(wait));
        return 0;
    }
    bool SettingsPage(const PageWait& wait) override {
        Unanswered(DescribeWait(wait));
        return false;
    }
    MonitorAnswer MonitorInput(const MonitorWait& wait) override {
        Unanswered(DescribeWait(wait));
        return GoneAnswer();
    }
    void ReportFailure(const std::string& text) override {
        LogEvent("driver", text);
        std::fprintf(stderr, "user driver: %s\n", text.c_str());
    }

private:
    void Unanswered(const std::string& what) { ReportFailure("unanswered: " + what); }
};

DefaultDriver gDefaultDriver;
IUserDriver* gDriver = &gDefaultDriver;

struct Clock {
    ULONGLONG now = 0;
    // Ids only grow and are not reused, so removing a listener twice cannot hit a newer one.
    int nextId = 1;
    std::vector<std::pair<int, ClockListener>> listeners;
};

Clock& TheClock() {
    // Built on first use, so it is ready even for code that runs during static initialisation.
    static Clock clock;
    return clock;
}

// The clock starts again at every platform reset; listeners belong to their modules and stay.
const bool gClockResets = [] {
    AddResetHook([] { TheClock().now = 0; });
    return true;
}();

}  // namespace

void SetUserDriver(IUserDriver* driver) {
    gDriver = driver ? driver : &gDefaultDriver;
}

IUserDriver& GetUserDriver() {
    return *gDriver;
}

int CancellingButton(UINT messageBoxStyle) {
    const std::vector<int> buttons = MessageBoxButtons(messageBoxStyle);
    // The order is the preference: a Yes/No/Cancel box gives IDCANCEL, Yes/No gives IDNO,
    // Abort/Retry/Ignore gives IDABORT. A box with OK alone has none of these and falls through to
    // its first button.
    for (int id : {IDCANCEL, IDNO, IDABORT}) {
        if (std::find(buttons.begin(), buttons.end(), id) != buttons.end())
            return id;
    }
    return buttons.front();
}

MonitorAnswer EscAnswer() {
    // The Esc answer is the default-constructed one, so the initial values in MonitorAnswer decide
    // what it means.
    return MonitorAnswer{};
}

MonitorAnswer GoneAnswer() {
    MonitorAnswer answer;
    answer.kind = MonitorAnswer::Kind::Gone;
    return answer;
}

std::string DescribeWindow(const IDriverTarget& window) {
    std::string text = Said("dialog", "диалог");
    // A template id of 0 counts as no id, and the text goes straight from the word "dialog" to the
    // caption.
    if (window.TemplateId() != 0)
        text += " ", text += std::to_string(window.TemplateId());
    return text + " " + Quoted(window.Caption());
}

std::string DescribeWait(const DialogWait& wait) {
    return DescribeWindow(wait.window) + (wait.modal ? "" : Said(" (modeless)", " (немодальный)"));
}

std::string DescribeMessageBoxDetails(const MessageBoxWait& wait) {
    std::string buttons;
    for (int id : MessageBoxButtons(wait.style))
        buttons += std::string(buttons.empty() ? "" : "/") + ButtonName(id);
    std::string text = Quoted(wait.text) + Said(" (caption ", " (заголовок ") + Quoted(wait.caption) + ", " + buttons;
    if (wait.stringId != 0)
        text += Said(", string ", ", строка ресурсов ") + std::to_string(wait.stringId);
    // The parenthesis opened before the caption closes only here, so that the buttons and the
    // string id fall inside it.
    return text + ")";
}

std::string DescribeWait(const MessageBoxWait& wait) {
    return Said("message box ", "окно сообщения ") + DescribeMessageBoxDetails(wait);
}

std::string DescribeWait(const FileDialogWait& wait) {
    std::string text = std::string(wait.save ? Said("save file dialog ", "диалог сохранения файла ")
                                             : Said("open file dialog ", "диалог открытия файла ")) +
                       Quoted(wait.title);
    if (!wait.defaultName.empty())
        text += Said(" (default ", " (по умолчанию ") + Quoted(wait.defaultName) + ")";
    return text;
}

std::string DescribeMenuItems(const MenuWait& wait) {
    std::string text = "[";
    for (const MenuItemInfo& item : wait.items) {
        // Comparing addresses finds the first item without a counter; it works because item is a
        // reference into the list. An empty list gives "[]".
        if (&item != &wait.items.front())
            text += ", ";
        text += std::to_string(item.id) + " " + Quoted(item.text);
    }
    return text + "]";
}

std::string DescribeWait(const MenuWait& wait) {
    return Said("popup menu ", "контекстное меню ") + DescribeMenuItems(wait);
}

std::string DescribeWait(const PageWait& wait) {
    return Said("settings page ", "страница настроек ") + Quoted(wait.title);
}

std::string DescribeWait(const MonitorWait& wait) {
    std::string text = Said("monitor input ", "запрос ввода ") + Quoted(wait.prompt);
    if (wait.keywords.empty())
        return text;
    text += Said(" (keywords", " (ключевые слова");
    for (const std::u16string& keyword : wait.keywords) {
        text += ' ';
        text += ToUtf8(keyword);
    }
    return text + ")";
}

ULONGLONG ClockNow() {
    return TheClock().now;
}

void AdvanceClock(ULONGLONG ms) {
    Clock& clock = TheClock();
    clock.now += ms;
    // A listener may add or remove listeners while it runs: call a copy.
    const auto listeners = clock.listeners;
    // The copy means that a listener removed during the round is still called in it, and one added
    // waits for the next. The time is read afresh for each call, so if a listener advances the
    // clock, those after it see the later time.
    for (const auto& entry : listeners)
        entry.second(clock.now);
}

int AddClockListener(ClockListener listener) {
    Clock& clock = TheClock();
    clock.listeners.emplace_back(clock.nextId, std::move(listener));
    // The listener was stored under the value returned here; the increment comes after.
    return clock.nextId++;
}

void RemoveClockListener(int id) {
    auto& listeners = TheClock().listeners;
    std::erase_if(listeners, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace trm
