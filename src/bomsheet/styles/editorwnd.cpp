// The specification editor window: start (tool bar, menu, project controls), layout, command
// routing to the grid, the menu and tool-bar states, the "Change Partition" popup, passing record
// changes on to the project, and closing, which always ends in OK.
#include "editorwnd.h"

#include "bomsheetmodule.h"
#include "resource.h"
#include "spctooltips.h"
#include "tmtyp/context.h"
#include "tmtyp/kpx.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/projectlink.h"
#include "tmtyp/settings.h"
#include "trmspecification/spcentity.h"
#include "utb/dlgcenter.h"

namespace {

constexpr UINT kCmdClose = 32785;
constexpr UINT kCmdHelp = 57670;
constexpr UINT kCmdChangeTemplate = 32905;
constexpr UINT kCmdSettings = 32906;
constexpr UINT kCmdSettingsButton = 32784;
constexpr UINT kCmdRefresh = 32786;
constexpr UINT kCmdNumbering = 32787;
constexpr UINT kCmdSort = 32800;
constexpr UINT kCmdSecondSort = 32910;
constexpr UINT kCmdExportExcel = 32808;
constexpr UINT kCmdExportDrawing = 32813;
constexpr UINT kCmdExportProject = 32810;
constexpr UINT kCmdExportKordapex = 32809;
constexpr UINT kCmdAddMaterial = 32909;
constexpr UINT kCmdSelectFromKpx = 32773;
constexpr UINT kCmdAddLeader = 32900;
constexpr UINT kCmdAddToLeader = 32901;
constexpr UINT kCmdFindInDrawing = 32789;
constexpr UINT kCmdNewSheetYes = 32914;
constexpr UINT kCmdNewSheetNo = 32915;
constexpr UINT kCmdMainYes = 32917;
constexpr UINT kCmdMainNo = 32918;
// Commands of the "Change Partition" items: the item for partition index i has the ID 33000 + i,
// so index 3 gives 33003. BuildPartitionMenu assigns the IDs and UpdateSelectionStates checks
// items by them, so both must count from the same base.
constexpr UINT kFirstPartitionCmd = 33000;
constexpr UINT kLastPartitionCmd = 33100;
constexpr UINT kDoubleBuffer = 0x10000;
constexpr DWORD kDraftingBit = 0x400000;
constexpr LPCWSTR kUpdateMassBlock = u"Specification.bUpdateMass";
constexpr INT kServicePopup = 0;
constexpr INT kEditPopup = 1;

void Trace(const char* text) {
    TrmTraceA(text, kTrmKindError, kTrmColourError, __FILE__, __LINE__);
}

// The position of the item with this command in a popup; -1 when it has none.
int ItemPosition(CMenu* popup, UINT id) {
    for (int i = 0; popup && i < popup->GetMenuItemCount(); ++i) {
        if (popup->GetMenuItemID(i) == id)
            return i;
    }
    return -1;
}

}  // namespace

// The project link is made only in project mode. In document mode, or when creation fails, the
// window still opens and the methods that use the link check it first.
CBomsheet::CBomsheet(CWnd* parent) : CTrmDialog(IDD_SPECEDITOR, parent), m_session(u"SpcDlg") {
    if (!ProjectMode() || !gpTmObjManager)
        return;
    ITmObject* object = nullptr;
    if (SUCCEEDED(gpTmObjManager->createObject(&object, CLSID_TmProjectInteraction, 0)) && object) {
        // QueryInterface adds the reference that m_pProject keeps until the destructor; the
        // creation reference is dropped right after, whether or not the interface was found.
        object->QueryInterface(IID_ITmSpcProjectInteract, reinterpret_cast<void**>(&m_pProject));
        object->Release();
    }
}

CBomsheet::~CBomsheet() {
    if (m_pTree)
        m_pTree->Release();
    if (m_pProject)
        m_pProject->Release();
}

bool CBomsheet::ProjectMode() const {
    return !IsDocumentSpecificationMode();
}

// Attaches m_grid to its control. OnInitDialog relies on this when it changes the grid's style
// straight after the base class call.
void CBomsheet::DoDataExchange(CDataExchange* exchange) {
    CTrmDialog::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_SPCED_GRID, m_grid);
}

// ---------------------------------------------------------------------------------------------
// Start

BOOL CBomsheet::OnInitDialog() {
    CTrmDialog::OnInitDialog();
    m_grid.SetExtendedStyle(m_grid.GetExtendedStyle() | kDoubleBuffer);
    if (ProjectMode() && gpTmObjManager) {
        ITmObject* object = nullptr;
        // The tree of specification objects exists in project mode only. If it can't be created,
        // m_pTree stays null, and the later uses either test it or go through Tree(), which traces
        // the failure.
        if (SUCCEEDED(gpTmObjManager->createObject(&object, CLSID_TmSpecObjectsTree, 0)) && object) {
            object->QueryInterface(IID_ITmSpecObjectsTree, reinterpret_cast<void**>(&m_pTree));
            object->Release();
        }
        if (m_pTree) {
            m_pTree->initialise();
            m_pTree->setCallback(this);
            ::SetParent(m_pTree->getWindow(), m_hWnd);
            // LayOut returns before placing anything in project mode while m_pTree is null, so a
            // layout message that came earlier had no effect. The explicit call gives the tree and
            // the grid their first position.
            LayOut();
        }
    }
    // Asked at start and kept: UpdateSelectionStates takes the state of two menu items from this
    // member and doesn't ask the gate again.
    m_bPdmAvailable = gpKpxGate && gpKpxGate->isAvailable();
    m_session.SilenceBeep();
    if (!CreateControlToolTips(m_toolTips, *this))
        return FALSE;
    // The tool bar must exist before EditMenu runs, because that method also deletes a button from
    // it.
    CreateToolBar();
    EditMenu();
    ShowMassControls(false);
    BuildPartitionMenu();
    m_session.Enter(*this);
    // In document mode the specification has to be in the grid before the dialog opens, since
    // there is no tree to choose one from. Without it the window closes at once by the usual way
    // out. In project mode an empty grid is a normal start.
    if (!ProjectMode() && !m_grid.GetSpecification()) {
        OnCancel();
        return TRUE;
    }
    m_grid.SetViewMode(-1);
    m_grid.ShowTotalMass();
    ShowUpdateCheck();
    // SendMessageW is synchronous, so UpdateStates has finished before the next line runs.
    SendMessageW(m_hWnd, kMsgTableChanged, 0, 0);
    if (gpSmartDlgCenter)
        gpSmartDlgCenter->bindScriptGroup(m_hWnd, IDD_SPECEDITOR, 0, 0, 0, u"CommonScript", 0, 0, 0);
    // The placeholder only marks the grid's rectangle in the dialog template. LayOut can still
    // read that rectangle while the control is hidden, so it must be hidden and not destroyed.
    if (CWnd* place = GetDlgItem(IDC_SPCED_GRID_PLACE))
        place->ShowWindow(SW_HIDE);
    ShowMassControls(PlatformFlagsWord() != kDraftingBit);
    if (!ProjectMode()) {
        HideDocumentModeControls();
    } else {
        if (CWnd* splitter = GetDlgItem(IDC_SPCED_VERT_SPLITTER))
            splitter->ShowWindow(SW_SHOW);
        if (CWnd* hidden = GetDlgItem(IDC_SPCED_HIDDEN))
            hidden->ShowWindow(SW_HIDE);
        // With no specification the tree is given a null ID as the owner, and
        // EnableForSpecification shows the warning in place of the grid.
        CSpecification* specification = m_grid.GetSpecification();
        if (m_pTree)
            m_pTree->showOwner(specification ? specification->GetOwnerId() : trmWorkID());
        EnableForSpecification(specification != nullptr);
    }
    if (!gpSmartDlgCenter || FAILED(gpSmartDlgCenter->activateDialog(m_hWnd, IDD_SPECEDITOR, u"CommonScript"))) {
        Trace("Error: cant active smart dialog control center.");
        return FALSE;
    }
    return TRUE;
}

void CBomsheet::CreateToolBar() {
    // A failed Create leaves the tool bar without a window. The window lives on without it, which
    // is why later code tests GetSafeHwnd before it touches a button.
    if (!m_toolBar.Create(this, IDC_SPCED_TOOLBAR, IDR_SPCED_TOOLBAR)) {
        Trace("LOGERRIF vodor, expr:!m_wndToolBar.Create(this,IDC_TOOLBAR,ID_SPECIFICATIONTB) ");
        return;
    }
    if (!m_toolBar.LoadIDR(IDR_SPCED_TOOLBAR, RGB(192, 192, 192), IDB_SPCED_TOOLBAR_DISABLED, RGB(192, 192, 192)))
        Trace("LOGERRIF vodor, expr:!m_wndToolBar.LoadIDR(ID_SPECIFICATIONTB,RGB(192,192,192),ID_SPCTBDIS,RGB(192,192,192)) ");
    EditToolBar();
    m_toolBar.UpdatePosition();
}

// Fits the loaded tool bar to the mode and platform. Each deletion shifts the buttons to its
// right, so indexes are looked up again by command instead of being kept across steps. Commands
// that aren't on the bar are skipped by the lambda.
void CBomsheet::EditToolBar() {
    auto remove = [&](UINT id) {
        const int index = m_toolBar.CommandToIndex(id);
        if (index >= 0)
            m_toolBar.DeleteButton(index);
    };
    remove(kCmdAddToLeader);
    remove(kCmdRefresh);
    // "Do numbering" goes beside the sorting buttons; the separator after its old place goes.
    const int numbering = m_toolBar.CommandToIndex(kCmdNumbering);
    if (numbering >= 0) {
        // The right-hand neighbour goes first, while the index of the numbering button still
        // holds. The target index is looked up after that deletion, so it already allows for the
        // shift: a sorting button at 12 is found at 11 if the deleted separator stood before it.
        m_toolBar.DeleteButton(numbering + 1);
        m_toolBar.MoveButton(static_cast<UINT>(numbering), static_cast<UINT>(m_toolBar.CommandToIndex(kCmdSecondSort)));
    }
    // One sorting button stays in either case, and it always ends with the command kCmdSort. In
    // display mode 2 that is the original button; otherwise the second one stays and takes over
    // the ID. Afterwards kCmdSecondSort is no longer found on the bar, so the numbering move
    // above, which uses it as its target, has to come first.
    if (gpTmContext && gpTmContext->getDisplayMode() == 2) {
        remove(kCmdSecondSort);
    } else {
        remove(kCmdSort);
        m_toolBar.SetCmdID(m_toolBar.CommandToIndex(kCmdSecondSort), kCmdSort);
    }
    if (!ProjectMode()) {
        remove(kCmdAddLeader);
        const int find = m_toolBar.CommandToIndex(kCmdFindInDrawing);
        if (find >= 0) {
            // Deleted from right to left so that the first deletion doesn't move the second: with
            // the button at 9, index 10 goes and then 9.
            m_toolBar.DeleteButton(find + 1);
            m_toolBar.DeleteButton(find);
        }
    }
    if (PlatformFlagsWord() & kDraftingBit)
        remove(kCmdAddMaterial);
}

// Takes out the menu items that don't apply, or does nothing if either popup is missing. The
// direct export items are removed by position because the nested popup holds the same commands,
// and a search by command could reach into it. Their positions are worked out one at a time, since
// the first removal shifts the second item.
void CBomsheet::EditMenu() {
    CMenu* menu = GetMenu();
    CMenu* service = menu ? menu->GetSubMenu(kServicePopup) : nullptr;
    CMenu* edit = menu ? menu->GetSubMenu(kEditPopup) : nullptr;
    if (!service || !edit)
        return;
    // GetSubMenu gives null for plain items, so only the nested popups are searched for the
    // project export command.
    for (int i = 0; i < service->GetMenuItemCount(); ++i) {
        if (CMenu* exports = service->GetSubMenu(i))
            exports->DeleteMenu(kCmdExportProject, MF_BYCOMMAND);
    }
    service->DeleteMenu(kCmdRefresh, MF_BYCOMMAND);
    // The direct export items go; the "Export" popup keeps the same commands.
    for (UINT id : {kCmdExportExcel, kCmdExportDrawing})
        service->RemoveMenu(static_cast<UINT>(ItemPosition(service, id)), MF_BYPOSITION);
    if (PlatformFlagsWord() & kDraftingBit) {
        for (UINT id : {kCmdSelectFromKpx, kCmdAddMaterial, kCmdSort})
            edit->DeleteMenu(id, MF_BYCOMMAND);
    } else {
        // The platform bit decides between two edits: with it set, three items leave the edit
        // menu; without it, the Kordapex export button leaves the tool bar. The bar may have
        // failed to be created, hence the window test.
        const int index = m_toolBar.GetSafeHwnd() ? m_toolBar.CommandToIndex(kCmdExportKordapex) : -1;
        if (index >= 0)
            m_toolBar.DeleteButton(index);
    }
    DrawMenuBar();
}

void CBomsheet::ShowMassControls(bool show) {
    for (int id : {IDC_SPCED_UPDATE, IDC_SPCED_MASS, IDC_SPCED_MASS_SYMBOL}) {
        if (CWnd* control = GetDlgItem(id))
            control->ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
}

// A null message marks a control that may be absent without a trace; the absence of the others is
// traced. Either way the loop goes on to the rest.
void CBomsheet::HideDocumentModeControls() {
    struct Hidden {
        int id;
        const char* missing;
    };
    static constexpr Hidden kHidden[] = {{IDC_SPCED_NO_SPEC_WARNING, "Error: cant get IDC_NO_SPEC_WARNING control."},
                                         {IDC_SPCED_VERT_SPLITTER_LINE, "Error: cant get IDC_VERT_SPLITTER_LINE control."},
                                         {IDC_SPCED_HIDDEN, nullptr},
                                         {IDC_SPCED_VERT_SPLITTER, "Error: cant get IDC_VERT_SPLITTER control."}};
    for (const Hidden& hidden : kHidden) {
        if (CWnd* control = GetDlgItem(hidden.id))
            control->ShowWindow(SW_HIDE);
        else if (hidden.missing)
            Trace(hidden.missing);
    }
}

void CBomsheet::ShowUpdateCheck() {
    CSpecification* specification = m_grid.GetSpecification();
    // The flag is a four-byte block, and any non-zero byte counts as set. OnCommand writes 1, 0,
    // 0, 0 for a checked box, which reads back as checked. With no specification the zeroed buffer
    // shows the box unchecked.
    BYTE bytes[4] = {};
    if (specification)
        specification->GetDataBlock(kUpdateMassBlock, bytes, 4);
    CheckDlgButton(IDC_SPCED_UPDATE, (bytes[0] | bytes[1] | bytes[2] | bytes[3]) ? BST_CHECKED : BST_UNCHECKED);
}

// ---------------------------------------------------------------------------------------------
// Layout

void CBomsheet::LayOut() {
    // Gives a control's rectangle in the dialog's client coordinates, the ones used to place child
    // windows. If the control is missing it returns false and leaves the rectangle alone.
    auto clientRect = [&](int id, CRect& rect) {
        CWnd* control = GetDlgItem(id);
        if (!control)
            return false;
        control->GetWindowRect(&rect);
        ScreenToClient(&rect);
        return true;
    };
    CRect place;
    if (!clientRect(IDC_SPCED_GRID_PLACE, place))
        return;
    // In document mode the grid takes the whole width of the separator line and only its top and
    // height from the placeholder, as no tree stands beside it.
    if (!ProjectMode()) {
        CRect separator;
        if (clientRect(IDC_SPCED_SEPARATOR, separator))
            m_grid.SetWindowPos(nullptr, separator.left, place.top, separator.Width(), place.Height(), SWP_NOZORDER | SWP_NOREDRAW);
        return;
    }
    CRect treeArea;
    // Without a tree or splitter the method stops here, and the grid isn't moved either.
    if (!m_pTree || !clientRect(IDC_SPCED_VERT_SPLITTER, treeArea))
        return;
    const INT x = gpSmartDlgCenter ? gpSmartDlgCenter->getPlacement(kSmartDlgTreeLeft, m_hWnd) : 0;
    // The tree fills the space from x to one pixel short of the splitter. With the splitter at 300
    // and x at 10 the width is 289; with x at 320 the result would be -21, which is raised to 0.
    m_pTree->place(x, treeArea.top, std::max<INT>(treeArea.left - x - 1, 0), treeArea.Height());
    m_grid.SetWindowPos(nullptr, place.left, place.top, place.Width(), place.Height(), SWP_NOZORDER);
}

// Besides layout and closing, this turns the record messages into calls on the project and the
// tree. Their parameters carry record IDs, except for kMsgAfterEdit, which carries a row and a
// column.
LRESULT CBomsheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kSmartDlgLaidOut:
        LayOut();
        return 0;
    case kMsgTableChanged:
        UpdateStates();
        return 0;
    case kMsgAfterEdit:
        return OnCellEdited(static_cast<int>(wParam), static_cast<int>(lParam));
    case kMsgRecordAdded:
        return OnRecordAdded(static_cast<INT>(wParam));
    case kMsgRecordRemovedFromTree:
        return OnRecordRemovedFromTree(static_cast<INT>(wParam));
    case kMsgRecordRemoved:
        return OnRecordRemoved(static_cast<INT>(wParam));
    case kMsgRecordMoved:
        return OnRecordMoved(static_cast<INT>(wParam), static_cast<INT>(lParam));
    // Handled completely here and not passed to the base class. The default dialog handling of
    // WM_CLOSE raises a cancel command, and OnCancel itself sends WM_CLOSE, so passing it on would
    // go round in a circle.
    case WM_CLOSE:
        OnCloseWindow();
        return 0;
    // Swallowed because F1 is already answered in PreTranslateMessage; the default handling would
    // be a second response to the same key.
    case WM_HELP:
        return 0;
    default:
        return CTrmDialog::WindowProc(message, wParam, lParam);
    }
}

BOOL CBomsheet::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
        OnHelp();
        return TRUE;
    }
    // Tab and Enter belong to the grid's cell editing, not to the dialog's navigation.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_TAB || msg->wParam == VK_RETURN)) {
        // The key is translated and dispatched by hand so that the focused control still gets both
        // the key and its character message. Returning TRUE then keeps the message from the base
        // class, where Tab would move the focus and Enter would press the default button.
        TranslateMessage(msg);
        DispatchMessageW(msg);
        return TRUE;
    }
    if (m_toolTips.GetSafeHwnd())
        m_toolTips.RelayEvent(msg);
    return CTrmDialog::PreTranslateMessage(msg);
}

BOOL CBomsheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->code == TTN_NEEDTEXTW)
        return AnswerToolTipText(header, result);
    return CTrmDialog::OnNotify(wParam, lParam, result);
}

// ---------------------------------------------------------------------------------------------
// Commands

BOOL CBomsheet::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The order of handling is the mass check box, then the grid, then close and help, and last
    // the base class. A command that the grid accepts therefore never reaches the later steps.
    const UINT id = LOWORD(wParam);
    if (id == IDC_SPCED_UPDATE) {
        // The base class runs first and the box is read afterwards, so the stored value is the
        // state that the user now sees. Without a specification there is nowhere to store it, and
        // only the box changes.
        const BOOL result = CTrmDialog::OnCommand(wParam, lParam);
        if (CSpecification* specification = m_grid.GetSpecification()) {
            const BYTE bytes[4] = {static_cast<BYTE>(IsDlgButtonChecked(IDC_SPCED_UPDATE) == BST_CHECKED), 0, 0, 0};
            specification->SetDataBlock(kUpdateMassBlock, bytes, 4);
        }
        return result;
    }
    if (m_grid.GetSafeHwnd() && m_grid.OnCmdMsg(id, 0, nullptr, nullptr)) {
        // These commands can change the partitions of the specification, so the popup that lists
        // them is built again.
        if (id == kCmdChangeTemplate || id == kCmdSettings || id == kCmdSettingsButton)
            BuildPartitionMenu();
        return TRUE;
    }
    if (id == kCmdClose) {
        OnCloseWindow();
        return TRUE;
    }
    if (id == kCmdHelp) {
        OnHelp();
        return TRUE;
    }
    return CTrmDialog::OnCommand(wParam, lParam);
}

void CBomsheet::OnHelp() {
    if (gpTmContext)
        gpTmContext->showHelp(u"TRM_HELP_SPECIFICATION", m_hWnd);
}

CMenu* CBomsheet::EditPopup() {
    CMenu* menu = GetMenu();
    return menu ? menu->GetSubMenu(kEditPopup) : nullptr;
}

void CBomsheet::BuildPartitionMenu() {
    CSpecification* specification = m_grid.GetSpecification();
    CMenu* edit = EditPopup();
    if (!specification || !edit)
        return;
    // A popup item has no command ID of its own, so "Change Partition" is found as the item
    // directly above "move up". With that command at position 7, item 6 is replaced. At position
    // 0, or when it isn't found (-1), there is nothing above it to replace and the method stops.
    const int moveUp = ItemPosition(edit, kCmdMoveUp);
    if (moveUp <= 0)
        return;
    CMenu popup;
    popup.CreatePopupMenu();
    // The command carries the partition's index and not its ID, while the text comes from the ID.
    // A change in the partitions makes the old items point to the wrong entries until the menu is
    // rebuilt.
    for (INT index = 0; index < specification->GetPartitionCount(); ++index) {
        const INT partition = specification->GetPartitionId(index);
        popup.AppendMenu(MF_STRING, kFirstPartitionCmd + static_cast<UINT>(index), specification->GetPartitionName(partition));
    }
    // The menu takes the popup over; the old one goes with the item it replaces.
    edit->DeleteMenu(static_cast<UINT>(moveUp - 1), MF_BYPOSITION);
    // Detach is essential: without it the local CMenu would destroy the popup on return, although
    // the edit menu now refers to it.
    edit->InsertMenu(static_cast<UINT>(moveUp - 1), MF_BYPOSITION | MF_POPUP,
                     reinterpret_cast<UINT_PTR>(popup.Detach()), LoadModuleString(IDS_GRID_CHANGE_PARTITION));
    // The fresh popup has neither a check mark nor its enabled state yet; UpdateStates sets both
    // from the selected row.
    SendMessageW(m_hWnd, kMsgTableChanged, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Menu and tool-bar states

void CBomsheet::EnableCommand(UINT id, bool button, bool item) {
    // Button and menu item have separate states, as several commands are open in one place and
    // closed in the other. EnableButton takes the command ID, so the index only serves to test
    // that the button is there.
    if (m_toolBar.GetSafeHwnd() && m_toolBar.CommandToIndex(id) >= 0)
        m_toolBar.EnableButton(static_cast<int>(id), button);
    if (CMenu* menu = GetMenu())
        menu->EnableMenuItem(id, MF_BYCOMMAND | (item ? MF_ENABLED : MF_GRAYED));
}

void CBomsheet::UpdateStates() {
    // Works in layers: defaults first, then the states for the selected row, then the exception
    // for an empty table. Later calls override earlier ones, so their order matters. With no
    // specification it leaves the states as EnableForSpecification set them.
    CSpecification* specification = m_grid.GetSpecification();
    CMenu* edit = EditPopup();
    if (!specification || !edit)
        return;
    const int row = m_grid.GetSelectedItem();
    // The item data holds the record ID, and a negative value marks a row without a record, such
    // as a header.
    const INT recordId = row >= 0 ? static_cast<INT>(m_grid.GetItemData(row)) : -1;
    IRecord* record = recordId >= 0 ? specification->GetRecord(recordId) : nullptr;
    const bool header = row >= 0 && !record && (m_grid.GetRecordAttributes(row) & (kRowAction | kRowTopHeader));
    for (UINT id : {kCmdNewSheetYes, kCmdNewSheetNo})
        edit->EnableMenuItem(id, MF_BYCOMMAND | (header ? MF_ENABLED : MF_GRAYED));
    if (header) {
        // The key -1 means that the header has no key, and its "new sheet" mark is then looked up
        // by the text in the name column. If that column isn't shown, column 0 is used.
        const INT key = static_cast<INT>(m_grid.GetRecordLinkedData(row));
        const int nameColumn = std::max(m_grid.FindColumnByField(kSpcFieldName), 0);
        const bool marked = key == -1 ? specification->IsOpenedByName(m_grid.GetItemText(row, nameColumn))
                                      : specification->IsOpenedByKey(key);
        edit->CheckMenuItem(kCmdNewSheetYes, MF_BYCOMMAND | (marked ? MF_CHECKED : MF_UNCHECKED));
        edit->CheckMenuItem(kCmdNewSheetNo, MF_BYCOMMAND | (marked ? MF_UNCHECKED : MF_CHECKED));
    }
    TRMVariant partition;
    TRMVariant performance;
    // The main yes/no pair applies only to records of a group B specification whose partition
    // isn't numbered. The record itself gives the partition as a number here, unlike the name that
    // RecordPartition gets from the specification.
    const bool main = record && specification->GetSpecificationType() == kSpcTypeGroupB &&
                      record->GetField(kSpcFieldPartition, partition) && !specification->IsPartitionNumbered(partition.ToInt());
    for (UINT id : {kCmdMainYes, kCmdMainNo})
        edit->EnableMenuItem(id, MF_BYCOMMAND | (main ? MF_ENABLED : MF_GRAYED));
    if (main) {
        // A missing or negative performance makes the record a main one: -1 checks "yes", while 2
        // checks "no".
        const bool base = !record->GetField(kSpcFieldPerformance, performance) || performance.ToInt() < 0;
        edit->CheckMenuItem(kCmdMainYes, MF_BYCOMMAND | (base ? MF_CHECKED : MF_UNCHECKED));
        edit->CheckMenuItem(kCmdMainNo, MF_BYCOMMAND | (base ? MF_UNCHECKED : MF_CHECKED));
    }
    EnableCommand(kCmdInsertRecord, false, true);
    // Grayed by default; UpdateSelectionStates enables it again for a row that isn't fixed. A
    // result below 0 means that no item stands above "move up".
    const int partitionPopup = ItemPosition(edit, kCmdMoveUp) - 1;
    if (partitionPopup >= 0)
        edit->EnableMenuItem(static_cast<UINT>(partitionPopup), MF_BYPOSITION | MF_GRAYED);
    UpdateSelectionStates(row, record);
    // An empty table has no row to select, so the step above has just switched inserting off. It
    // is switched on again here, or the first record could not be added. The table must have more
    // than one column.
    if (m_grid.GetItemCount() == 0 && m_grid.CountColumns() > 1)
        EnableCommand(kCmdInsertRecord, true, true);
}

void CBomsheet::UpdateSelectionStates(int row, IRecord* record) {
    // Expects the specification and the edit popup to exist, which UpdateStates has checked before
    // the call.
    CMenu* edit = EditPopup();
    if (row < 0) {
        for (UINT id : {kCmdCutRecord, kCmdCopyRecord, kCmdPasteRecord, kCmdInsertRecord, kCmdAddMaterial, kCmdDeleteRecord,
                        kCmdMoveDown, kCmdMoveUp, kCmdSort, kCmdSelectFromKpx})
            EnableCommand(id, false, false);
        for (UINT id : {kCmdFindInDrawing, kCmdAddLeader, kCmdAddToLeader})
            EnableCommand(id, false, true);
        EnableCommand(kCmdExportKordapex, true, false);
        return;
    }
    EnableCommand(kCmdSort, true, true);
    TRMVariant position;
    // A position of 0 or more counts as placed. It decides between opposite buttons: an unplaced
    // record can get a leader, a placed one can be found in the drawing. Their menu items stay
    // enabled in both cases.
    const bool positioned = record && record->GetField(kSpcFieldPosition, position) && position.ToInt() >= 0;
    const bool fixed = m_grid.GetRecordAttributes(row) & kRowFixed;
    for (UINT id : {kCmdCutRecord, kCmdCopyRecord, kCmdDeleteRecord, kCmdMoveDown, kCmdMoveUp})
        EnableCommand(id, !fixed, !fixed);
    EnableCommand(kCmdAddLeader, !fixed && !positioned, true);
    EnableCommand(kCmdAddToLeader, !fixed && !positioned, true);
    EnableCommand(kCmdFindInDrawing, !fixed && positioned, true);
    if (!fixed) {
        const int partitionPopup = ItemPosition(edit, kCmdMoveUp) - 1;
        if (partitionPopup >= 0)
            edit->EnableMenuItem(static_cast<UINT>(partitionPopup), MF_BYPOSITION | MF_ENABLED);
        CSpecification* specification = m_grid.GetSpecification();
        const INT partition = PartitionOfKey(m_grid.GetRowKey(row));
        // Every item is set and not only the matching one, which clears the mark left from the row
        // selected before.
        for (INT index = 0; index < specification->GetPartitionCount(); ++index) {
            const bool mine = specification->GetPartitionId(index) == partition;
            edit->CheckMenuItem(kFirstPartitionCmd + static_cast<UINT>(index), MF_BYCOMMAND | (mine ? MF_CHECKED : MF_UNCHECKED));
        }
    }
    // Both branches may override the cut and copy states set above from the fixed flag alone: a
    // row that can't be copied loses them even when it isn't fixed.
    if (m_grid.CanCopy()) {
        for (UINT id : {kCmdPasteRecord, kCmdInsertRecord, kCmdAddMaterial})
            EnableCommand(id, true, true);
        if (!fixed) {
            EnableCommand(kCmdCutRecord, true, true);
            EnableCommand(kCmdCopyRecord, true, true);
        }
    } else {
        EnableCommand(kCmdCutRecord, false, false);
        EnableCommand(kCmdCopyRecord, false, false);
        EnableCommand(kCmdPasteRecord, true, true);
        EnableCommand(kCmdAddMaterial, true, true);
        // True for a row with no record whose linked data has all of its low 16 bits set. The
        // insert button is then off, while the menu item stays enabled.
        const bool noPartition = static_cast<INT>(m_grid.GetItemData(row)) == -1 &&
                                 (m_grid.GetRecordLinkedData(row) & 0xFFFF) == 0xFFFF;
        EnableCommand(kCmdInsertRecord, !noPartition, true);
    }
    // Must come after both branches, since each of them enables pasting without looking at the
    // clipboard.
    if (m_grid.ClipboardIsEmpty())
        EnableCommand(kCmdPasteRecord, false, false);
    EnableCommand(kCmdExportKordapex, true, m_bPdmAvailable);
    EnableCommand(kCmdSelectFromKpx, true, m_bPdmAvailable);
}

// ---------------------------------------------------------------------------------------------
// The shown specification (project mode)

HRESULT CBomsheet::OnSpecObjectSelected(const trmWorkID& objectId) {
    // Shows the specification of the object chosen, or an empty window for a null ID or an object
    // without an entity. Both pointers are obtained here and released at the end, after the grid
    // and the controls have been set.
    CSpecification* specification = nullptr;
    ITmSpecificationObject* entity = objectId.IsNull() ? nullptr : GetSpcEntity(objectId);
    if (entity) {
        specification = entity->GetSpecification();
        // The update from the drawing comes before the grid receives the specification, so the
        // grid is filled from the updated records.
        entity->UpdateFromDrawing(1);
    }
    if (ProjectMode())
        m_grid.StoreOrder();
    m_grid.SetSpecification(specification);
    if (ProjectMode())
        EnableForSpecification(specification != nullptr);
    if (specification)
        specification->Release();
    if (entity)
        entity->Release();
    return S_OK;
}

void CBomsheet::EnableForSpecification(bool shown) {
    if (CWnd* warning = GetDlgItem(IDC_SPCED_NO_SPEC_WARNING))
        warning->ShowWindow(shown ? SW_HIDE : SW_SHOW);
    m_grid.EnableWindow(shown);
    m_grid.ShowWindow(shown ? SW_SHOW : SW_HIDE);
    for (int id : {IDC_SPCED_UPDATE, IDC_SPCED_MASS}) {
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(shown);
    }
    if (m_toolBar.GetSafeHwnd()) {
        // These buttons depend on the selected row, so they are switched off even when a
        // specification is shown. BuildPartitionMenu below then triggers UpdateStates, which
        // enables the ones that fit. Without a specification that method returns early and they
        // stay off.
        for (UINT id : {kCmdCutRecord, kCmdCopyRecord, kCmdPasteRecord, kCmdInsertRecord, kCmdAddMaterial, kCmdDeleteRecord,
                        kCmdMoveDown, kCmdMoveUp, kCmdFindInDrawing, kCmdSort, kCmdAddLeader, kCmdAddToLeader})
            if (m_toolBar.CommandToIndex(id) >= 0)
                m_toolBar.EnableButton(static_cast<int>(id), FALSE);
        for (UINT id : {kCmdNumbering, kCmdExportDrawing, kCmdExportExcel, kCmdExportKordapex, kCmdSecondSort, kCmdSettingsButton})
            if (m_toolBar.CommandToIndex(id) >= 0)
                m_toolBar.EnableButton(static_cast<int>(id), shown);
    }
    if (CMenu* menu = GetMenu()) {
        for (INT popup : {kServicePopup, kEditPopup})
            menu->EnableMenuItem(static_cast<UINT>(popup), MF_BYPOSITION | (shown ? MF_ENABLED : MF_GRAYED));
        // The two popups are entries of the menu bar itself, so their new state shows only after
        // the bar is redrawn.
        DrawMenuBar();
    }
    m_grid.SetViewMode(-1);
    m_grid.ShowTotalMass();
    ShowUpdateCheck();
    BuildPartitionMenu();
    if (CWnd* place = GetDlgItem(IDC_SPCED_TOOLBAR))
        place->UpdateWindow();
}

// ---------------------------------------------------------------------------------------------
// Record changes for the project

// The specification hands a record's Partition out as the partition's name.
INT CBomsheet::RecordPartition(INT recordId) {
    // Turns the partition name back into its ID, or gives -1 when the field can't be read or isn't
    // text. It uses the specification unchecked, so callers go through ProjectSpecification first.
    CSpecification* specification = m_grid.GetSpecification();
    TRMVariant partition;
    if (!specification->GetRecordField(recordId, kSpcFieldPartition, partition)) {
        Trace("Error: cant get record data.");
        return -1;
    }
    if (partition.GetType() != TRMVT_TEXT) {
        Trace("Error: incorrect return value type for partition.");
        return -1;
    }
    return specification->FindPartitionByName(partition.ToText());
}

bool CBomsheet::InAssembly(INT recordId) {
    return RecordPartition(recordId) == kSpcPartitionAssemblies;
}

// The specification whose record changed, in project mode; null (traced when it should not
// be) otherwise.
CSpecification* CBomsheet::ProjectSpecification(INT recordId) {
    // The common gate of the record handlers. Document mode is an ordinary case and ends silently,
    // while a missing specification or a negative record ID in project mode is traced. The result
    // is borrowed from the grid, and callers don't release it.
    if (!ProjectMode())
        return nullptr;
    CSpecification* specification = m_grid.GetSpecification();
    if (!specification) {
        Trace("Error: specification is null.");
        return nullptr;
    }
    if (recordId < 0) {
        Trace("Error: incorrect record id.");
        return nullptr;
    }
    return specification;
}

ITmSpcProjectInteract* CBomsheet::Project() {
    if (!m_pProject)
        Trace("Error: cant create specification project interact object.");
    return m_pProject;
}

ITmSpecObjectsTree* CBomsheet::Tree() {
    if (!m_pTree)
        Trace("Error: null spec tree control.");
    return m_pTree;
}

LRESULT CBomsheet::OnRecordAdded(INT recordId) {
    CSpecification* specification = ProjectSpecification(recordId);
    if (!specification)
        return 0;
    // The project hears of every added record, the tree only of those in the assemblies partition.
    // A missing link to one of them doesn't keep the other from being told.
    if (ITmSpcProjectInteract* project = Project())
        project->recordAdded(specification->GetOwnerId(), recordId);
    if (InAssembly(recordId)) {
        if (ITmSpecObjectsTree* tree = Tree())
            tree->recordAdded(specification->GetOwnerId(), recordId);
    }
    return 0;
}

LRESULT CBomsheet::OnRecordRemovedFromTree(INT recordId) {
    // Removal arrives as two separate messages: this one reaches only the tree, and
    // OnRecordRemoved only the project. Neither reads the record's partition, so the sender
    // decides whether the tree is concerned.
    CSpecification* specification = ProjectSpecification(recordId);
    ITmSpecObjectsTree* tree = specification ? Tree() : nullptr;
    if (tree)
        tree->recordRemoved(specification->GetOwnerId(), recordId);
    return 0;
}

LRESULT CBomsheet::OnRecordRemoved(INT recordId) {
    CSpecification* specification = ProjectSpecification(recordId);
    ITmSpcProjectInteract* project = specification ? Project() : nullptr;
    if (project)
        project->recordRemoved(specification->GetOwnerId(), recordId);
    return 0;
}

LRESULT CBomsheet::OnCellEdited(int row, int column) {
    // The total is refreshed in both modes, so it has to stand before the return for document
    // mode.
    m_grid.ShowTotalMass();
    if (!ProjectMode())
        return 0;
    if (row < 0 || row >= m_grid.GetItemCount()) {
        Trace("Error: incorrect row index.");
        return 0;
    }
    // A row without a record gives a negative ID, which ProjectSpecification traces and refuses.
    const INT recordId = static_cast<INT>(m_grid.GetItemData(row));
    CSpecification* specification = ProjectSpecification(recordId);
    if (!specification)
        return 0;
    const INT fieldId = m_grid.GetColumnField(column);
    if (ITmSpcProjectInteract* project = Project())
        project->recordChanged(specification->GetOwnerId(), recordId, fieldId);
    if (InAssembly(recordId)) {
        if (ITmSpecObjectsTree* tree = Tree())
            tree->recordChanged(specification->GetOwnerId(), recordId, fieldId);
    }
    return 0;
}

LRESULT CBomsheet::OnRecordMoved(INT recordId, INT oldPartition) {
    CSpecification* specification = ProjectSpecification(recordId);
    if (!specification)
        return 0;
    const trmWorkID owner = specification->GetOwnerId();
    const INT partition = RecordPartition(recordId);
    const bool now = partition == kSpcPartitionAssemblies;
    const bool before = oldPartition == kSpcPartitionAssemblies;
    // The tree is fetched only if the old or new partition is assemblies. For other moves Tree()
    // isn't called, so a missing tree leaves no needless trace.
    ITmSpecObjectsTree* tree = now || before ? Tree() : nullptr;
    // A move within one partition changes only the order. The tree is told if it shows the record;
    // the project isn't told at all.
    if (partition == oldPartition) {
        if (now && tree)
            tree->recordChanged(owner, recordId, kSpcFieldOrder);
        return 0;
    }
    // For the tree, a change of partition is a removal or an addition, depending on the side where
    // assemblies stands. Moving out of assemblies gives recordRemoved and then the project's
    // recordChanged; moving in gives recordChanged and then recordAdded.
    if (before && tree)
        tree->recordRemoved(owner, recordId);
    if (ITmSpcProjectInteract* project = Project())
        project->recordChanged(owner, recordId, kSpcFieldPartition);
    if (now && tree)
        tree->recordAdded(owner, recordId);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Closing: every way out ends in OK

void CBomsheet::OnCloseWindow() {
    // The placement is kept while the window still exists, as OnOK may end the dialog.
    m_session.KeepPlacement(*this);
    OnOK();
}

void CBomsheet::OnCancel() {
    // Cancelling goes through WM_CLOSE and so through OnCloseWindow, which means that the
    // placement is kept here too and the caller gets IDOK.
    SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
}

// The session has the last word: if End returns false, the dialog stays open.
void CBomsheet::OnOK() {
    // A record cut and never pasted leaves the specification with the window.
    if (m_session.End(m_grid))
        EndDialog(IDOK);
}
