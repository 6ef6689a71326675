// ArmaturePage: step 3 of the route wizard. It lists the route's fitting categories with their
// catalogue parts and each part's status (Default, For exchange, Reserved), lets the user add,
// erase and edit parts, change a status, look at a part's picture in the preview window and
// read the pipeline's parameters; for weld pipelines the chosen bends fix the bend angles.
#pragma once

#include "routepreviewwnd.h"
#include "routewizpages.h"
#include "win/commctrl.h"

struct FittingCategory;
struct FittingReference;
struct PipelineSettings;
class TmParamList;
class ITmIfaceEB98CA4F;

// Statuses of a fitting reference and the tree icons that show them.
enum ReferenceStatus : INT {
    kStatusReserved = 0,
    kStatusDefault = 1,
    kStatusExchange = 2,
    kStatusUnusable = 4,
};
enum FittingIcon : INT {
    kIconCategory = 0,
    kIconCategoryNoDefault = 1,
    kIconReserved = 2,
    kIconExchange = 3,
    kIconDefault = 4,
    kIconUnusable = 5,
};
INT StatusIcon(INT status);

struct ArmaturePage : RouteWizardPage {
    ArmaturePage() = default;
    ~ArmaturePage();
    ArmaturePage(const ArmaturePage&) = delete;
    ArmaturePage& operator=(const ArmaturePage&) = delete;

    // Bend angles recomputed, the tree and the parameters refilled, the first category opened.
    void Reload();
    // Bend angles recomputed and the parameters refilled.
    void RefreshParameters();
    void FillTree();
    void FillParameters();
    // For a weld pipeline: the chosen bends' angles replace the pipeline's list when they
    // differ; true when it was replaced.
    bool UpdateBendAngles();
    void ChooseStatus(HTREEITEM item);
    void AddReference();
    void EraseReference();
    void EditParameters();
    // 1 when the joint record was saved into the reference, else 0.
    INT EditJointReference(FittingReference& reference);
    void RefreshPreview();

    PreviewWindow preview;
    bool previewOn = false;
    // The entry of the command's pipeline types that the route's pipeline kind names.
    INT typeIndex = -1;
    HWND tree = nullptr;
    HWND parameters = nullptr;
    HWND toolBar = nullptr;
    HTREEITEM selectedItem = nullptr;
    HIMAGELIST treeImages = nullptr;
    HIMAGELIST toolImages = nullptr;
    HIMAGELIST disabledImages = nullptr;
    COLORREF listBackground = RGB(210, 210, 210);
    COLORREF listText = RGB(0, 0, 0);
    // Tree notifications are ignored while the tree is refilled and after the page went.
    bool filling = true;

private:
    friend INT ShowArmaturePage(ArmaturePage& page, trmCmdPiping* command, HWND parent);
    static INT_PTR CALLBACK ArmaturePageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void OnDestroy();
    void OnSize();
    void OnShowWindow(bool shown);
    void OnNotify(const NMHDR& header, LPARAM lParam);
    void OnCommand(INT id);
    void OnSelectionChanged(HTREEITEM item);
    void OnPreviewClosed();
    void MeasureItem(MEASUREITEMSTRUCT& measure);
    void DrawItem(const DRAWITEMSTRUCT& draw);
    void DrawStatusItem(const DRAWITEMSTRUCT& draw);
    void DrawParameterRow(const DRAWITEMSTRUCT& draw);
    void SetUpParameterList();
    void SetUpTree();
    void TogglePreview();
    void AddParameterRow(UINT bit, UINT nameId, const TrmStringW& value);
    void AddChoiceRows();
    void ApplyStatus(INT categoryIndex, INT referenceIndex, INT icon);
    void SelectReference(INT categoryIndex, INT referenceIndex);
    bool CopyIntoCatalogue(FittingCategory& category, double& key);
    void EraseFromCatalogue(INT categoryIndex, INT referenceIndex);

    PipelineSettings& Settings();
    // The pipeline's entry of the command's catalogue; null when the step has none.
    PipelineSettings* CatalogueEntry();
    // The data of a tree item; false for none.
    bool ItemData(HTREEITEM item, LPARAM& data) const;
    // The category and reference of an item (reference -1 for a category node); false when
    // they are out of range.
    bool ItemIndices(HTREEITEM item, INT& categoryIndex, INT& referenceIndex);
};

INT ShowArmaturePage(ArmaturePage& page, trmCmdPiping* command, HWND parent);

// The children of an item; an item with the data among the start item and its following
// siblings (mode 0), the start item's children (mode 1) or its grandchildren (mode 2), or null.
INT CountTreeChildren(HWND tree, HTREEITEM item);
HTREEITEM FindTreeItemByParam(HWND tree, HTREEITEM start, LPARAM data, INT mode);

// The changed items of `current` against `saved`, matched by name; true when there is one.
bool CollectChangedParameters(const TmParamList& current, TmParamList& out, const TmParamList& saved);
// The part's saved data replaces what the reference's stream held; false when nothing was written.
bool SavePartInto(ITmIfaceEB98CA4F& part, FittingReference& reference);
