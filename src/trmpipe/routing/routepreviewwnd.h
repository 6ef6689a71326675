// PreviewWindow: the small top-level window of the "Select armature" step that shows the picture
// of the chosen fitting reference through a platform display object.
#pragma once

#include "trmtempl.h"
#include "tmtyp/tempdisplay.h"

// Sent to the owner when the preview window goes.
inline constexpr UINT kPreviewClosed = 0x801;

struct PreviewWindow {
    PreviewWindow() = default;
    ~PreviewWindow();
    PreviewWindow(const PreviewWindow&) = delete;
    PreviewWindow& operator=(const PreviewWindow&) = delete;

    // False without a display; the picture is fitted and redrawn.
    bool SetPicture(const VxImage& picture);

    HWND window = nullptr;
    HWND picture = nullptr;
    HWND owner = nullptr;
    TComQIPtr<ITmTempDisplay> display;

private:
    friend INT ShowPreviewWindow(PreviewWindow& preview, HWND parent, HWND owner);
    static INT_PTR CALLBACK PreviewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void OnSize();
    void OnDestroy();
    void MakeDisplay();
};

// Opens the modeless window (0); the owner learns when it closes.
INT ShowPreviewWindow(PreviewWindow& preview, HWND parent, HWND owner);
