// The script language of parametric parts: handlers read into statements beside the lines
// that are not theirs, and errors with their line and column.
#include <gtest/gtest.h>

#include "trmparser/script.h"
#include "win/text.h"

namespace {

using trm::script::Handler;
using trm::script::Program;
using trm::script::ScriptError;

// Uses EXPECT because gtest's ASSERT macros return without a value and cannot be used in a
// function that returns one. After a failed parse the test goes on with whatever the program
// holds.
Program Parsed(const char* text) {
    Program program;
    ScriptError error;
    EXPECT_TRUE(trm::script::ParseScript(trm::FromUtf8(text), program, error)) << trm::ToUtf8(error.message);
    return program;
}

TEST(PartScript, HandlersReadIntoStatementsBesideLinesThatAreNotTheirs) {
    const char* text =
        "number Dn 16\n"
        "on edit   # the part's edit\n"
        "  rDone = Double(Dn, 2.5, -1)\n"
        "\n"
        "  if rDone >= 3 Double()\n"
        "end\n"
        "text strTheName Pipe";
    const Program program = Parsed(text);
    ASSERT_EQ(program.handlers.size(), 1u);
    const Handler* edit = program.Find(u"edit");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(program.Find(u"insert"), nullptr);
    // The blank line between the two calls makes no statement, and the remark after # on the "on"
    // line is dropped.
    ASSERT_EQ(edit->statements.size(), 2u);
    const auto& call = edit->statements[0];
    // Lines count from 1 over the whole text, not from the handler's start. The column also counts
    // from 1, so the two-space indent puts the target rDone at 3.
    EXPECT_EQ(call.line, 3);
    EXPECT_EQ(call.column, 3);
    EXPECT_EQ(call.target, u"rDone");
    EXPECT_EQ(call.function, u"Double");
    ASSERT_EQ(call.arguments.size(), 3u);
    EXPECT_EQ(call.arguments[0].name, u"Dn");
    EXPECT_EQ(call.arguments[1].number, 2.5);
    EXPECT_EQ(call.arguments[2].number, -1);
    const auto& guarded = edit->statements[1];
    ASSERT_TRUE(guarded.condition);
    EXPECT_EQ(guarded.condition->name, u"rDone");
    EXPECT_EQ(guarded.condition->op, u">=");
    EXPECT_EQ(guarded.condition->value, 3);
    EXPECT_TRUE(guarded.arguments.empty());
    // Handler lines are emptied, not removed, so the last line is still the seventh and positions
    // in the remaining text stay true.
    EXPECT_EQ(trm::script::LinesOutsideHandlers(trm::FromUtf8(text)), u"number Dn 16\n\n\n\n\n\ntext strTheName Pipe");
}

TEST(PartScript, ErrorsNameTheirLineAndColumn) {
    // The column points at the first character that does not fit, or just past the end: "
    // Double(Dn" is 11 characters long, so the missing bracket is reported at 12. A missing "end"
    // is reported at the handler's own "on" line when the text runs out, but at the second "on"
    // when another handler starts first.
    const struct {
        const char* text;
        int line;
        int column;
        const char* message;
    } cases[] = {
        {"on edit\n  Double(Dn\nend", 2, 12, "\",\" or \")\" expected"},
        {"on edit\n  Double Dn\nend", 2, 10, "\"(\" expected after Double"},
        {"on edit\n  x = (\nend", 2, 7, "a function call expected after \"=\""},
        {"on edit\n  x = 3 Double()\nend", 2, 9, "the line goes on after the number"},
        {"on edit\n  if x = 1 Double()\nend", 2, 8, "a comparison expected (== != < > <= >=)"},
        {"on edit\n  if x == y Double()\nend", 2, 11, "a number expected after =="},
        {"on edit\n  Double() Double()\nend", 2, 12, "the line goes on after the call"},
        {"on edit\n  Double(a; b)\nend", 2, 11, "unexpected \";\""},
        {"number Dn 16\non edit\n  Double()\n", 2, 1, "the handler of edit has no \"end\""},
        {"on edit\non insert\nend", 2, 1, "the handler of edit has no \"end\""},
        {"end", 1, 1, "\"end\" without \"on\""},
        {"on edit\nend\non edit\nend", 3, 4, "the event edit is handled twice"},
        {"on edit now\nend", 1, 4, "\"on\" takes one event name"},
    };
    for (const auto& c : cases) {
        Program program;
        ScriptError error;
        EXPECT_FALSE(trm::script::ParseScript(trm::FromUtf8(c.text), program, error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_EQ(error.column, c.column) << c.text;
        EXPECT_EQ(trm::ToUtf8(error.message), c.message) << c.text;
        // A failed parse hands back no handlers at all, even where the first one was complete, as
        // in the case of the event handled twice.
        EXPECT_TRUE(program.handlers.empty());
    }
}

}  // namespace
