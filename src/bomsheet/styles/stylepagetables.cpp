// The "Tables" page: drawing sheets with their table templates and the Excel form, kept in the
// style's block 0. A template chosen here reaches the style at the next store.
#include "stylepagetables.h"

#include <bit>

#include "bomsheetmodule.h"
#include "resource.h"
#include "tmtyp/context.h"
#include "tmtyp/database.h"
#include "win/controls.h"
#include "win/window.h"

namespace {

// Edits a copy of the style's table export block, held in m_settings. Load fills the copy and the
// controls from the block; Store gathers the controls into the copy and writes the whole block
// back. ChooseTemplate changes just the copy and the shown name, so the copy can be newer than the
// block and must not be read again in between. The check boxes and radio buttons are driven by the
// two tables below.
constexpr int kUpdateSheets = 27707;
constexpr int kByRectangle = 27719;
constexpr int kExportOnClose = 27746;
constexpr int kFirstName = 30039;
constexpr int kNextName = 30041;
constexpr int kChooseFirst = 27722;
constexpr int kChooseNext = 27725;
constexpr int kMaterialOnlyWd = 27785;
// The five ids in kExcelRadios fill 27779 to 27783 without a gap, and OnCommand tests this range.
// A radio button with an id outside it needs the bounds changed too.
constexpr int kFirstRadio = 27779;
constexpr int kLastRadio = 27783;
constexpr DWORD kOwnBomVariant = 0x400000;

struct ExcelRadio {
    int id;
    INT form;
};
// The form numbers do not follow the ids: 27782 stands for form 4 and 27783 for form 2. Both
// directions therefore go through this table instead of subtracting a base id.
constexpr ExcelRadio kExcelRadios[] = {{27780, 0}, {27781, 1}, {27782, 4}, {27783, 2}, {27779, 3}};

struct CheckWord {
    int id;
    INT SpcTableExportSettings::*word;
};
constexpr CheckWord kCheckWords[] = {
    {kUpdateSheets, &SpcTableExportSettings::updateExportedSheets},
    {kByRectangle, &SpcTableExportSettings::placeByRectangle},
    {kExportOnClose, &SpcTableExportSettings::exportOnClose},
    {kMaterialOnlyWd, &SpcTableExportSettings::materialOnlyForWd},
};

// Database ids are doubles compared by their bit pattern; the block keeps that pattern.
TrmStringW TemplateName(LONGLONG id) {
    TrmStringW name;
    // An id of 0 means no template and gives an empty name.
    if (id == 0 || !gpTmContext)
        return name;
    TObjPtr<ITmDatabase> database;
    database.Attach(gpTmContext->getDatabase());
    if (database)
        database->getName(std::bit_cast<double>(id), name);
    return name;
}

}  // namespace

CSpcStyleTablesEmb::CSpcStyleTablesEmb()
    : CSpcBlockPage(IDD_STYLE_TABLES, kSpcBlockTableExport, SpcTableExportSettings::kSize) {}

BOOL CSpcStyleTablesEmb::OnInitDialog() {
    CSpcStylePage::OnInitDialog();
    if (PlatformFlagsWord() == kOwnBomVariant) {
        EnableItem(kChooseFirst, false);
        EnableItem(kChooseNext, false);
    }
    return TRUE;
}

bool CSpcStyleTablesEmb::ControlsExist() const {
    return m_hWnd && m_style && GetDlgItem(kFirstName) && GetDlgItem(kNextName) && GetDlgItem(kUpdateSheets) &&
           GetDlgItem(kByRectangle) && GetDlgItem(kExportOnClose);
}

std::vector<SpcCheckWord> CSpcStyleTablesEmb::CheckWords() {
    std::vector<SpcCheckWord> words;
    // Each entry points into m_settings, so the list must not outlive the page.
    for (const CheckWord& check : kCheckWords)
        words.push_back({check.id, &(m_settings.*check.word)});
    return words;
}

void CSpcStyleTablesEmb::Store() {
    const std::vector<SpcCheckWord> words = CheckWords();
    StoreChecks(words.data(), words.size());
    for (const ExcelRadio& radio : kExcelRadios)
        if (Checked(radio.id))
            m_settings.excelForm = radio.form;
    BYTE bytes[SpcTableExportSettings::kSize];
    m_settings.ToBytes(bytes);
    WriteBlock(bytes);
}

void CSpcStyleTablesEmb::Load() {
    BYTE bytes[SpcTableExportSettings::kSize];
    // If the block cannot be read, the copy keeps the values it has and the controls show those.
    if (ReadBlock(bytes))
        m_settings.FromBytes(bytes);
    // The block holds ids alone, so the names are looked up in the database at each load.
    m_firstName = TemplateName(m_settings.firstSheetTemplateId);
    m_nextName = TemplateName(m_settings.nextSheetTemplateId);
    SetDlgItemTextW(m_hWnd, kFirstName, m_firstName.GetString());
    SetDlgItemTextW(m_hWnd, kNextName, m_nextName.GetString());
    const std::vector<SpcCheckWord> words = CheckWords();
    LoadChecks(words.data(), words.size());
    UpdateTablesControls();
}

// The block is read into the copy only when the page loads: a click on a check box must not
// drop a template chosen since.
void CSpcStyleTablesEmb::UpdateTablesControls() {
    ShowItem(kByRectangle, !(PlatformFlagsWord() & kOwnBomVariant));
    ShowRadios();
}

void CSpcStyleTablesEmb::ShowRadios() {
    // Checks the one button whose form matches the copy and clears the others; a form missing from
    // the table leaves all five clear.
    for (const ExcelRadio& radio : kExcelRadios)
        Check(radio.id, radio.form == m_settings.excelForm);
}

void CSpcStyleTablesEmb::ChooseTemplate(bool firstSheet) {
    if (!gpTmContext)
        return;
    TObjPtr<ITmDatabase> database;
    database.Attach(gpTmContext->getDatabase());
    if (!database)
        return;
    TrmArray<double> ids;
    TrmArray<TrmStringW> names;
    database->selectObjects(kDbKindTableTemplate, 1, ids, names);
    // An empty selection or an id of 0 keeps the template chosen before.
    if (ids.GetSize() < 1 || std::bit_cast<LONGLONG>(ids.GetAt(0)) == 0)
        return;
    // The bits are copied, not the number converted: 1.0 becomes 0x3FF0000000000000, where a cast
    // would give 1 and TemplateName could not turn it back into the same id.
    const LONGLONG id = std::bit_cast<LONGLONG>(ids.GetAt(0));
    // When the selection brings no name, it is looked up by id.
    const TrmStringW name = names.GetSize() > 0 ? names.GetAt(0) : TemplateName(id);
    (firstSheet ? m_settings.firstSheetTemplateId : m_settings.nextSheetTemplateId) = id;
    (firstSheet ? m_firstName : m_nextName) = name;
    SetDlgItemTextW(m_hWnd, firstSheet ? kFirstName : kNextName, name.GetString());
}

BOOL CSpcStyleTablesEmb::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) != BN_CLICKED)
        return CSpcStylePage::OnCommand(wParam, lParam);
    if (id == kChooseFirst || id == kChooseNext) {
        ChooseTemplate(id == kChooseFirst);
        return TRUE;
    }
    if (id >= kFirstRadio && id <= kLastRadio) {
        // The click has to reach m_settings.excelForm first: UpdateTablesControls sets the radio
        // buttons from the copy and would otherwise return to the old form. The store also writes
        // any template chosen since the last one.
        Exchange(1);
        UpdateTablesControls();
        return TRUE;
    }
    // A check box click only refreshes the controls here; its value is picked up when Store runs.
    // The message still goes on to the base class.
    if (id == kUpdateSheets || id == kByRectangle || id == kExportOnClose || id == kMaterialOnlyWd)
        UpdateTablesControls();
    return CSpcStylePage::OnCommand(wParam, lParam);
}
