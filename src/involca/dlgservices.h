// What every dialog of the library does alike: run under the library's resources, open and
// close with the platform (icon, open-dialog count, placement, layout service), ask the user
// in a box captioned with the host's title, and put tool bars of small image buttons in place
// of placeholder controls.
#pragma once

#include "win/types.h"

class CDialog;
class CImageList;
class CToolBar;
class CWnd;

// The framework's resources switched to this library for a scope, the previous ones back after.
class InvolcaResourceScope {
public:
    InvolcaResourceScope();
    ~InvolcaResourceScope();
    InvolcaResourceScope(const InvolcaResourceScope&) = delete;
    InvolcaResourceScope& operator=(const InvolcaResourceScope&) = delete;

private:
    HINSTANCE m_previous;
};

// Opening of a dialog: the platform's small icon, the open-dialog count, the placement kept
// under "dlg" + name in the section "Involca.dll", and (with a template id) the layout service.
void OpenGearDialog(CDialog& dialog, LPCWSTR name, UINT templateId);
// Closing: the open-dialog count and the placement saved under "dlg" + name.
void CloseGearDialog(CDialog& dialog, LPCWSTR name);
// The column layout of a list kept under "dlg" + name + "List".
void RestoreGearListLayout(LPCWSTR name, HWND list);
void SaveGearListLayout(LPCWSTR name, HWND list);

// A message box owned by `owner`, captioned with the host's title ("Involca.dll" without a
// platform context), its text string `textId` of this library.
int GearMessageBox(CWnd* owner, UINT textId, UINT style);
// Opens the help topic of the library's key (TRM_HELP_GEARS_...).
void ShowGearHelp(LPCWSTR topic, CWnd* owner);

// A flat tool bar over the placeholder control `placeholderId` of `dialog`: button i shows
// image images[i] and sends commands[i] (0: a separator), with extraStyles[i] when given.
// The images come from `imageList`, or from the library's shared strip of 16 by 15 buttons.
// FALSE, and no bar, when the strip, the placeholder or the bar cannot be had.
BOOL CreateDialogToolBar(CToolBar& bar, CDialog& dialog, UINT placeholderId, int count, const int* images,
                         const UINT* commands, const UINT* extraStyles = nullptr, CImageList* imageList = nullptr);
BOOL CreateDialogToolBar(CToolBar& bar, CDialog& dialog, UINT placeholderId, int image, UINT command,
                         CImageList* imageList = nullptr);

// A tool bar of the dialog allocated through the runtime's allocator, or null when it could
// not be made; FreeDialogToolBar destroys and frees it and clears the pointer.
CToolBar* NewDialogToolBar(CDialog& dialog, UINT placeholderId, int image, UINT command, const char* file, int line);
void FreeDialogToolBar(CToolBar*& bar);
