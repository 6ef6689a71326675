// Running the handlers of part scripts (the language is the parser's, trmparser/script.h):
// each call goes to the function registered with the parser under its name, in the calling
// form of the registered functions: the item count, the items in one run, the calling object.
#pragma once

#include <string_view>

#include "trmparser/script.h"
#include "win/types.h"

struct TmParamItem;
struct trmWorkID;

namespace trm::script {

// The items a running handler reads and writes by name.
class IScriptItems {
public:
    // The item of the name; null when there is none.
    virtual TmParamItem* Find(std::u16string_view name) = 0;
    // The number item of the name set to `value`, made when there is none.
    virtual void Assign(std::u16string_view name, double value) = 0;

protected:
    ~IScriptItems() = default;
};

// Runs a handler for the object. Every function and every name it reads is checked first, so
// that a script naming an unknown function or parameter changes nothing: E_FAIL with the
// error. A statement whose condition reads only values the handler does not write, and does
// not hold, is not checked (a function some hosts do not register may stand there). A call that
// answers a negative status stops the handler: that status, the error without a place (a refusal
// the function told the person of, E_ACCESSDENIED, reaches the host as such). S_OK when every
// statement ran.
HRESULT RunHandler(const Handler& handler, IScriptItems& items, const trmWorkID& object, ScriptError& error);

}  // namespace trm::script
