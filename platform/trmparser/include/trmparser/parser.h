// The expression parser module "trmparser.dll": plug-ins register the functions that scripts
// of parametric objects call, and define named constants the scripts compare with.
#pragma once

#include <optional>
#include <string_view>

#include "win/types.h"

// The parameter item and object id of the object library; the parser only passes them on.
struct TmParamItem;
struct trmWorkID;

// The calling form of every function registered with the parser: the item count, the item
// array (read and written in place), the calling object's id and a word the parser does not use.
using StdFunctionProc = int (*)(int* count, TmParamItem** items, const trmWorkID* objectId, void* extra);

// The parser object handed out by CreateIParser.
struct IParser {
    virtual HRESULT defineConstant(LPCWSTR name, double value) = 0;
    virtual ULONG Release() = 0;

protected:
    ~IParser() = default;
};

// The module's exports, reached by plug-ins through GetProcAddress on "trmparser.dll".
// RegisterStdFunction resolves `symbol` in the loaded module `module` and answers the function,
// or null when the module or the symbol is not there (nothing is registered then).
using RegisterStdFunctionProc = StdFunctionProc (*)(LPCWSTR name, LPCWSTR symbol, LPCWSTR module);
using CreateIParserProc = HRESULT (*)(IParser** parser);

StdFunctionProc RegisterStdFunction(LPCWSTR name, LPCWSTR symbol, LPCWSTR module);
HRESULT CreateIParser(IParser** parser);

namespace trm {

// What the parser's evaluation reads: the function registered under `name` (null if none)
// and the value of a defined constant.
StdFunctionProc FindStdFunction(std::u16string_view name);
std::optional<double> FindParserConstant(std::u16string_view name);

}  // namespace trm
