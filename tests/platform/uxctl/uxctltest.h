// The test program's module "UxctlTest.dll" (its dialog, tool bar and bitmaps) and the fixture
// that opens the test dialog.
#pragma once

#include "trmtest/fixture.h"
#include "win/afxwin.h"
#include "win/dialog.h"

namespace uxtest {

HMODULE TestModule();

// Performs a driver action on the window as a script would and delivers what it posted.
bool Act(HWND window, const std::string& verb, std::initializer_list<trm::DriverArg> args, std::string* error = nullptr);

class DialogTest : public trm::test::PlatformTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The test dialog, modeless and shown; `proc` answers its messages.
    HWND OpenDialog(DLGPROC proc);

    HWND m_dialog = nullptr;
};

}  // namespace uxtest
