/*
 * Registers the test module with its resources on first use and runs driver actions against its
 * dialog. Each fixture makes that module the resource source, opens dialog 300 on request and
 * destroys it at the end.
 */
#include "uxctltest.h"

#include "win/module.h"
#include "win/resource.h"

extern "C" const trm::ResourceTable* TrmModuleResources();

namespace uxtest {

namespace {
const char gAnchor = 0;
}

HMODULE TestModule() {
    // The static initialiser runs once, so repeated calls share one registration.
    static const HMODULE module = [] {
        HMODULE handle = trm::RegisterPlatformModule(u"UxctlTest.dll", &gAnchor, {});
        trm::RegisterModuleResources(u"UxctlTest.dll", TrmModuleResources());
        return handle;
    }();
    return module;
}

bool Act(HWND window, const std::string& verb, std::initializer_list<trm::DriverArg> args, std::string* error) {
    std::string reason;
    const bool done = trm::DriverTargetOf(window).Perform({verb, args}, reason);
    // Posted messages are delivered before returning, so the caller can check their effects at
    // once.
    trm::PumpMessages();
    if (error)
        *error = reason;
    return done;
}

void DialogTest::SetUp() {
    PlatformTest::SetUp();
    AfxSetResourceHandle(TestModule());
}

void DialogTest::TearDown() {
    // A test may have destroyed the dialog itself.
    if (m_dialog && IsWindow(m_dialog))
        DestroyWindow(m_dialog);
    PlatformTest::TearDown();
}

HWND DialogTest::OpenDialog(DLGPROC proc) {
    m_dialog = CreateDialogParamW(TestModule(), MAKEINTRESOURCEW(300), nullptr, proc, 0);
    ShowWindow(m_dialog, SW_SHOW);
    return m_dialog;
}

}  // namespace uxtest
