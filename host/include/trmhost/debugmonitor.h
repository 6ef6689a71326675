// The platform's debug monitor as `trmhost --debug` plays it: a window of class "_indebmon" that
// prints every trace report the plug-ins send it to a stream, one line a report.
#pragma once

#include <iosfwd>

#include "win/types.h"

namespace trm::host {

class DebugMonitor {
public:
    explicit DebugMonitor(std::ostream& out) : m_out(out) {}
    ~DebugMonitor();
    DebugMonitor(const DebugMonitor&) = delete;
    DebugMonitor& operator=(const DebugMonitor&) = delete;

    // Makes the window. The plug-ins look for it when they start, so it comes before they load.
    bool Start();

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Print(const void* record) const;

    std::ostream& m_out;
    HWND m_window = nullptr;
};

}  // namespace trm::host
