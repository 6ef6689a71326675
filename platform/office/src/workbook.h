// The workbook model behind Excel automation and the ADO Excel driver: sheets of cells with
// their styles, merged ranges and column widths; read from a template (xlsxread.cpp) and
// written as an Office Open XML workbook (xlsxwrite.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "win/types.h"

namespace trm::office {

// Excel's constants for what the model keeps.
inline constexpr LONG kAlignGeneral = 1;
inline constexpr LONG kAlignCenter = -4108;
inline constexpr LONG kAlignLeft = -4131;
inline constexpr LONG kAlignRight = -4152;
inline constexpr LONG kUnderlineNone = -4142;
inline constexpr LONG kUnderlineSingle = 2;
inline constexpr LONG kUnderlineDouble = -4119;
inline constexpr double kDefaultColumnWidth = 8.43;  // characters of the standard font
inline constexpr LONG kMaxRows = 1048576;
inline constexpr LONG kMaxColumns = 16384;

struct CellStyle {
    std::u16string fontName = u"Calibri";
    std::u16string fontStyle = u"Regular";  // "Regular", "Bold", "Italic", "Bold Italic"
    double fontSize = 11;
    LONG underline = kUnderlineNone;
    std::u16string numberFormat = u"General";
    LONG horizontalAlignment = kAlignGeneral;
    LONG indentLevel = 0;
    // Lines of the left, right, top and bottom edges: 0 none, 1 thin, 2 medium, 3 dashed,
    // 4 dotted, 5 thick, 6 double, 7 hair (the order of the file format's names).
    std::uint8_t borders[4] = {0, 0, 0, 0};
    bool operator==(const CellStyle&) const = default;
};

struct Cell {
    enum class Kind : std::uint8_t { Empty, Number, Text, Formula };
    Kind kind = Kind::Empty;
    std::uint32_t style = 0;  // index into Workbook::styles
    double number = 0;
    std::u16string text;  // the text, or the formula with its "="
};

// Rows and columns count from 1, as Excel's.
struct CellRect {
    LONG top = 1;
    LONG left = 1;
    LONG bottom = 1;
    LONG right = 1;
    bool operator==(const CellRect&) const = default;
};

// A row's cells by column, only those made: a row with one cell far to the right is one cell.
using CellRow = std::map<LONG, Cell>;

struct Sheet {
    std::u16string name;
    // A copied sheet shares its rows with the original until either changes one of them.
    std::map<LONG, std::shared_ptr<CellRow>> rows;
    std::map<LONG, double> columnWidths;     // characters; others have defaultWidth
    double defaultWidth = kDefaultColumnWidth;
    std::vector<CellRect> merged;

    // The cell, made (empty) when it is not there; its row becomes this sheet's own.
    Cell& At(LONG row, LONG column);
    // Null when the cell was never made.
    const Cell* Find(LONG row, LONG column) const;
    double ColumnWidth(LONG column) const;
};

struct Workbook {
    std::u16string name;
    std::vector<std::shared_ptr<Sheet>> sheets;  // shared with the automation objects that name them
    std::vector<CellStyle> styles{CellStyle{}};  // style 0 is the default

    std::uint32_t Intern(const CellStyle& style);
};

// A template or a workbook file read into the model; false with a reason when the file is not
// a workbook this reader understands (not a zip, missing parts, malformed XML).
bool ReadWorkbook(const std::string& path, Workbook& workbook, std::u16string& reason);

// Writes the workbook to a temporary name beside `path` and moves it into place, so that a
// failed write leaves no file behind and an old file untouched. False with a reason.
bool WriteWorkbook(const Workbook& workbook, const std::string& path, std::u16string& reason);

// "A1" notation: column letters of a column number, and a cell reference parsed (with or
// without '$'); false for anything else or a cell outside the sheet.
std::u16string ColumnLetters(LONG column);
bool ParseCellReference(std::u16string_view text, LONG& row, LONG& column);

}  // namespace trm::office
