// The framework's wrappers of the common controls: image lists, list view, header, tree view,
// tab control, tool tips and tool bars. Each call is the control message it stands for.
#pragma once

#include "win/afxwin.h"
#include "win/commctrl.h"

// ---- Image lists ----

class CImageList : public CObject {
public:
    CImageList() = default;
    ~CImageList() override;  // destroys a list it holds
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    HIMAGELIST m_hImageList = nullptr;
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    operator HIMAGELIST() const { return m_hImageList; }
    static CImageList* FromHandle(HIMAGELIST list);  // temporary, never owns
    BOOL Attach(HIMAGELIST list);
    HIMAGELIST Detach();

    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // A strip of `cx` wide pictures from bitmap `bitmapId` (AfxFindResourceHandle), `mask` transparent.
    BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
    BOOL DeleteImageList();

    int GetImageCount() const;
    int Add(CBitmap* bitmap, COLORREF mask);
    int Add(CBitmap* bitmap, CBitmap* mask);
    int Add(HICON icon);
    BOOL Remove(int index);  // -1: all
    HICON ExtractIcon(int index);
    BOOL Draw(CDC* dc, int index, POINT point, UINT style);
    COLORREF SetBkColor(COLORREF color);
    BOOL SetOverlayImage(int image, int overlay);
    BOOL GetImageInfo(int index, IMAGEINFO* info) const;

    BOOL BeginDrag(int index, CPoint hotSpot);
    static BOOL DragEnter(CWnd* lock, CPoint point);
    static BOOL DragMove(CPoint point);
    static BOOL DragLeave(CWnd* lock);
    static void EndDrag();
};

// ---- List view and header ----

class CHeaderCtrl : public CWnd {
public:
    int GetItemCount() const;
    BOOL GetItem(int index, HDITEMW* item) const;
    BOOL SetItem(int index, HDITEMW* item);
    CImageList* SetImageList(CImageList* list);
    BOOL GetItemRect(int index, LPRECT rect) const;
};

class CListCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int InsertColumn(int column, const LVCOLUMNW* info);
    int InsertColumn(int column, LPCWSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    BOOL DeleteColumn(int column);
    BOOL GetColumn(int column, LVCOLUMNW* info) const;
    BOOL SetColumn(int column, const LVCOLUMNW* info);
    int GetColumnWidth(int column) const;
    BOOL SetColumnWidth(int column, int width);
    CHeaderCtrl* GetHeaderCtrl() const;  // a temporary object unless the header has its own

    int GetItemCount() const;
    int InsertItem(const LVITEMW* item);
    int InsertItem(int index, LPCWSTR text);
    int InsertItem(int index, LPCWSTR text, int image);
    int InsertItem(UINT mask, int index, LPCWSTR text, UINT state, UINT stateMask, int image, LPARAM param);
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    BOOL GetItem(LVITEMW* item) const;
    BOOL SetItem(const LVITEMW* item);
    BOOL SetItem(int index, int subItem, UINT mask, LPCWSTR text, int image, UINT state, UINT stateMask,
                 LPARAM param);
    BOOL SetItemText(int index, int subItem, LPCWSTR text);
    CString GetItemText(int index, int subItem) const;
    int GetItemText(int index, int subItem, LPWSTR buffer, int bufferMax) const;
    BOOL SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    BOOL SetItemState(int index, UINT state, UINT mask);
    UINT GetItemState(int index, UINT mask) const;
    int GetNextItem(int index, int flags) const;
    UINT GetSelectedCount() const;
    int SetSelectionMark(int index);
    int GetSelectionMark() const;
    BOOL EnsureVisible(int index, BOOL partialOk);
    int GetTopIndex() const;
    int GetCountPerPage() const;
    BOOL RedrawItems(int first, int last);
    BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data);

    int HitTest(LVHITTESTINFO* info) const;
    int HitTest(CPoint point, UINT* flags = nullptr) const;
    int SubItemHitTest(LVHITTESTINFO* info);
    BOOL GetItemRect(int index, LPRECT rect, UINT area) const;
    BOOL GetSubItemRect(int index, int subItem, int area, CRect& rect) const;
    BOOL Scroll(CSize size);

    CImageList* SetImageList(CImageList* list, int kind);  // the previous list, temporary
    CImageList* GetImageList(int kind) const;
    BOOL SetBkColor(COLORREF color);
    COLORREF GetBkColor() const;
    BOOL SetTextBkColor(COLORREF color);
    BOOL SetTextColor(COLORREF color);
    DWORD SetExtendedStyle(DWORD style);  // the previous style
    DWORD GetExtendedStyle() const;
    BOOL SetCallbackMask(UINT mask);
    UINT GetCallbackMask() const;

    // Owner-drawn lists (LVS_OWNERDRAWFIXED): the parent's WM_DRAWITEM and WM_MEASUREITEM come
    // here first. The list measures its rows when it is made and again when it is sized, given
    // a font or an image list, so a list subclassed after its creation is measured then.
    virtual void DrawItem(LPDRAWITEMSTRUCT draw);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT measure);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

// ---- Tree view ----

class CTreeCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    HTREEITEM InsertItem(const TVINSERTSTRUCTW* insert);
    HTREEITEM InsertItem(LPCWSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(LPCWSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(UINT mask, LPCWSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                         LPARAM param, HTREEITEM parent, HTREEITEM after);
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();
    UINT GetCount() const;

    BOOL GetItem(TVITEMW* item) const;
    BOOL SetItem(TVITEMW* item);
    CString GetItemText(HTREEITEM item) const;  // at most 255 characters
    BOOL SetItemText(HTREEITEM item, LPCWSTR text);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
    BOOL ItemHasChildren(HTREEITEM item) const;
    BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const;

    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetSelectedItem() const;
    BOOL SelectItem(HTREEITEM item);
    BOOL Expand(HTREEITEM item, UINT code);
    BOOL EnsureVisible(HTREEITEM item);
    HTREEITEM HitTest(CPoint point, UINT* flags = nullptr) const;
    HTREEITEM HitTest(TVHITTESTINFO* info) const;
    CImageList* SetImageList(CImageList* list, int kind);
    CImageList* GetImageList(int kind) const;
};

// ---- Tab control ----

class CTabCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    LONG InsertItem(int index, TCITEMW* item);
    LONG InsertItem(int index, LPCWSTR text);
    LONG InsertItem(int index, LPCWSTR text, int image);
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    BOOL GetItem(int index, TCITEMW* item) const;
    BOOL SetItem(int index, TCITEMW* item);
    int GetCurSel() const;
    int SetCurSel(int index);
    BOOL GetItemRect(int index, LPRECT rect) const;
    void AdjustRect(BOOL larger, LPRECT rect);
    int HitTest(TCHITTESTINFO* info) const;
    CImageList* SetImageList(CImageList* list);
};

// ---- Tool tips ----

class CToolTipCtrl : public CWnd {
public:
    // A topmost pop-up tip window owned by `parent` (TTS_NOPREFIX | TTS_ALWAYSTIP added).
    BOOL Create(CWnd* parent, DWORD style = 0);
    void Activate(BOOL activate);
    // Without a rectangle and id the tool is the window itself (TTF_IDISHWND | TTF_SUBCLASS);
    // a null text asks the owner (TTN_NEEDTEXTW).
    BOOL AddTool(CWnd* window, LPCWSTR text = nullptr, LPCRECT rect = nullptr, UINT_PTR id = 0);
    BOOL AddTool(CWnd* window, UINT textId, LPCRECT rect = nullptr, UINT_PTR id = 0);
    void DelTool(CWnd* window, UINT_PTR id = 0);
    int GetToolCount() const;
    void UpdateTipText(LPCWSTR text, CWnd* window, UINT_PTR id = 0);
    void RelayEvent(MSG* msg);
    void SetDelayTime(UINT delay);
    int SetMaxTipWidth(int width);
    void SetMargin(LPRECT rect);
    void SetTipBkColor(COLORREF color);
    void SetTipTextColor(COLORREF color);
    void Pop();
    void Update();

private:
    TTTOOLINFOW ToolInfo(CWnd* window, UINT_PTR id) const;
};

// ---- Tool bars ----

// Window styles of the framework's bars; they live apart from the window's own style bits.
#define CBRS_SIZE_FIXED 0x0002L
#define CBRS_TOOLTIPS 0x0010L
#define CBRS_FLYBY 0x0020L
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_BORDER_LEFT 0x0100L
#define CBRS_BORDER_TOP 0x0200L
#define CBRS_BORDER_RIGHT 0x0400L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_ALL 0x0040FFFFL
#define AFX_IDW_TOOLBAR 0xE800

// A button's style as the bar reports it: the button style in the low word, its state in the
// high word (with TBBS_DISABLED where the state lacks TBSTATE_ENABLED).
#define TBBS_BUTTON MAKELONG(TBSTYLE_BUTTON, 0)
#define TBBS_SEPARATOR MAKELONG(TBSTYLE_SEP, 0)
#define TBBS_CHECKBOX MAKELONG(TBSTYLE_CHECK, 0)
#define TBBS_GROUP MAKELONG(TBSTYLE_GROUP, 0)
#define TBBS_CHECKGROUP MAKELONG(TBSTYLE_CHECKGROUP, 0)
#define TBBS_CHECKED MAKELONG(0, TBSTATE_CHECKED)
#define TBBS_PRESSED MAKELONG(0, TBSTATE_PRESSED)
#define TBBS_DISABLED MAKELONG(0, TBSTATE_ENABLED)
#define TBBS_INDETERMINATE MAKELONG(0, TBSTATE_INDETERMINATE)
#define TBBS_HIDDEN MAKELONG(0, TBSTATE_HIDDEN)
#define TBBS_WRAPPED MAKELONG(0, TBSTATE_WRAP)

class CToolBarCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    CImageList* SetImageList(CImageList* list);
    CImageList* SetHotImageList(CImageList* list);
    CImageList* SetDisabledImageList(CImageList* list);
    BOOL AddButtons(int count, const TBBUTTON* buttons);
    BOOL InsertButton(int index, const TBBUTTON* button);
    BOOL DeleteButton(int index);
    BOOL MoveButton(UINT from, UINT to);
    int GetButtonCount() const;
    BOOL GetButton(int index, TBBUTTON* button) const;
    int CommandToIndex(UINT id) const;
    BOOL GetButtonInfo(int id, TBBUTTONINFOW* info) const;
    BOOL SetButtonInfo(int id, TBBUTTONINFOW* info);
    BOOL EnableButton(int id, BOOL enable = TRUE);
    BOOL CheckButton(int id, BOOL check = TRUE);
    BOOL HideButton(int id, BOOL hide = TRUE);
    BOOL IsButtonEnabled(int id) const;
    BOOL IsButtonChecked(int id) const;
    int GetState(int id) const;
    BOOL SetState(int id, UINT state);
    BOOL SetCmdID(int index, UINT id);
    BOOL SetButtonSize(CSize size);
    BOOL SetBitmapSize(CSize size);
    BOOL GetItemRect(int index, LPRECT rect) const;
    BOOL GetMaxSize(LPSIZE size) const;
    DWORD SetExtendedStyle(DWORD style);
    void AutoSize();
    // The window that gets the buttons' commands and notifications.
    void SetOwner(CWnd* owner);
};

class CToolBar : public CToolBarCtrl {
public:
    // `controlStyle` is the tool bar's own (TBSTYLE_FLAT ...); the CBRS_ bits of `style` are the
    // bar's, the rest the window's. CBRS_TOOLTIPS gives the buttons tips.
    BOOL CreateEx(CWnd* parent, DWORD controlStyle = TBSTYLE_FLAT,
                  DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect borders = CRect(),
                  UINT id = AFX_IDW_TOOLBAR);
    CToolBarCtrl& GetToolBarCtrl() { return *this; }
    DWORD GetBarStyle() const { return m_barStyle; }

    // One button per id, image i for the i-th button that is not a separator (id 0).
    BOOL SetButtons(const UINT* ids, int count);
    UINT GetButtonStyle(int index) const;
    void SetButtonStyle(int index, UINT style);
    void SetSizes(SIZE button, SIZE image);
    // The size the bar needs for its buttons (their wrapped rows included).
    virtual CSize CalcFixedLayout(BOOL stretch, BOOL horizontal);

private:
    DWORD m_barStyle = 0;
};
