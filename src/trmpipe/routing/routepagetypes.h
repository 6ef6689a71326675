// FittingTypesPage: step 0 of the route wizard. It lists the rows of the catalogue's reference
// table as connection types with their fitting categories, each with the code stored in the
// row's name, and lets the maintainer of the catalogue change a code from a context menu.
#pragma once

#include "routewizpages.h"
#include "trmtempl.h"
#include "utb/trmstring.h"

struct ITmDbNode;

struct FittingTypeItem {
    TrmStringW name;
    INT code = 0;
    INT nodeId = 0;
};

struct FittingTypeNode {
    INT code = 0;
    TrmStringW name;
    TrmArray<FittingTypeItem> items;
    INT nodeId = 0;
};

struct FittingTypesPage : RouteWizardPage {
    FittingTypesPage() = default;
    ~FittingTypesPage();
    FittingTypesPage(const FittingTypesPage&) = delete;
    FittingTypesPage& operator=(const FittingTypesPage&) = delete;

    // 0, or E_FAIL when the catalogue folder or its table is missing.
    HRESULT LoadNodes();
    // 0, or -1 without a tree or rows.
    INT FillTree();
    // 0, or -1 without a selected item.
    INT ChangeCode();

    HWND tree = nullptr;
    TrmArray<FittingTypeNode> nodes;
    HTREEITEM selectedItem = nullptr;
    LONG_PTR oldTreeProc = 0;
    LONG_PTR oldTreeData = 0;

private:
    friend INT ShowFittingTypesPage(FittingTypesPage& page, trmCmdPiping* command, HWND parent);
    static INT_PTR CALLBACK FittingTypesPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK FittingTypesTreeProc(HWND tree, UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void OnSize();
    void OnDestroy();
    void OnNotify(const NMHDR& header, LPARAM lParam);
    void LoadItems(ITmDbNode* row, TrmArray<FittingTypeItem>& items);
    TrmStringW ItemText(const TrmStringW& caption, INT code, bool connectionType) const;
    UINT ChooseCode(bool connectionType, INT nodeCode);
    bool WriteCode(INT nodeId, UINT code, TrmStringW& caption);
};

INT ShowFittingTypesPage(FittingTypesPage& page, trmCmdPiping* command, HWND parent);
