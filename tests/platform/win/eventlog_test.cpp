#include <gtest/gtest.h>

#include "win/eventlog.h"

namespace {

TEST(EventLog, KeepsOrderAndFiltersBySource) {
    trm::ClearEvents();
    trm::LogEvent("shell", "first");
    trm::LogEvent(u"com", u"Создать");
    trm::LogEvent("shell", "second");

    const std::vector<trm::Event> expected = {{"shell", "first"}, {"com", "Создать"}, {"shell", "second"}};
    EXPECT_EQ(trm::Events(), expected);
    EXPECT_EQ(trm::EventsOf("shell"), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(trm::EventsOf(u"com"), std::vector<std::u16string>{u"Создать"});
    EXPECT_TRUE(trm::EventsOf("nobody").empty());

    trm::ClearEvents();
    EXPECT_TRUE(trm::Events().empty());
    // What is logged after emptying reads back alone, with nothing of what went before.
    trm::LogEvent("", "");
    trm::LogEvent("com", "third");
    EXPECT_EQ(trm::Events(), (std::vector<trm::Event>{{"", ""}, {"com", "third"}}));
    trm::ClearEvents();
}

// A long session's log runs over many blocks of text, an event larger than a block among them;
// each reads back whole and in order, before and after the log is emptied and filled again.
TEST(EventLog, ALongLogReadsBackWholeAcrossItsBlocks) {
    const auto fill = [](std::size_t events, std::size_t large) {
        std::vector<trm::Event> logged;
        for (std::size_t i = 0; i < events; ++i) {
            logged.push_back({i % 2 ? "shell" : "com", std::string(i == events / 2 ? large : 300 + i % 7, 'a' + i % 26)});
            trm::LogEvent(logged.back().source, logged.back().text);
        }
        return logged;
    };
    trm::ClearEvents();
    const std::vector<trm::Event> first = fill(10000, 3u << 20);
    EXPECT_EQ(trm::Events(), first);
    EXPECT_EQ(trm::EventsOf("shell").size(), 5000u);
    trm::ClearEvents();
    const std::vector<trm::Event> second = fill(5001, 2u << 20);
    EXPECT_EQ(trm::Events(), second);
    trm::ClearEvents();
}

// A log that keeps nothing drops what it held and each event logged after, in either text; kept
// again, it reads what is logged from then on.
TEST(EventLog, KeptNoLongerItHoldsNothingUntilKeptAgain) {
    trm::ClearEvents();
    trm::LogEvent("shell", "kept");
    trm::KeepEvents(false);
    EXPECT_TRUE(trm::Events().empty());
    trm::LogEvent("shell", "dropped");
    trm::LogEvent(u"com", u"отброшено");
    EXPECT_TRUE(trm::Events().empty());
    EXPECT_TRUE(trm::EventsOf("shell").empty());

    trm::KeepEvents(true);
    trm::LogEvent(u"com", u"снова");
    trm::LogEvent("shell", "again");
    EXPECT_EQ(trm::Events(), (std::vector<trm::Event>{{"com", "снова"}, {"shell", "again"}}));
    trm::ClearEvents();
}

TEST(EventLog, ResetRunsEveryHookInOrderThenEmptiesTheLog) {
    static std::vector<int> calls;
    // Hooks stay for the life of the process: add them once however often the test runs.
    static const bool added = [] {
        // A hook that logs shows that the log is emptied after the hooks, not before.
        trm::AddResetHook([] { calls.push_back(1); trm::LogEvent("test", "from hook"); });
        trm::AddResetHook([] { calls.push_back(2); });
        return true;
    }();
    ASSERT_TRUE(added);
    calls.clear();

    trm::ResetPlatform();

    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_TRUE(trm::Events().empty());
}

}  // namespace
