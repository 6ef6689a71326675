// ValuePanel: the route wizard's floating value panel. While the piping command tracks a
// distance, a split point or a route dimension, the panel shows the value, lets the user type
// and lock another one (previewed 100 ms after the last key), apply it, switch the side it is
// measured from, choose how a dimension change is carried out, or measure it in the drawing.
#pragma once

#include "utb/trmstring.h"
#include "win/window.h"

class trmCmdPiping;
struct MEASUREITEMSTRUCT;
struct DRAWITEMSTRUCT;

// The dimension edit choices, codes 6 to 14: the long caption (mode menu, tool tip) and the
// short one (drop-down button), and per group the widest short caption.
struct EditModeCaptions {
    static constexpr INT kFirstCode = 6;
    static constexpr INT kCodeCount = 9;
    static constexpr INT kGroupCount = 4;

    EditModeCaptions();
    const TrmStringW& Long(INT code) const { return longCaptions[code - kFirstCode]; }
    const TrmStringW& Short(INT code) const { return shortCaptions[code - kFirstCode]; }
    // The group of a code (points, corner, radius, dynamic).
    static INT GroupOf(INT code);

    TrmStringW longCaptions[kCodeCount];
    TrmStringW shortCaptions[kCodeCount];
    TrmStringW measureDistance;
    TrmStringW measureAngle;
    TrmStringW widest[kGroupCount];
};

struct ValuePanel {
    // Commands of the panel's tool bar; the lock button shares its id with "Measure distance".
    static constexpr INT kLockButton = 57842;
    static constexpr INT kSetValueButton = 1656;
    static constexpr INT kChangeSideButton = 1659;
    static constexpr INT kEditModeButton = 1676;

    ValuePanel() = default;
    ~ValuePanel();
    ValuePanel(const ValuePanel&) = delete;
    ValuePanel& operator=(const ValuePanel&) = delete;

    // Places the panel beside the cursor and shows it for the command's current mode; false
    // (hidden) when nothing can be edited there. With false it hides the panel.
    bool Show(bool show);
    // A tracked value; left alone while the lock button holds a typed one.
    void SetText(const TrmStringW& text);
    void Layout();
    void OnTimer(UINT_PTR id);
    void KillEditTimer(UINT_PTR id);
    bool Locked() const;
    // The typed value; false, with a message naming the text, for a text that is no finite number.
    bool TypedValue(double& value) const;
    bool LargestRadius(double& largest) const;
    bool RadiusFits(double radius) const;
    // While locked: true, with the typed text (empty when the edit is disabled).
    bool LockedText(TrmStringW& text) const;
    // The code the drop-down button shows for the current mode; 0 for none.
    INT ShownCode() const;

    HWND window = nullptr;
    HWND toolbar = nullptr;
    HWND edit = nullptr;
    trmCmdPiping* command = nullptr;
    HIMAGELIST imageList = nullptr;
    HICON measureIcon = nullptr;
    INT width = 0;
    INT height = 0;
    EditModeCaptions captions;
    INT groupWidth[EditModeCaptions::kGroupCount] = {};
    INT currentGroupWidth = 0;
    COLORREF menuColour = 0;
    COLORREF highlightColour = 0;
    COLORREF menuTextColour = 0;
    COLORREF highlightTextColour = 0;
    HBRUSH menuBrush = nullptr;
    HBRUSH highlightBrush = nullptr;
    UINT_PTR timerId = 0;
    UINT_PTR timerEvent = 100;

private:
    friend INT ShowValuePanel(ValuePanel& panel, trmCmdPiping* command, HWND parent);
    static INT_PTR CALLBACK ValuePanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void OnDestroy();
    void OnCommand(INT id, INT code);
    // Applies the typed value; a refused one leaves the value held in the panel.
    void OnSetValue();
    void ShowHeldValue();
    LRESULT OnNotify(NMHDR* header);
    void CreateToolbar();
    void MeasureCaptions();
    void SizeToolbar();
    void SizeToFit();
    bool ShowForSegment(INT mode, INT segmentId);
    bool ShowForDimension();
    void PlaceAtCursor();
    void LayoutDimension(INT editMode);
    void ShowCode(INT code);
    void ShowSideButtons(bool show, bool withModeButton);
    void StartTimer();
    void Redraw();
    void OnModeMenu();
    void ChooseCode(INT code);
    void OnNextEditMode();
    void OnMeasure();
    void OnTypedKey(WPARAM key);
    void OnEditKey(WPARAM key);
    void MeasureMenuItem(MEASUREITEMSTRUCT* item);
    void DrawMenuItem(const DRAWITEMSTRUCT* item);
    bool InMode(INT mode) const;
    INT TextWidth(const TrmStringW& text) const;
};

// -1 without a command; otherwise the panel's window is made, hidden, owned by `parent`; 0.
INT ShowValuePanel(ValuePanel& panel, trmCmdPiping* command, HWND parent);
