// The platform's event list: every service call worth checking can be logged here, and tests
// read it back (many call orders are part of the plug-ins' contract). Texts are UTF-8; the
// UTF-16 overloads convert, so a module logs in whatever text it already holds.
//
// Reset hooks let each module drop its state when a test asks for a fresh platform.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace trm {

struct Event {
    std::string source;  // the service that logged it: "debug", "shell", "process", "com", ...
    std::string text;
    bool operator==(const Event&) const = default;
};

void LogEvent(std::string_view source, std::string text);
void LogEvent(std::u16string_view source, std::u16string_view text);

std::vector<Event> Events();
// The texts logged by one source, in order.
std::vector<std::string> EventsOf(std::string_view source);
std::vector<std::u16string> EventsOf(std::u16string_view source);
void ClearEvents();

// Whether logged events are kept, as they are from the start. The list is read by tests; a
// program that none reads (the host a person runs) keeps nothing, or a long session would hold
// every call it made: a route drawn point by point logs hundreds of calls a point. Turning the
// keeping off empties the list and gives back its memory.
void KeepEvents(bool keep);

// Hooks run in the order they were added, each time ResetPlatform is called; a module adds
// its hook once, usually while its library loads.
void AddResetHook(std::function<void()> hook);
// Gives every module its fresh state, then empties the event list.
void ResetPlatform();

}  // namespace trm
