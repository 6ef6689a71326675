// The parser's script language, as the scripts of parametric parts are written in it: event
// handlers whose statements call the registered functions with the part's parameter items
// (the object library runs them, tmtyp/partscript.h).
//
//   on edit                                   a handler: the statements up to "end"
//     ExecuteCreatePipeDialog(pntStart, vecStart, pntEnd, vecEnd, rOutcome, rPipeLen)
//     rHandled = URP_ModifyRoute()            the function's result into a parameter
//     if rOutcome == 0 UpdatePipeDraw()       run only when the condition holds
//     if rKit == 2 rOutcome = 2               a number into a parameter
//   end
//
// An argument is a parameter name (its item is passed in the calling form of the registered
// functions and written back after the call) or a number (an item of kind number). A
// condition compares the number of a parameter with a number: == != < > <= >=. "#" starts a
// comment. Lines outside handlers are not the language's: the part reads its declarations
// there.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>


namespace trm::script {

struct Argument {
    std::u16string name;  // empty for a number
    double number = 0;
};

struct Condition {
    std::u16string name;
    std::u16string op;
    double value = 0;
};

struct Statement {
    int line = 0;
    int column = 0;
    std::optional<Condition> condition;
    std::u16string target;  // the parameter that takes the function's result; empty for none
    std::u16string function;  // empty for a number given to the target
    std::vector<Argument> arguments;
    double number = 0;  // what a statement without a call gives its target
};

struct Handler {
    std::u16string event;
    int line = 0;
    std::vector<Statement> statements;
};

struct Program {
    std::vector<Handler> handlers;
    // The handler of the event; null when the script has none.
    const Handler* Find(std::u16string_view event) const;
};

// Where a script went wrong: line and column (1-based; 0 when the fault has no place in the
// text) and what was wrong.
struct ScriptError {
    int line = 0;
    int column = 0;
    std::u16string message;
};

// Reads the handlers of a script; false with the first error. An event handled twice, a
// handler without "end" and a stray "end" are errors too.
bool ParseScript(std::u16string_view text, Program& program, ScriptError& error);
// The script's lines outside its handlers, the handler lines left empty so that line numbers
// stay those of the script.
std::u16string LinesOutsideHandlers(std::u16string_view text);

}  // namespace trm::script
