/*
 * Makes a window that plug-ins can find by its class name and prints each trace report sent to it
 * as one line on the stream. Start ties the window to its object, Proc takes the message and Print
 * reads the record behind it.
 */
#include "trmhost/debugmonitor.h"

#include <ostream>
#include <string>

#include "trmtypes.h"
#include "win/text.h"
#include "win/window.h"

namespace trm::host {

namespace {

constexpr const char16_t* kMonitorClass = u"_indebmon";

}  // namespace

DebugMonitor::~DebugMonitor() {
    // The window may already be gone by now, so the handle is checked first.
    if (m_window && IsWindow(m_window))
        DestroyWindow(m_window);
}

bool DebugMonitor::Start() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Proc;
    windowClass.lpszClassName = kMonitorClass;
    RegisterClassW(&windowClass);
    m_window = CreateWindowExW(0, kMonitorClass, u"Debug monitor", 0, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                               nullptr);
    if (!m_window)
        return false;
    // Messages sent during creation come before this pointer is set; Proc finds null and prints
    // nothing.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return true;
}

LRESULT CALLBACK DebugMonitor::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // wParam carries the record's address, so a zero one goes to the default handling.
    if (message != kTrmMonitorMessage || !wParam)
        return DefWindowProcW(window, message, wParam, lParam);
    if (const auto* monitor = reinterpret_cast<const DebugMonitor*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        monitor->Print(reinterpret_cast<const void*>(wParam));
    return 0;
}

// "[trmhost] ERRRET : routemgr.cpp(120)": the sender, the report, and where it was made.
void DebugMonitor::Print(const void* address) const {
    const auto& record = *static_cast<const TrmMonitorRecord*>(address);
    // The magic is checked before any other field is read.
    if (record.magic != kTrmMonitorMagic)
        return;
    std::string line = "[" + ToUtf8(std::u16string_view(record.exeName, record.exeNameLength)) + "] ";
    line += ToUtf8(std::u16string_view(record.text, record.textLength));
    if (record.file && record.fileLength > 0)
        line += " (" + std::string(record.file, record.fileLength) + ":" + std::to_string(record.line) + ")";
    m_out << line << "\n";
    m_out.flush();
}

}  // namespace trm::host
