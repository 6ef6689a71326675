// Writes the workbook model as an Office Open XML workbook: the package's fixed parts, the
// workbook part with its sheet names, a part per sheet (dimension, column widths, cells, merged
// ranges), the styles and the shared strings. Each part is written as it is made, straight into
// the zip package; texts are kept once in the shared strings, by the model's own texts. The file
// is written under a temporary name in the target's folder and moved into place when complete.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "win/replacefile.h"
#include "win/text.h"
#include "xlsxpackage.h"
#include "servers.h"

namespace trm::office {
namespace {

constexpr std::size_t kMaxCellCharacters = 32767;  // Excel's limit for a cell's text
constexpr std::size_t kMaxSheetNameCharacters = 31;
constexpr double kExcelDefaultWidth = 8.43;  // Excel's own default column, written without customWidth

constexpr const char* kWorksheetStart =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
constexpr const char* kWorksheetEnd =
    "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/></worksheet>";
constexpr const char* kRelationshipsStart =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
constexpr const char* kDocumentRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr const char* kContentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.";

// Characters as Excel counts them: a surrogate pair is one.
std::size_t Characters(std::u16string_view text) {
    return text.size() - static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char16_t c) {
               return c >= 0xDC00 && c < 0xE000;
           }));
}

bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) {
               return lower(x) == lower(y);
           });
}

// Excel's rules for a sheet name: 1 to 31 characters, none of []:*?/\, no apostrophe at
// either end, and no other sheet of the same name in any case.
bool AllowedSheetName(const Workbook& workbook, std::size_t index) {
    const std::u16string& name = workbook.sheets[index]->name;
    if (name.empty() || Characters(name) > kMaxSheetNameCharacters ||
        name.find_first_of(u"[]:*?/\\") != std::u16string::npos || name.front() == u'\'' || name.back() == u'\'')
        return false;
    return std::none_of(workbook.sheets.begin(), workbook.sheets.begin() + static_cast<std::ptrdiff_t>(index),
                        [&](const auto& before) { return SameNameIgnoringCase(before->name, name); });
}

// Excel keeps a column's width with the cell padding, in 256ths of a character of 7 pixels.
double StoredWidth(double width) {
    constexpr double kDigitPixels = 7, kPaddingPixels = 5;
    if (width <= 0)
        return 0;
    const auto pixels = width < 1 ? static_cast<std::uint16_t>(width * (kDigitPixels + kPaddingPixels) + 0.5)
                                  : static_cast<std::uint16_t>(static_cast<std::uint16_t>(width * kDigitPixels + 0.5) + kPaddingPixels);
    return static_cast<std::uint16_t>(pixels / kDigitPixels * 256) / 256.0;
}

// Whether a cell goes into the file: a value, or an empty cell of its own style. An empty
// text counts as empty; a text longer than a cell holds is left out.
bool Written(const Cell& cell) {
    switch (cell.kind) {
    case Cell::Kind::Number:
    case Cell::Kind::Formula: return true;
    case Cell::Kind::Text:
        if (cell.text.size() > kMaxCellCharacters && Characters(cell.text) > kMaxCellCharacters)
            return false;
        return !cell.text.empty() || cell.style != 0;
    case Cell::Kind::Empty: return cell.style != 0;
    }
    return false;
}

// A range's corners in order, as Excel writes it.
CellRect Ordered(const CellRect& rect) {
    return {std::min(rect.top, rect.bottom), std::min(rect.left, rect.right), std::max(rect.top, rect.bottom),
            std::max(rect.left, rect.right)};
}

bool SingleCell(const CellRect& rect) {
    return rect.top == rect.bottom && rect.left == rect.right;
}

class WorkbookWriter {
public:
    WorkbookWriter(PackageWriter& package, const Workbook& workbook) : m_out(package), m_workbook(workbook) {}

    void Write() {
        for (std::size_t index = 0; index < m_workbook.sheets.size(); ++index)
            WriteSheet(*m_workbook.sheets[index], index + 1);
        WriteStylesPart(m_out, m_workbook.styles);
        WriteSharedStrings();
        WriteWorkbookPart();
        WriteWorkbookRelationships();
        WriteContentTypes();
        WritePackageRelationships();
    }

private:
    void PartName(const char* folder, std::size_t number, const char* extension) {
        m_name = folder + std::to_string(number) + extension;
    }

    void WriteSheet(const Sheet& sheet, std::size_t number) {
        PartName("xl/worksheets/sheet", number, ".xml");
        m_out.BeginPart(m_name.c_str());
        m_out.Put(kWorksheetStart);
        WriteDimension(sheet);
        m_out.Put(number == 1 ? "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
                              : "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>");
        m_out.Put("<sheetFormatPr defaultRowHeight=\"15\"/>");
        WriteColumns(sheet);
        m_out.Put("<sheetData>");
        for (const auto& [row, cells] : sheet.rows)
            WriteRow(row, *cells);
        m_out.Put("</sheetData>");
        WriteMerges(sheet);
        m_out.Put(kWorksheetEnd);
    }

    // The range that holds every written cell and merged range; "A1" for an empty sheet.
    void WriteDimension(const Sheet& sheet) {
        CellRect used{kMaxRows + 1, kMaxColumns + 1, 0, 0};
        auto include = [&](const CellRect& rect) {
            used = {std::min(used.top, rect.top), std::min(used.left, rect.left), std::max(used.bottom, rect.bottom),
                    std::max(used.right, rect.right)};
        };
        for (const auto& [row, cells] : sheet.rows) {
            for (const auto& [column, cell] : *cells) {
                if (Written(cell))
                    include({row, column, row, column});
            }
        }
        for (const CellRect& rect : sheet.merged)
            include(Ordered(rect));
        m_out.Put("<dimension ref=\"");
        if (used.bottom == 0)
            used = CellRect{};
        m_out.PutCellReference(used.top, used.left);
        if (!SingleCell(used)) {
            m_out.Put(":");
            m_out.PutCellReference(used.bottom, used.right);
        }
        m_out.Put("\"/>");
    }

    void WriteColumns(const Sheet& sheet) {
        if (sheet.columnWidths.empty())
            return;
        m_out.Put("<cols>");
        for (const auto& [column, width] : sheet.columnWidths) {
            m_out.Put("<col min=\"");
            m_out.PutNumber(static_cast<unsigned long>(column));
            m_out.Put("\" max=\"");
            m_out.PutNumber(static_cast<unsigned long>(column));
            m_out.Put("\" width=\"");
            m_out.PutDouble(StoredWidth(width));
            m_out.Put(width == kExcelDefaultWidth ? "\"/>" : "\" customWidth=\"1\"/>");
        }
        m_out.Put("</cols>");
    }

    void WriteRow(LONG row, const CellRow& cells) {
        bool open = false;
        for (const auto& [column, cell] : cells) {
            if (!Written(cell))
                continue;
            if (!open) {
                m_out.Put("<row r=\"");
                m_out.PutNumber(static_cast<unsigned long>(row));
                m_out.Put("\">");
                open = true;
            }
            WriteCell(row, column, cell);
        }
        if (open)
            m_out.Put("</row>");
    }

    void WriteCell(LONG row, LONG column, const Cell& cell) {
        m_out.Put("<c r=\"");
        m_out.PutCellReference(row, column);
        if (cell.style != 0) {
            m_out.Put("\" s=\"");
            m_out.PutNumber(cell.style);
        }
        switch (cell.kind) {
        case Cell::Kind::Number:
            m_out.Put("\"><v>");
            m_out.PutDouble(cell.number);
            return m_out.Put("</v></c>");
        case Cell::Kind::Formula:
            // The value is Excel's to work out when it opens the workbook.
            m_out.Put("\"><f>");
            m_out.PutText(std::u16string_view(cell.text).substr(cell.text.starts_with(u'=') ? 1 : 0));
            return m_out.Put("</f><v>0</v></c>");
        case Cell::Kind::Text:
            if (!cell.text.empty()) {
                m_out.Put("\" t=\"s\"><v>");
                m_out.PutNumber(StringIndex(cell.text));
                return m_out.Put("</v></c>");
            }
            [[fallthrough]];
        case Cell::Kind::Empty: return m_out.Put("\"/>");
        }
    }

    unsigned long StringIndex(std::u16string_view text) {
        ++m_stringUses;
        const auto [found, added] = m_stringIndex.try_emplace(text, m_strings.size());
        if (added)
            m_strings.push_back(text);
        return found->second;
    }

    void WriteMerges(const Sheet& sheet) {
        // Excel merges two cells or more; a one-cell range is no merge.
        const auto merges = static_cast<std::size_t>(
            std::count_if(sheet.merged.begin(), sheet.merged.end(), [](const CellRect& rect) { return !SingleCell(rect); }));
        if (merges == 0)
            return;
        m_out.Put("<mergeCells count=\"");
        m_out.PutNumber(merges);
        m_out.Put("\">");
        for (const CellRect& merged : sheet.merged) {
            if (SingleCell(merged))
                continue;
            const CellRect rect = Ordered(merged);
            m_out.Put("<mergeCell ref=\"");
            m_out.PutCellReference(rect.top, rect.left);
            m_out.Put(":");
            m_out.PutCellReference(rect.bottom, rect.right);
            m_out.Put("\"/>");
        }
        m_out.Put("</mergeCells>");
    }

    void WriteSharedStrings() {
        if (m_strings.empty())
            return;
        m_out.BeginPart("xl/sharedStrings.xml");
        m_out.Put("<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"");
        m_out.PutNumber(m_stringUses);
        m_out.Put("\" uniqueCount=\"");
        m_out.PutNumber(m_strings.size());
        m_out.Put("\">");
        for (const std::u16string_view text : m_strings) {
            // Excel drops spaces at either end of a text unless told to keep them.
            const auto space = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
            m_out.Put(space(text.front()) || space(text.back()) ? "<si><t xml:space=\"preserve\">" : "<si><t>");
            m_out.PutText(text);
            m_out.Put("</t></si>");
        }
        m_out.Put("</sst>");
    }

    void WriteWorkbookPart() {
        m_out.BeginPart("xl/workbook.xml");
        m_out.Put("<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                  "<fileVersion appName=\"xl\" lastEdited=\"4\" lowestEdited=\"4\" rupBuild=\"4505\"/>"
                  "<workbookPr defaultThemeVersion=\"124226\"/><bookViews><workbookView xWindow=\"240\" "
                  "yWindow=\"15\" windowWidth=\"16095\" windowHeight=\"9660\"/></bookViews><sheets>");
        for (std::size_t number = 1; number <= m_workbook.sheets.size(); ++number) {
            m_out.Put("<sheet name=\"");
            m_out.PutAttribute(m_workbook.sheets[number - 1]->name);
            m_out.Put("\" sheetId=\"");
            m_out.PutNumber(number);
            m_out.Put("\" r:id=\"rId");
            m_out.PutNumber(number);
            m_out.Put("\"/>");
        }
        // The formulas' values are not written: Excel works them out on opening.
        m_out.Put("</sheets><calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/></workbook>");
    }

    void Relationship(std::size_t id, const char* type, const std::string& target) {
        m_out.Put("<Relationship Id=\"rId");
        m_out.PutNumber(id);
        m_out.Put("\" Type=\"");
        m_out.Put(kDocumentRelationships);
        m_out.Put(type);
        m_out.Put("\" Target=\"");
        m_out.Put(target);
        m_out.Put("\"/>");
    }

    void WriteWorkbookRelationships() {
        m_out.BeginPart("xl/_rels/workbook.xml.rels");
        m_out.Put(kRelationshipsStart);
        const std::size_t sheets = m_workbook.sheets.size();
        for (std::size_t number = 1; number <= sheets; ++number) {
            PartName("worksheets/sheet", number, ".xml");
            Relationship(number, "worksheet", m_name);
        }
        Relationship(sheets + 1, "styles", "styles.xml");
        if (!m_strings.empty())
            Relationship(sheets + 2, "sharedStrings", "sharedStrings.xml");
        m_out.Put("</Relationships>");
    }

    void Override(const std::string& part, const char* type) {
        m_out.Put("<Override PartName=\"/");
        m_out.Put(part);
        m_out.Put("\" ContentType=\"");
        m_out.Put(kContentType);
        m_out.Put(type);
        m_out.Put("\"/>");
    }

    void WriteContentTypes() {
        m_out.BeginPart("[Content_Types].xml");
        m_out.Put("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                  "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/>");
        Override("xl/styles.xml", "styles+xml");
        Override("xl/workbook.xml", "sheet.main+xml");
        for (std::size_t number = 1; number <= m_workbook.sheets.size(); ++number) {
            PartName("xl/worksheets/sheet", number, ".xml");
            Override(m_name, "worksheet+xml");
        }
        if (!m_strings.empty())
            Override("xl/sharedStrings.xml", "sharedStrings+xml");
        m_out.Put("</Types>");
    }

    void WritePackageRelationships() {
        m_out.BeginPart("_rels/.rels");
        m_out.Put(kRelationshipsStart);
        m_out.Put("<Relationship Id=\"rId1\" Type=\"");
        m_out.Put(kDocumentRelationships);
        m_out.Put("officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    }

    PackageWriter& m_out;
    const Workbook& m_workbook;
    std::string m_name;  // the part name being written
    // The shared strings by the model's texts, which outlive the writing.
    std::unordered_map<std::u16string_view, unsigned long> m_stringIndex;
    std::vector<std::u16string_view> m_strings;
    unsigned long m_stringUses = 0;
};

bool CheckSheetNames(const Workbook& workbook, std::u16string& reason) {
    for (std::size_t index = 0; index < workbook.sheets.size(); ++index) {
        if (!AllowedSheetName(workbook, index)) {
            reason = OfficeText(IDS_XL_SHEET_NAME, {workbook.sheets[index]->name});
            return false;
        }
    }
    return true;
}

// Fills the temporary file of `file`; a failure is recorded in it.
void WritePackage(const Workbook& workbook, FileReplacement& file) {
    errno = 0;
    PackageWriter package(file.Temporary());
    if (!package.Opened()) {
        file.Fail(errno ? errno : EIO);
        return;
    }
    // A workbook holds one sheet at least: one with no tables gets an empty "Sheet1".
    Workbook blank;
    if (workbook.sheets.empty())
        blank.sheets.emplace_back(std::make_shared<Sheet>())->name = OfficeText(IDS_XL_FIRST_SHEET);
    WorkbookWriter(package, workbook.sheets.empty() ? blank : workbook).Write();
    errno = 0;
    if (!package.Close())
        file.Fail(errno ? errno : EIO);
}

// Why the file could not be written, in the session's language.
std::u16string ReplaceReason(const FileReplacement& file) {
    switch (file.Fault()) {
    case ReplaceFault::None: return {};
    case ReplaceFault::EmptyName: return OfficeText(IDS_XL_REASON_EMPTY_NAME);
    case ReplaceFault::IsFolder: return OfficeText(IDS_XL_REASON_IS_FOLDER);
    case ReplaceFault::NotRegularFile: return OfficeText(IDS_XL_REASON_NOT_REGULAR);
    case ReplaceFault::ReadOnly: return OfficeText(IDS_XL_REASON_READ_ONLY);
    case ReplaceFault::NoFolder: return OfficeText(IDS_XL_REASON_NO_FOLDER);
    case ReplaceFault::FolderDenied: return OfficeText(IDS_XL_REASON_FOLDER_DENIED);
    case ReplaceFault::DiskFull: return OfficeText(IDS_XL_REASON_DISK_FULL);
    case ReplaceFault::TooLarge: return OfficeText(IDS_XL_REASON_TOO_LARGE);
    case ReplaceFault::BadName: return OfficeText(IDS_XL_REASON_BAD_NAME);
    case ReplaceFault::Other: break;
    }
    std::string words = std::strerror(file.Error());
    if (!words.empty())
        words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
    return OfficeText(IDS_XL_REASON_SYSTEM_REFUSED, {FromUtf8(words)});
}

}  // namespace

// The workbook takes the place of the file only whole (see FileReplacement): a read-only file
// is refused, a link is written through, a failure keeps the old file.
bool WriteWorkbook(const Workbook& workbook, const std::string& path, std::u16string& reason) {
    if (!CheckSheetNames(workbook, reason))
        return false;
    FileReplacement file;
    if (!file.Begin(path)) {
        reason = OfficeText(IDS_XL_CANNOT_CREATE, {FromUtf8(path), ReplaceReason(file)});
        return false;
    }
    WritePackage(workbook, file);
    if (file.Commit())
        return true;
    reason = OfficeText(IDS_XL_CANNOT_REPLACE, {FromUtf8(path), ReplaceReason(file)});
    return false;
}

}  // namespace trm::office
