#include "bomsheetmodule.h"

#include "tmtyp/context.h"
#include "win/afxwin.h"
#include "win/module.h"

namespace {

constexpr const char16_t* kModuleName = u"Bomsheet.dll";

void Anchor() {}

}  // namespace

HMODULE BomsheetModule() {
    if (HMODULE own = trm::ModuleFromAddress(reinterpret_cast<const void*>(&Anchor)))
        return own;
    return GetModuleHandleW(kModuleName);
}

TrmStringW LoadModuleString(UINT id) {
    TrmStringW text(id, BomsheetModule());
    if (text.GetLength() > 511)
        return TrmStringW(text.GetString(), 511);
    return text;
}

FARPROC BomsheetExport(const char* name) {
    HMODULE module = BomsheetModule();
    // The host's loader searches its module folder only, never the current folder.
    if (!module)
        module = LoadLibraryW(kModuleName);
    FARPROC proc = module ? GetProcAddress(module, name) : nullptr;
    if (!proc)
        ShowSpcMessage(u"Bomsheet.dll can't be loaded.", 0);
    return proc;
}

bool IsDocumentSpecificationMode() {
    return gpTmContext && (static_cast<DWORD>(gpTmContext->getHostFlavour()) & 0x10A000u) != 0;
}

DWORD PlatformFlagsWord() {
    return gpTmContext ? gpTmContext->getFlagsWord() : 0;
}

INT ShowSpcMessage(LPCWSTR text, UINT style) {
    return gpTmContext ? gpTmContext->messageBox(text, style) : 0;
}

BomsheetResourceScope::BomsheetResourceScope() : m_previous(AfxGetResourceHandle()) {
    AfxSetResourceHandle(BomsheetModule());
}

BomsheetResourceScope::~BomsheetResourceScope() {
    AfxSetResourceHandle(m_previous);
}

namespace {

ITmSettingsSection* SpcSettingsSection() {
    return gpTmContext ? gpTmContext->getSettingsSection(u"TRMSpecification") : nullptr;
}

}  // namespace

void RestoreSpcWindowPlacement(LPCWSTR key, HWND window) {
    if (ITmSettingsSection* section = SpcSettingsSection()) {
        section->restoreWindowPlacement(key, window);
        section->Release();
    }
}

void SaveSpcWindowPlacement(LPCWSTR key, HWND window) {
    if (ITmSettingsSection* section = SpcSettingsSection()) {
        section->saveWindowPlacement(key, window);
        section->Release();
    }
}
