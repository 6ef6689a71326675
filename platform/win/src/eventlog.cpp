#include "win/eventlog.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "win/resetgeneration.h"
#include "win/text.h"

namespace trm {

namespace {

// The events' texts follow each other in blocks of a fixed size: a host session logs an event
// for each object it shows or hides, and a text apiece would leave the allocator a piece to sort
// for each when the list is emptied. A block, once filled, is never moved: one growing buffer
// would copy every text logged so far each time it grows, a pause of a second in a long session
// of a large route, in the middle of whatever command logged next. Emptying keeps the blocks for
// the events to come.
struct EventLog {
    static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

    struct Entry {
        std::size_t block;
        std::size_t source;  // where the source starts in its block; the text follows it
        std::size_t sourceLength;
        std::size_t textLength;
    };

    std::string_view Source(const Entry& entry) const {
        return {blocks[entry.block].data() + entry.source, entry.sourceLength};
    }
    std::string_view Text(const Entry& entry) const {
        return {blocks[entry.block].data() + entry.source + entry.sourceLength, entry.textLength};
    }

    // The block the next `size` bytes go to: the current one while they fit, else the next one
    // kept from before the last emptying, else a new one (larger when one event needs it).
    std::string& BlockFor(std::size_t size) {
        if (!blocks.empty() && blocks[used - 1].capacity() - blocks[used - 1].size() >= size)
            return blocks[used - 1];
        if (used < blocks.size() && blocks[used].capacity() >= size)
            return blocks[used++];
        blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(used), std::string());
        blocks[used].reserve(std::max(kBlockSize, size));
        return blocks[used++];
    }

    void Append(std::string_view source, std::string_view text) {
        std::string& block = BlockFor(source.size() + text.size());
        entries.push_back({used - 1, block.size(), source.size(), text.size()});
        block.append(source);
        block.append(text);
    }

    void Clear() {
        entries.clear();
        for (std::string& block : blocks)
            block.clear();
        used = blocks.empty() ? 0 : 1;
    }

    // Empties the list and gives its blocks and entries back to the allocator.
    void Release() {
        entries = {};
        blocks = {};
        used = 0;
    }

    std::mutex lock;
    // Blocks [0, used) hold events; those after are empty, kept for reuse.
    std::vector<std::string> blocks;
    std::size_t used = 0;
    // A deque: a long session's list grows without copying the entries logged before.
    std::deque<Entry> entries;
    // Read without the lock by every LogEvent: a log that keeps nothing costs no lock.
    std::atomic<bool> keeping{true};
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
    if (!log.keeping.load(std::memory_order_relaxed))
        return;
    std::lock_guard guard(log.lock);
    log.Append(source, text);
}

void LogEvent(std::u16string_view source, std::u16string_view text) {
    if (!Log().keeping.load(std::memory_order_relaxed))
        return;
    LogEvent(ToUtf8(source), ToUtf8(text));
}

std::vector<Event> Events() {
    auto& log = Log();
    std::lock_guard guard(log.lock);
    std::vector<Event> events;
    events.reserve(log.entries.size());
    for (const EventLog::Entry& entry : log.entries)
        events.push_back({std::string(log.Source(entry)), std::string(log.Text(entry))});
    return events;
}

std::vector<std::string> EventsOf(std::string_view source) {
    auto& log = Log();
    std::lock_guard guard(log.lock);
    std::vector<std::string> texts;
    for (const EventLog::Entry& entry : log.entries) {
        if (log.Source(entry) == source)
            texts.emplace_back(log.Text(entry));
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
    log.Clear();
}

void KeepEvents(bool keep) {
    auto& log = Log();
    std::lock_guard guard(log.lock);
    log.keeping.store(keep, std::memory_order_relaxed);
    if (!keep)
        log.Release();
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
