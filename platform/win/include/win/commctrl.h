// The common controls: image lists (with the drag image), tool bar "ToolbarWindow32", list
// view "SysListView32" with its header "SysHeader32", tree view "SysTreeView32", tool tips
// "tooltips_class32", tab "SysTabControl32", up-down "msctls_updown32" and progress bar
// "msctls_progress32". Every control keeps its state and sends the WM_NOTIFY notifications a
// real one sends, in its order, to its parent. Rich edit lives in win/richedit.h.
//
// The driver's verbs (WM_TRM_DRIVERACTION) the controls add:
//   list view   choose ID N|"text"    a click on row N (or the row of that text)
//               cell ID N C           a click on the cell of row N, column C
//               dblclick ID N [C], rclick ID N [C]   double and right click on a row (cell)
//               check ID on|off       the focused row's check box (LVS_EX_CHECKBOXES)
//               tick ID N on|off      row N's check box
//               edit ID N "text"      row N's label edited in place (LVS_EDITLABELS)
//   tree view   choose ID "text"|N    a click on the item of that text (or the N-th shown)
//               expand ID "text"      a click on its button; dblclick, rclick ID "text" alike
//   tool bar    press ID CMD          a click on the button of command CMD
//               dropdown ID CMD       a click on its drop-down arrow
//   tab         tab ID N, choose ID N a click on tab N (or the tab of that text)
//   up-down     spin ID up|down       a click on an arrow
#pragma once

#include "win/controls.h"
#include "win/gdi.h"
#include "win/window.h"

// The u prefix makes these UTF-16 literals whatever the width of wchar_t on the build platform, so
// they suit the wide window functions where an L literal might not.
#define WC_LISTVIEWW u"SysListView32"
#define WC_HEADERW u"SysHeader32"
#define WC_TREEVIEWW u"SysTreeView32"
#define TOOLBARCLASSNAMEW u"ToolbarWindow32"
#define TOOLTIPS_CLASSW u"tooltips_class32"
#define WC_TABCONTROLW u"SysTabControl32"
#define UPDOWN_CLASSW u"msctls_updown32"
#define PROGRESS_CLASSW u"msctls_progress32"

// ---- Initialisation ----

struct INITCOMMONCONTROLSEX {
    // The caller sets this to sizeof(INITCOMMONCONTROLSEX) before the call, as the Win32
    // convention for sized structures requires.
    DWORD dwSize;
    DWORD dwICC;
};
#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
// 0xFF covers the six class bits above, which add up to 0x3F, and two more low bits.
// ICC_STANDARD_CLASSES (0x4000) lies outside it and has to be ORed in separately.
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_STANDARD_CLASSES 0x00004000

// The classes are registered when the library loads; these only confirm it.
void InitCommonControls();
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

// ---- Common styles and notifications ----

#define CCS_TOP 0x00000001L
#define CCS_NOMOVEY 0x00000002L
// Equals CCS_TOP | CCS_NOMOVEY, so the low two bits are one field: compare (style & 3) with a
// value. A plain test of style & CCS_TOP is also true for a bar at the bottom.
#define CCS_BOTTOM 0x00000003L
#define CCS_NORESIZE 0x00000004L
#define CCS_NOPARENTALIGN 0x00000008L
#define CCS_ADJUSTABLE 0x00000020L
#define CCS_NODIVIDER 0x00000040L
#define CCS_VERT 0x00000080L

#define CCM_FIRST 0x2000
#define CCM_SETBKCOLOR (CCM_FIRST + 1)

// Notification codes count down from an unsigned base and wrap: NM_CLICK is 0u - 2, that is
// 0xFFFFFFFE. Each control family starts at its own base further down, which keeps the ranges
// apart. Compare them as UINT, since a signed or wider type can change the result.
#define NM_FIRST 0u
#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
#define NM_CUSTOMDRAW (NM_FIRST - 12)
#define NM_HOVER (NM_FIRST - 13)

// Both values have a non-zero top byte, which a colour built with RGB() leaves at zero, so neither
// can be mistaken for a real colour, not even for white (0x00FFFFFF).
#define CLR_NONE 0xFFFFFFFFL
#define CLR_DEFAULT 0xFF000000L

// Owner-draw kinds of the common controls.
#define ODT_HEADER 100
// These go in the CtlType field of the owner-draw structures, where they stay clear of the small
// numbers the standard controls and menus use.
#define ODT_TAB 101
#define ODT_LISTVIEW 102

// ---- Image lists ----

#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
#define ILC_COLORDDB 0x000000FE
// The depth values are the bits per pixel themselves (0x18 is 24), not independent flags:
// ILC_COLOR24 equals ILC_COLOR8 | ILC_COLOR16. Extract the whole field and compare it instead of
// testing one bit.
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020

#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
#define ILD_BLEND25 0x00000002
#define ILD_FOCUS ILD_BLEND25
#define ILD_BLEND50 0x00000004
#define ILD_SELECTED ILD_BLEND50
#define ILD_BLEND ILD_BLEND50
#define ILD_MASK 0x00000010
#define ILD_IMAGE 0x00000020
#define ILD_OVERLAYMASK 0x00000F00
// Puts an overlay number into bits 8 to 11 of the draw style: 2 becomes 0x200. The field holds 1
// to 15, and 0 means no overlay. A larger number spills out of ILD_OVERLAYMASK.
#define INDEXTOOVERLAYMASK(i) ((i) << 8)

struct IMAGEINFO {
    HBITMAP hbmImage;
    HBITMAP hbmMask;
    int Unused1;
    int Unused2;
    // Where the image lies inside hbmImage and hbmMask; it is needed because one bitmap can hold
    // many images of the list.
    RECT rcImage;
};

// The size given here applies to every image of the list. `initial` and `grow` are about room, not
// content: a new list has a count of zero until images are added. The caller releases the list
// with ImageList_Destroy.
HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
// Raising the count makes entries without a picture of their own; give each one an image with
// ImageList_Replace before drawing it.
BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count);
// A bitmap as wide as several images adds them all (a strip); the result is the index of
// the first, -1 on failure. With a mask bitmap, its white pixels are transparent.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// Pixels of `maskColor` become transparent.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor);
// index -1 appends; the index of the image, -1 on failure.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
// Appends by passing index -1, so the result is the new image's index, or -1 on failure.
inline int ImageList_AddIcon(HIMAGELIST list, HICON icon) {
    return ImageList_ReplaceIcon(list, -1, icon);
}
// Overwrites the image in place, so the other images keep their indexes. That matters because
// items and buttons refer to images by number.
BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask);
// index -1 removes every image.
BOOL ImageList_Remove(HIMAGELIST list, int index);
inline BOOL ImageList_RemoveAll(HIMAGELIST list) {
    return ImageList_Remove(list, -1);
}
// A new icon of the image (the caller destroys it).
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags);
// The instance handle is unnamed and ignored; it is there for the Win32 signature. The icon comes
// from ImageList_GetIcon, so the caller owns it and must destroy it.
inline HICON ImageList_ExtractIcon(HINSTANCE, HIMAGELIST list, int index) {
    return ImageList_GetIcon(list, index, ILD_NORMAL);
}
// Draws with transparency when the list has a mask (ILD_NORMAL fills the background colour
// behind the image when one is set); ILD_SELECTED/ILD_FOCUS blend with the highlight colour;
// an overlay index in ILD_OVERLAYMASK draws that overlay image on top.
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
// By Win32 convention a width and height of zero mean the full image size, and CLR_NONE or
// CLR_DEFAULT may stand in for either colour.
BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int width, int height, COLORREF background,
                      COLORREF foreground, UINT style);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height);
// Because the images go, the indexes held by items and buttons refer to nothing until the list is
// filled again.
BOOL ImageList_SetIconSize(HIMAGELIST list, int width, int height);  // removes every image
BOOL ImageList_GetImageInfo(HIMAGELIST list, int index, IMAGEINFO* info);
// Returns the previous colour, so a caller can put it back. CLR_NONE means no background colour,
// which lets ILD_NORMAL draw through the mask.
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color);
COLORREF ImageList_GetBkColor(HIMAGELIST list);
// Binds an image of the list to an overlay number counted from 1. After
// ImageList_SetOverlayImage(list, 7, 1), drawing any image with INDEXTOOVERLAYMASK(1), that is
// 0x100, puts image 7 on top of it.
BOOL ImageList_SetOverlayImage(HIMAGELIST list, int image, int overlay);
// The copy is a list of its own: the caller destroys it separately from the original.
HIMAGELIST ImageList_Duplicate(HIMAGELIST list);

// The drag image: one at a time, drawn over the window it entered until it leaves.
BOOL ImageList_BeginDrag(HIMAGELIST list, int index, int hotspotX, int hotspotY);
// A drag runs BeginDrag, DragEnter, any number of DragMove, DragLeave, EndDrag. Window coordinates
// start at the window's outer corner, not at its client area, so a point from a mouse message has
// to be shifted by the border and caption first.
BOOL ImageList_DragEnter(HWND lock, int x, int y);  // window coordinates of `lock`
BOOL ImageList_DragMove(int x, int y);
BOOL ImageList_DragLeave(HWND lock);
void ImageList_EndDrag();
// Hides or shows the image without ending the drag. Hide it before repainting the window beneath
// and show it afterwards, or stale pixels can be left behind.
BOOL ImageList_DragShowNolock(BOOL show);
HIMAGELIST ImageList_GetDragImage(POINT* position, POINT* hotspot);

namespace trm {

// The pixels of one image of a list (null for a bad list or index), for tests and the
// renderer.
const Image* ImageListImage(HIMAGELIST list, int index);

// What the drag image is doing, for tests.
struct DragImageState {
    bool dragging = false;
    bool entered = false;
    bool shown = false;
    HWND lock = nullptr;
    POINT position{};  // in the lock window's coordinates, less the hot spot
    // The offset of the pointer inside the image. With the pointer at (50, 40) and a hot spot of
    // (8, 8), `position` is (42, 32), the image's top left corner.
    POINT hotspot{};
};
// Returns the state by value, so a caller holds a snapshot that does not follow later moves; call
// it again after each step.
DragImageState DragState();

}  // namespace trm

// ---- Header "SysHeader32" ----

#define HDS_HORZ 0x0000
#define HDS_BUTTONS 0x0002
#define HDS_HOTTRACK 0x0004
#define HDS_HIDDEN 0x0008
#define HDS_DRAGDROP 0x0040
#define HDS_FULLDRAG 0x0080

#define HDI_WIDTH 0x0001
// Shares the bit of HDI_WIDTH because both refer to the single field cxy, which is a width in a
// horizontal header.
#define HDI_HEIGHT HDI_WIDTH
#define HDI_TEXT 0x0002
#define HDI_FORMAT 0x0004
#define HDI_LPARAM 0x0008
#define HDI_BITMAP 0x0010
#define HDI_IMAGE 0x0020
#define HDI_ORDER 0x0080

#define HDF_LEFT 0x0000
#define HDF_RIGHT 0x0001
#define HDF_CENTER 0x0002
// Left alignment is 0 and so cannot be tested as a flag; mask fmt with this and compare the result
// with HDF_LEFT, HDF_RIGHT or HDF_CENTER.
#define HDF_JUSTIFYMASK 0x0003
#define HDF_IMAGE 0x0800
#define HDF_BITMAP_ON_RIGHT 0x1000
#define HDF_BITMAP 0x2000
#define HDF_STRING 0x4000
#define HDF_OWNERDRAW 0x8000

struct HDITEMW {
    // The HDI_ bits that say which of the fields below are meant. On a set, fields without their
    // bit are ignored; on a get, they are not filled.
    UINT mask;
    int cxy;
    LPWSTR pszText;
    HBITMAP hbm;
    // When text is read, the size in characters of the caller's buffer at pszText, terminating
    // null included. It is not needed when text is set.
    int cchTextMax;
    int fmt;
    LPARAM lParam;
    int iImage;
    // The column's place from left to right, which differs from its index once columns have been
    // rearranged. HDM_ORDERTOINDEX turns a place back into an index.
    int iOrder;
};
using LPHDITEMW = HDITEMW*;

struct HDLAYOUT {
    // On HDM_LAYOUT this goes in as the area available to the header and its content, and comes
    // back reduced by the header's height. pwpos receives the place the header should take, ready
    // for SetWindowPos.
    RECT* prc;
    WINDOWPOS* pwpos;
};

#define HHT_NOWHERE 0x0001
#define HHT_ONHEADER 0x0002
#define HHT_ONDIVIDER 0x0004
#define HHT_ONDIVOPEN 0x0008
#define HHT_ABOVE 0x0100
#define HHT_BELOW 0x0200
#define HHT_TORIGHT 0x0400
#define HHT_TOLEFT 0x0800

struct HDHITTESTINFO {
    // The caller fills in the point, in the header's client coordinates; HDM_HITTEST fills in the
    // other two fields.
    POINT pt;
    UINT flags;
    int iItem;
};

#define HDM_FIRST 0x1200
#define HDM_GETITEMCOUNT (HDM_FIRST + 0)
#define HDM_DELETEITEM (HDM_FIRST + 2)
#define HDM_LAYOUT (HDM_FIRST + 5)
#define HDM_HITTEST (HDM_FIRST + 6)
#define HDM_GETITEMRECT (HDM_FIRST + 7)
#define HDM_SETIMAGELIST (HDM_FIRST + 8)
#define HDM_GETIMAGELIST (HDM_FIRST + 9)
#define HDM_INSERTITEMW (HDM_FIRST + 10)
#define HDM_GETITEMW (HDM_FIRST + 11)
#define HDM_SETITEMW (HDM_FIRST + 12)
#define HDM_ORDERTOINDEX (HDM_FIRST + 15)
#define HDM_GETORDERARRAY (HDM_FIRST + 17)
#define HDM_SETORDERARRAY (HDM_FIRST + 18)
// The names without a suffix stand for the wide version whatever the build settings, since there
// is no switch to a narrow one here. The other controls' aliases work the same way.
#define HDM_INSERTITEM HDM_INSERTITEMW
#define HDM_GETITEM HDM_GETITEMW
#define HDM_SETITEM HDM_SETITEMW

// Wraps to 0xFFFFFED4, which is -300 when read as a signed number. HDN_ITEMCLICKW is therefore
// -322.
#define HDN_FIRST (0u - 300u)
#define HDN_BEGINDRAG (HDN_FIRST - 10)
#define HDN_ENDDRAG (HDN_FIRST - 11)
#define HDN_ITEMCHANGINGW (HDN_FIRST - 20)
#define HDN_ITEMCHANGEDW (HDN_FIRST - 21)
#define HDN_ITEMCLICKW (HDN_FIRST - 22)
#define HDN_ITEMDBLCLICKW (HDN_FIRST - 23)
#define HDN_DIVIDERDBLCLICKW (HDN_FIRST - 25)
#define HDN_BEGINTRACKW (HDN_FIRST - 26)
#define HDN_ENDTRACKW (HDN_FIRST - 27)
#define HDN_TRACKW (HDN_FIRST - 28)
#define HDN_ITEMCHANGING HDN_ITEMCHANGINGW
#define HDN_ITEMCHANGED HDN_ITEMCHANGEDW
#define HDN_ITEMCLICK HDN_ITEMCLICKW
#define HDN_ITEMDBLCLICK HDN_ITEMDBLCLICKW
#define HDN_DIVIDERDBLCLICK HDN_DIVIDERDBLCLICKW
#define HDN_BEGINTRACK HDN_BEGINTRACKW
#define HDN_ENDTRACK HDN_ENDTRACKW
#define HDN_TRACK HDN_TRACKW

struct NMHEADERW {
    NMHDR hdr;
    int iItem;
    int iButton;  // 0 left, 1 right, 2 middle
    // Can be null for notifications that carry no item data, so check it, and then its mask,
    // before reading a field.
    HDITEMW* pitem;
};
using LPNMHEADERW = NMHEADERW*;
using NMHEADER = NMHEADERW;

// ---- List view "SysListView32" ----

#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
// The view is a two-bit number, not two flags: LVS_LIST (3) equals LVS_REPORT | LVS_SMALLICON.
// Mask first, then compare; LVS_ICON is 0 and cannot be found by a bit test.
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_SORTASCENDING 0x0010
#define LVS_SORTDESCENDING 0x0020
#define LVS_SHAREIMAGELISTS 0x0040
#define LVS_NOLABELWRAP 0x0080
#define LVS_AUTOARRANGE 0x0100
#define LVS_EDITLABELS 0x0200
#define LVS_OWNERDRAWFIXED 0x0400
// A virtual list: the control stores no item data. The owner gives the row count with
// LVM_SETITEMCOUNT and supplies the content in answer to LVN_GETDISPINFOW.
#define LVS_OWNERDATA 0x1000
#define LVS_NOSCROLL 0x2000
#define LVS_NOCOLUMNHEADER 0x4000
#define LVS_NOSORTHEADER 0x8000

// The LVS_EX_ bits are set with LVM_SETEXTENDEDLISTVIEWSTYLE, not through the extended style given
// when the window is created, where the same numbers mean other things.
#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_SUBITEMIMAGES 0x00000002
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_TRACKSELECT 0x00000008
#define LVS_EX_HEADERDRAGDROP 0x00000010
#define LVS_EX_FULLROWSELECT 0x00000020
#define LVS_EX_ONECLICKACTIVATE 0x00000040
#define LVS_EX_INFOTIP 0x00000400
#define LVS_EX_LABELTIP 0x00004000
#define LVS_EX_DOUBLEBUFFER 0x00010000

#define LVIF_TEXT 0x0001
#define LVIF_IMAGE 0x0002
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008
#define LVIF_INDENT 0x0010
#define LVIF_NORECOMPUTE 0x0800

#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVIS_CUT 0x0004
#define LVIS_DROPHILITED 0x0008
#define LVIS_OVERLAYMASK 0x0F00
#define LVIS_STATEIMAGEMASK 0xF000
// Moves a state image number into bits 12 to 15. With LVS_EX_CHECKBOXES image 1 is the empty box
// and image 2 the ticked one, so unchecked is 0x1000 and checked is 0x2000; 0 means no state
// image.
#define INDEXTOSTATEIMAGEMASK(i) ((i) << 12)

// A marker, not an address: compare a text pointer with it before reading through it. An item
// whose text is set to this has its text requested by LVN_GETDISPINFOW each time it is needed.
#define LPSTR_TEXTCALLBACKW (reinterpret_cast<LPWSTR>(static_cast<LONG_PTR>(-1)))
// As an item's image index, -1 asks the owner for the image through LVN_GETDISPINFOW, while -2
// below says that there is none.
#define I_IMAGECALLBACK (-1)
#define I_IMAGENONE (-2)

struct LVITEMW {
    UINT mask;
    int iItem;
    // 0 is the item itself; 1 and up are the further columns of a report view. State and lParam
    // belong to the whole item, not to a column.
    int iSubItem;
    UINT state;
    // Just the state bits named here are read or changed. With state LVIS_SELECTED and stateMask
    // LVIS_SELECTED | LVIS_FOCUSED, the item becomes selected and loses the focus, and its check
    // box is left alone.
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
};
using LPLVITEMW = LVITEMW*;
using LVITEM = LVITEMW;

#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCF_IMAGE 0x0010
#define LVCF_ORDER 0x0020

#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
#define LVCFMT_JUSTIFYMASK 0x0003
#define LVCFMT_IMAGE 0x0800
#define LVCFMT_BITMAP_ON_RIGHT 0x1000
#define LVCFMT_COL_HAS_IMAGES 0x8000

struct LVCOLUMNW {
    UINT mask;
    int fmt;
    int cx;
    LPWSTR pszText;
    int cchTextMax;
    // Which sub-item's text the column shows. This is a separate number from the column's index
    // and from its place on screen, iOrder.
    int iSubItem;
    int iImage;
    int iOrder;
};
using LPLVCOLUMNW = LVCOLUMNW*;
using LVCOLUMN = LVCOLUMNW;

// Special widths for LVM_SETCOLUMNWIDTH: -1 fits the column to its widest text, and -2 takes the
// header's text into account as well.
#define LVSCW_AUTOSIZE (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)

// For LVM_GETNEXTITEM. The search begins after the given index, so start at -1 to include row 0,
// pass each result back in and stop when -1 is returned. The state bits have the same values as
// LVIS_FOCUSED to LVIS_DROPHILITED; the directions start at 0x0100.
#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002
#define LVNI_CUT 0x0004
#define LVNI_DROPHILITED 0x0008
#define LVNI_ABOVE 0x0100
#define LVNI_BELOW 0x0200
#define LVNI_TOLEFT 0x0400
#define LVNI_TORIGHT 0x0800

// For LVM_GETITEMRECT the caller puts one of these in the rectangle's `left` field before sending;
// the answer then overwrites it.
#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2
#define LVIR_SELECTBOUNDS 3

#define LVHT_NOWHERE 0x0001
#define LVHT_ONITEMICON 0x0002
#define LVHT_ONITEMLABEL 0x0004
#define LVHT_ONITEMSTATEICON 0x0008
#define LVHT_ONITEM (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON)
// Has the same value as LVHT_ONITEMSTATEICON, so a flag of 0x0008 alone does not tell a hit on the
// state icon from a point above the control. Look at iItem as well: it is -1 when no item was hit.
#define LVHT_ABOVE 0x0008
#define LVHT_BELOW 0x0010
#define LVHT_TORIGHT 0x0020
#define LVHT_TOLEFT 0x0040

struct LVHITTESTINFO {
    POINT pt;
    UINT flags;
    int iItem;
    int iSubItem;
};
using LPLVHITTESTINFO = LVHITTESTINFO*;

#define LVFI_PARAM 0x0001
#define LVFI_STRING 0x0002
// Matches an item whose text begins with psz, so "ab" finds "abc". LVFI_WRAP carries the search on
// from the top once the end is reached.
#define LVFI_PARTIAL 0x0008
#define LVFI_WRAP 0x0020

struct LVFINDINFOW {
    UINT flags;
    LPCWSTR psz;
    LPARAM lParam;
    POINT pt;
    UINT vkDirection;
};

#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2

using PFNLVCOMPARE = int(CALLBACK*)(LPARAM, LPARAM, LPARAM);

#define LVM_FIRST 0x1000
#define LVM_GETBKCOLOR (LVM_FIRST + 0)
#define LVM_SETBKCOLOR (LVM_FIRST + 1)
#define LVM_GETIMAGELIST (LVM_FIRST + 2)
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
// Later rows move up by one, so delete several rows from the highest index down. Deleting 2 and
// then 5 would remove the row that was number 6.
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETCALLBACKMASK (LVM_FIRST + 10)
#define LVM_SETCALLBACKMASK (LVM_FIRST + 11)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVM_HITTEST (LVM_FIRST + 18)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_SCROLL (LVM_FIRST + 20)
#define LVM_REDRAWITEMS (LVM_FIRST + 21)
#define LVM_GETEDITCONTROL (LVM_FIRST + 24)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_GETHEADER (LVM_FIRST + 31)
#define LVM_CREATEDRAGIMAGE (LVM_FIRST + 33)
#define LVM_GETTEXTCOLOR (LVM_FIRST + 35)
#define LVM_SETTEXTCOLOR (LVM_FIRST + 36)
#define LVM_GETTEXTBKCOLOR (LVM_FIRST + 37)
#define LVM_SETTEXTBKCOLOR (LVM_FIRST + 38)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
#define LVM_GETORIGIN (LVM_FIRST + 41)
#define LVM_UPDATE (LVM_FIRST + 42)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_SETITEMCOUNT (LVM_FIRST + 47)
// The comparison function receives the lParam of two items and the caller's own value, and returns
// a negative, zero or positive number. It sees no indexes, so each item needs an lParam that
// identifies it. Row indexes saved before the sort are stale afterwards.
#define LVM_SORTITEMS (LVM_FIRST + 48)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETSUBITEMRECT (LVM_FIRST + 56)
#define LVM_SUBITEMHITTEST (LVM_FIRST + 57)
#define LVM_GETSELECTIONMARK (LVM_FIRST + 66)
// The selection mark is the row from which a Shift selection extends; it is not the same as the
// focused or the selected row.
#define LVM_SETSELECTIONMARK (LVM_FIRST + 67)
#define LVM_GETITEMW (LVM_FIRST + 75)
#define LVM_SETITEMW (LVM_FIRST + 76)
#define LVM_INSERTITEMW (LVM_FIRST + 77)
#define LVM_FINDITEMW (LVM_FIRST + 83)
#define LVM_GETSTRINGWIDTHW (LVM_FIRST + 87)
#define LVM_GETCOLUMNW (LVM_FIRST + 95)
#define LVM_SETCOLUMNW (LVM_FIRST + 96)
#define LVM_INSERTCOLUMNW (LVM_FIRST + 97)
#define LVM_GETITEMTEXTW (LVM_FIRST + 115)
#define LVM_SETITEMTEXTW (LVM_FIRST + 116)
#define LVM_EDITLABELW (LVM_FIRST + 118)
#define LVM_GETITEM LVM_GETITEMW
#define LVM_SETITEM LVM_SETITEMW
#define LVM_INSERTITEM LVM_INSERTITEMW
#define LVM_FINDITEM LVM_FINDITEMW
#define LVM_GETCOLUMN LVM_GETCOLUMNW
#define LVM_SETCOLUMN LVM_SETCOLUMNW
#define LVM_INSERTCOLUMN LVM_INSERTCOLUMNW
#define LVM_GETITEMTEXT LVM_GETITEMTEXTW
#define LVM_SETITEMTEXT LVM_SETITEMTEXTW
#define LVM_EDITLABEL LVM_EDITLABELW

#define LVN_FIRST (0u - 100u)
// Sent before the change, and a TRUE answer refuses it. LVN_ITEMCHANGED follows a change that has
// taken place, and its answer is ignored.
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
#define LVN_BEGINDRAG (LVN_FIRST - 9)
#define LVN_BEGINRDRAG (LVN_FIRST - 11)
#define LVN_ITEMACTIVATE (LVN_FIRST - 14)
#define LVN_KEYDOWN (LVN_FIRST - 55)
#define LVN_BEGINLABELEDITW (LVN_FIRST - 75)
// The item's pszText is null when the edit was cancelled, so check it first. Otherwise a TRUE
// answer makes the control keep the new text.
#define LVN_ENDLABELEDITW (LVN_FIRST - 76)
#define LVN_GETDISPINFOW (LVN_FIRST - 77)
#define LVN_BEGINLABELEDIT LVN_BEGINLABELEDITW
#define LVN_ENDLABELEDIT LVN_ENDLABELEDITW
#define LVN_GETDISPINFO LVN_GETDISPINFOW

// LVN_ITEMCHANGING/ITEMCHANGED, LVN_INSERTITEM, LVN_DELETEITEM, LVN_COLUMNCLICK,
// LVN_BEGINDRAG (iItem, ptAction in client coordinates).
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    // The LVIF_ bits of what changed. A row has just been selected when this has LVIF_STATE,
    // uNewState has LVIS_SELECTED and uOldState does not; without the last check a mere focus
    // change would count too.
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};
using LPNMLISTVIEW = NMLISTVIEW*;

// NM_CLICK, NM_DBLCLK, NM_RCLICK of a list view, LVN_ITEMACTIVATE.
struct NMITEMACTIVATE {
    // The fields from here to lParam repeat NMLISTVIEW in type and order, so code that reads the
    // notification as an NMLISTVIEW still finds them. Keep the two in step and put additions at
    // the end.
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;
};
using LPNMITEMACTIVATE = NMITEMACTIVATE*;
#define LVKF_ALT 0x0001
#define LVKF_CONTROL 0x0002
#define LVKF_SHIFT 0x0004

struct NMLVDISPINFOW {
    NMHDR hdr;
    // Its mask tells the handler what is wanted. For text, either copy at most cchTextMax
    // characters into the buffer at pszText or point pszText at text that remains valid after the
    // handler returns.
    LVITEMW item;
};
using LV_DISPINFOW = NMLVDISPINFOW;

#pragma pack(push, 1)
struct NMLVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    // Packing puts this directly behind the two-byte key code, without the two bytes of padding
    // normal alignment would add. Both sides must use the packed layout or the flags are read from
    // the wrong place.
    UINT flags;
};
#pragma pack(pop)

// ---- Tree view "SysTreeView32" ----

#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_EDITLABELS 0x0008
#define TVS_DISABLEDRAGDROP 0x0010
#define TVS_SHOWSELALWAYS 0x0020
#define TVS_CHECKBOXES 0x0100
#define TVS_TRACKSELECT 0x0200
#define TVS_SINGLEEXPAND 0x0400
#define TVS_FULLROWSELECT 0x1000
#define TVS_NOSCROLL 0x2000
#define TVS_NOHSCROLL 0x8000

#define TVIF_TEXT 0x0001
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN 0x0040

#define TVIS_SELECTED 0x0002
#define TVIS_CUT 0x0004
#define TVIS_DROPHILITED 0x0008
#define TVIS_BOLD 0x0010
#define TVIS_EXPANDED 0x0020
// Unlike TVIS_EXPANDED, this stays set when the item is collapsed again, so it tells whether the
// item has been opened before.
#define TVIS_EXPANDEDONCE 0x0040
#define TVIS_OVERLAYMASK 0x0F00
#define TVIS_STATEIMAGEMASK 0xF000

// Markers rather than items: as 64-bit values they run from 0xFFFFFFFFFFFF0000 to ...0003, far
// above any address a program is given. Compare a handle with them before following it as a
// pointer.
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFE)))
#define TVI_SORT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFD)))

struct TVITEMW {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    // A non-zero value gives the item an expand button even if it has no children yet. That allows
    // them to be inserted when TVN_ITEMEXPANDINGW arrives.
    int cChildren;
    LPARAM lParam;
};
using LPTVITEMW = TVITEMW*;
using TVITEM = TVITEMW;

struct TVINSERTSTRUCTW {
    // TVI_ROOT or null makes a top-level item. hInsertAfter is a sibling under this parent or one
    // of TVI_FIRST, TVI_LAST and TVI_SORT.
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    TVITEMW item;
};
using LPTVINSERTSTRUCTW = TVINSERTSTRUCTW*;
using TVINSERTSTRUCT = TVINSERTSTRUCTW;

#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_FIRSTVISIBLE 0x0005
#define TVGN_NEXTVISIBLE 0x0006
#define TVGN_PREVIOUSVISIBLE 0x0007
#define TVGN_DROPHILITE 0x0008
// The caret is the selected item. The same codes serve TVM_GETNEXTITEM, which finds an item, and
// TVM_SELECTITEM, which accepts this one, TVGN_DROPHILITE and TVGN_FIRSTVISIBLE.
#define TVGN_CARET 0x0009
#define TVGN_LASTVISIBLE 0x000A

#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
// Equals TVE_COLLAPSE | TVE_EXPAND, so compare for equality; a bit test for TVE_EXPAND would also
// match a toggle.
#define TVE_TOGGLE 0x0003

#define TVC_UNKNOWN 0x0000
#define TVC_BYMOUSE 0x0001
#define TVC_BYKEYBOARD 0x0002

#define TVHT_NOWHERE 0x0001
#define TVHT_ONITEMICON 0x0002
#define TVHT_ONITEMLABEL 0x0004
#define TVHT_ONITEMINDENT 0x0008
#define TVHT_ONITEMBUTTON 0x0010
#define TVHT_ONITEMRIGHT 0x0020
#define TVHT_ONITEMSTATEICON 0x0040
// Here the state icon has a bit of its own, 0x0040, so this mask (0x0046) does not overlap the
// directions as the list view's does. The indent, the button and the space to the right are left
// out of it.
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)
#define TVHT_ABOVE 0x0100
#define TVHT_BELOW 0x0200
#define TVHT_TORIGHT 0x0400
#define TVHT_TOLEFT 0x0800

struct TVHITTESTINFO {
    POINT pt;
    UINT flags;
    HTREEITEM hItem;
};
using LPTVHITTESTINFO = TVHITTESTINFO*;

#define TVSIL_NORMAL 0
#define TVSIL_STATE 2

#define TV_FIRST 0x1100
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
// The caller writes the item's handle over the start of the rectangle before sending, and the
// answer replaces it. On a 64-bit system the handle takes up both `left` and `top`.
#define TVM_GETITEMRECT (TV_FIRST + 4)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETINDENT (TV_FIRST + 6)
#define TVM_SETINDENT (TV_FIRST + 7)
#define TVM_GETIMAGELIST (TV_FIRST + 8)
#define TVM_SETIMAGELIST (TV_FIRST + 9)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_GETVISIBLECOUNT (TV_FIRST + 16)
#define TVM_HITTEST (TV_FIRST + 17)
#define TVM_SORTCHILDREN (TV_FIRST + 19)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20)
#define TVM_SETITEMHEIGHT (TV_FIRST + 27)
#define TVM_GETITEMHEIGHT (TV_FIRST + 28)
#define TVM_SETBKCOLOR (TV_FIRST + 29)
#define TVM_SETTEXTCOLOR (TV_FIRST + 30)
#define TVM_INSERTITEMW (TV_FIRST + 50)
#define TVM_GETITEMW (TV_FIRST + 62)
#define TVM_SETITEMW (TV_FIRST + 63)
#define TVM_INSERTITEM TVM_INSERTITEMW
#define TVM_GETITEM TVM_GETITEMW
#define TVM_SETITEM TVM_SETITEMW

#define TVN_FIRST (0u - 400u)
#define TVN_KEYDOWN (TVN_FIRST - 12)
// Sent before the selection moves, and a non-zero answer keeps the old one. TVN_ITEMEXPANDINGW can
// be refused in the same way; the matching -ED codes report what has been done.
#define TVN_SELCHANGINGW (TVN_FIRST - 50)
#define TVN_SELCHANGEDW (TVN_FIRST - 51)
#define TVN_GETDISPINFOW (TVN_FIRST - 52)
#define TVN_ITEMEXPANDINGW (TVN_FIRST - 54)
#define TVN_ITEMEXPANDEDW (TVN_FIRST - 55)
#define TVN_BEGINDRAGW (TVN_FIRST - 56)
// The item is described in itemOld. This is the place to release whatever its lParam refers to, as
// it is sent for each item removed, children included.
#define TVN_DELETEITEMW (TVN_FIRST - 58)
#define TVN_SELCHANGING TVN_SELCHANGINGW
#define TVN_SELCHANGED TVN_SELCHANGEDW
#define TVN_ITEMEXPANDING TVN_ITEMEXPANDINGW
#define TVN_ITEMEXPANDED TVN_ITEMEXPANDEDW
#define TVN_DELETEITEM TVN_DELETEITEMW

struct NMTREEVIEWW {
    NMHDR hdr;
    // What this holds depends on the code: a TVC_ cause for a selection change, a TVE_ action for
    // an expansion.
    UINT action;
    TVITEMW itemOld;
    TVITEMW itemNew;
    POINT ptDrag;
};
using LPNMTREEVIEWW = NMTREEVIEWW*;
using NMTREEVIEW = NMTREEVIEWW;

struct NMTVDISPINFOW {
    NMHDR hdr;
    TVITEMW item;
};

#pragma pack(push, 1)
struct NMTVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    // Packed like NMLVKEYDOWN, so it follows the key code without padding.
    UINT flags;
};
#pragma pack(pop)

// ---- Tool bar "ToolbarWindow32" ----

#define TBSTYLE_BUTTON 0x0000
#define TBSTYLE_SEP 0x0001
#define TBSTYLE_CHECK 0x0002
#define TBSTYLE_GROUP 0x0004
#define TBSTYLE_CHECKGROUP (TBSTYLE_GROUP | TBSTYLE_CHECK)
#define TBSTYLE_DROPDOWN 0x0008
#define TBSTYLE_AUTOSIZE 0x0010
#define TBSTYLE_NOPREFIX 0x0020
#define BTNS_BUTTON TBSTYLE_BUTTON
#define BTNS_SEP TBSTYLE_SEP
#define BTNS_CHECK TBSTYLE_CHECK
#define BTNS_GROUP TBSTYLE_GROUP
#define BTNS_CHECKGROUP TBSTYLE_CHECKGROUP
#define BTNS_DROPDOWN TBSTYLE_DROPDOWN
#define BTNS_AUTOSIZE TBSTYLE_AUTOSIZE
#define BTNS_NOPREFIX TBSTYLE_NOPREFIX
#define BTNS_SHOWTEXT 0x0040
#define BTNS_WHOLEDROPDOWN 0x0080

// From here on the styles belong to the whole bar and are part of its window style. The ones above
// fit in a byte because they are stored in a button's fsStyle, which cannot hold 0x0100 or more.
#define TBSTYLE_TOOLTIPS 0x0100
#define TBSTYLE_WRAPABLE 0x0200
#define TBSTYLE_ALTDRAG 0x0400
#define TBSTYLE_FLAT 0x0800
#define TBSTYLE_LIST 0x1000
#define TBSTYLE_CUSTOMERASE 0x2000
#define TBSTYLE_REGISTERDROP 0x4000
#define TBSTYLE_TRANSPARENT 0x8000

#define TBSTYLE_EX_DRAWDDARROWS 0x00000001
// With TBSTYLE_LIST, shows text beside only those buttons that have BTNS_SHOWTEXT; the text of the
// others can still serve as their tip.
#define TBSTYLE_EX_MIXEDBUTTONS 0x00000008
#define TBSTYLE_EX_HIDECLIPPEDBUTTONS 0x00000010
#define TBSTYLE_EX_DOUBLEBUFFER 0x00000080

#define TBSTATE_CHECKED 0x01
#define TBSTATE_PRESSED 0x02
// Enabled is a bit that must be present, so a state of 0 is a disabled button. A state is written
// as a whole: to tick an enabled button send TBSTATE_ENABLED | TBSTATE_CHECKED (0x05), since 0x01
// alone disables it.
#define TBSTATE_ENABLED 0x04
#define TBSTATE_HIDDEN 0x08
#define TBSTATE_INDETERMINATE 0x10
#define TBSTATE_WRAP 0x20
#define TBSTATE_ELLIPSES 0x40
#define TBSTATE_MARKED 0x80

// 32 bytes on a 64-bit system: the reserved bytes pad the pointer-sized fields.
struct TBBUTTON {
    // An image index, except in a separator (TBSTYLE_SEP), where it is the width in pixels.
    int iBitmap;
    int idCommand;
    BYTE fsState;
    BYTE fsStyle;
    // Two ints and two bytes make 10, and these 6 bring dwData to offset 16, a multiple of 8. With
    // the two 8-byte fields that gives the 32 bytes.
    BYTE bReserved[6];
    DWORD_PTR dwData;
    INT_PTR iString;  // a string index or a text pointer
};
using LPTBBUTTON = TBBUTTON*;
using LPCTBBUTTON = const TBBUTTON*;

#define TBIF_IMAGE 0x00000001
#define TBIF_TEXT 0x00000002
#define TBIF_STATE 0x00000004
#define TBIF_STYLE 0x00000008
#define TBIF_LPARAM 0x00000010
#define TBIF_COMMAND 0x00000020
#define TBIF_SIZE 0x00000040
// Makes the message's wParam a position on the bar; without this bit it is a command id.
#define TBIF_BYINDEX 0x80000000

// 48 bytes on a 64-bit system.
struct TBBUTTONINFOW {
    // Set to sizeof(TBBUTTONINFOW). The fields up to cx take 20 bytes, padding brings lParam to
    // 24, and cchText ends at 44, which rounds up to 48.
    UINT cbSize;
    DWORD dwMask;
    int idCommand;
    int iImage;
    BYTE fsState;
    BYTE fsStyle;
    WORD cx;
    DWORD_PTR lParam;
    LPWSTR pszText;
    int cchText;
};
using LPTBBUTTONINFOW = TBBUTTONINFOW*;

// Numbers from WM_USER up have a meaning per window class: WM_USER + 1 is this message,
// TTM_ACTIVATE and PBM_SETRANGE alike. Sending one to the wrong kind of control does something
// else instead of failing.
#define TB_ENABLEBUTTON (WM_USER + 1)
#define TB_CHECKBUTTON (WM_USER + 2)
#define TB_PRESSBUTTON (WM_USER + 3)
#define TB_HIDEBUTTON (WM_USER + 4)
#define TB_INDETERMINATE (WM_USER + 5)
#define TB_ISBUTTONENABLED (WM_USER + 9)
#define TB_ISBUTTONCHECKED (WM_USER + 10)
#define TB_ISBUTTONPRESSED (WM_USER + 11)
#define TB_ISBUTTONHIDDEN (WM_USER + 12)
#define TB_SETSTATE (WM_USER + 17)
#define TB_GETSTATE (WM_USER + 18)
// Takes a position, not a command id; TB_COMMANDTOINDEX converts one to the other. Positions
// behind the deleted button drop by one.
#define TB_DELETEBUTTON (WM_USER + 22)
#define TB_GETBUTTON (WM_USER + 23)
#define TB_BUTTONCOUNT (WM_USER + 24)
#define TB_COMMANDTOINDEX (WM_USER + 25)
#define TB_GETITEMRECT (WM_USER + 29)
// Tells the bar the caller's sizeof(TBBUTTON); Win32 wants it sent before the first button is
// added.
#define TB_BUTTONSTRUCTSIZE (WM_USER + 30)
#define TB_SETBUTTONSIZE (WM_USER + 31)
#define TB_SETBITMAPSIZE (WM_USER + 32)
#define TB_AUTOSIZE (WM_USER + 33)
#define TB_GETTOOLTIPS (WM_USER + 35)
#define TB_SETTOOLTIPS (WM_USER + 36)
#define TB_SETPARENT (WM_USER + 37)
#define TB_GETROWS (WM_USER + 40)
#define TB_SETCMDID (WM_USER + 42)
#define TB_SETIMAGELIST (WM_USER + 48)
#define TB_GETIMAGELIST (WM_USER + 49)
#define TB_GETRECT (WM_USER + 51)
#define TB_SETHOTIMAGELIST (WM_USER + 52)
#define TB_GETHOTIMAGELIST (WM_USER + 53)
#define TB_SETDISABLEDIMAGELIST (WM_USER + 54)
#define TB_GETDISABLEDIMAGELIST (WM_USER + 55)
#define TB_SETSTYLE (WM_USER + 56)
#define TB_GETSTYLE (WM_USER + 57)
#define TB_GETBUTTONSIZE (WM_USER + 58)
#define TB_GETBUTTONINFOW (WM_USER + 63)
#define TB_SETBUTTONINFOW (WM_USER + 64)
#define TB_INSERTBUTTONW (WM_USER + 67)
#define TB_ADDBUTTONSW (WM_USER + 68)
#define TB_HITTEST (WM_USER + 69)
#define TB_GETHOTITEM (WM_USER + 71)
#define TB_SETHOTITEM (WM_USER + 72)
#define TB_MOVEBUTTON (WM_USER + 82)
#define TB_GETMAXSIZE (WM_USER + 83)
#define TB_SETEXTENDEDSTYLE (WM_USER + 84)
#define TB_GETEXTENDEDSTYLE (WM_USER + 85)
#define TB_GETBUTTONINFO TB_GETBUTTONINFOW
#define TB_SETBUTTONINFO TB_SETBUTTONINFOW
#define TB_INSERTBUTTON TB_INSERTBUTTONW
#define TB_ADDBUTTONS TB_ADDBUTTONSW

#define TBN_FIRST (0u - 700u)
#define TBN_DROPDOWN (TBN_FIRST - 10)
#define TBN_HOTITEMCHANGE (TBN_FIRST - 13)
// Answers to TBN_DROPDOWN: the first means the owner dealt with the arrow, the second that it did
// not, and the third that the click should act as an ordinary press.
#define TBDDRET_DEFAULT 0
#define TBDDRET_NODEFAULT 1
#define TBDDRET_TREATPRESSED 2

struct NMTOOLBARW {
    NMHDR hdr;
    int iItem;
    TBBUTTON tbButton;
    int cchText;
    LPWSTR pszText;
    // The button's rectangle in the bar's client coordinates; map it to the screen before placing
    // a menu under it.
    RECT rcButton;
};
using LPNMTOOLBARW = NMTOOLBARW*;
using NMTOOLBAR = NMTOOLBARW;

// ---- Tool tips "tooltips_class32" ----

#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02
#define TTS_NOANIMATE 0x10
#define TTS_NOFADE 0x20
#define TTS_BALLOON 0x40

// Says that uId is a window handle and the tool is that whole window, so `rect` is not used.
// Without it uId is a number chosen by the owner and `rect` marks an area of hwnd.
#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_RTLREADING 0x0004
// Lets the tip watch the tool window's mouse messages itself. Without this flag the owner must
// pass them on with TTM_RELAYEVENT or no tip appears.
#define TTF_SUBCLASS 0x0010
#define TTF_TRACK 0x0020
#define TTF_ABSOLUTE 0x0080
#define TTF_TRANSPARENT 0x0100

#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3

struct TTTOOLINFOW {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    // Together with hwnd this identifies the tool, so later messages that change or delete it must
    // give the same pair.
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPWSTR lpszText;  // text, MAKEINTRESOURCE string id of hinst, or LPSTR_TEXTCALLBACKW
    LPARAM lParam;
    void* lpReserved;
};
using TOOLINFOW = TTTOOLINFOW;
using LPTOOLINFOW = TTTOOLINFOW*;

#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_TRACKACTIVATE (WM_USER + 17)
#define TTM_TRACKPOSITION (WM_USER + 18)
#define TTM_SETTIPBKCOLOR (WM_USER + 19)
#define TTM_SETTIPTEXTCOLOR (WM_USER + 20)
#define TTM_GETDELAYTIME (WM_USER + 21)
#define TTM_GETTIPBKCOLOR (WM_USER + 22)
#define TTM_GETTIPTEXTCOLOR (WM_USER + 23)
// Setting a width also turns on line breaks; a tip without one stays on a single line.
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_GETMAXTIPWIDTH (WM_USER + 25)
#define TTM_SETMARGIN (WM_USER + 26)
#define TTM_GETMARGIN (WM_USER + 27)
#define TTM_POP (WM_USER + 28)
#define TTM_UPDATE (WM_USER + 29)
#define TTM_POPUP (WM_USER + 34)
#define TTM_ADDTOOLW (WM_USER + 50)
#define TTM_DELTOOLW (WM_USER + 51)
#define TTM_NEWTOOLRECTW (WM_USER + 52)
#define TTM_GETTOOLINFOW (WM_USER + 53)
#define TTM_SETTOOLINFOW (WM_USER + 54)
#define TTM_GETTEXTW (WM_USER + 56)
#define TTM_UPDATETIPTEXTW (WM_USER + 57)
#define TTM_ADDTOOL TTM_ADDTOOLW
#define TTM_DELTOOL TTM_DELTOOLW
#define TTM_NEWTOOLRECT TTM_NEWTOOLRECTW
#define TTM_GETTOOLINFO TTM_GETTOOLINFOW
#define TTM_UPDATETIPTEXT TTM_UPDATETIPTEXTW

#define TTN_FIRST (0u - 520u)
#define TTN_GETDISPINFOW (TTN_FIRST - 10)
// The older name of the same code, so a handler cannot have separate cases for both.
#define TTN_NEEDTEXTW TTN_GETDISPINFOW
#define TTN_SHOW (TTN_FIRST - 1)
#define TTN_POP (TTN_FIRST - 2)
#define TTN_GETDISPINFO TTN_GETDISPINFOW
#define TTN_NEEDTEXT TTN_NEEDTEXTW

// The tip's text request: answer with lpszText (a text, or a string id of hinst) or by
// filling szText (at most 80 characters).
struct NMTTDISPINFOW {
    NMHDR hdr;
    // The text must outlive the handler, as the tip reads it after the handler has returned; a
    // local buffer will not do. Short text made on the spot belongs in szText, which is part of
    // the structure.
    LPWSTR lpszText;
    WCHAR szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};
using LPNMTTDISPINFOW = NMTTDISPINFOW*;
using TOOLTIPTEXTW = NMTTDISPINFOW;

// ---- Tab "SysTabControl32" ----

#define TCS_BUTTONS 0x0100
#define TCS_MULTILINE 0x0200
#define TCS_FIXEDWIDTH 0x0400
#define TCS_FOCUSNEVER 0x8000
#define TCS_TOOLTIPS 0x4000
#define TCS_OWNERDRAWFIXED 0x2000

#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
// The bit values differ from the other controls': LVIF_PARAM and TVIF_PARAM are 0x0004, and 0x0008
// is the state bit there. Do not mix the prefixes.
#define TCIF_PARAM 0x0008
#define TCIF_STATE 0x0010

struct TCITEMW {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};
using LPTCITEMW = TCITEMW*;
using TCITEM = TCITEMW;

#define TCHT_NOWHERE 0x0001
#define TCHT_ONITEMICON 0x0002
#define TCHT_ONITEMLABEL 0x0004
#define TCHT_ONITEM (TCHT_ONITEMICON | TCHT_ONITEMLABEL)

// Unlike the other hit-test structures this has no item field: the tab's index is the result of
// TCM_HITTEST, -1 for none.
struct TCHITTESTINFO {
    POINT pt;
    UINT flags;
};

#define TCM_FIRST 0x1300
#define TCM_GETIMAGELIST (TCM_FIRST + 2)
#define TCM_SETIMAGELIST (TCM_FIRST + 3)
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
// Changing the tab this way sends neither TCN_SELCHANGING nor TCN_SELCHANGE, so the caller has to
// switch the page itself.
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_HITTEST (TCM_FIRST + 13)
// Converts between the control's full rectangle and the area for the page: wParam TRUE goes from
// page to control, FALSE from control to page.
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_GETROWCOUNT (TCM_FIRST + 44)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCM_SETCURFOCUS (TCM_FIRST + 48)
#define TCM_GETITEMW (TCM_FIRST + 60)
#define TCM_SETITEMW (TCM_FIRST + 61)
#define TCM_INSERTITEMW (TCM_FIRST + 62)
#define TCM_GETITEM TCM_GETITEMW
#define TCM_SETITEM TCM_SETITEMW
#define TCM_INSERTITEM TCM_INSERTITEMW

#define TCN_FIRST (0u - 550u)
#define TCN_KEYDOWN (TCN_FIRST - 0)
#define TCN_SELCHANGE (TCN_FIRST - 1)
// Comes before TCN_SELCHANGE, while the old tab is still current, and a TRUE answer keeps it. Save
// the old page here and show the new one on TCN_SELCHANGE.
#define TCN_SELCHANGING (TCN_FIRST - 2)

// ---- Up-down "msctls_updown32" ----

#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
// Takes the window just before it in z-order as the buddy, so the order in which the controls are
// created matters.
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080

// The limit of a signed 16-bit word, because UDM_SETRANGE packs both ends into one LPARAM with the
// maximum in the low word. Wider ranges need UDM_SETRANGE32.
#define UD_MAXVAL 0x7fff
#define UD_MINVAL (-UD_MAXVAL)

#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETBASE (WM_USER + 109)
#define UDM_GETBASE (WM_USER + 110)
// The minimum is in wParam and the maximum in lParam. A maximum below the minimum is allowed and
// reverses the arrows, so that up lowers the value.
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)

#define UDN_FIRST (0u - 721u)
// Sent before the position changes, so iPos is still the old value: 10 with an iDelta of 1 is
// about to become 11. The handler may alter iDelta, or answer non-zero to stop the change.
#define UDN_DELTAPOS (UDN_FIRST - 1)

struct NMUPDOWN {
    NMHDR hdr;
    int iPos;
    int iDelta;
};
using LPNMUPDOWN = NMUPDOWN*;

// ---- Progress bar "msctls_progress32" ----

#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04

// Packs the minimum in the low word and the maximum in the high word, the reverse of UDM_SETRANGE,
// so 0 to 100 is MAKELPARAM(0, 100).
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
// Advances by the amount set with PBM_SETSTEP and starts over once it passes the maximum, whereas
// PBM_DELTAPOS stops at the end of the range.
#define PBM_STEPIT (WM_USER + 5)
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
#define PBM_SETBARCOLOR (WM_USER + 9)
// The shared message 0x2001, not one of the WM_USER numbers around it.
#define PBM_SETBKCOLOR CCM_SETBKCOLOR

struct PBRANGE {
    // PBM_GETRANGE fills both ends through a pointer to this; its result carries just one end,
    // chosen by wParam.
    int iLow;
    int iHigh;
};

namespace trm {

// Registers the common control classes (done once when the library loads; kept across resets).
void RegisterCommonControls();

}  // namespace trm
