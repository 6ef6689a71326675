// What the two modeless 3D pipe dialogs share: the Inventor-type command's toolkit, tool bars
// made from a table over their placeholders with their image lists, the window placement kept
// in the pipe's settings section, the tool-bar tip texts, the function keys that hand the
// focus back to the host, and the teardown of bars, images and icons.
#pragma once

#include "pipedialogs.h"
#include "pipetools.h"

// One tool bar of a dialog: its buttons, the placeholder it is made over, the size of its
// images and the bitmap they are cut from.
struct DialogBarSpec {
    const TBBUTTON* buttons;
    INT count, placeholder, width, height;
    UINT bitmap;
};

// A push, check or check-group button showing `image` and sending `command`.
TBBUTTON DialogButton(INT image, INT command, BYTE style);

class CPipe3DDialogBase : public CDialog {
public:
    ~CPipe3DDialogBase() override;

protected:
    CPipe3DDialogBase(UINT templateId, CWnd* parent, LPCWSTR placementKey);

    CManipulationTools& Tools() const;
    // Bar i over spec i's placeholder, its images in images[i].
    void CreateBars(const DialogBarSpec* specs, INT count, HWND* bars, HIMAGELIST* images);
    static void DestroyBars(HWND* bars, INT barCount, HIMAGELIST* images, INT imageCount);
    static void DestroyIcons(HICON* icons, INT count);
    void RestorePlacement();
    void SavePlacement();
    // F2 to F4 give the focus back to the host's window, which handles them.
    void HandFunctionKeyToHost(const MSG& msg);
    // A tool-bar button's tip asked by WM_NOTIFY; true with the result when it was one.
    static bool AnswerTipText(UINT message, LPARAM lParam, LRESULT& result);
    void PostNcDestroy() override {}

private:
    LPCWSTR m_placementKey;
};
