// What the route wizard's raw dialogs share: the buttons of their tool bars, the reader of a
// typed number, the two predicates on piping modes, and the rich edit's OLE callback of the
// pipeline settings page with its clipboard commands.
#pragma once

#include "pipe/pipedialogs.h"
#include "trmtempl.h"
#include "win/richedit.h"

// Buttons by command id; each answers whether the tool bar accepted the message.
bool ShowToolbarButton(HWND toolbar, INT id, bool show);
bool IsToolbarButtonVisible(HWND toolbar, INT id);
bool EnableToolbarButton(HWND toolbar, INT id, bool enable);
bool CheckToolbarButton(HWND toolbar, INT id, bool check);
bool IsToolbarButtonChecked(HWND toolbar, INT id);
bool SetToolbarButtonState(HWND toolbar, INT id, BYTE state);
bool SetToolbarButtonStyle(HWND toolbar, INT id, BYTE style);
bool SetToolbarButtonText(HWND toolbar, INT id, LPCWSTR text);
// Unchecks every checked button but the two given.
void UncheckToolbarButtonsExcept(HWND toolbar, INT id1, INT id2);
// An enabled tool bar button record for the button tables of the dialogs.
TBBUTTON ToolbarButton(INT image, INT command, BYTE state = 0x04, BYTE style = 0);

// The number typed in an enabled control ("." or "," as the decimal point); 0 for a disabled
// one, whose text becomes 0.000 when `showZero` is set.
void ReadDialogDouble(HWND dialog, INT controlId, double& value, bool showZero);

// Modes in which a pick is pending in the host; modes after which the routing page returns to
// the mode it remembered.
bool IsHostPickMode(INT mode);
bool IsTemporaryMode(INT mode);

// The rich edit's callback: no embedded objects, and a context menu of Cut, Copy, Paste and, while
// the page says a length limit is edited, the standard tube lengths.
class ITubeRichEditOleCallback final : public IRichEditOleCallback {
public:
    ITubeRichEditOleCallback();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetNewStorage(LPSTORAGE* storage) override;
    HRESULT STDMETHODCALLTYPE GetInPlaceContext(LPOLEINPLACEFRAME* frame, LPOLEINPLACEUIWINDOW* document,
                                                LPOLEINPLACEFRAMEINFO frameInfo) override;
    HRESULT STDMETHODCALLTYPE ShowContainerUI(BOOL show) override;
    HRESULT STDMETHODCALLTYPE QueryInsertObject(LPCLSID clsid, LPSTORAGE storage, LONG position) override;
    HRESULT STDMETHODCALLTYPE DeleteObject(LPOLEOBJECT object) override;
    HRESULT STDMETHODCALLTYPE QueryAcceptData(LPDATAOBJECT data, CLIPFORMAT* format, DWORD reco, BOOL really,
                                              HGLOBAL metaPicture) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enterMode) override;
    HRESULT STDMETHODCALLTYPE GetClipboardData(CHARRANGE* range, DWORD reco, LPDATAOBJECT* data) override;
    HRESULT STDMETHODCALLTYPE GetDragDropEffect(BOOL drag, DWORD keyState, LPDWORD effect) override;
    HRESULT STDMETHODCALLTYPE GetContextMenu(WORD selectionType, LPOLEOBJECT object, CHARRANGE* range,
                                             HMENU* menu) override;

    // The clipboard commands on the edit: the length copied or pasted, 0 when the clipboard
    // cannot be opened.
    INT CopySelection();
    INT PasteText();
    // The selected text of the edit.
    TrmStringW GetSelectionText();

    HWND m_editWindow = nullptr;
    TrmArray<INT> m_standardValues;

private:
    ~ITubeRichEditOleCallback() = default;
    HMENU StandardValuesMenu();

    LONG m_references = 1;
};

// Commands of the rich edit's context menu; a standard value i has kStandardValueCommand + i.
enum RichEditCommand : INT {
    kCutCommand = 50001,
    kCopyCommand = 50002,
    kPasteCommand = 50003,
    kStandardValueCommand = 50004,
};
// Asked of the edit's parent before the menu opens: positive while a length limit is edited.
inline constexpr UINT kAskStandardValues = 0x804;
