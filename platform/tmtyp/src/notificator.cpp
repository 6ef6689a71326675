// The notification list of the host, recorded.
#include "tmtyp/notificator.h"

#include <algorithm>
#include <string>

#include "win/eventlog.h"
#include "win/text.h"

namespace {

void Log(const std::string& text) {
    trm::LogEvent("notify", text);
}

// Keeps the lines in order of arrival, a parent before its children, since notify takes only a
// parent already in the list and RemoveWith keeps the order. Each line with a reactor holds one
// reference on it, taken in notify and given back in ReleaseAll.
class TmNotificator final : public ITmNotificator {
public:
    void Reset() {
        ReleaseAll(m_lines);
        m_lines.clear();
        m_next = 1;
    }

    ULONGLONG notify(LPCWSTR text, INT level, ULONGLONG parent, ITmNotifyReactor* reactor, INT) override {
        Log("notify " + std::to_string(level) + " " + std::to_string(parent) + " " +
            (text ? trm::ToUtf8(text) : std::string("null")));
        // 0 means refused; handles start at 1, so it names no line.
        if (!text || (parent != 0 && !Find(parent)))
            return 0;
        TmNotificationLine line;
        line.handle = m_next++;
        // The parent is checked even for a group, but a group is stored at the top: level
        // kNotifyGroup with an existing parent 3 is kept with parent 0.
        line.parent = level == kNotifyGroup ? 0 : parent;
        line.level = level;
        line.text = text;
        line.reactor = reactor;
        if (reactor)
            reactor->AddRef();
        m_lines.push_back(line);
        return line.handle;
    }

    HRESULT clear() override {
        Log("clear");
        // Handles start again at 1, so one kept from before the clear must not be used after it.
        Reset();
        return S_OK;
    }

    HRESULT clearReactor(ITmNotifyReactor* reactor) override {
        Log("clearReactor");
        // A null reactor picks nothing and gives S_FALSE, rather than removing the lines that have
        // none.
        return RemoveWith([reactor](const TmNotificationLine& line) { return reactor && line.reactor == reactor; });
    }

    HRESULT withdraw(ULONGLONG handle) override {
        Log("withdraw " + std::to_string(handle));
        return RemoveWith([handle](const TmNotificationLine& line) { return line.handle == handle; });
    }

    bool activate(ULONGLONG handle) override {
        Log("activate " + std::to_string(handle));
        const TmNotificationLine* line = Find(handle);
        if (!line || !line->reactor)
            return false;
        // The reactor is held for the call because OnNotification may withdraw its own line, which
        // gives up the line's reference; the line pointer may dangle by then and is not read
        // again.
        ITmNotifyReactor* reactor = line->reactor;
        reactor->AddRef();
        const bool answer = reactor->OnNotification(handle);
        reactor->Release();
        return answer;
    }

    const std::vector<TmNotificationLine>& lines() override { return m_lines; }

private:
    // Removes the lines `chosen` picks, with their children; S_FALSE when it picks none.
    template <typename Chosen>
    HRESULT RemoveWith(Chosen chosen) {
        std::vector<TmNotificationLine> removed;
        std::vector<TmNotificationLine> kept;
        for (const TmNotificationLine& line : m_lines) {
            // One pass takes whole subtrees because parents come first: with 2 under 1 and 3 under
            // 2, withdraw(1) moves 1, then 2, then 3 to removed.
            const bool gone = chosen(line) || IsIn(removed, line.parent);
            (gone ? removed : kept).push_back(line);
        }
        if (removed.empty())
            return S_FALSE;
        // The list is replaced before the releases, so a reactor that calls back while it is
        // destroyed finds the lines already gone.
        m_lines = kept;
        ReleaseAll(removed);
        return S_OK;
    }

    static void ReleaseAll(std::vector<TmNotificationLine>& lines) {
        for (TmNotificationLine& line : lines) {
            if (line.reactor)
                line.reactor->Release();
            line.reactor = nullptr;
        }
    }

    static bool IsIn(const std::vector<TmNotificationLine>& lines, ULONGLONG handle) {
        return handle != 0 && std::any_of(lines.begin(), lines.end(),
                                          [handle](const TmNotificationLine& line) { return line.handle == handle; });
    }

    const TmNotificationLine* Find(ULONGLONG handle) const {
        for (const TmNotificationLine& line : m_lines) {
            if (line.handle == handle)
                return &line;
        }
        return nullptr;
    }

    std::vector<TmNotificationLine> m_lines;
    ULONGLONG m_next = 1;
};

TmNotificator gNotificator;

const bool gResetHooked = (trm::AddResetHook([] {
                               gNotificator.Reset();
                               gpTmNotificator = &gNotificator;
                           }),
                           true);

}  // namespace

ITmNotificator* gpTmNotificator = &gNotificator;
