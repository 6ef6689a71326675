// Excel automation's ranges and fonts: cell values and formulas, styles, column widths in
// characters and points, AutoFit with the fixed font metric, A1 and R1C1 references.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "excelstate.h"
#include "win/text.h"
#include "servers.h"

namespace trm::office {
namespace {

// Changing more cells than this one by one is refused, as it would not end in reasonable time.
constexpr double kMaxChangedCells = 1 << 20;
// SetColumnWidth raises above this limit, while AutoFit quietly caps at it.
constexpr double kMaxColumnWidth = 255;
// The font size at which AutoFit counts one character as one unit of column width.
constexpr double kStandardFontSize = 11;

// With the default format, 15 significant digits hide binary noise: 0.1 gives "0.1", not
// "0.10000000000000001". A LONG passed here widens to double without loss, so rows and columns
// print as whole numbers.
std::u16string Number(double value, const char* format = "%.15g") {
    char text[40];
    std::snprintf(text, sizeof text, format, value);
    return FromUtf8(text);
}

// A whole text that reads as a number, as Excel turns typed numbers into numbers.
bool ReadsAsNumber(const std::u16string& text, double& value) {
    if (text.empty() || text.size() > 40)
        return false;
    // The first character is checked because strtod alone would also take leading blanks and words
    // such as "inf" or "nan".
    const char16_t first = text.front();
    if (!(first == u'-' || first == u'+' || first == u'.' || (first >= u'0' && first <= u'9')))
        return false;
    const std::string narrow = ToUtf8(text);
    char* end = nullptr;
    value = std::strtod(narrow.c_str(), &end);
    // The whole text has to be used up, so "12 kg" stays text. An overflow such as "1e999" comes
    // back infinite and is refused as well.
    return end == narrow.c_str() + narrow.size() && std::isfinite(value);
}

// Takes the text already in `cell.text` as Excel takes a typed entry.
void ClassifyText(Cell& cell, bool textFormat) {
    // The order of the tests matters. The apostrophe comes before "=", so "'=A1" becomes the text
    // "=A1" and not a formula, and it is removed even in a cell with the text format.
    std::u16string& text = cell.text;
    double number = 0;
    if (text.empty()) {
        cell.kind = Cell::Kind::Empty;
    } else if (text.front() == u'\'') {
        cell.kind = Cell::Kind::Text;
        text.erase(0, 1);
    } else if (!textFormat && text.front() == u'=') {
        cell.kind = Cell::Kind::Formula;
    } else if (!textFormat && ReadsAsNumber(text, number)) {
        cell.kind = Cell::Kind::Number;
        // The parsed number goes through a local, so `cell.number` changes only when the text
        // really is a number. For the other kinds it may hold an old value, so `kind` has to be
        // read first.
        cell.number = number;
        text.clear();
    } else {
        cell.kind = Cell::Kind::Text;
    }
}

// Only content and kind are replaced; the cell's style index stays, so emptying a cell keeps its
// format.
void AssignText(Cell& cell, std::u16string_view text, bool textFormat) {
    cell.text.assign(text);
    ClassifyText(cell, textFormat);
}

void AssignValue(const Workbook& book, Cell& cell, const VARIANT& value) {
    switch (value.vt) {
    case VT_EMPTY: AssignText(cell, {}, false); return;
    // Numbers skip the text rules and are stored even in a cell formatted as "@". Clearing the
    // text removes what an earlier text or formula left there.
    case VT_I4:
    case VT_R8:
        cell.kind = Cell::Kind::Number;
        cell.number = value.vt == VT_I4 ? value.lVal : value.dblVal;
        cell.text.clear();
        return;
    case VT_BOOL: AssignText(cell, value.boolVal ? u"TRUE" : u"FALSE", true); return;
    case VT_BSTR:
        // The length comes from the BSTR itself, so a null one counts as empty text. The cell's
        // own number format decides the kind: "007" becomes the number 7 under "General" but stays
        // "007" under "@".
        AssignText(cell, std::u16string_view(value.bstrVal, SysStringLen(value.bstrVal)),
                   book.styles[cell.style].numberFormat == u"@");
        return;
    default: RaiseExcelError(u"A cell takes a number, a text or nothing.");
    }
}

// The text that AutoFit measures. The number format is not applied, and numbers show at most 10
// digits, so 1/3 counts as "0.3333333333", 12 characters. Formulas are not calculated here and
// give an empty text.
std::u16string ShownText(const Cell& cell) {
    switch (cell.kind) {
    case Cell::Kind::Text: return cell.text;
    case Cell::Kind::Number: return Number(cell.number, "%.10g");
    default: return {};
    }
}

// Pixels of a column w characters wide, then points.
double ColumnPoints(double width) {
    // Pixels are rounded to whole numbers first. The default width 8.43 gives trunc(59.51) + 5 =
    // 64 pixels, or 48 points. Both branches give 12 pixels at width 1, so there is no jump
    // between them.
    const double pixels = width < 1 ? std::trunc(width * 12 + 0.5) : std::trunc(width * 7 + 0.5) + 5;
    return pixels * 0.75;
}

void CheckCell(LONG row, LONG column) {
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
        RaiseExcelError(trm::office::OfficeText(IDS_XL_CELL_OUTSIDE, {Number(row), Number(column)}));
}

CellRect ParseArea(const std::u16string& text) {
    const std::size_t colon = text.find(u':');
    CellRect rect;
    // Without a colon, `substr(0, npos)` is the whole text, and the single cell serves as both
    // corners. "B2:C5" gives top 2, left 2, bottom 5, right 3.
    const bool first = ParseCellReference(text.substr(0, colon), rect.top, rect.left);
    rect.bottom = rect.top;
    rect.right = rect.left;
    const bool second = colon == std::u16string::npos ||
                        ParseCellReference(text.substr(colon + 1), rect.bottom, rect.right);
    // The parser may already have written part of a reference when it fails, so `rect` is given
    // out only after both results are checked. "A1:" and "A1:B2:C3" both fail on the part after
    // the first colon.
    if (!first || !second)
        RaiseExcelError(u"\"" + text + u"\" is not a reference to cells of the sheet.");
    return rect;
}

// The smallest rectangle holding both areas: C3 and A5 together give A3:C5.
CellRect Span(const CellRect& a, const CellRect& b) {
    return {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
            std::max(a.right, b.right)};
}

std::u16string A1(LONG row, LONG column) {
    return u"$" + ColumnLetters(column) + u"$" + Number(row);
}

// "R6C33" (with a "=" first, kept) as "$AG$6", or "$AG$6" as "R6C33".
std::u16string ConvertReference(const std::u16string& formula, LONG from, LONG to) {
    // The "=" is set aside before parsing, as neither notation accepts it, and is put back on the
    // result.
    const bool equals = !formula.empty() && formula.front() == u'=';
    const std::u16string body = formula.substr(equals ? 1 : 0);
    LONG row = 0, column = 0;
    int used = 0;
    const std::string narrow = ToUtf8(body);
    bool parsed = false;
    // `%n` stores how many characters were read and does not add to sscanf's count, hence the 2.
    // Comparing it with the full length refuses a tail, as in "R6C33:R7C1". A `from` that is
    // neither style leaves `parsed` false and raises.
    if (from == Excel::xlR1C1)
        parsed = std::sscanf(narrow.c_str(), "R%dC%d%n", &row, &column, &used) == 2 &&
                 used == static_cast<int>(narrow.size());
    else if (from == Excel::xlA1)
        parsed = ParseCellReference(body, row, column);
    if (!parsed || (to != Excel::xlA1 && to != Excel::xlR1C1))
        RaiseExcelError(trm::office::OfficeText(IDS_XL_FORMULA, {formula}));
    // Needed for the R1C1 branch, where sscanf takes any integers, such as the row in "R0C1";
    // ParseCellReference has already checked its own limits.
    CheckCell(row, column);
    const std::u16string converted =
        to == Excel::xlA1 ? A1(row, column) : u"R" + Number(row) + u"C" + Number(column);
    return (equals ? u"=" : u"") + converted;
}

// The argument's type picks the COleVariant constructor, so the caller's type decides the
// variant's kind.
template <class Value>
COleVariant Variant(Value value) {
    return COleVariant(value);
}

COleVariant TextVariant(const std::u16string& text) {
    return COleVariant(text.c_str());
}

}  // namespace

// The result is a plain VT_I4 that owns no memory, so `converted` needs no VariantClear.
LONG ToLong(const VARIANT& value) {
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, &value, 0, VT_I4)))
        AfxThrowOleDispatchException(DISP_E_TYPEMISMATCH, u"Excel", trm::office::OfficeText(IDS_XL_NOT_WHOLE).c_str());
    return converted.lVal;
}

double ToDouble(const VARIANT& value) {
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, &value, 0, VT_R8)))
        AfxThrowOleDispatchException(DISP_E_TYPEMISMATCH, u"Excel", trm::office::OfficeText(IDS_XL_NOT_NUMBER).c_str());
    return converted.dblVal;
}

std::u16string ToText(const VARIANT& value) {
    if (value.vt == VT_BSTR)
        return std::u16string(value.bstrVal, SysStringLen(value.bstrVal));
    // A COleVariant here, not a bare VARIANT as in the numeric conversions: the converted BSTR has
    // to be freed, and the destructor does that after the text is copied.
    COleVariant converted;
    if (FAILED(VariantChangeType(&converted, &value, 0, VT_BSTR)))
        AfxThrowOleDispatchException(DISP_E_TYPEMISMATCH, u"Excel", trm::office::OfficeText(IDS_XL_NOT_TEXT).c_str());
    return std::u16string(converted.bstrVal, SysStringLen(converted.bstrVal));
}

}  // namespace trm::office

namespace Excel {

using namespace trm::office;

// The corners are stored unchecked, so limits are enforced where ranges are made. A Range holds a
// position and shared ownership of book and sheet, not cell contents, so reads see later changes.
Range::Range(std::shared_ptr<BookState> book, std::shared_ptr<Sheet> sheet, LONG top, LONG left, LONG bottom,
             LONG right)
    : m_book(std::move(book)), m_sheet(std::move(sheet)), m_top(top), m_left(left), m_bottom(bottom), m_right(right) {}

// Indexes count from 1 at the range's top left cell and may point past the range: on B2:C3, item
// (5, 1) is row 2 + 5 - 1 = 6, so B6. Only the edges of the sheet are enforced.
Range Range::GetItem(const VARIANT& row, const VARIANT& column) const {
    const LONG r = m_top + ToLong(row) - 1;
    const LONG c = m_left + ToLong(column) - 1;
    CheckCell(r, c);
    return Range(m_book, m_sheet, r, c, r, c);
}

void Range::SetItem(const VARIANT& row, const VARIANT& column, const VARIANT& value) const {
    if (!m_sheet)
        RaiseExcelError(trm::office::OfficeText(IDS_XL_RANGE_NO_SHEET));
    // One cell straight away: the common way to fill a sheet, kept free of a Range of its own.
    const LONG r = m_top + ToLong(row) - 1;
    const LONG c = m_left + ToLong(column) - 1;
    CheckCell(r, c);
    AssignValue(m_book->model, m_sheet->At(r, c), value);
}

// Answers for the top left cell alone, also when the range is larger. A formula has no calculated
// value here and reads as empty; GetFormula returns its text.
COleVariant Range::GetValue2() const {
    const Cell* cell = m_sheet ? m_sheet->Find(m_top, m_left) : nullptr;
    if (!cell || cell->kind == Cell::Kind::Empty || cell->kind == Cell::Kind::Formula)
        return COleVariant();
    return cell->kind == Cell::Kind::Number ? Variant(cell->number) : TextVariant(cell->text);
}

void Range::SetValue2(const VARIANT& value) const {
    if (!m_sheet)
        RaiseExcelError(trm::office::OfficeText(IDS_XL_RANGE_NO_SHEET));
    // Multiplied as doubles, since a whole sheet has 2^34 cells, too many for a 32-bit LONG. One
    // entire column is exactly 2^20 cells and still passes; two are refused. The check comes
    // before the loop, so a refused call changes nothing.
    if (double(m_bottom - m_top + 1) * double(m_right - m_left + 1) > kMaxChangedCells)
        RaiseExcelError(trm::office::OfficeText(IDS_XL_RANGE_FILL, {GetAddress().Str()}));
    for (LONG row = m_top; row <= m_bottom; ++row) {
        for (LONG column = m_left; column <= m_right; ++column)
            AssignValue(m_book->model, m_sheet->At(row, column), value);
    }
}

// Numbers come back as text with up to 15 digits, texts without the apostrophe they were entered
// with, and a cell that was never made as "".
COleVariant Range::GetFormula() const {
    const Cell* cell = m_sheet ? m_sheet->Find(m_top, m_left) : nullptr;
    if (!cell)
        return TextVariant(u"");
    return TextVariant(cell->kind == Cell::Kind::Number ? Number(cell->number) : cell->text);
}

// Values and formulas share one path: ClassifyText recognises a formula by its leading "=".
void Range::SetFormula(const VARIANT& formula) const {
    SetValue2(formula);
}

// Styles are shared by index, so a style is never edited in place: each distinct old style is
// copied, changed and interned once, and its cells move to the new index. `change` must therefore
// depend on nothing but the style it is given, as its result is reused for every cell that had
// that style.
template <class Change>
void Range::ChangeStyle(Change change) const {
    if (!m_sheet)
        RaiseExcelError(trm::office::OfficeText(IDS_XL_RANGE_NO_SHEET));
    if (double(m_bottom - m_top + 1) * double(m_right - m_left + 1) > kMaxChangedCells)
        RaiseExcelError(trm::office::OfficeText(IDS_XL_RANGE_FORMAT, {GetAddress().Str()}));
    trm::office::Workbook& book = m_book->model;
    std::map<std::uint32_t, std::uint32_t> changed;  // old style to new, for this call
    for (LONG row = m_top; row <= m_bottom; ++row) {
        for (LONG column = m_left; column <= m_right; ++column) {
            Cell& cell = m_sheet->At(row, column);
            auto found = changed.find(cell.style);
            if (found == changed.end()) {
                // A copy, because editing the stored style would alter every cell using it, and
                // Intern may reallocate the vector.
                CellStyle style = book.styles[cell.style];
                change(style);
                found = changed.emplace(cell.style, book.Intern(style)).first;
            }
            cell.style = found->second;
        }
    }
}

// Looks the cell up without making it; a cell never made has style 0, the default. The reference
// points into `styles` and may dangle once Intern adds a style, so use it at once.
static const CellStyle& FirstStyle(const std::shared_ptr<BookState>& book, const std::shared_ptr<Sheet>& sheet,
                                   LONG row, LONG column) {
    const Cell* cell = sheet ? sheet->Find(row, column) : nullptr;
    if (!book)
        RaiseExcelError(trm::office::OfficeText(IDS_XL_RANGE_NO_SHEET));
    return book->model.styles[cell ? cell->style : 0];
}

COleVariant Range::GetNumberFormat() const {
    return TextVariant(FirstStyle(m_book, m_sheet, m_top, m_left).numberFormat);
}

void Range::SetNumberFormat(const VARIANT& format) const {
    std::u16string text = ToText(format);
    if (text.empty())
        text = u"General";
    // Only the style changes. Contents already entered keep their kind, so setting "@" affects how
    // later entries are read, not a number already stored.
    ChangeStyle([&](CellStyle& style) { style.numberFormat = text; });
}

COleVariant Range::GetHorizontalAlignment() const {
    return Variant(FirstStyle(m_book, m_sheet, m_top, m_left).horizontalAlignment);
}

void Range::SetHorizontalAlignment(const VARIANT& alignment) const {
    const LONG value = ToLong(alignment);
    if (value != xlCenter && value != xlLeft && value != xlRight && value != xlGeneral)
        RaiseExcelError(trm::office::OfficeText(IDS_XL_ALIGNMENT, {Number(value)}));
    ChangeStyle([&](CellStyle& style) { style.horizontalAlignment = value; });
}

COleVariant Range::GetIndentLevel() const {
    return Variant(FirstStyle(m_book, m_sheet, m_top, m_left).indentLevel);
}

// Whole levels from 0 to 15; the check precedes ChangeStyle, so a refused level touches no cell.
void Range::SetIndentLevel(const VARIANT& level) const {
    const LONG value = ToLong(level);
    if (value < 0 || value > 15)
        RaiseExcelError(trm::office::OfficeText(IDS_XL_INDENT, {Number(value)}));
    ChangeStyle([&](CellStyle& style) { style.indentLevel = value; });
}

// The Font reads through FirstStyle and writes through ChangeStyle on this range, so its setters
// have the same cell limit.
Font Range::GetFont() const {
    return Font(*this);
}

COleVariant Range::GetColumnWidth() const {
    if (!m_sheet)
        RaiseExcelError(trm::office::OfficeText(IDS_XL_RANGE_NO_SHEET));
    const double width = m_sheet->ColumnWidth(m_left);
    for (LONG column = m_left + 1; column <= m_right; ++column) {
        if (m_sheet->ColumnWidth(column) != width) {
            COleVariant mixed;
            // Null means that the columns differ, as distinct from any real width. The widths are
            // compared exactly.
            mixed.vt = VT_NULL;
            return mixed;
        }
    }
    return Variant(width);
}

void Range::SetColumnWidth(const VARIANT& width) const {
    const double value = ToDouble(width);
    if (!m_sheet || value < 0 || value > kMaxColumnWidth)
        RaiseExcelError(u"A column width lies between 0 and 255 characters.");
    // Widths belong to whole columns, so the range's rows play no part and the cell limit is not
    // needed.
    for (LONG column = m_left; column <= m_right; ++column)
        m_sheet->columnWidths[column] = value;
}

COleVariant Range::GetWidth() const {
    if (!m_sheet)
        RaiseExcelError(trm::office::OfficeText(IDS_XL_RANGE_NO_SHEET));
    double points = 0;
    // Each column is rounded to whole pixels before adding, so three default columns give 3 * 48 =
    // 144 points.
    for (LONG column = m_left; column <= m_right; ++column)
        points += ColumnPoints(m_sheet->ColumnWidth(column));
    return Variant(points);
}

Range Range::GetEntireColumn() const {
    return Range(m_book, m_sheet, 1, m_left, kMaxRows, m_right);
}

// Each column is fitted on its own, using only the cells in the range's rows. Formulas measure as
// zero, so a column holding nothing else keeps its width.
void Range::AutoFit() const {
    if (!m_sheet)
        RaiseExcelError(trm::office::OfficeText(IDS_XL_RANGE_NO_SHEET));
    for (LONG column = m_left; column <= m_right; ++column) {
        double widest = 0;
        // Walks the rows that exist rather than the range's row numbers, so fitting an entire
        // column does not visit a million rows.
        for (const auto& [row, cells] : m_sheet->rows) {
            const auto found = cells->find(column);
            if (row < m_top || row > m_bottom || found == cells->end())
                continue;
            const Cell& cell = found->second;
            const double size = m_book->model.styles[cell.style].fontSize;
            // Width grows in proportion to font size: 10 characters at 14 points give 10 * 14 /
            // 11, stored as 12.73. Bold and the font name make no difference.
            widest = std::max(widest, static_cast<double>(ShownText(cell).size()) * size / kStandardFontSize);
        }
        // An empty column keeps its width, as in Excel.
        if (widest > 0)
            m_sheet->columnWidths[column] = std::min(std::round(widest * 100) / 100, kMaxColumnWidth);
    }
}

// Both corners are absolute, "$B$2:$C$5"; a single cell is given without the colon.
CString Range::GetAddress() const {
    std::u16string address = A1(m_top, m_left);
    if (m_bottom != m_top || m_right != m_left)
        address += u":" + A1(m_bottom, m_right);
    return CString(address);
}

// ---- Font ----

COleVariant Font::GetName() const {
    return TextVariant(FirstStyle(m_range.m_book, m_range.m_sheet, m_range.m_top, m_range.m_left).fontName);
}

void Font::SetName(const VARIANT& name) {
    const std::u16string text = ToText(name);
    if (text.empty())
        RaiseExcelError(u"A font needs a name.");
    m_range.ChangeStyle([&](CellStyle& style) { style.fontName = text; });
}

COleVariant Font::GetFontStyle() const {
    return TextVariant(FirstStyle(m_range.m_book, m_range.m_sheet, m_range.m_top, m_range.m_left).fontStyle);
}

void Font::SetFontStyle(const VARIANT& style) {
    const std::u16string text = ToText(style);
    // The comparison is exact, including case, so "bold" is refused.
    if (text != u"Regular" && text != u"Bold" && text != u"Italic" && text != u"Bold Italic")
        RaiseExcelError(trm::office::OfficeText(IDS_XL_FONT_STYLE, {text}));
    m_range.ChangeStyle([&](CellStyle& cellStyle) { cellStyle.fontStyle = text; });
}

COleVariant Font::GetSize() const {
    return Variant(FirstStyle(m_range.m_book, m_range.m_sheet, m_range.m_top, m_range.m_left).fontSize);
}

void Font::SetSize(const VARIANT& size) {
    const double value = ToDouble(size);
    // Fractions are allowed, so 10.5 is kept as given.
    if (value < 1 || value > 409)
        RaiseExcelError(u"A font size lies between 1 and 409 points.");
    m_range.ChangeStyle([&](CellStyle& style) { style.fontSize = value; });
}

COleVariant Font::GetUnderline() const {
    return Variant(FirstStyle(m_range.m_book, m_range.m_sheet, m_range.m_top, m_range.m_left).underline);
}

void Font::SetUnderline(const VARIANT& style) {
    const LONG value = ToLong(style);
    if (value != xlUnderlineStyleNone && value != xlUnderlineStyleSingle && value != xlUnderlineStyleDouble)
        RaiseExcelError(trm::office::OfficeText(IDS_XL_UNDERLINE, {Number(value)}));
    m_range.ChangeStyle([&](CellStyle& cellStyle) { cellStyle.underline = value; });
}

// ---- Worksheet ranges, Application references ----

Range Worksheet::GetRange(const VARIANT& cell1, const VARIANT& cell2) const {
    if (!m_book)
        RaiseExcelError(trm::office::OfficeText(IDS_XL_SHEET_NO_BOOK));
    // Either argument may itself be an area. Given "B2:C3" and "A5", the result is the rectangle
    // around both, A2:C5.
    CellRect rect = ParseArea(ToText(cell1));
    if (!IsOmitted(cell2))
        rect = Span(rect, ParseArea(ToText(cell2)));
    return Range(m_book, m_sheet, rect.top, rect.left, rect.bottom, rect.right);
}

COleVariant Application::ConvertFormula(const VARIANT& formula, LONG fromStyle, const VARIANT& toStyle) const {
    State();
    // With no target style the notation stays, but the reference is still rewritten: "b3" from A1
    // to A1 becomes "$B$3".
    const LONG to = IsOmitted(toStyle) ? fromStyle : ToLong(toStyle);
    return TextVariant(ConvertReference(ToText(formula), fromStyle, to));
}

}  // namespace Excel
