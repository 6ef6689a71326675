// Registration of a plug-in's script functions with the expression parser.
#pragma once

#include "trmparser/parser.h"
#include "win/module.h"

// Registers `symbol` of `module` under `name`. The parser is looked up among the loaded modules
// only, never loaded: without it (or its export) nothing is registered and the result is null.
inline StdFunctionProc RegisterParserFunction(LPCWSTR name, LPCWSTR symbol, LPCWSTR module) {
    const HMODULE parser = GetModuleHandleW(u"trmparser.dll");
    if (!parser)
        return nullptr;
    const auto proc = trm::ProcAs<RegisterStdFunctionProc>(GetProcAddress(parser, "RegisterStdFunction"));
    return proc ? proc(name, symbol, module) : nullptr;
}
