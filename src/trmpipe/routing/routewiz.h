// RouteWizard: the modeless master window of the route wizard. It shows one of the five step
// pages at a time with Back, Next, OK, Cancel, Help and Warning, changes steps through the
// piping command's checks, and routes the keys typed while the host keeps the focus (undo and
// redo, Tab, Enter, typed numbers) to the routing page and the value panel.
#pragma once

#include "routecmd.h"
#include "routepagearmature.h"
#include "routepagedesign.h"
#include "routepagemanual.h"
#include "routepagesettings.h"
#include "routepagetypes.h"
#include "routevaluepanel.h"
#include "routewizpages.h"

// The wizard's steps.
enum RouteWizardStep : INT {
    kStepFittingTypes = 0,
    kStepPipelineSettings = 1,
    kStepRouting = 2,
    kStepArmature = 3,
    kStepPlaceFittings = 4,
    kStepCount = 5,
};

// Messages of the master window and of the pages it routes keys to.
enum RouteWizardMessage : UINT {
    kTypedKey = 2050,
    kKeyInEdit = 2051,
    kRelayout = 20597,
};

// The layout margins of every wizard window: twice and four times the dialog frame.
extern INT gWizardMargin;
extern INT gWizardWideMargin;
// The master window's minimum size, which the preview window follows.
extern INT gWizardMinWidth;
extern INT gWizardMinHeight;
// The side of the armature step's square preview: the master window's minimum height once it
// opened, 200 pixels before.
extern INT gWizardPreviewSize;

class RouteWizard : public IPipingWizard {
public:
    RouteWizard();
    // The wizard of a command; the window opens with Show.
    explicit RouteWizard(trmCmdPiping* command) : RouteWizard() { m_command = command; }
    ~RouteWizard() override;
    RouteWizard(const RouteWizard&) = delete;
    RouteWizard& operator=(const RouteWizard&) = delete;

    // IPipingWizard: what the piping command asks of its wizard.
    bool IsVisible() override;
    HWND Window() override { return m_window; }
    INT CurrentStep() override { return m_step; }
    bool UpdateWarningButton() override { return ShowWarningButton(); }
    void RefreshHistoryButtons(bool canUndo, bool canRedo) override;
    void RefreshRoutingPage(INT mode) override;
    void LeaveRoutingPageEdits() override { m_designPage.OnRadiusLeft(); }
    bool LockedText(INT lockButton, TrmStringW& text) override;
    void ShowTrackedValues(const TmGeVector3d& coordinates, double distance, double angle) override;
    void Show(INT step) override;
    void Destroy() override;
    bool ToolEnabled(INT id) override;
    bool ToolPressed(INT id) override;
    bool ToolsGrouped(INT firstId) override;
    void PressTool(INT id, bool pressed) override;
    void RunTool(INT id) override;
    void HideValuePanel() override;
    void ReloadFittingChoices(bool all) override;
    bool ChoosePointFittingKey(INT pointId, INT& code, double& key) override;
    void EndFittingSelection(bool selected) override;
    bool ShowValueText(const TrmStringW& text) override;
    bool ShowValueOfPick(const TrmStringW& text) override;

    // The window opened on a step for the command, owned by `owner`: -1 without a command.
    friend INT ShowRouteWizard(RouteWizard& wizard, trmCmdPiping* command, HWND owner, INT firstStep);

    // Shows the Warning button while a problem bit of the route is set; whether it is shown.
    bool ShowWarningButton();
    INT GoNext();
    INT GoBack();
    INT ShowStep();
    bool CanChangeStep(INT from, INT to);
    void ShowHelp();

    INT PreviousStep() const { return m_previousStep; }
    HWND NavigationBar() const { return m_navigationBar; }
    HWND HelpBar() const { return m_helpBar; }
    HWND PageWindow(INT step) const;
    DesignPage& RoutingPage() { return m_designPage; }
    ArmaturePage& ArmatureStepPage() { return m_armaturePage; }
    FittingTypesPage& TypesPage() { return m_typesPage; }
    ManualControlPage& PlaceFittingsPage() { return m_manualPage; }
    trmCmdPiping* Command() const { return m_command; }
    // The command's pipeline type at `index`, which is also its entry in the fitting catalogue;
    // null out of range.
    static PipelineSettings* PipelineEntry(trmCmdPiping& command, INT index);
    // The value panel's window while one is built; the key routing sends typed numbers there.
    HWND ValuePanelWindow() const override { return m_valuePanel; }
    void SetValuePanelWindow(HWND panel) { m_valuePanel = panel; }
    ValuePanel& Panel() { return m_panel; }

    // The keyboard hook: installed once while the master window exists.
    static bool InstallWizardKeyboardHook(RouteWizard* wizard);
    static bool RemoveWizardKeyboardHook();
    static LRESULT CALLBACK WizardKeyboardHookProc(int code, WPARAM key, LPARAM data);

private:
    static INT_PTR CALLBACK MasterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void KeepMinimumSize();
    void OnInitDialog();
    void OnDestroy();
    void OnCommand(INT id);
    void CreateSizeGrip();
    void CreateToolbars();
    void CreatePages();
    void Relayout();
    void FollowWithPreview();
    void EnableNavigation(bool back, bool next);
    bool EnterStep(INT step);
    bool EnterArmatureStep();
    void EnterPlaceFittingsStep();
    void RestoreFittingParts();
    void HostCurrentPage();
    void LeaveRoutingStep();
    void RefreshView();
    void RestoreVisibility();
    void ShowTitle();
    bool ChangeStep(INT target);
    bool FittingCodesEnabled() const { return m_fittingCodesEnabled; }
    // Key routing of the hook.
    bool RouteKey(WPARAM key, LPARAM data);
    bool RouteNumberKey(HWND focus, WPARAM key, LPARAM data);
    bool IsPageWindow(HWND window) const;

    HWND m_window = nullptr;
    INT m_step = kStepPipelineSettings;
    INT m_previousStep = kStepPipelineSettings;
    // The routing page's mode when the wizard last left that step; 0 before.
    INT m_routingMode = 0;
    FittingTypesPage m_typesPage;
    PipelineTypePage m_settingsPage;
    DesignPage m_designPage;
    ArmaturePage m_armaturePage;
    ManualControlPage m_manualPage;
    trmCmdPiping* m_command = nullptr;
    HWND m_navigationBar = nullptr;
    HWND m_helpBar = nullptr;
    HWND m_sizeGrip = nullptr;
    HIMAGELIST m_navigationImages = nullptr;
    HIMAGELIST m_helpImages = nullptr;
    INT m_minWidth = 0;
    INT m_minHeight = 0;
    bool m_shown = false;
    bool m_fittingCodesEnabled = false;
    HWND m_valuePanel = nullptr;
    ValuePanel m_panel;
};

INT ShowRouteWizard(RouteWizard& wizard, trmCmdPiping* command, HWND owner, INT firstStep);
