// The sample dialog of the window-system tests: its module, a procedure that records every
// notification, and the fixture that collects the driver's failures instead of failing.
#pragma once

#include <string>
#include <vector>

#include "resources/sample.h"
#include "trmtest/fixture.h"
#include "win/controls.h"
#include "win/dialog.h"

namespace trm::test {

// This program's resource table under the module name "WinUi.dll".
HMODULE SampleModule();

// What the sample dialog saw and held when it closed.
struct SampleRecord {
    std::vector<std::string> commands;  // "1102 EN_CHANGE" ...
    std::u16string name;
    int kind = -1;
    UINT enabled = 0;
    UINT slow = 0;
    int listItem = -1;
    std::vector<int> timers;
    std::u16string innerText;
    int nestedBox = 0;
    INT_PTR nestedDialog = 0;
    bool startTimer = false;
};

// The record the sample procedure writes to (reset by the fixture).
SampleRecord& Sample();
INT_PTR CALLBACK SampleProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
std::string CommandName(int id, UINT code);

class WindowTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Sample() = SampleRecord();
    }
    void RecordFailures() {
        Driver().SetFailureHandler([this](const std::string& text) { failures.push_back(text); });
    }
    INT_PTR RunSample() { return DialogBoxParamW(SampleModule(), MAKEINTRESOURCEW(IDD_SAMPLE), nullptr, SampleProc, 0); }

    std::vector<std::string> failures;
};

}  // namespace trm::test
