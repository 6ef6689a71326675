// DesignPage: the routing page of the route wizard. Its mode bar chooses the piping command's
// editing mode; the base-plane and axis buttons, the orthogonal or polar value edits with their
// measure (lock) buttons and the bending radius steer the tracked point; its tools show all
// frames and dimensions and undo or redo. The controls mirror the command's edit state.
#pragma once

#include "routewizpages.h"

class TrmStringW;

struct DesignPage : RouteWizardPage {
    DesignPage();
    ~DesignPage();
    DesignPage(const DesignPage&) = delete;
    DesignPage& operator=(const DesignPage&) = delete;

    // The five value edits (X, Y, Z, length, angle) take typed coordinates.
    static bool IsCoordinateEdit(INT controlId);

    // Switches the command to a mode and sets the controls for it; the command's UpdateCompass.
    bool SetMode(INT mode);
    // The controls for the mode the command is in now (the command switched it itself).
    bool ApplyMode(INT mode);
    void RefreshBending();
    void SyncWithEditState();
    void ShowCoordinates(double x, double y, double z);
    void ShowPolarValues(double length, double angle);
    void ShowBendRadius(double radius);
    // A radius left in the edit that the pipeline's least bend radius no longer takes gives way
    // to the radius the bends keep now.
    void FollowMinBendRadius();
    void ResetValues(bool keepRadius);
    // Leaving the bend radius edit: a text that is no radius is named and the kept radius shown.
    void OnRadiusLeft();
    void ReleaseMeasureButtons();
    void UpdateUndoRedo();
    void ToggleAllUcs();
    void ToggleAllDimensions();
    bool ChooseMode(INT mode);
    void UpdateDirection();
    // -1 for a kind not given: both not given reads the radios.
    void SetInputKind(INT orthogonal, INT polar);
    void SyncMeasureButtons();
    // A pressed lock (measure) button and the text of its edit, empty when the edit is disabled.
    bool LockedText(INT lockButton, TrmStringW& text);

    HWND measureBars[6] = {};
    HWND editX = nullptr, editY = nullptr, editZ = nullptr;
    HWND radiusEdit = nullptr;
    HWND lengthEdit = nullptr, angleEdit = nullptr;
    HWND planeBar = nullptr, directionBar = nullptr, toolsBar = nullptr, modeBar = nullptr;
    HIMAGELIST images[11] = {};
    HICON icons[9] = {};
    COLORREF textColour = 0;
    COLORREF warningColour = 0x000000FF;
    COLORREF backColour = 0xFFFFFF;
    HBRUSH backBrush = nullptr;
    BYTE turnAvailable = 0;
    BYTE bendingAvailable = 0;

private:
    friend INT ShowDesignPage(DesignPage& page, trmCmdPiping* command, HWND parent);
    static INT_PTR CALLBACK DesignPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void OnDestroy();
    void OnCommand(INT id, INT code);
    void CreateToolbars();
    void CreateIcons();
    void EnableModeButtons(INT mode);
    void SetModeControls(INT mode);
    void SetBuildingControls(bool routeEmpty);
    void SetMoveAlongAxisControls();
    void SetTurnControls();
    void SetBranchDirectionControls();
    void SetPickControls(INT mode);
    void SetIdleControls();
    void SaveControlState();
    void RestoreControlState();
    void OnPlane(INT id);
    void OnBendingCheck();
    void OnEnter();
    void OnMeasure(INT id);
    void OnRadiusChanged();
    bool ReadRadius(double& radius) const;
    void OnTypedKey(WPARAM key);
    void OnKeyInEdit(WPARAM key);
    LRESULT EditColour(HDC dc, HWND edit);
    // Control helpers.
    void Enable(HWND control, bool enable);
    void EnableItem(INT id, bool enable);
    void CheckItem(INT id, bool check);
    bool ItemChecked(INT id) const;
    // The number in a value edit (0 when the edit is disabled); false, with a message naming the
    // text, for a text that is no finite number.
    bool ReadValue(INT id, double& value) const;
    void EnableAxisButtons(bool x, bool y, bool z);
    void CheckAxisButtons(bool x, bool y, bool z);
    void EnablePlaneButtons(bool enable);
    void CheckPlaneButtons(INT plane);
    void EnableValueEdits(bool x, bool y, bool z, bool length, bool angle);
    HWND MeasureBarOf(INT lockButton) const;
    HWND EditOfLock(INT lockButton) const;
    INT LockOfEdit(HWND edit) const;
    double MinBendRadius() const;
    bool RouteEmpty() const;

    // The enabled and checked states kept while a temporary mode runs.
    struct ControlState {
        bool enabled[14] = {};
        bool checked[8] = {};
    };
    ControlState m_saved;
    INT m_shownMode = -1;
};

INT ShowDesignPage(DesignPage& page, trmCmdPiping* command, HWND parent);
