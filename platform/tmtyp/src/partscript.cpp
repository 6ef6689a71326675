// Running a part script's handler: checked first, then each statement's call made with its
// argument items in one run and the named ones written back.
#include "tmtyp/partscript.h"

#include <algorithm>
#include <string>
#include <vector>

#include "trmgeometry.h"
#include "trmparser/parser.h"
#include "win/eventlog.h"
#include "win/text.h"

namespace trm::script {

namespace {

constexpr char16_t kSource[] = u"script";

bool Compare(double left, std::u16string_view op, double right) {
    if (op == u"==")
        return left == right;
    if (op == u"!=")
        return left != right;
    if (op == u"<")
        return left < right;
    if (op == u">")
        return left > right;
    if (op == u"<=")
        return left <= right;
    return left >= right;
}

std::u16string Quoted(std::u16string_view name) {
    // Appended piece by piece: gcc 12 sees an impossible length in the inserting form.
    std::u16string quoted(1, u'"');
    quoted += name;
    quoted += u'"';
    return quoted;
}

// A condition on a value that is not there (the target of a statement that did not run) does
// not hold.
bool Holds(const Condition& condition, IScriptItems& items) {
    const TmParamItem* item = items.Find(condition.name);
    return item && Compare(item->number, condition.op, condition.value);
}

// Every function registered and every name read there known (a parameter, or the target of
// an earlier statement), before anything runs. A statement whose condition reads a value no
// earlier statement writes, and does not hold, will not run: it is not checked, so that a
// script can call a function that only some hosts register.
bool Check(const Handler& handler, IScriptItems& items, ScriptError& error) {
    std::vector<std::u16string_view> written;
    auto isWritten = [&](std::u16string_view name) {
        return std::find(written.begin(), written.end(), name) != written.end();
    };
    auto known = [&](std::u16string_view name) { return items.Find(name) || isWritten(name); };
    for (const Statement& statement : handler.statements) {
        if (statement.condition && !known(statement.condition->name)) {
            error = {statement.line, statement.column, u"unknown parameter " + Quoted(statement.condition->name)};
            return false;
        }
        if (statement.condition && !isWritten(statement.condition->name) && !Holds(*statement.condition, items))
            continue;
        if (statement.function.empty()) {
            written.push_back(statement.target);
            continue;
        }
        if (!FindStdFunction(statement.function)) {
            error = {statement.line, statement.column, u"unknown function " + Quoted(statement.function)};
            return false;
        }
        for (const Argument& argument : statement.arguments) {
            if (argument.name.empty())
                continue;
            if (!known(argument.name)) {
                error = {statement.line, statement.column, u"unknown parameter " + Quoted(argument.name)};
                return false;
            }
            written.push_back(argument.name);
        }
        if (!statement.target.empty())
            written.push_back(statement.target);
    }
    return true;
}

// One call: the argument items copied into one run, as the functions take them, and the
// named ones copied back. The function's result.
int Call(const Statement& statement, IScriptItems& items, const trmWorkID& object) {
    std::vector<TmParamItem> run(statement.arguments.size());
    for (size_t i = 0; i < statement.arguments.size(); ++i) {
        const Argument& argument = statement.arguments[i];
        if (argument.name.empty())
            run[i].SetDouble(argument.number);
        else
            run[i] = *items.Find(argument.name);
    }
    int count = static_cast<int>(run.size());
    TmParamItem* first = run.data();
    const int result = FindStdFunction(statement.function)(&count, &first, &object, nullptr);
    for (size_t i = 0; i < statement.arguments.size(); ++i) {
        if (TmParamItem* item = statement.arguments[i].name.empty() ? nullptr : items.Find(statement.arguments[i].name)) {
            const TrmStringW name = item->name;
            *item = run[i];
            item->name = name;
        }
    }
    return result;
}

}  // namespace

HRESULT RunHandler(const Handler& handler, IScriptItems& items, const trmWorkID& object, ScriptError& error) {
    if (!Check(handler, items, error))
        return E_FAIL;
    for (const Statement& statement : handler.statements) {
        if (statement.condition && !Holds(*statement.condition, items))
            continue;
        if (statement.function.empty()) {
            items.Assign(statement.target, statement.number);
            continue;
        }
        const int result = Call(statement, items, object);
        LogEvent(kSource, handler.event + u" " + statement.function + u" " + FromUtf8(std::to_string(result)));
        if (!statement.target.empty())
            items.Assign(statement.target, result);
        // The function's own status passes through: a refusal the function has told the
        // person of (E_ACCESSDENIED) is no failure of the script's.
        if (result < 0) {
            error = {0, 0, statement.function + u" failed (" + FromUtf8(std::to_string(result)) + u")"};
            return static_cast<HRESULT>(result);
        }
    }
    return S_OK;
}

}  // namespace trm::script
