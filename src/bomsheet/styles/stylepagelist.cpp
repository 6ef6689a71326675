// The shared part of the "Partitions" and "Header" pages: columns, selection, buttons and the
// row moves that follow the style's own.
#include "stylepagelist.h"

#include <algorithm>
#include <vector>

#include "bomsheetmodule.h"
#include "resource.h"
#include "tablectrl.h"

namespace {

constexpr int kList = 3004;
constexpr int kAdd = 27700;
constexpr int kChangeName = 27748;
constexpr int kDelete = 27701;
constexpr int kUp = 27703;
constexpr int kDown = 27704;
constexpr INT kSelectionRecord[10] = {2, -1, -1, -1, -1, -1, 1, 0, 1, 0};

}  // namespace

TrmStringW GetFieldTypeName(INT valueType) {
    switch (valueType) {
    case 0:
        return LoadModuleString(IDS_STYLE_TYPE_UNDEFINED);
    case 1:
        return LoadModuleString(IDS_FIELD_TYPE_INTEGER);
    case 3:
        return LoadModuleString(IDS_FIELD_TYPE_REAL);
    case 8:
        return LoadModuleString(IDS_FIELD_TYPE_BOOL);
    case 9:
        return LoadModuleString(IDS_FIELD_TYPE_STRING);
    default:
        return LoadModuleString(IDS_STYLE_TYPE_UNKNOWN);
    }
}

BOOL CSpcStyleListPage::OnInitDialog() {
    CSpcStylePage::OnInitDialog();
    if (!m_list.SubclassDlgItem(kList, this))
        return TRUE;
    int count = 0;
    const ColumnSpec* columns = Columns(count);
    std::vector<TrmStringW> captions;
    std::vector<int> widths;
    for (int i = 0; i < count; ++i) {
        captions.push_back(LoadModuleString(columns[i].caption));
        widths.push_back(columns[i].width);
    }
    FitCaptions(captions, widths);
    for (int i = 0; i < count; ++i)
        m_list.InsertColumn(i, captions[i].GetString(), LVCFMT_LEFT, widths[i]);
    // A caption the list has no room for shows whole as a tip, as cut cells do.
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_LABELTIP);
    m_list.SetSelectionType(kSelectionRecord);
    return TRUE;
}

// Columns start at their own widths; the room the list has beyond them goes, column by column,
// to captions they cut. A column grown past the list would hide the columns after it.
void CSpcStyleListPage::FitCaptions(const std::vector<TrmStringW>& captions, std::vector<int>& widths) const {
    CRect client;
    m_list.GetClientRect(&client);
    int spare = client.Width();
    for (int width : widths)
        spare -= width;
    std::vector<int> needed;
    int missing = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        needed.push_back(CaptionWidth(m_list.GetSafeHwnd(), CString(captions[i].GetString())));
        missing += std::max(needed[i] - widths[i], 0);
    }
    // Short of room, a column wider than its caption gives up what its caption does not need
    // (its cells show cut texts whole as tips), so the captions of narrow check columns read
    // whole.
    for (std::size_t i = 0; i < widths.size() && missing > spare; ++i) {
        const int given = std::clamp(widths[i] - needed[i], 0, missing - spare);
        widths[i] -= given;
        spare += given;
    }
    for (std::size_t i = 0; i < widths.size() && spare > 0; ++i) {
        const int grown = std::clamp(needed[i] - widths[i], 0, spare);
        widths[i] += grown;
        spare -= grown;
    }
}

INT CSpcStyleListPage::SelectedIndex() const {
    HTREEITEM selected = m_list.GetSelectedItem();
    return selected ? m_list.GetItemIndex(selected) : -1;
}

void CSpcStyleListPage::UpdateButtons() {
    if (!Ready() || !GetDlgItem(kDelete) || !GetDlgItem(kUp) || !GetDlgItem(kDown))
        return;
    const INT index = SelectedIndex();
    const INT rows = m_list.GetItemCount();
    EnableItem(kDelete, index >= 0 && index < ItemCount());
    EnableItem(kUp, index > 0 && index < rows);
    EnableItem(kDown, index >= 0 && index < rows - 1);
}

void CSpcStyleListPage::OnDelete() {
    const INT index = SelectedIndex();
    if (index < 0 || index >= ItemCount())
        return;
    m_list.DeleteItem(RowAt(index));
    RemoveItem(index);
}

void CSpcStyleListPage::OnMove(bool up) {
    const INT index = SelectedIndex();
    if (up && index >= 1) {
        m_list.MoveItemUp(RowAt(index));
        MoveItem(index - 1, index);
    } else if (!up && index >= 0 && index < m_list.GetItemCount() - 1) {
        m_list.MoveItemDown(RowAt(index));
        MoveItem(index, index + 1);
    }
}

BOOL CSpcStyleListPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (id != kAdd && id != kChangeName && id != kDelete && id != kUp && id != kDown)
        return CSpcStylePage::OnCommand(wParam, lParam);
    if (Ready()) {
        if (id == kAdd)
            OnAdd();
        else if (id == kChangeName)
            OnChangeName();
        else if (id == kDelete)
            OnDelete();
        else
            OnMove(id == kUp);
    }
    UpdateButtons();
    return TRUE;
}

BOOL CSpcStyleListPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == kList && header->code == VXTLN_SELCHANGED)
        UpdateButtons();
    return CSpcStylePage::OnNotify(wParam, lParam, result);
}

LRESULT CSpcStyleListPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER + 3) {
        UpdateButtons();
        return 0;
    }
    return CSpcStylePage::WindowProc(message, wParam, lParam);
}
