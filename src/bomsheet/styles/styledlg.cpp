// The style editor: the pages a host variant shows, tab switching through the style, saving the
// style under a name, style files, help and tool tips.
#include "styledlg.h"

#include "bomsheetmodule.h"
#include "resource.h"
#include "selectspectemplate.h"
#include "spctooltips.h"
#include "specification/specstyle.h"
#include "specification/stylenames.h"
#include "specification/stylestorage.h"
#include "tmtyp/context.h"
#include "trmtypes.h"
#include "win/commctrl.h"
#include "win/commdlg.h"
#include "win/msgbox.h"
#include "win/strings.h"
#include "win/window.h"

namespace {

// Edits a private copy of a specification style on pages inside a tab control. SetStyle makes the
// copy and gives it to the pages the host variant shows; OnInitDialog builds their tabs and
// windows. Exchange(1) moves values from a page into the style and Exchange(0) moves them back, so
// saving starts with the first and loading ends with the second. RunStyleEditor hands out the
// edited copy, and EditStoredStyle writes it over the caller's style.
constexpr int kTabControl = 27708;
constexpr int kSave = 27713;
constexpr int kLoadFile = 27710;
constexpr int kSaveFile = 27712;
constexpr int kToolBarPlace = 9306;
constexpr UINT kHelpCommand = 57670;
constexpr COLORREF kToolBarMask = RGB(192, 192, 192);
constexpr DWORD kOwnBomVariant = 0x400000;
constexpr DWORD kSecondDraftingVariant = 0x20000000;
constexpr int kPageMargin = 4;
// Indexed by page number, so the order must match that of m_pages.
constexpr UINT kTabCaptions[] = {IDS_STYLE_TAB_DOCUMENT,  IDS_STYLE_TAB_PARTITIONS, IDS_STYLE_TAB_HEADER,
                                 IDS_STYLE_TAB_NUMBERING, IDS_STYLE_TAB_EXPORT,     IDS_STYLE_TAB_TABLES,
                                 IDS_STYLE_TAB_MAPPING};

enum class Variant { kNormal, kSecondDrafting, kOwnBom };

// With both bits set the second drafting variant wins: it is the narrower one.
Variant CurrentVariant() {
    // PageExists and PageOfTab each ask for the variant again, so tabs and pages agree only while
    // these flags stay the same during an open dialog.
    const DWORD flags = PlatformFlagsWord();
    if (flags & kSecondDraftingVariant)
        return Variant::kSecondDrafting;
    return (flags & kOwnBomVariant) ? Variant::kOwnBom : Variant::kNormal;
}

// A style file that could not be read or written, named in the message.
void TellAboutFile(UINT message, const TrmStringW& path) {
    TrmStringW text;
    text.Format(LoadModuleString(message).GetString(), path.GetString());
    ShowSpcMessage(text, MB_ICONWARNING);
}

// A file from elsewhere may name two fields alike (".Name" beside "Name"): each column is given a
// name of its own, as the editor would have it, and the person is told which.
void KeepColumnNamesApart(ISpecificationStyle* style) {
    // The style itself is changed by this call; the list returned only serves the message.
    const std::vector<SpcRenamedColumn> renamed = RenameTwinColumns(style);
    if (renamed.empty())
        return;
    TrmStringW lines;
    for (const SpcRenamedColumn& column : renamed) {
        TrmStringW line;
        line.Format(LoadModuleString(IDS_STYLE_FILE_TWIN_LINE).GetString(), column.from.GetString(), column.to.GetString());
        lines += line;
    }
    TrmStringW text;
    text.Format(LoadModuleString(IDS_STYLE_FILE_TWINS).GetString(), lines.GetString());
    ShowSpcMessage(text, MB_ICONWARNING);
}

}  // namespace

CSpcStyleDlg::CSpcStyleDlg(CWnd* parent)
    : CDialog(IDD_SPCSTYLE, parent),
      m_pages{&m_document, &m_partitions, &m_header, &m_numbering, &m_export, &m_tables, &m_mapping} {}

// The pages are members and outlive this body, so they let go of the style before its reference is
// released.
CSpcStyleDlg::~CSpcStyleDlg() {
    for (CSpcStylePage* page : m_pages)
        page->SetStyle(nullptr);
    if (m_style)
        m_style->Release();
}

bool CSpcStyleDlg::PageExists(int page) const {
    switch (CurrentVariant()) {
    case Variant::kSecondDrafting:
        return page == kNumbering || page == kExport || page == kTables;
    case Variant::kOwnBom:
        return page != kDocument && page != kHeader;
    default:
        return page != kMapping;
    }
}

// Undoes the tab numbering of CreatePages, where hidden pages leave no gap. For the own-BOM
// variant tabs 0, 1, 2 are pages 1, 3, 4: the header page, 2, is skipped. A change in PageExists
// needs the matching change here.
int CSpcStyleDlg::PageOfTab(int tab) const {
    switch (CurrentVariant()) {
    case Variant::kSecondDrafting:
        return tab + kNumbering;
    case Variant::kOwnBom:
        return tab == 0 ? kPartitions : tab + 2;
    default:
        return tab;
    }
}

void CSpcStyleDlg::SetStyle(ISpecificationStyle* style) {
    // Open pages still point at the old style, so their values are taken before it is released.
    // Before the dialog is shown there are no page windows and this does nothing.
    ExchangeAll(1);
    if (m_style)
        m_style->Release();
    // Working on a copy keeps the caller's style unchanged until the edit is accepted. With a null
    // argument the editor starts from a newly created style.
    m_style = CreateStyleObject(nullptr);
    if (m_style && style)
        m_style->CopyFrom(style);
    for (int page = 0; page < kPageCount; ++page)
        m_pages[page]->SetStyle(PageExists(page) ? m_style : nullptr);
    // The partitions page counts user partition ids from the style it is given.
    if (PageExists(kPartitions))
        m_partitions.SetStyle(m_style);
    ExchangeAll(0);
}

// The caller gets a reference of its own and must release it. The result is null when no style
// object could be created.
ISpecificationStyle* CSpcStyleDlg::GetStyle() {
    ExchangeAll(1);
    if (m_style)
        m_style->AddRef();
    return m_style;
}

// Pages without a window are skipped, which lets SetStyle and GetStyle run while the dialog is not
// on screen.
void CSpcStyleDlg::ExchangeAll(int direction) {
    for (CSpcStylePage* page : m_pages)
        if (page->GetSafeHwnd())
            page->Exchange(direction);
}

BOOL CSpcStyleDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!m_toolBar.Create(this, kToolBarPlace, IDR_STYLE_TOOLBAR))
        return FALSE;
    if (m_toolBar.LoadIDR(IDR_STYLE_TOOLBAR, kToolBarMask))
        m_toolBar.UpdatePosition();
    SetWindowText(LoadModuleString(IDS_STYLE_CAPTION).GetString());
    m_tab.SubclassDlgItem(kTabControl, this);
    if (CurrentVariant() == Variant::kSecondDrafting)
        GetDlgItem(kSave)->ShowWindow(SW_HIDE);
    CreatePages();
    // With -1 OnSelChangeTab has no earlier page to read from or hide. It is called by hand
    // because SetCurSel sends no TCN_SELCHANGE.
    m_shownPage = -1;
    m_tab.SetCurSel(0);
    OnSelChangeTab();
    ExchangeAll(0);
    return TRUE;
}

void CSpcStyleDlg::CreatePages() {
    m_tab.DeleteAllItems();
    int tab = 0;
    for (int page = 0; page < kPageCount; ++page)
        if (PageExists(page))
            m_tab.InsertItem(tab++, LoadModuleString(kTabCaptions[page]).GetString());
    CRect area;
    m_tab.GetClientRect(&area);
    CRect first;
    // The first tab's height stands for the whole tab strip, so the tabs must be inserted before
    // this. In a 400 by 300 client area with tabs 20 high, the top moves to 20 and the margin of 4
    // leaves 4, 24 to 396, 296.
    if (m_tab.GetItemRect(0, &first))
        area.top += first.Height();
    area.DeflateRect(kPageMargin, kPageMargin);
    for (int page = 0; page < kPageCount; ++page) {
        if (!PageExists(page))
            continue;
        // The pages are children of the tab control, so the area in its client coordinates fits
        // them as it is.
        m_pages[page]->Create(m_pages[page]->TemplateId(), &m_tab);
        m_pages[page]->MoveWindow(&area);
    }
}

void CSpcStyleDlg::OnSelChangeTab() {
    if (m_shownPage >= 0) {
        // The page being left writes to the style before the next one reads from it, so a page
        // shows what was changed on another.
        m_pages[m_shownPage]->Exchange(1);
        m_pages[m_shownPage]->ShowWindow(SW_HIDE);
    }
    const int tab = m_tab.GetCurSel();
    if (tab < 0)
        return;
    const int page = PageOfTab(tab);
    if (page < 0 || page >= kPageCount || !m_pages[page]->GetSafeHwnd())
        return;
    m_pages[page]->Exchange(0);
    m_pages[page]->ShowWindow(SW_SHOW);
    m_shownPage = page;
}

void CSpcStyleDlg::OnHelp() {
    if (gpTmContext)
        gpTmContext->showHelp(u"TRM_HELP_SPECIFICATION_STYLE", m_hWnd);
}

void CSpcStyleDlg::OnSave() {
    ExchangeAll(1);
    SpcNameRequest request;
    if (m_style)
        request.name = m_style->GetName();
    // Cancelling here drops only the name; the values typed on the pages are already in the style.
    if (RunNameDialog(request) != IDOK || !m_style)
        return;
    // " Simple " would be listed beside "Simple" as its twin: the name is saved as it reads.
    request.name = TrimmedStyleName(request.name);
    if (request.name.IsEmpty()) {
        ShowSpcMessage(LoadModuleString(IDS_STYLE_NAME_BLANK), MB_ICONWARNING);
        return;
    }
    // Saved under "Simple" or "Простая", a person's style would pass for the built-in one.
    if (IsBuiltInStyleName(request.name)) {
        TrmStringW message;
        message.Format(LoadModuleString(IDS_STYLE_NAME_BUILT_IN).GetString(), request.name.GetString());
        ShowSpcMessage(message, MB_ICONWARNING);
        return;
    }
    TrmArray<TrmStringW> names;
    TrmStringW defaultName;
    ListStyleNames(names, defaultName, true);
    for (INT i = 0; i < names.GetSize(); ++i) {
        // The question comes before SetName, so answering No leaves the style under its old name.
        if (names.GetAt(i) != request.name)
            continue;
        TrmStringW question;
        question.Format(LoadModuleString(IDS_STYLE_EXISTS_OVERWRITE).GetString(), request.name.GetString());
        if (ShowSpcMessage(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        break;
    }
    // Reached only after all the name checks, so a refused name changes neither the style nor the
    // caption.
    m_style->SetName(request.name.GetString());
    TrmStringW caption = LoadModuleString(IDS_STYLE_TYPE_CAPTION);
    caption += request.name.GetString();
    SetWindowText(caption.GetString());
    // A save that did not reach the database must not look like one that did.
    if (!SaveStyle(request.name.GetString(), m_style)) {
        TrmReportHResult(E_FAIL, u"SaveStyle", __FILE__, __LINE__);
        ShowSpcMessage(LoadModuleString(IDS_STYLE_NOT_SAVED), MB_ICONWARNING);
    }
}

void CSpcStyleDlg::OnLoadFile() {
    if (!m_style)
        return;
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, nullptr, this);
    if (dialog.DoModal() != IDOK)
        return;
    // A file that cannot be taken leaves the style as it was; the person is told which and why.
    const TrmStringW path(dialog.GetPathName().GetString());
    // Stays 0 only for a loaded file, and that case returns inside the switch; each failure sets
    // its own message.
    UINT message = 0;
    switch (LoadStyleFile(path, m_style)) {
    case StyleFileRead::Loaded:
        // Twins are renamed before the pages are refilled, so the pages show the new names.
        KeepColumnNamesApart(m_style);
        // Values typed but not yet exchanged are replaced by those of the file. After a failed
        // load they stay on the pages, since this is not reached.
        ExchangeAll(0);
        return;
    case StyleFileRead::Unreadable:
        message = IDS_STYLE_FILE_UNREADABLE;
        break;
    case StyleFileRead::NotStyleFile:
        message = IDS_STYLE_FILE_NOT_STYLE;
        break;
    case StyleFileRead::Damaged:
        message = IDS_STYLE_FILE_DAMAGED;
        break;
    case StyleFileRead::Newer:
        message = IDS_STYLE_FILE_NEWER;
        break;
    }
    TellAboutFile(message, path);
}

void CSpcStyleDlg::OnSaveFile() {
    if (!m_style)
        return;
    // Both the check for lost characters and the file itself must see what is on the pages now.
    ExchangeAll(1);
    CFileDialog dialog(FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, this);
    if (dialog.DoModal() != IDOK)
        return;
    const TrmStringW path(dialog.GetPathName().GetString());
    if (!AgreeToCodePageLosses())
        return;
    TrmStringW reason;
    if (SaveStyleFile(path, m_style, &reason))
        return;
    TrmReportHResult(E_FAIL, u"SaveStyleFile", __FILE__, __LINE__);
    TrmStringW text;
    text.Format(LoadModuleString(IDS_STYLE_FILE_NOT_SAVED).GetString(), path.GetString(), reason.GetString());
    ShowSpcMessage(text, MB_ICONWARNING);
}

// The file keeps the format other installations read: names it cannot carry are named, with the
// characters that would turn into '?', and saved so only when the person says so.
bool CSpcStyleDlg::AgreeToCodePageLosses() {
    const TrmStringW losses = StyleFileLosses(m_style);
    if (losses.IsEmpty())
        return true;
    TrmStringW codePage;
    // GetACP gives the system's ANSI code page, so 1252 is shown as "Windows-1252".
    codePage.Format(u"Windows-%i", static_cast<INT>(GetACP()));
    TrmStringW question;
    question.Format(LoadModuleString(IDS_STYLE_FILE_CODE_PAGE).GetString(), codePage.GetString(), losses.GetString());
    return ShowSpcMessage(question, MB_YESNO | MB_ICONWARNING) == IDYES;
}

BOOL CSpcStyleDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Only the id is looked at, so a button, a toolbar item and a menu command with the same id
    // act alike.
    switch (LOWORD(wParam)) {
    case kHelpCommand:
        OnHelp();
        return TRUE;
    case kSave:
        OnSave();
        return TRUE;
    case kLoadFile:
        OnLoadFile();
        return TRUE;
    case kSaveFile:
        OnSaveFile();
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

BOOL CSpcStyleDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // The notification comes after the selection has moved: GetCurSel already gives the new tab
    // while m_shownPage still names the old page.
    if (header->idFrom == kTabControl && header->code == TCN_SELCHANGE) {
        OnSelChangeTab();
        return TRUE;
    }
    // The sender's id is not tested, because tool tip requests do not come from the tab control
    // alone.
    if (header->code == TTN_NEEDTEXTW)
        return AnswerToolTipText(header, result);
    return CDialog::OnNotify(wParam, lParam, result);
}

LRESULT CSpcStyleDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // F1 has already opened help in PreTranslateMessage and is still dispatched, so the WM_HELP
    // that follows it ends here instead of reaching the base class.
    if (message == WM_HELP)
        return 0;
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CSpcStyleDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
        OnHelp();
        TranslateMessage(msg);
        DispatchMessageW(msg);
        // TRUE tells the message loop that the key is dealt with, which is why it is translated
        // and dispatched here.
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

void CSpcStyleDlg::OnOK() {
    // A refused value keeps the editor open, its page showing the value kept.
    for (CSpcStylePage* page : m_pages)
        if (page->GetSafeHwnd() && !page->TakeTypedValues())
            return;
    // Must run while the page windows exist: RunStyleEditor calls GetStyle after DoModal, when
    // there is nothing left to read from.
    ExchangeAll(1);
    CDialog::OnOK();
}

// On IDOK the caller owns the reference in edited and must release it; on any other result edited
// is null. A null edited is allowed when only the result matters.
INT RunStyleEditor(HWND parent, ISpecificationStyle* style, ISpecificationStyle** edited) {
    if (edited)
        *edited = nullptr;
    // Declared before the dialog so that it is destroyed after it, keeping the scope in force for
    // the dialog's whole life.
    BomsheetResourceScope resources;
    CSpcStyleDlg dialog(parent ? CWnd::FromHandle(parent) : nullptr);
    dialog.SetStyle(style);
    const INT result = static_cast<INT>(dialog.DoModal());
    if (result == IDOK && edited)
        *edited = dialog.GetStyle();
    return result;
}

// Returns true only when the edit was accepted and copied back. The style must not be null,
// although RunStyleEditor would take null.
bool EditStoredStyle(ISpecificationStyle* style) {
    ISpecificationStyle* edited = nullptr;
    if (RunStyleEditor(nullptr, style, &edited) != IDOK || !edited)
        return false;
    // Copying into the caller's object keeps its pointers to that style valid; the reference from
    // GetStyle is then given up.
    style->CopyFrom(edited);
    edited->Release();
    return true;
}
