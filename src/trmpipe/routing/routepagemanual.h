// ManualControlPage: step 4 of the route wizard. Its tool bars switch the piping command into
// the fitting modes, start the automatic builders, erase fittings or tubes and act on the
// selected point fitting; a check box suppresses the route's fittings; a pick in insert mode
// opens the owner-drawn menu of the fittings possible at the route point.
#pragma once

#include <3droute/routetypes.h>

#include "routewizpages.h"
#include "win/commctrl.h"

struct ManualControlPage : RouteWizardPage {
    ManualControlPage() = default;
    ~ManualControlPage();
    ManualControlPage(const ManualControlPage&) = delete;
    ManualControlPage& operator=(const ManualControlPage&) = delete;

    // The command's mode with its tool bar button pressed; the result of the graphics update.
    HRESULT SetMode(INT mode);
    // A new mode asked of the mode loop, the insert modes with their point markers.
    void SelectMode(INT mode);
    void UpdateButtons(bool selected);
    void UpdateWeldButtons();
    void ApplySuppressState();
    // The fitting chosen from the menu of a route point: its category code and reference key.
    bool ChooseFittingAtPoint(INT pointId, INT& category, double& key);

    HWND manualBar = nullptr;
    HWND automaticBar = nullptr;
    HIMAGELIST manualImages = nullptr;
    HIMAGELIST manualDisabledImages = nullptr;
    HIMAGELIST automaticImages = nullptr;
    HIMAGELIST automaticDisabledImages = nullptr;
    HIMAGELIST menuIcons = nullptr;
    TrmArray<FittingReference> menuReferences;

private:
    friend INT ShowManualControlPage(ManualControlPage& page, trmCmdPiping* command, HWND parent);
    static INT_PTR CALLBACK ManualControlPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void OnDestroy();
    void OnSize();
    void OnCommand(INT id);
    void OnSuppress();
    // The automatic builders and the operations on fittings and tubes of the piping command.
    void RunBuilder(INT id);
    void ShowMarkers(INT style);
    void HideMarkers();
    void CreateToolbars();
    void AddMenuEntries(HMENU menu, const TrmArray<UINT>& codes);
    void AddWeldEntries(HMENU menu, const TrmArray<UINT>& codes, INT segments);
    void AddSyntheticEntry(HMENU menu, UINT nameId, INT category, INT status);
    void AddMenuEntry(HMENU menu, const FittingReference& reference);
    void MeasureMenuItem(MEASUREITEMSTRUCT& measure);
    void DrawMenuItem(const DRAWITEMSTRUCT& draw);
};

INT ShowManualControlPage(ManualControlPage& page, trmCmdPiping* command, HWND parent);

// The icon of a fitting category in the point menu.
INT CategoryIcon(INT category);
