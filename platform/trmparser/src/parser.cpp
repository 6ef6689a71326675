// The registry of script functions and constants, and the module's export table.
#include "trmparser/parser.h"

#include <charconv>
#include <map>
#include <new>
#include <string>

#include "win/eventlog.h"
#include "win/module.h"
#include "win/text.h"

namespace {

// Keeps two process-wide tables, one from names to script functions and one from names to numbers,
// so their entries outlast the parser objects. RegisterStdFunction resolves a module's export and
// stores its pointer, a parser's defineConstant stores a number, and the two Find functions in trm
// read them back. A reset hook empties both tables, so what was registered before a reset must be
// registered again.
constexpr char16_t kSource[] = u"trmparser";

// Built on the first call, so a registration made during another file's static initialisation
// already finds a working map. The transparent std::less<> lets a string view be looked up without
// building a string.
std::map<std::u16string, StdFunctionProc, std::less<>>& Functions() {
    static std::map<std::u16string, StdFunctionProc, std::less<>> functions;
    return functions;
}

std::map<std::u16string, double, std::less<>>& Constants() {
    static std::map<std::u16string, double, std::less<>> constants;
    return constants;
}

std::u16string FormatNumber(double value) {
    // The shortest text that reads back as the same double takes at most 24 characters, so 32 are
    // enough. No terminating zero is written; the length comes from result.ptr.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return trm::FromUtf8(std::string_view(text, result.ptr - text));
}

void ClearRegistry() {
    Functions().clear();
    Constants().clear();
}

StdFunctionProc Resolve(LPCWSTR symbol, LPCWSTR module) {
    // Finds a module that is already loaded and loads none, so a module has to be in the process
    // before its functions are registered.
    const HMODULE handle = GetModuleHandleW(module);
    if (!handle)
        return nullptr;
    const std::string name = trm::ToUtf8(trm::View(symbol));
    return trm::ProcAs<StdFunctionProc>(GetProcAddress(handle, name.c_str()));
}

// Constants live in the parser module, not in one parser object: scripts read them by name
// long after the object that defined them is released.
class Parser final : public IParser {
public:
    HRESULT defineConstant(LPCWSTR name, double value) override {
        if (!name || !*name)
            return E_INVALIDARG;
        Constants()[std::u16string(name)] = value;
        trm::LogEvent(kSource, u"defineConstant " + std::u16string(name) + u" = " + FormatNumber(value));
        return S_OK;
    }

    ULONG Release() override {
        // The count is copied out because m_refs is gone once the object has deleted itself.
        const ULONG remaining = --m_refs;
        if (remaining == 0)
            delete this;
        return remaining;
    }

private:
    ~Parser() = default;
    ULONG m_refs = 1;
};

HMODULE RegisterModule() {
    trm::AddResetHook(ClearRegistry);
    return trm::RegisterPlatformModule(u"trmparser.dll", reinterpret_cast<const void*>(&RegisterStdFunction),
        {{"RegisterStdFunction", 0, reinterpret_cast<void*>(&RegisterStdFunction)},
         {"CreateIParser", 0, reinterpret_cast<void*>(&CreateIParser)}});
}

[[maybe_unused]] const HMODULE gModule = RegisterModule();

}  // namespace

StdFunctionProc RegisterStdFunction(LPCWSTR name, LPCWSTR symbol, LPCWSTR module) {
    if (!name || !*name || !symbol || !module)
        return nullptr;
    const StdFunctionProc function = Resolve(symbol, module);
    std::u16string event = u"RegisterStdFunction " + std::u16string(name) + u" " + std::u16string(module) +
                           u"!" + std::u16string(symbol);
    // A failed lookup leaves an earlier function of the same name registered; a successful one
    // replaces it.
    if (!function) {
        trm::LogEvent(kSource, event + u" not found");
        return nullptr;
    }
    Functions()[std::u16string(name)] = function;
    trm::LogEvent(kSource, event);
    return function;
}

HRESULT CreateIParser(IParser** parser) {
    if (!parser)
        return E_POINTER;
    *parser = new (std::nothrow) Parser;
    return *parser ? S_OK : E_OUTOFMEMORY;
}

namespace trm {

StdFunctionProc FindStdFunction(std::u16string_view name) {
    const auto found = Functions().find(name);
    return found == Functions().end() ? nullptr : found->second;
}

std::optional<double> FindParserConstant(std::u16string_view name) {
    const auto found = Constants().find(name);
    return found == Constants().end() ? std::nullopt : std::optional<double>(found->second);
}

}  // namespace trm
