#include "win/eventlog.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "win/resetgeneration.h"
#include "win/text.h"

namespace trm {

namespace {

// The events' texts follow each other in one buffer: a host session logs an event for each
// object it shows or hides, and a text apiece would leave the allocator a piece to sort for each
// when the list is emptied. Emptying keeps the buffers for the events to come.
struct EventLog {
    struct Entry {
        std::size_t source;  // where the source starts in `texts`; the text follows it
        std::size_t sourceLength;
        std::size_t textLength;

        std::string_view Source(const std::string& texts) const { return {texts.data() + source, sourceLength}; }
        std::string_view Text(const std::string& texts) const {
            return {texts.data() + source + sourceLength, textLength};
        }
    };

    std::mutex lock;
    std::string texts;
    std::vector<Entry> entries;
};

// Function-local statics: modules add hooks and log events while their libraries load,
// before this unit's own globals would be initialised.
EventLog& Log() {
    static EventLog log;
    return log;
}

struct ResetHooks {
    std::mutex lock;
    std::vector<std::function<void()>> hooks;
};

ResetHooks& Hooks() {
    static ResetHooks hooks;
    return hooks;
}

}  // namespace

void LogEvent(std::string_view source, std::string text) {
    auto& log = Log();
    std::lock_guard guard(log.lock);
    log.entries.push_back({log.texts.size(), source.size(), text.size()});
    log.texts.append(source);
    log.texts.append(text);
}

void LogEvent(std::u16string_view source, std::u16string_view text) {
    LogEvent(ToUtf8(source), ToUtf8(text));
}

std::vector<Event> Events() {
    auto& log = Log();
    std::lock_guard guard(log.lock);
    std::vector<Event> events;
    events.reserve(log.entries.size());
    for (const EventLog::Entry& entry : log.entries)
        events.push_back({std::string(entry.Source(log.texts)), std::string(entry.Text(log.texts))});
    return events;
}

std::vector<std::string> EventsOf(std::string_view source) {
    auto& log = Log();
    std::lock_guard guard(log.lock);
    std::vector<std::string> texts;
    for (const EventLog::Entry& entry : log.entries) {
        if (entry.Source(log.texts) == source)
            texts.emplace_back(entry.Text(log.texts));
    }
    return texts;
}

std::vector<std::u16string> EventsOf(std::u16string_view source) {
    std::vector<std::u16string> texts;
    for (const auto& text : EventsOf(ToUtf8(source)))
        texts.push_back(FromUtf8(text));
    return texts;
}

void ClearEvents() {
    auto& log = Log();
    std::lock_guard guard(log.lock);
    log.entries.clear();
    log.texts.clear();
}

void AddResetHook(std::function<void()> hook) {
    auto& hooks = Hooks();
    std::lock_guard guard(hooks.lock);
    hooks.hooks.push_back(std::move(hook));
}

namespace {

std::atomic<unsigned> gResetGeneration{0};

}  // namespace

unsigned ResetGeneration() {
    return gResetGeneration.load();
}

void ResetPlatform() {
    ++gResetGeneration;
    std::vector<std::function<void()>> hooks;
    {
        auto& registered = Hooks();
        std::lock_guard guard(registered.lock);
        hooks = registered.hooks;
    }
    // Run outside the lock: a hook may log, or add a hook of its own.
    for (const auto& hook : hooks)
        hook();
    ClearEvents();
}

}  // namespace trm
