// The wizard's fitting-types step: the reference table's rows read from the platform database
// into a two-level tree, sorted by caption, and a code chosen from a menu written back into the
// row's name.
#include "routepagetypes.h"

#include <string>

#include "fittings/fitcatalog.h"
#include "resource.h"
#include "routecmd.h"
#include "routewiz.h"
#include "tmtyp/context.h"
#include "tmtyp/database.h"
#include "win/strings.h"
#include "win/commctrl.h"
#include "win/dialog.h"
#include "win/menu.h"
#include "win/module.h"

namespace {

constexpr UINT kTreeStyle = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | 0x8000;  // no horizontal scroll
// Marks a top-level item's lParam in its upper 16 bits, with the row index below. Row 2 gives
// 0xFFFF0002, while item 3 under it gives 0x00020003. Row indexes must stay below 0xFFFF, or a
// child's value would look like a tagged one.
constexpr LPARAM kConnectionTypeTag = 0xFFFF0000;
constexpr INT kMaxItemText = 255;

// Categories kept in the table but not offered here.
bool IsHiddenCategory(INT code) {
    return code == 27 || (code >= 38 && code <= 41);
}

// The decimal code in a row's name; 0 for no number or one above `limit`.
INT CodeOf(ITmDbNode* row, INT limit) {
    TrmStringW name;
    row->getName(name);
    const UINT code = static_cast<UINT>(name.ToInt());
    // Comparing as unsigned also catches negative numbers: -1 turns into 4294967295, which is
    // above the limit and gives 0.
    return code > static_cast<UINT>(limit) ? 0 : static_cast<INT>(code);
}

// Insertion sort by adjacent swaps. The strict comparison keeps records with equal names in their
// loaded order, and lists of zero or one record pass through untouched.
template <class RECORD>
void SortByName(TrmArray<RECORD>& records) {
    for (INT i = 1; i < records.GetSize(); ++i)
        for (INT j = i; j > 0 && lstrcmpW(records.ElementAt(j - 1).name.GetString(),
                                          records.ElementAt(j).name.GetString()) > 0; --j) {
            RECORD swap = records.ElementAt(j);
            records.ElementAt(j) = records.ElementAt(j - 1);
            records.ElementAt(j - 1) = swap;
        }
}

// The platform database with a reference of the caller's own.
TObjPtr<ITmDatabase> Database() {
    TObjPtr<ITmDatabase> database;
    // Without a context the holder stays null, so callers test database.p before using it.
    if (gpTmContext)
        database.Attach(gpTmContext->getDatabase());
    return database;
}

// A node handed out with a reference, released with the holder.
TObjPtr<ITmDbNode> Held(ITmDbNode* node) {
    TObjPtr<ITmDbNode> held;
    held.Attach(node);
    return held;
}

}  // namespace

FittingTypesPage::~FittingTypesPage() {
    // DestroyWindow sends WM_DESTROY before it returns, so OnDestroy can still run while the
    // page's members exist.
    if (IsWindow(window))
        DestroyWindow(window);
}

INT ShowFittingTypesPage(FittingTypesPage& page, trmCmdPiping* command, HWND parent) {
    return CreateWizardPage(page, IDD_RW_TYPES_PAGE, command, parent, FittingTypesPage::FittingTypesPageProc);
}

INT_PTR CALLBACK FittingTypesPage::FittingTypesPageProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
    auto* page = WizardPageRecord<FittingTypesPage>(window, message, lParam);
    if (message == WM_INITDIALOG) {
        page->OnInitDialog();
        // FALSE tells the dialog manager not to set the keyboard focus itself.
        return FALSE;
    }
    // A dialog procedure gets messages such as WM_SETFONT before WM_INITDIALOG, when there may be
    // no page record yet.
    if (!page)
        return FALSE;
    switch (message) {
    case WM_DESTROY: page->OnDestroy(); break;
    case WM_SIZE: page->OnSize(); break;
    // lParam goes along with the header because tree notifications carry a larger structure that
    // merely begins with NMHDR.
    case WM_NOTIFY: page->OnNotify(*reinterpret_cast<NMHDR*>(lParam), lParam); break;
    default: break;
    }
    return FALSE;
}

// A right press selects the item under the cursor before the tree's own handling.
LRESULT CALLBACK FittingTypesPage::FittingTypesTreeProc(HWND tree, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* page = reinterpret_cast<FittingTypesPage*>(GetWindowLongPtrW(tree, GWLP_USERDATA));
    if (message == WM_RBUTTONDOWN) {
        TVHITTESTINFO hit{};
        hit.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        const auto selected = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
        // A tree view does not move its selection on a right press by itself. Selecting here
        // raises TVN_SELCHANGEDW, so selectedItem is already up to date when NM_RCLICK opens the
        // menu. A press over no item keeps the current selection.
        if (item && item != selected)
            SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    }
    return CallWindowProcW(reinterpret_cast<WNDPROC>(page->oldTreeProc), tree, message, wParam, lParam);
}

void FittingTypesPage::OnInitDialog() {
    tree = GetDlgItem(window, IDC_RW_TYPES_TREE);
    SetWindowLongW(tree, GWL_STYLE, GetWindowLongW(tree, GWL_STYLE) | static_cast<LONG>(kTreeStyle));
    // The page pointer must be stored before the procedure is replaced, since FittingTypesTreeProc
    // reads it from the user data and uses it on its first message.
    oldTreeData = SetWindowLongPtrW(tree, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    oldTreeProc = SetWindowLongPtrW(tree, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FittingTypesTreeProc));
    // A failed load leaves nodes empty; FillTree then returns -1 and the tree shows nothing.
    LoadNodes();
    FillTree();
    // Until a selection notification arrives, ChangeCode finds no item and returns -1.
    selectedItem = nullptr;
}

void FittingTypesPage::OnSize() {
    RECT client;
    GetClientRect(window, &client);
    SetWindowPos(tree, nullptr, gWizardMargin, gWizardMargin, client.right - gWizardWideMargin,
                 client.bottom - gWizardWideMargin, SWP_NOZORDER);
}

void FittingTypesPage::OnDestroy() {
    // WM_DESTROY reaches the page before its child windows are destroyed, so the tree still exists
    // here. Its own procedure goes back first: with the user data restored earlier,
    // FittingTypesTreeProc could take a foreign value for the page.
    if (oldTreeProc)
        SetWindowLongPtrW(tree, GWLP_WNDPROC, oldTreeProc);
    SetWindowLongPtrW(tree, GWLP_USERDATA, oldTreeData);
    oldTreeProc = oldTreeData = 0;
}

void FittingTypesPage::OnNotify(const NMHDR& header, LPARAM lParam) {
    if (header.hwndFrom != tree)
        return;
    // itemNew.hItem is null when the selection is cleared, which also blocks ChangeCode.
    if (header.code == TVN_SELCHANGEDW)
        selectedItem = reinterpret_cast<const NMTREEVIEWW*>(lParam)->itemNew.hItem;
    else if (header.code == NM_RCLICK)
        ChangeCode();
}

// ---------------------------------------------------------------------------------------------
// The rows

HRESULT FittingTypesPage::LoadNodes() {
    // Emptied before anything can fail, so an error return does not leave rows from an earlier
    // load.
    nodes.RemoveAll();
    TObjPtr<ITmDatabase> database = Database();
    TObjPtr<ITmDbNode> folder = Held(database.p ? database->openNode(kCatalogueFolder) : nullptr);
    if (!folder.p)
        ERRRET(E_FAIL);
    TObjPtr<ITmDbNode> table = Held(folder->getChild(kCatalogueTable));
    if (!table.p)
        ERRRET(E_FAIL);
    for (LONG i = 0; i < table->getChildCount(); ++i) {
        TObjPtr<ITmDbNode> row = Held(table->getChildAt(i));
        if (!row.p)
            ERRCONTINUE;
        FittingTypeNode node;
        node.code = CodeOf(row, kLastConnectionType);
        // The record's name field holds the caption, which is what gets sorted and shown; the
        // row's own name supplies just the code.
        row->getCaption(node.name);
        node.nodeId = row->getId();
        LoadItems(row, node.items);
        SortByName(node.items);
        nodes.Add(node);
    }
    // Sorting has to be finished before FillTree, because the tree items store indexes into these
    // arrays. Reordering them later would make ChangeCode write to the wrong row.
    SortByName(nodes);
    return S_OK;
}

void FittingTypesPage::LoadItems(ITmDbNode* row, TrmArray<FittingTypeItem>& items) {
    for (LONG j = 0; j < row->getChildCount(); ++j) {
        TObjPtr<ITmDbNode> child = Held(row->getChildAt(j));
        if (!child.p)
            ERRCONTINUE;
        FittingTypeItem item;
        item.code = CodeOf(child, kLastFittingCategory);
        child->getCaption(item.name);
        item.nodeId = child->getId();
        items.Add(item);
    }
}

TrmStringW FittingTypesPage::ItemText(const TrmStringW& caption, INT code, bool connectionType) const {
    TrmStringW codeText, text;
    if (connectionType)
        ConnectionTypeText(command->Catalogue(), codeText, code);
    else
        FittingCategoryText(command->Catalogue(), codeText, code);
    text.Format(u"%s [%s]", caption.GetString(), codeText.GetString());
    if (text.GetLength() <= kMaxItemText)
        return text;
    // The cut falls on the whole text, so a long caption loses the end of its bracketed code
    // first. A caption of 300 characters shows its first 255 and no code.
    const std::u16string cut(text.GetString(), kMaxItemText);
    return TrmStringW(cut.c_str());
}

INT FittingTypesPage::FillTree() {
    // With no rows this returns before the deletion below, so items already in the tree stay.
    if (!IsWindow(tree) || nodes.GetSize() == 0)
        return -1;
    SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    for (INT n = 0; n < nodes.GetSize(); ++n) {
        const FittingTypeNode& node = nodes.ElementAt(n);
        TrmStringW text = ItemText(node.name, node.code, true);
        TVINSERTSTRUCTW insert{};
        insert.hParent = TVI_ROOT;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM;
        // The control copies the text during the insert, so the local string may end with this
        // pass of the loop.
        insert.item.pszText = const_cast<LPWSTR>(text.GetString());
        insert.item.lParam = kConnectionTypeTag + n;
        const auto root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
        for (INT i = 0; i < node.items.GetSize(); ++i) {
            const FittingTypeItem& item = node.items.GetAt(i);
            // Hidden items are skipped in the tree but stay in the array, and i keeps counting. If
            // item 1 of three is hidden, the others still carry indexes 0 and 2.
            if (IsHiddenCategory(item.code))
                continue;
            TrmStringW itemText = ItemText(item.name, item.code, false);
            insert.hParent = root;
            insert.item.pszText = const_cast<LPWSTR>(itemText.GetString());
            // The row index sits above the lower 16 bits and the item index within them, so an
            // item index must stay below 0x10000 or it would spill into the row's part.
            insert.item.lParam = static_cast<LPARAM>(n) * 0x10000 + i;
            SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert));
        }
    }
    SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
    // Turning redraw back on does not repaint what changed meanwhile, so the whole tree is
    // invalidated.
    InvalidateRect(tree, nullptr, TRUE);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Changing a code

UINT FittingTypesPage::ChooseCode(bool connectionType, INT nodeCode) {
    const HMENU menu = CreatePopupMenu();
    TrmArray<UINT> codes;
    if (connectionType) {
        // Codes double as menu command ids. They start at 1 because TrackPopupMenu returns 0 when
        // the menu is dismissed.
        for (UINT code = 1; code <= static_cast<UINT>(kLastConnectionType); ++code)
            codes.Add(code);
    } else {
        // The choice for a fitting category depends on the code of the connection type above it.
        BuildAllowedCategories(command->Catalogue(), nodeCode, &codes);
    }
    for (INT i = 0; i < codes.GetSize(); ++i) {
        const INT code = static_cast<INT>(codes.GetAt(i));
        if (!connectionType && IsHiddenCategory(code))
            continue;
        TrmStringW text;
        if (connectionType)
            ConnectionTypeText(command->Catalogue(), text, code);
        else
            FittingCategoryText(command->Catalogue(), text, code);
        AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(code), text.GetString());
    }
    POINT at{};
    GetCursorPos(&at);
    // TPM_RETURNCMD makes the call wait and hand back the chosen id instead of posting WM_COMMAND
    // to the page.
    const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr));
    DestroyMenu(menu);
    return chosen;
}

INT FittingTypesPage::ChangeCode() {
    if (!selectedItem)
        return -1;
    TVITEMW item{};
    item.mask = TVIF_PARAM;
    item.hItem = selectedItem;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    const bool connectionType = (static_cast<ULONG_PTR>(item.lParam) & 0xFFFF0000) == kConnectionTypeTag;
    // Undoes the packing of FillTree: 0xFFFF0002 gives row 2, and 0x00020003 gives row 2 with item
    // 3. The item index computed next has no meaning for a connection type and is not used for
    // one.
    const INT nodeIndex = connectionType ? static_cast<INT>(item.lParam - kConnectionTypeTag)
                                         : static_cast<INT>(item.lParam / 0x10000);
    const INT itemIndex = static_cast<INT>(item.lParam % 0x10000);
    if (nodeIndex < 0 || nodeIndex >= nodes.GetSize())
        return -1;
    FittingTypeNode& node = nodes.ElementAt(nodeIndex);
    if (!connectionType && itemIndex >= node.items.GetSize())
        return -1;
    const UINT chosen = ChooseCode(connectionType, node.code);
    TrmStringW caption;
    // The database is written first. A dismissed menu or a row that cannot be fetched leaves both
    // the record in memory and the tree text as they were.
    if (!chosen || !WriteCode(connectionType ? node.nodeId : node.items.GetData()[itemIndex].nodeId, chosen, caption))
        return 0;
    INT& code = connectionType ? node.code : node.items.ElementAt(itemIndex).code;
    code = static_cast<INT>(chosen);
    TrmStringW text = ItemText(caption, code, connectionType);
    // The mask now names the text alone, so the item keeps the lParam that ties it to its record.
    item.mask = TVIF_TEXT;
    item.pszText = const_cast<LPWSTR>(text.GetString());
    SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return 0;
}

// The code goes into the row's name in the database; false when the row cannot be fetched.
bool FittingTypesPage::WriteCode(INT nodeId, UINT code, TrmStringW& caption) {
    TObjPtr<ITmDatabase> database = Database();
    TObjPtr<ITmDbNode> row = Held(database.p ? database->getNode(nodeId) : nullptr);
    if (!row.p)
        return false;
    TrmStringW name;
    // Plain decimal digits, the form CodeOf reads back on the next load.
    name.Format(u"%d", code);
    row->setName(name.GetString());
    row->update();
    // Read after the update, so the tree shows the caption the row has under its new name.
    row->getCaption(caption);
    return true;
}
