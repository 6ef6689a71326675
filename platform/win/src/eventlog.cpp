#include "win/eventlog.h"

#include <atomic>
#include <mutex>

#include "win/resetgeneration.h"
#include "win/text.h"

namespace trm {

namespace {

struct EventLog {
    std::mutex lock;
    std::vector<Event> events;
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
    log.events.push_back({std::string(source), std::move(text)});
}

void LogEvent(std::u16string_view source, std::u16string_view text) {
    LogEvent(ToUtf8(source), ToUtf8(text));
}

std::vector<Event> Events() {
    auto& log = Log();
    std::lock_guard guard(log.lock);
    return log.events;
}

std::vector<std::string> EventsOf(std::string_view source) {
    auto& log = Log();
    std::lock_guard guard(log.lock);
    std::vector<std::string> texts;
    for (const auto& event : log.events) {
        if (event.source == source)
            texts.push_back(event.text);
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
    log.events.clear();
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
