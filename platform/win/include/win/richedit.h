// The rich edit control, class "RichEdit": the edit control's text, selection, limits,
// read-only state and undo, with the rich edit's own messages (edit style, the OLE
// callback and its context menu, text in a code page, paste and selection queries).
// Character formatting is not kept: the control holds plain text.
#pragma once

#include "win/com.h"
#include "win/commctrl.h"

#define RICHEDIT_CLASSW u"RichEdit"

struct CHARRANGE {
    LONG cpMin;
    LONG cpMax;
};

#define EM_CANPASTE (WM_USER + 50)
#define EM_EXGETSEL (WM_USER + 52)
#define EM_EXLIMITTEXT (WM_USER + 53)
#define EM_EXLINEFROMCHAR (WM_USER + 54)
#define EM_EXSETSEL (WM_USER + 55)
#define EM_GETEVENTMASK (WM_USER + 59)
#define EM_GETSELTEXT (WM_USER + 62)
#define EM_HIDESELECTION (WM_USER + 63)
#define EM_SELECTIONTYPE (WM_USER + 66)
#define EM_SETBKGNDCOLOR (WM_USER + 67)
#define EM_SETEVENTMASK (WM_USER + 69)
#define EM_SETOLECALLBACK (WM_USER + 70)
#define EM_SETOPTIONS (WM_USER + 77)
#define EM_GETOPTIONS (WM_USER + 78)
#define EM_REDO (WM_USER + 84)
#define EM_CANREDO (WM_USER + 85)
#define EM_GETTEXTEX (WM_USER + 94)
#define EM_GETTEXTLENGTHEX (WM_USER + 95)
#define EM_SETTEXTEX (WM_USER + 97)
#define EM_SETEDITSTYLE (WM_USER + 204)
#define EM_GETEDITSTYLE (WM_USER + 205)

// EM_SELECTIONTYPE.
#define SEL_EMPTY 0x0000
#define SEL_TEXT 0x0001
#define SEL_OBJECT 0x0002
#define SEL_MULTICHAR 0x0004
#define SEL_MULTIOBJECT 0x0008
// Added to the selection type handed to GetContextMenu after a right-button drag and drop.
#define GCM_RIGHTMOUSEDROP 0x8000

// EM_SETEDITSTYLE.
#define SES_EMULATESYSEDIT 0x0001
#define SES_BEEPONMAXTEXT 0x0002

// EM_SETEVENTMASK.
#define ENM_NONE 0x00000000
#define ENM_CHANGE 0x00000001
#define ENM_UPDATE 0x00000002
#define ENM_SELCHANGE 0x00080000

// EM_GETTEXTEX.
#define GT_DEFAULT 0
#define GT_USECRLF 1
#define GT_SELECTION 2
#define GT_RAWTEXT 4
#define GT_NOHIDDENTEXT 8

struct GETTEXTEX {
    DWORD cb;  // bytes of the buffer
    DWORD flags;
    UINT codepage;  // 1200: UTF-16
    LPCSTR lpDefaultChar;
    BOOL* lpUsedDefChar;
};

// EM_GETTEXTLENGTHEX.
#define GTL_DEFAULT 0
#define GTL_USECRLF 1
#define GTL_PRECISE 2
#define GTL_CLOSE 4
#define GTL_NUMCHARS 8
#define GTL_NUMBYTES 16

struct GETTEXTLENGTHEX {
    DWORD flags;
    UINT codepage;
};

// EM_SETTEXTEX.
#define ST_DEFAULT 0
#define ST_KEEPUNDO 1
#define ST_SELECTION 2

struct SETTEXTEX {
    DWORD flags;
    UINT codepage;
};

#define CP_UNICODE_UTF16 1200

// ---- The OLE callback ----

struct IStorage;
struct IOleInPlaceFrame;
struct IOleInPlaceUIWindow;
struct IOleObject;
struct IDataObject;
struct OLEINPLACEFRAMEINFO;
using LPSTORAGE = IStorage*;
using LPOLEINPLACEFRAME = IOleInPlaceFrame*;
using LPOLEINPLACEUIWINDOW = IOleInPlaceUIWindow*;
using LPOLEINPLACEFRAMEINFO = OLEINPLACEFRAMEINFO*;
using LPOLEOBJECT = IOleObject*;
using LPDATAOBJECT = IDataObject*;
using CLIPFORMAT = WORD;
using LPDWORD = DWORD*;

// Slot order as documented, after IUnknown's three.
struct IRichEditOleCallback : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetNewStorage(LPSTORAGE* storage) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInPlaceContext(LPOLEINPLACEFRAME* frame, LPOLEINPLACEUIWINDOW* document,
                                                        LPOLEINPLACEFRAMEINFO frameInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowContainerUI(BOOL show) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryInsertObject(LPCLSID clsid, LPSTORAGE storage, LONG position) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeleteObject(LPOLEOBJECT object) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryAcceptData(LPDATAOBJECT data, CLIPFORMAT* format, DWORD reco, BOOL really,
                                                      HGLOBAL metaPicture) = 0;
    virtual HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enterMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClipboardData(CHARRANGE* range, DWORD reco, LPDATAOBJECT* data) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDragDropEffect(BOOL drag, DWORD keyState, LPDWORD effect) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetContextMenu(WORD selectionType, LPOLEOBJECT object, CHARRANGE* range,
                                                     HMENU* menu) = 0;

protected:
    ~IRichEditOleCallback() = default;
};
using LPRICHEDITOLECALLBACK = IRichEditOleCallback*;

inline constexpr IID IID_IRichEditOleCallback{0x00020D03, 0x0000, 0x0000,
                                              {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
