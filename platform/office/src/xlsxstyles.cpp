// The styles part of a written workbook: the model's styles become cell formats in the same
// order, each naming a number format, a font and a border; equal fonts, borders and number
// formats are written once and shared.
#include <algorithm>
#include <array>

#include "xlsxpackage.h"

namespace trm::office {
namespace {

constexpr unsigned kFirstCustomFormat = 164;  // ids below are Excel's built-in formats

// What makes two fonts the same: the generated comparison covers every field, so a field added
// here also splits fonts that were shared, and WriteFonts must write it.
struct FontKey {
    std::u16string name;
    double size = 11;
    bool bold = false;
    bool italic = false;
    LONG underline = kUnderlineNone;
    bool operator==(const FontKey&) const = default;
};

FontKey FontOf(const CellStyle& style) {
    // The style is a text such as "Bold Italic", so each word is searched for separately;
    // "Regular" sets neither.
    return {style.fontName, style.fontSize, style.fontStyle.find(u"Bold") != std::u16string::npos,
            style.fontStyle.find(u"Italic") != std::u16string::npos, style.underline};
}

using BorderKey = std::array<std::uint8_t, 4>;

// Index of `key` in `keys`, added at the end when new.
template <class Key>
unsigned IndexOf(std::vector<Key>& keys, const Key& key) {
    // Entries are only ever added at the end, so an index handed out earlier stays valid. With
    // keys A, B, A the results are 0, 1, 0. The search is linear, its cost growing with the number
    // of distinct keys.
    const auto found = std::find(keys.begin(), keys.end(), key);
    if (found != keys.end())
        return static_cast<unsigned>(found - keys.begin());
    keys.push_back(key);
    return static_cast<unsigned>(keys.size() - 1);
}

// One cell format as indexes into the shared tables, except numberFormat, which is the id itself;
// 0 there means General.
struct CellFormat {
    unsigned numberFormat = 0;
    unsigned font = 0;
    unsigned border = 0;
};

class StylesWriter {
public:
    // All styles are collected before anything is written, because each table states its count up
    // front and comes before the cell formats that point into it. The style list is kept by
    // reference and must outlive the writer.
    StylesWriter(PackageWriter& package, const std::vector<CellStyle>& styles) : m_out(package), m_styles(styles) {
        m_borders.push_back(BorderKey{});  // border 0: none, as format 0 needs
        for (const CellStyle& style : styles)
            m_formats.push_back(Collect(style));
    }

    // The order of the elements is fixed by the spreadsheet schema; Excel may reject a styles part
    // whose tables are swapped.
    void Write() {
        m_out.Put("<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">");
        WriteNumberFormats();
        WriteFonts();
        // Excel reserves the first two fills for "none" and "gray125", so both are written
        // although the cell formats use only fill 0.
        m_out.Put("<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
                  "<fill><patternFill patternType=\"gray125\"/></fill></fills>");
        WriteBorders();
        // The base format that xfId 0 in the cell formats refers to. Its font 0 is the font of the
        // model's first style.
        m_out.Put("<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>");
        WriteCellFormats();
        m_out.Put("<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
                  "<dxfs count=\"0\"/><tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium9\" "
                  "defaultPivotStyle=\"PivotStyleLight16\"/></styleSheet>");
    }

private:
    CellFormat Collect(const CellStyle& style) {
        CellFormat format;
        // General needs no entry and keeps id 0. The first other format gets 164 + 0 = 164, the
        // next new one 165, and a repeated one gets the id it had.
        if (style.numberFormat != u"General")
            format.numberFormat = kFirstCustomFormat + IndexOf(m_numberFormats, style.numberFormat);
        format.font = IndexOf(m_fonts, FontOf(style));
        format.border = IndexOf(m_borders, BorderKey{style.borders[0], style.borders[1], style.borders[2], style.borders[3]});
        return format;
    }

    // Writes only the opening tag; the caller writes the entries and the closing tag, and the
    // count must match the entries.
    void Count(const char* element, std::size_t count) {
        m_out.Put("<");
        m_out.Put(element);
        m_out.Put(" count=\"");
        m_out.PutNumber(count);
        m_out.Put("\">");
    }

    void WriteNumberFormats() {
        // The element is left out when all styles are General, rather than written with a count of
        // 0.
        if (m_numberFormats.empty())
            return;
        Count("numFmts", m_numberFormats.size());
        for (std::size_t index = 0; index < m_numberFormats.size(); ++index) {
            m_out.Put("<numFmt numFmtId=\"");
            // Must use the same sum as Collect, or the cell formats would name the wrong number
            // format.
            m_out.PutNumber(kFirstCustomFormat + index);
            m_out.Put("\" formatCode=\"");
            // Format codes often hold quotes, as in 0.00" kg", which would end the attribute
            // unless escaped.
            m_out.PutAttribute(m_numberFormats[index]);
            m_out.Put("\"/>");
        }
        m_out.Put("</numFmts>");
    }

    void WriteFonts() {
        Count("fonts", m_fonts.size());
        for (const FontKey& font : m_fonts) {
            m_out.Put("<font>");
            m_out.Put(font.bold ? "<b/>" : "");
            m_out.Put(font.italic ? "<i/>" : "");
            m_out.Put(font.underline == kUnderlineSingle ? "<u/>" : font.underline == kUnderlineDouble ? "<u val=\"double\"/>" : "");
            m_out.Put("<sz val=\"");
            m_out.PutDouble(font.size);
            m_out.Put("\"/><name val=\"");
            m_out.PutAttribute(font.name);
            m_out.Put("\"/><family val=\"2\"/></font>");
        }
        m_out.Put("</fonts>");
    }

    void WriteBorders() {
        static const char* const kEdges[] = {"left", "right", "top", "bottom"};
        // The index is the line number kept in the model, with 0 for no line. Numbers 1 to 7 are
        // those BorderLine gives when a file is read.
        static const char* const kLines[] = {"",         "thin",        "medium",           "dashed",     "dotted",
                                             "thick",    "double",      "hair",             "mediumDashed", "dashDot",
                                             "mediumDashDot", "dashDotDot", "mediumDashDotDot", "slantDashDot"};
        Count("borders", m_borders.size());
        for (const BorderKey& border : m_borders) {
            m_out.Put("<border>");
            for (std::size_t edge = 0; edge < 4; ++edge) {
                // A number past the table counts as no line, which keeps the lookup below in
                // bounds.
                const std::uint8_t line = border[edge] < std::size(kLines) ? border[edge] : 0;
                m_out.Put("<");
                m_out.Put(kEdges[edge]);
                // An edge without a line is still written, as an empty element such as <left/>.
                if (line == 0) {
                    m_out.Put("/>");
                    continue;
                }
                m_out.Put(" style=\"");
                m_out.Put(kLines[line]);
                // A drawn edge comes out as <left style="thin"><color auto="1"/></left>, so its
                // name is needed again for the closing tag.
                m_out.Put("\"><color auto=\"1\"/></");
                m_out.Put(kEdges[edge]);
                m_out.Put(">");
            }
            m_out.Put("<diagonal/></border>");
        }
        m_out.Put("</borders>");
    }

    void WriteAttribute(const char* name, unsigned value) {
        m_out.Put(" ");
        m_out.Put(name);
        m_out.Put("=\"");
        m_out.PutNumber(value);
        m_out.Put("\"");
    }

    // Excel indents only left- or right-aligned text: an indented cell of another alignment
    // is aligned left.
    void WriteAlignment(const CellStyle& style) {
        // The opening <xf> is still unclosed here, and both ways out of this method close it.
        const bool right = style.horizontalAlignment == kAlignRight;
        const char* horizontal = right ? "right" : style.horizontalAlignment == kAlignLeft ? "left"
                                               : style.horizontalAlignment == kAlignCenter ? "center" : nullptr;
        // A centred cell with an indent of 2 becomes left-aligned with that indent, while a
        // right-aligned one stays right.
        if (style.indentLevel > 0)
            horizontal = right ? "right" : "left";
        // General alignment without an indent needs no child element, so the <xf> ends as an empty
        // tag.
        if (!horizontal)
            return m_out.Put("/>");
        m_out.Put(" applyAlignment=\"1\"><alignment horizontal=\"");
        m_out.Put(horizontal);
        m_out.Put("\"");
        if (style.indentLevel > 0)
            WriteAttribute("indent", static_cast<unsigned>(style.indentLevel));
        m_out.Put("/></xf>");
    }

    void WriteCellFormats() {
        Count("cellXfs", m_formats.size());
        // Written in the model's order without merging equal formats: a cell's "s" attribute is
        // the position in this list.
        for (std::size_t index = 0; index < m_formats.size(); ++index) {
            const CellFormat& format = m_formats[index];
            m_out.Put("<xf");
            WriteAttribute("numFmtId", format.numberFormat);
            WriteAttribute("fontId", format.font);
            m_out.Put(" fillId=\"0\"");
            WriteAttribute("borderId", format.border);
            m_out.Put(" xfId=\"0\"");
            // The apply flags are set only where the index differs from the base format, whose
            // number format, font and border are all 0.
            m_out.Put(format.numberFormat ? " applyNumberFormat=\"1\"" : "");
            m_out.Put(format.font ? " applyFont=\"1\"" : "");
            m_out.Put(format.border ? " applyBorder=\"1\"" : "");
            // m_formats got one entry per style in the constructor, so the same index finds the
            // style's alignment, which has no shared table.
            WriteAlignment(m_styles[index]);
        }
        m_out.Put("</cellXfs>");
    }

    PackageWriter& m_out;
    const std::vector<CellStyle>& m_styles;
    std::vector<std::u16string> m_numberFormats;
    std::vector<FontKey> m_fonts;
    std::vector<BorderKey> m_borders;
    std::vector<CellFormat> m_formats;
};

}  // namespace

void WriteStylesPart(PackageWriter& package, const std::vector<CellStyle>& styles) {
    package.BeginPart("xl/styles.xml");
    // BeginPart has already written the XML declaration, so the root element can follow directly.
    // The temporary writer collects in its constructor and is gone after Write.
    StylesWriter(package, styles).Write();
}

}  // namespace trm::office
