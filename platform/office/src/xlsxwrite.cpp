// Writes the workbook model as an Office Open XML workbook with libxlsxwriter: sheets by
// name, column widths, merged ranges, then every cell with its style. The file is written
// under a temporary name in the target's folder and moved into place when complete.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <xlsxwriter.h>

#include "win/text.h"
#include "workbook.h"

namespace trm::office {
namespace {

lxw_format* MakeFormat(lxw_workbook* book, const CellStyle& style) {
    lxw_format* format = workbook_add_format(book);
    format_set_font_name(format, ToUtf8(style.fontName).c_str());
    format_set_font_size(format, style.fontSize);
    if (style.fontStyle.find(u"Bold") != std::u16string::npos)
        format_set_bold(format);
    if (style.fontStyle.find(u"Italic") != std::u16string::npos)
        format_set_italic(format);
    if (style.underline == kUnderlineSingle)
        format_set_underline(format, LXW_UNDERLINE_SINGLE);
    else if (style.underline == kUnderlineDouble)
        format_set_underline(format, LXW_UNDERLINE_DOUBLE);
    if (style.numberFormat != u"General")
        format_set_num_format(format, ToUtf8(style.numberFormat).c_str());
    if (style.horizontalAlignment == kAlignCenter)
        format_set_align(format, LXW_ALIGN_CENTER);
    else if (style.horizontalAlignment == kAlignLeft)
        format_set_align(format, LXW_ALIGN_LEFT);
    else if (style.horizontalAlignment == kAlignRight)
        format_set_align(format, LXW_ALIGN_RIGHT);
    if (style.indentLevel > 0)
        format_set_indent(format, static_cast<uint8_t>(style.indentLevel));
    // The model keeps the file format's line numbers, which are also libxlsxwriter's.
    format_set_left(format, style.borders[0]);
    format_set_right(format, style.borders[1]);
    format_set_top(format, style.borders[2]);
    format_set_bottom(format, style.borders[3]);
    return format;
}

class XlsxWriter {
public:
    XlsxWriter(const Workbook& workbook, lxw_workbook* book)
        : m_workbook(workbook), m_book(book), m_formats(workbook.styles.size(), nullptr) {}

    bool WriteSheet(const Sheet& sheet, std::u16string& reason) {
        const std::string name = ToUtf8(sheet.name);
        if (workbook_validate_sheet_name(m_book, name.c_str()) != LXW_NO_ERROR) {
            reason = u"The sheet name \"" + sheet.name + u"\" is not allowed in a workbook.";
            return false;
        }
        lxw_worksheet* worksheet = workbook_add_worksheet(m_book, name.c_str());
        for (const auto& [column, width] : sheet.columnWidths)
            worksheet_set_column(worksheet, static_cast<lxw_col_t>(column - 1), static_cast<lxw_col_t>(column - 1), width, nullptr);
        for (const CellRect& rect : sheet.merged)
            worksheet_merge_range(worksheet, Row(rect.top), Col(rect.left), Row(rect.bottom), Col(rect.right), "", Format(0));
        for (const auto& [row, cells] : sheet.rows) {
            for (std::size_t index = 0; index < cells.size(); ++index)
                WriteCell(worksheet, Row(row), static_cast<lxw_col_t>(index), cells[index]);
        }
        return true;
    }

private:
    static lxw_row_t Row(LONG row) { return static_cast<lxw_row_t>(row - 1); }
    static lxw_col_t Col(LONG column) { return static_cast<lxw_col_t>(column - 1); }

    // The default style is written without a format of its own, as Excel does.
    lxw_format* Format(std::uint32_t style) {
        if (style == 0)
            return nullptr;
        if (!m_formats[style])
            m_formats[style] = MakeFormat(m_book, m_workbook.styles[style]);
        return m_formats[style];
    }

    void WriteCell(lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t column, const Cell& cell) {
        switch (cell.kind) {
        case Cell::Kind::Number: worksheet_write_number(worksheet, row, column, cell.number, Format(cell.style)); break;
        case Cell::Kind::Text:
            worksheet_write_string(worksheet, row, column, ToUtf8(cell.text).c_str(), Format(cell.style));
            break;
        case Cell::Kind::Formula:
            worksheet_write_formula(worksheet, row, column, ToUtf8(cell.text).c_str(), Format(cell.style));
            break;
        case Cell::Kind::Empty:
            if (cell.style != 0)
                worksheet_write_blank(worksheet, row, column, Format(cell.style));
            break;
        }
    }

    const Workbook& m_workbook;
    lxw_workbook* m_book;
    std::vector<lxw_format*> m_formats;
};

// An empty file of a fresh name in the target's folder, for the writer to fill.
std::string MakeTemporary(const std::string& path) {
    const std::filesystem::path target(path);
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return {};
    fchmod(fd, 0644);  // as a file made by an ordinary create
    close(fd);
    return pattern;
}

}  // namespace

bool WriteWorkbook(const Workbook& workbook, const std::string& path, std::u16string& reason) {
    const std::string temporary = MakeTemporary(path);
    if (temporary.empty()) {
        reason = u"The workbook \"" + FromUtf8(path) + u"\" cannot be created.";
        return false;
    }
    lxw_workbook* book = workbook_new(temporary.c_str());
    XlsxWriter writer(workbook, book);
    bool written = book != nullptr;
    for (std::size_t index = 0; written && index < workbook.sheets.size(); ++index)
        written = writer.WriteSheet(*workbook.sheets[index], reason);
    // A workbook is closed (and its memory freed) in every case; what it wrote is dropped
    // unless everything went well.
    const lxw_error closed = book ? workbook_close(book) : LXW_ERROR_MEMORY_MALLOC_FAILED;
    std::error_code error;
    if (written && closed != LXW_NO_ERROR)
        reason = u"The workbook cannot be written: " + FromUtf8(lxw_strerror(closed));
    if (written && closed == LXW_NO_ERROR) {
        std::filesystem::rename(temporary, path, error);
        if (!error)
            return true;
        reason = u"The workbook \"" + FromUtf8(path) + u"\" cannot be put in place.";
    }
    std::filesystem::remove(temporary, error);
    return false;
}

}  // namespace trm::office
