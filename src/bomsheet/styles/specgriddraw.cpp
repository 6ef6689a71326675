// The specification grid draws its rows itself: shaded bold headers, framed record cells, red
// records whose partition or position is doubtful, and check boxes for Boolean cells.
#include "specgrid.h"

#include "win/commctrl.h"
#include "win/gdi.h"

namespace {

constexpr COLORREF kHeaderFill = RGB(228, 228, 224);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr int kImageSize = 12;
constexpr int kIndentStep = 8;
constexpr UINT kHeaderTextFormat = 0x825;  // centred, one line, vertically centred, no prefix
// The header format without its centring bit, so record texts start at the left edge of the label.
constexpr UINT kRecordTextFormat = 0x824;
// The longest text drawn in a cell, in characters; DrawItem's buffer has one more for the
// terminator.
constexpr int kCellText = 100;

void Line(HDC dc, int x1, int y1, int x2, int y2) {
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

// A 13 x 13 box at the label's corner, ticked with a three-pixel-thick check mark.
void DrawCheckBox(HDC dc, const RECT& label, bool ticked) {
    const int x = label.left + 1;
    const int y = label.top + 1;
    // The hollow brush keeps the row's fill visible inside the box, as Rectangle would otherwise
    // paint it with the current brush.
    const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    Rectangle(dc, x, y, x + 13, y + 13);
    SelectObject(dc, oldBrush);
    if (!ticked)
        return;
    // The same three-point line is drawn three times, one pixel lower each time. With x and y at 0
    // the first pass runs (3,5), (5,7), (10,2) and the last (3,7), (5,9), (10,4).
    for (int pass = 0; pass < 3; ++pass) {
        const POINT tick[] = {{x + 3, y + 5 + pass}, {x + 5, y + 7 + pass}, {x + 10, y + 2 + pass}};
        Polyline(dc, tick, 3);
    }
}

// Makes a bold, underlined copy of the given font, or of the default GUI font when the grid has
// none set. The caller owns the result and must delete it.
HFONT DerivedFont(HFONT base, bool italic) {
    LOGFONTW font{};
    GetObjectW(base ? base : GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
    font.lfWeight = FW_BOLD;
    font.lfUnderline = TRUE;
    font.lfItalic = italic ? TRUE : FALSE;
    return CreateFontIndirectW(&font);
}

// True for a stored value other than -1. The value is left alone when the field is missing, so
// callers set it beforehand.
bool SetAndNotNone(IRecord* record, INT field, INT& value) {
    TRMVariant stored;
    if (!record->GetField(field, stored))
        return false;
    value = stored.ToInt();
    return value != -1;
}

}  // namespace

// A record is red when its partition differs from the one its drawing object names, or when it
// has a position in a partition that is not numbered.
static bool RecordIsDoubtful(CSpecification* specification, IRecord* record) {
    // A record without a partition is not doubted. With partition 3 and a proposed 5 it is red;
    // with no proposal, or -1, the check goes on to the position, where 0 counts as having one.
    INT partition = -1;
    if (!SetAndNotNone(record, kSpcFieldPartition, partition))
        return false;
    INT proposed = -1;
    if (SetAndNotNone(record, kSpcFieldProposedPartition, proposed) && proposed != partition)
        return true;
    TRMVariant position;
    return record->GetField(kSpcFieldPosition, position) && position.ToInt() >= 0 &&
           !specification->IsPartitionNumbered(partition);
}

// In Group type B a count cell is red when a performance of that execution is used by nothing.
static bool UnusedPerformance(CSpecification* specification, IRecord* record, INT execution) {
    // A position of -1 rules the red mark out, while a record with no stored position is still
    // examined.
    TRMVariant position;
    if (record->GetField(kSpcFieldPosition, position) && position.ToInt() == -1)
        return false;
    SpcIdList group;
    // The same query that ApplyGroupEdit uses collects the records behind one row; the member
    // whose performance equals the column's execution decides the colour.
    specification->QueryRecordIds(group, 4, record->GetId());
    for (INT i = 0; i < group.GetSize(); ++i) {
        IRecord* member = specification->GetRecord(group.ElementAt(i));
        TRMVariant performance;
        if (member && member->GetField(kSpcFieldPerformance, performance) && performance.ToInt() == execution &&
            !specification->IsRecordUsed(group.ElementAt(i)))
            return true;
    }
    return false;
}

// Brush, pen and header font are made once per row and shared by its cells. Column by column the
// cell is filled, then gets an image, a frame with a check box, or a frame with text.
void CSpecificationTable::DrawItem(LPDRAWITEMSTRUCT draw) {
    if (!m_pSpecification || !draw)
        return;
    const HDC dc = draw->hDC;
    const int row = static_cast<int>(draw->itemID);
    const bool header = IsHeaderRow(row);
    const BYTE attributes = GetRecordAttributes(row);
    // Header rows have no record, so the later tests of record also keep check boxes and red text
    // off headers.
    IRecord* record = header ? nullptr : RowRecord(row);
    const HFONT baseFont = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
    const HFONT headerFont = header ? DerivedFont(baseFont, attributes & kRowTopHeader) : nullptr;
    const HPEN gridPen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    const HBRUSH fill = CreateSolidBrush(header ? kHeaderFill : GetSysColor(COLOR_WINDOW));
    const COLORREF textColour = record && RecordIsDoubtful(m_pSpecification, record) ? kRed : GetSysColor(COLOR_WINDOWTEXT);
    const int image = GetItemImage(row);
    SetBkMode(dc, TRANSPARENT);
    const int columns = CountColumns();
    for (int column = 0; column < columns; ++column) {
        CRect bounds;
        if (!GetSubItemRect(row, column, bounds))
            continue;
        CRect label = bounds;
        label.left += 2;
        FillRect(dc, &bounds, fill);
        // The first column holds the row's image and nothing else, so it gets neither frame nor
        // text. An item one pixel wide or less gets no image either.
        if (column == 0) {
            if (image >= 0 && draw->rcItem.right - draw->rcItem.left > 1) {
                int x = bounds.left + 1;
                // In Group type A the two tests add up: a row with both flags starts at 1 pixel,
                // one with just the fixed flag at 9, and one with neither at 17.
                if (m_nViewMode == kSpcTypeGroupA && !(attributes & kRowTopHeader))
                    x += kIndentStep;
                if (m_nViewMode == kSpcTypeGroupA && !(attributes & kRowFixed))
                    x += kIndentStep;
                // The item state's overlay bits and the image list's overlay bits occupy the same
                // places, 0xF00, so they are passed on without shifting.
                if (CImageList* images = GetImageList(LVSIL_SMALL))
                    ImageList_Draw(images->GetSafeHandle(), image, dc, x, bounds.top + 1,
                                   ILD_TRANSPARENT | (GetItemState(row, 0xF00) & 0xF00));
            }
            continue;
        }
        // The grid pen is selected for the frame alone. It is put back before the check box, whose
        // outline and tick use the pen the device context came with.
        const HGDIOBJ oldPen = SelectObject(dc, gridPen);
        if (header && (attributes & kRowTopHeader)) {
            if (image == kImageOpen)
                Line(dc, bounds.left - 1, bounds.bottom - 1, bounds.right - 1, bounds.bottom - 1);
        } else {
            // Lines sit one pixel to the left and above, so neighbours share them: a column from
            // 20 to 60 draws its right line at 59, and the next one, starting at 60, draws its
            // left line there too.
            Line(dc, bounds.left - 1, bounds.top - 1, bounds.right - 1, bounds.top - 1);
            Line(dc, bounds.left - 1, bounds.bottom - 1, bounds.right - 1, bounds.bottom - 1);
            Line(dc, bounds.left - 1, bounds.top - 1, bounds.left - 1, bounds.bottom - 1);
            Line(dc, bounds.right - 1, bounds.top - 1, bounds.right - 1, bounds.bottom - 1);
        }
        SelectObject(dc, oldPen);
        ::SetTextColor(dc, textColour);
        const INT fieldId = GetColumnField(column);
        INT type = 0;
        // The range test comes first because negative ids and those from kGridHideColumn up are
        // not fields of the specification, so their type must not be asked for.
        const bool boolColumn = fieldId >= 0 && fieldId < kGridHideColumn && m_pSpecification->GetFieldType(fieldId, type) &&
                                type == TRMVT_BOOL;
        const bool hideColumn = m_nViewMode == kViewLeader && fieldId == kGridHideColumn;
        if (boolColumn || hideColumn) {
            if (record) {
                TRMVariant value;
                SpcRecordContent content;
                const INT item = GetRowLeaderItem(row);
                // The hide column is inverted: its box is ticked when the leader item is not
                // shown. The item index is checked against the content read just now.
                const bool ticked = boolColumn ? record->GetField(fieldId, value) && value.ToBool()
                                               : LeaderContent(content) && item >= 0 && item < content.Items.GetSize() &&
                                                     !content.Items.ElementAt(item).Shown;
                DrawCheckBox(dc, label, ticked);
            }
            continue;
        }
        WCHAR text[kCellText + 1] = {};
        GetItemText(row, column, text, kCellText);
        // An empty count cell is left out, so the search through the group runs only where there
        // is a number to colour.
        if (record && m_nViewMode == kSpcTypeGroupB && text[0]) {
            const INT execution = ExecutionOfCaption(column);
            if (execution >= 0 && UnusedPerformance(m_pSpecification, record, execution))
                ::SetTextColor(dc, kRed);
        }
        const HGDIOBJ oldFont = SelectObject(dc, header ? headerFont : baseFont);
        DrawTextW(dc, text, -1, &label, header ? kHeaderTextFormat : kRecordTextFormat);
        SelectObject(dc, oldFont);
    }
    // The pen and header font were deselected cell by cell above, as they must be before deletion;
    // the brush was only passed to FillRect. The base font belongs to the control and is not
    // deleted.
    DeleteObject(fill);
    DeleteObject(gridPen);
    if (headerFont)
        DeleteObject(headerFont);
}
