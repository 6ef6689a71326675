// Reads the parts of an Office Open XML workbook that a template uses into the workbook
// model: sheet names and order, shared strings, fonts, number formats and alignment of the
// cell styles, column widths, cell values and formulas, and merged ranges. The package is read
// with minizip, each part with pugixml; a part larger than the limit below is refused.
#include <minizip/unzip.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "win/text.h"
#include "workbook.h"
#include "servers.h"

namespace trm::office {
namespace {

// 64 MiB of uncompressed data. The limit also keeps a part's size within the int and unsigned
// casts in ReadPart.
constexpr uLong kPartLimit = 64u << 20;

struct ZipCloser {
    // The unique_ptr calls this only for a handle that is not null, so a failed open closes
    // nothing.
    void operator()(void* zip) const { unzClose(zip); }
};
using Zip = std::unique_ptr<void, ZipCloser>;

// A part's bytes; false when it is missing, too large or unreadable.
bool ReadPart(unzFile zip, const std::string& name, std::string& bytes) {
    if (unzLocateFile(zip, name.c_str(), 0) != UNZ_OK)
        return false;
    unz_file_info info{};
    // The size is checked before the entry is opened and before memory is taken for it, so a
    // refused part costs neither.
    if (unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.uncompressed_size > kPartLimit || unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    bytes.assign(info.uncompressed_size, '\0');
    // The read returns the number of bytes, or a negative code on an error; either kind of
    // shortfall fails the comparison below.
    const int read = bytes.empty() ? 0 : unzReadCurrentFile(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
    // Closing comes first in the condition so that the entry is closed even after a short read.
    // Closing is also where minizip reports a checksum that does not match, once the entry was
    // read to its end.
    const bool complete = unzCloseCurrentFile(zip) == UNZ_OK && read == static_cast<int>(bytes.size());
    return complete;
}

bool ParsePart(unzFile zip, const std::string& name, pugi::xml_document& document) {
    std::string bytes;
    // load_buffer makes its own copy, so the document stays valid after `bytes` is gone. Malformed
    // XML makes the result false, just as a missing part does.
    return ReadPart(zip, name, bytes) && document.load_buffer(bytes.data(), bytes.size());
}

std::u16string Text(const char* utf8) {
    return FromUtf8(utf8);
}

// The text of a string item: its <t>, or the <t> of each of its runs.
std::u16string ItemText(const pugi::xml_node& item) {
    // The path takes only direct <t> children and those inside <r>, so phonetic hints in <rPh>
    // stay out of the text. The pieces are joined as UTF-8 and converted once.
    std::string text;
    for (const pugi::xpath_node& t : item.select_nodes("t | r/t"))
        text += t.node().child_value();
    return FromUtf8(text);
}

// A width as a file stores it (with the cell padding) in characters of the standard font as
// Excel shows them, the inverse of what the writer does.
double ShownWidth(double stored) {
    // At 7 pixels a character, a stored 9.140625 gives 64 pixels; less 5 of padding, 59 / 7 rounds
    // to 8.43. Up to 12 pixels, the width of one character with its padding, the scale is linear:
    // 6 pixels give 0.5.
    const double pixels = std::trunc(stored * 7 + 0.5);
    return pixels <= 12 ? pixels / 12 : std::round((pixels - 5) / 7 * 100) / 100;
}

// Serves one read: the strings and styles gathered from their parts are looked up by index while
// the sheets are read. It borrows the zip and the workbook, and both must outlive it.
class TemplateReader {
public:
    TemplateReader(unzFile zip, Workbook& workbook) : m_zip(zip), m_workbook(workbook) {}

    bool Read(std::u16string& reason) {
        pugi::xml_document book, relations;
        if (!ParsePart(m_zip, "xl/workbook.xml", book) || !ParsePart(m_zip, "xl/_rels/workbook.xml.rels", relations)) {
            reason = OfficeText(IDS_XL_NOT_A_BOOK);
            return false;
        }
        // A part the workbook names must be there and whole: read without it, a template's texts
        // or styles would come out empty and the forms filled from it blank.
        for (const char* type : {"sharedStrings", "styles"}) {
            const std::string part = PartOfType(relations, type);
            // A workbook with no relationship of this type is accepted: the lookups by index then
            // fall back to empty text or style 0. Only a part that is named but cannot be read
            // stops the reading.
            if (part.empty())
                continue;
            pugi::xml_document document;
            if (!ParsePart(m_zip, part, document)) {
                reason = OfficeText(IDS_XL_PART_DAMAGED, {Text(part.c_str())});
                return false;
            }
            // The string_view makes this compare characters; two plain pointers would compare
            // addresses.
            if (type == std::string_view("styles"))
                ReadStyles(document);
            else
                ReadSharedStrings(document);
        }
        // Sheets come after the strings and styles because ReadCell resolves both indexes at once.
        // They enter the model in the order of the workbook part, whatever the numbers in their
        // part names.
        for (const pugi::xml_node& entry : book.child("workbook").child("sheets").children("sheet")) {
            const std::string target = SheetTarget(relations, entry.attribute("r:id").value());
            if (!ReadSheet(target, Text(entry.attribute("name").value()))) {
                reason = OfficeText(IDS_XL_SHEET_UNREAD, {Text(entry.attribute("name").value())});
                return false;
            }
        }
        if (m_workbook.sheets.empty())
            reason = OfficeText(IDS_XL_NO_SHEETS);
        return !m_workbook.sheets.empty();
    }

private:
    // The part a relationship points to, named from the package's root; empty when there is none.
    static std::string PartName(const pugi::xml_node& relation) {
        const std::string target = relation.attribute("Target").value();
        if (target.empty())
            return {};
        // Relative targets start from the workbook's folder: "worksheets/sheet1.xml" becomes
        // "xl/worksheets/sheet1.xml", while "/xl/styles.xml" only loses its slash, since zip entry
        // names have none in front.
        return target.front() == '/' ? target.substr(1) : "xl/" + target;
    }

    static std::string SheetTarget(const pugi::xml_document& relations, const char* id) {
        // An unknown id gives a null node, whose target reads as empty; ReadSheet refuses the
        // empty name, and the whole read fails.
        return PartName(relations.child("Relationships").find_child_by_attribute("Id", id));
    }

    // The part of a relationship type ("styles", "sharedStrings"), whose full name ends in it.
    static std::string PartOfType(const pugi::xml_document& relations, std::string_view type) {
        for (const pugi::xml_node& relation : relations.child("Relationships").children("Relationship")) {
            const std::string_view name = relation.attribute("Type").value();
            // The slash before the ending makes it a whole last segment, so a longer word that
            // merely ends in `type` does not match. The size test comes first and keeps the index
            // from going below zero.
            if (name.size() > type.size() && name.ends_with(type) && name[name.size() - type.size() - 1] == '/')
                return PartName(relation);
        }
        return {};
    }

    void ReadSharedStrings(const pugi::xml_document& strings) {
        // Cells refer to strings by position, so even an empty item takes its place in the list.
        for (const pugi::xml_node& item : strings.child("sst").children("si"))
            m_strings.push_back(ItemText(item));
    }

    static std::u16string BuiltInFormat(int id) {
        // Built-in formats are used by id alone, without an entry in the file. An id not listed
        // here, 0 included, reads as General.
        switch (id) {
        case 1: return u"0";
        case 2: return u"0.00";
        case 9: return u"0%";
        case 10: return u"0.00%";
        case 49: return u"@";
        default: return u"General";
        }
    }

    static CellStyle FontStyle(const pugi::xml_node& font) {
        CellStyle style;
        // A missing element or attribute gives an empty string, not null, so the test is sound and
        // the model's own default name stays.
        if (const char* name = font.child("name").attribute("val").value(); *name)
            style.fontName = Text(name);
        style.fontSize = font.child("sz").attribute("val").as_double(11);
        // The element alone switches bold on, hence the default of true; <b val="0"/> switches it
        // off. Italic works the same way.
        const bool bold = font.child("b") && font.child("b").attribute("val").as_bool(true);
        const bool italic = font.child("i") && font.child("i").attribute("val").as_bool(true);
        style.fontStyle = bold && italic ? u"Bold Italic" : bold ? u"Bold" : italic ? u"Italic" : u"Regular";
        if (font.child("u"))
            style.underline = std::string(font.child("u").attribute("val").value()) == "double" ? kUnderlineDouble
                                                                                             : kUnderlineSingle;
        return style;
    }

    static LONG Alignment(const char* horizontal) {
        const std::string value = horizontal;
        // Alignments without a case here, and a missing <alignment>, become general.
        if (value == "center" || value == "centerContinuous")
            return kAlignCenter;
        if (value == "left")
            return kAlignLeft;
        if (value == "right")
            return kAlignRight;
        return kAlignGeneral;
    }

    static std::uint8_t BorderLine(const pugi::xml_node& edge) {
        static const char* const kLines[] = {"thin", "medium", "dashed", "dotted", "thick", "double", "hair"};
        const std::string line = edge.attribute("style").value();
        for (std::uint8_t index = 0; index < std::size(kLines); ++index) {
            // The value is the position plus one, leaving 0 for no line: "thin" is 1, "hair" is 7.
            // The table in the styles writer uses the same numbers, so the two orders must change
            // together.
            if (line == kLines[index])
                return index + 1;
        }
        return 0;
    }

    static void ReadBorder(const pugi::xml_node& border, CellStyle& style) {
        // This order fixes which slot of `borders` is which edge; the styles writer names its
        // edges in the same order.
        const char* const edges[] = {"left", "right", "top", "bottom"};
        for (std::size_t index = 0; index < std::size(edges); ++index)
            style.borders[index] = BorderLine(border.child(edges[index]));
    }

    void ReadStyles(const pugi::xml_document& styles) {
        const pugi::xml_node sheet = styles.child("styleSheet");
        std::map<int, std::u16string> formats;
        // Number formats are looked up by their id, while fonts and borders below are looked up by
        // their position in the file.
        for (const pugi::xml_node& format : sheet.child("numFmts").children("numFmt"))
            formats[format.attribute("numFmtId").as_int()] = Text(format.attribute("formatCode").value());
        std::vector<pugi::xml_node> fonts;
        for (const pugi::xml_node& font : sheet.child("fonts").children("font"))
            fonts.push_back(font);
        std::vector<pugi::xml_node> borders;
        for (const pugi::xml_node& border : sheet.child("borders").children("border"))
            borders.push_back(border);
        for (const pugi::xml_node& xf : sheet.child("cellXfs").children("xf")) {
            const std::size_t fontId = xf.attribute("fontId").as_uint();
            // A missing fontId reads as 0, the first font; one past the end leaves the model's
            // default style.
            CellStyle style = fontId < fonts.size() ? FontStyle(fonts[fontId]) : CellStyle{};
            if (const std::size_t borderId = xf.attribute("borderId").as_uint(); borderId < borders.size())
                ReadBorder(borders[borderId], style);
            const int formatId = xf.attribute("numFmtId").as_int();
            // A format the file defines itself wins over the built-in one of the same id.
            style.numberFormat = formats.count(formatId) ? formats[formatId] : BuiltInFormat(formatId);
            style.horizontalAlignment = Alignment(xf.child("alignment").attribute("horizontal").value());
            style.indentLevel = xf.child("alignment").attribute("indent").as_int();
            // One entry is added for every xf, so that the positions in m_styles match the "s"
            // attribute of the cells.
            m_styles.push_back(m_workbook.Intern(style));
        }
    }

    // An index past the end, as when the workbook has no styles part, falls back to style 0.
    std::uint32_t Style(unsigned index) const { return index < m_styles.size() ? m_styles[index] : 0; }

    void ReadCell(const pugi::xml_node& c, Sheet& sheet) {
        LONG row = 0, column = 0;
        // A cell whose reference is missing or cannot be parsed is passed over without failing the
        // sheet.
        if (!ParseCellReference(Text(c.attribute("r").value()), row, column))
            return;
        Cell& cell = sheet.At(row, column);
        cell.style = Style(c.attribute("s").as_uint());
        const std::string type = c.attribute("t").value();
        const pugi::xml_node value = c.child("v");
        // The formula is tested before the type, because a formula cell may also carry a type and
        // value for its last result. That result is not kept.
        if (const pugi::xml_node formula = c.child("f")) {
            cell.kind = Cell::Kind::Formula;
            // The file stores formulas without the equals sign; the model holds them with it, and
            // the writer takes it off again.
            cell.text = u"=" + Text(formula.child_value());
        } else if (type == "s") {
            // The value of such a cell is an index into the shared strings; one out of range gives
            // an empty text.
            const std::size_t index = value.text().as_uint();
            cell.kind = Cell::Kind::Text;
            cell.text = index < m_strings.size() ? m_strings[index] : std::u16string();
        } else if (type == "inlineStr") {
            cell.kind = Cell::Kind::Text;
            cell.text = ItemText(c.child("is"));
        } else if (type == "str") {
            cell.kind = Cell::Kind::Text;
            cell.text = Text(value.child_value());
        } else if (value) {
            // Untyped cells end up here, and booleans too, as 1 or 0. A cell without a value keeps
            // only its style.
            cell.kind = Cell::Kind::Number;
            cell.number = value.text().as_double();
        }
    }

    bool ReadSheet(const std::string& part, std::u16string name) {
        pugi::xml_document document;
        // Checked before the sheet is added, so an unreadable part leaves no half-made sheet in
        // the model.
        if (part.empty() || !ParsePart(m_zip, part, document))
            return false;
        const pugi::xml_node root = document.child("worksheet");
        Sheet& sheet = *m_workbook.sheets.emplace_back(std::make_shared<Sheet>());
        sheet.name = std::move(name);
        // Must precede the columns, which fall back to this width when they give none.
        if (const auto width = root.child("sheetFormatPr").attribute("defaultColWidth"))
            sheet.defaultWidth = ShownWidth(width.as_double());
        for (const pugi::xml_node& col : root.child("cols").children("col")) {
            // One <col> covers a range: min 2 and max 4 set columns 2, 3 and 4. The end is cut to
            // kMaxColumns so a huge max cannot run on, and a missing or zero min ends the loop at
            // once.
            const LONG last = std::min<LONG>(col.attribute("max").as_int(), kMaxColumns);
            for (LONG column = col.attribute("min").as_int(); column >= 1 && column <= last; ++column)
                sheet.columnWidths[column] = col.attribute("width") ? ShownWidth(col.attribute("width").as_double()) : sheet.defaultWidth;
        }
        for (const pugi::xml_node& row : root.child("sheetData").children("row")) {
            for (const pugi::xml_node& c : row.children("c"))
                ReadCell(c, sheet);
        }
        for (const pugi::xml_node& merge : root.child("mergeCells").children("mergeCell")) {
            const std::u16string ref = Text(merge.attribute("ref").value());
            const std::size_t colon = ref.find(u':');
            CellRect rect;
            // "B2:D5" gives top 2, left 2, bottom 5, right 4. A reference without a colon, or with
            // a corner that does not parse, is skipped.
            if (colon != std::u16string::npos && ParseCellReference(ref.substr(0, colon), rect.top, rect.left) &&
                ParseCellReference(ref.substr(colon + 1), rect.bottom, rect.right))
                sheet.merged.push_back(rect);
        }
        return true;
    }

    unzFile m_zip;
    Workbook& m_workbook;
    std::vector<std::u16string> m_strings;
    std::vector<std::uint32_t> m_styles;  // cellXfs index to model style
};

}  // namespace

bool ReadWorkbook(const std::string& path, Workbook& workbook, std::u16string& reason) {
    const Zip zip(unzOpen64(path.c_str()));
    if (!zip) {
        reason = OfficeText(IDS_XL_FILE_UNREAD, {FromUtf8(path)});
        return false;
    }
    // The file is read into a separate workbook and moved over only on success, so a failed read
    // leaves the caller's workbook as it was. Only the name is carried over.
    Workbook read;
    read.name = workbook.name;
    if (!TemplateReader(zip.get(), read).Read(reason))
        return false;
    workbook = std::move(read);
    return true;
}

}  // namespace trm::office
