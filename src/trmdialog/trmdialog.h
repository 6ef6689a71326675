// The modal dialog base that can step aside for work in the drawing and come back (CTrmDialog),
// and the right-click menu of edit controls (CStandardMenu). One source, compiled into each
// plug-in that shows such dialogs.
#pragma once

#include "win/afxwin.h"

class CTrmDialog : public CDialog {
public:
    CTrmDialog(UINT templateId, CWnd* parent);
    ~CTrmDialog() override;

    // The modal result; -1 when the template cannot be had or the framework raised an exception.
    INT_PTR DoModal() override;
    // A handler that needs the drawing calls BeginPick, hides the dialog, does its work, shows
    // the dialog and calls EndPick, all before it returns: the dialog stays open throughout.
    void BeginPick();
    void EndPick();
    BOOL PreTranslateMessage(MSG* msg) override;

    HWND m_hOwner = nullptr;     // the owner DoModal found; null for none
    INT m_bOwnerDisabled = 0;    // 1 when the owner was disabled here and is to be enabled again
    MSG* m_pLastMsg = nullptr;   // the message last pre-translated
    BYTE m_bPicking = 0;         // 1 while the dialog stands aside
    BYTE m_bPickStarted = 0;     // 1 when a pick began since the modal loop was last entered

private:
    void RunModalLoops(DWORD flags);
    void IdleWhilePicking(DWORD flags);
    void ActivateOwnerIfActive();
};

// Command ids of the menu's items.
inline constexpr UINT kStdMenuUndo = 25000;
inline constexpr UINT kStdMenuCut = 25001;
inline constexpr UINT kStdMenuCopy = 25002;
inline constexpr UINT kStdMenuPaste = 25003;
inline constexpr UINT kStdMenuDelete = 25004;
inline constexpr UINT kStdMenuSelectAll = 25005;

class CStandardMenu : public CMenu {
public:
    CStandardMenu() = default;
    ~CStandardMenu() override;

    // The pop-up menu with its items, texts from the string table of `module` (null: the
    // framework's current resources).
    void Create(HINSTANCE module);
    // Enables or grays the items for the state of the edit control.
    void UpdateItems(CWnd* edit);
    // Performs command `id` on the edit control; FALSE (and nothing sent) for another id.
    BOOL Execute(UINT id, CWnd* edit);
};
