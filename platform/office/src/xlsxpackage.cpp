// The workbook's zip package written with minizip: each part deflated at zlib's default level
// and dated 1 January 1980, so that the same workbook always makes the same file.
#include "xlsxpackage.h"

#include <minizip/zip.h>

#include <cctype>
#include <charconv>
#include <cstdio>

#include "win/text.h"

namespace trm::office {
namespace {

// The markup characters an element's content or an attribute may not hold as they are.
const char* Entity(char c, bool attribute) {
    // Quotes and line feeds matter only in attributes: a raw quote would end the value, and an XML
    // parser turns a raw line feed there into a space.
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return attribute ? "&quot;" : nullptr;
    case '\n': return attribute ? "&#xA;" : nullptr;
    default: return nullptr;
    }
}

// A carriage return counts as a control character here, so PutText writes it as "_x000D_".
bool IsControl(unsigned char c) {
    return c < 0x20 && c != '\t' && c != '\n';
}

}  // namespace

PackageWriter::PackageWriter(const std::string& path)
    : m_zip(zipOpen64(path.c_str(), APPEND_STATUS_CREATE)), m_buffer(new char[kBufferSize]) {}

PackageWriter::~PackageWriter() {
    if (m_zip)
        zipClose(m_zip, nullptr);
}

void PackageWriter::BeginPart(const char* name) {
    // Minizip writes one entry at a time, so the part before must be flushed and closed first.
    EndPart();
    zip_fileinfo info{};
    info.tmz_date.tm_year = 1980;
    info.tmz_date.tm_mday = 1;
    // A failure sticks: from then on m_inPart stays false, and Flush drops the buffered text
    // instead of writing it.
    m_failed |= zipOpenNewFileInZip64(m_zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION, 0) != ZIP_OK;
    m_inPart = !m_failed;
    Put("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
}

bool PackageWriter::Close() {
    EndPart();
    const bool closed = zipClose(m_zip, nullptr) == ZIP_OK;
    // Cleared so that the destructor does not close the package a second time.
    m_zip = nullptr;
    return closed && !m_failed;
}

void PackageWriter::Flush() {
    if (m_inPart && m_used > 0)
        m_failed |= zipWriteInFileInZip(m_zip, m_buffer.get(), static_cast<unsigned>(m_used)) != ZIP_OK;
    m_used = 0;
}

void PackageWriter::EndPart() {
    Flush();
    if (m_inPart)
        m_failed |= zipCloseFileInZip(m_zip) != ZIP_OK;
    m_inPart = false;
}

void PackageWriter::PutLong(std::string_view text) {
    // The buffered text goes out first to keep the order. The buffer is then empty, so a text of
    // up to kBufferSize fits and Put cannot come back here; a longer one goes to the zip entry
    // directly.
    Flush();
    if (text.size() <= kBufferSize)
        return Put(text);
    if (m_inPart)
        m_failed |= zipWriteInFileInZip(m_zip, text.data(), static_cast<unsigned>(text.size())) != ZIP_OK;
}

void PackageWriter::PutNumber(unsigned long value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    Put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void PackageWriter::PutDouble(double value) {
    char digits[40];
    // Sixteen digits hide binary rounding: 0.30000000000000004 is written as "0.3". The loop below
    // turns "1e+20" into "1E+20".
    char* end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 16).ptr;
    for (char* c = digits; c != end; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    Put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void PackageWriter::PutCellReference(LONG row, LONG column) {
    char letters[4];
    std::size_t first = sizeof letters;
    // Letters are filled from the right in a base 26 without a zero, hence the column - 1. Column
    // 28 gives 27 % 26 = 1, "B", then 27 / 26 = 1, "A": "AB".
    for (; column > 0; column = (column - 1) / 26)
        letters[--first] = static_cast<char>('A' + (column - 1) % 26);
    Put(std::string_view(letters + first, sizeof letters - first));
    PutNumber(static_cast<unsigned long>(row));
}

void PackageWriter::PutText(std::u16string_view text) {
    const std::string utf8 = ToUtf8(text);
    std::size_t plain = 0;
    // Going byte by byte is sound in UTF-8: the bytes of a multi-byte character are 0x80 or above
    // and match no escape. `plain` marks where the text not yet written starts.
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        const char c = utf8[at];
        const char* entity = Entity(c, false);
        if (!entity && !IsControl(static_cast<unsigned char>(c)))
            continue;
        Put(std::string_view(utf8).substr(plain, at - plain));
        plain = at + 1;
        char escaped[8];
        // Seven characters and the terminating null fill the array exactly; character 1 becomes
        // "_x0001_".
        std::snprintf(escaped, sizeof escaped, "_x%04X_", static_cast<unsigned>(c));
        Put(entity ? entity : escaped);
    }
    Put(std::string_view(utf8).substr(plain));
}

void PackageWriter::PutAttribute(std::u16string_view text) {
    const std::string utf8 = ToUtf8(text);
    std::size_t plain = 0;
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        // Unescaped stretches are written whole, and the rest after the last entity follows the
        // loop.
        if (const char* entity = Entity(utf8[at], true)) {
            Put(std::string_view(utf8).substr(plain, at - plain));
            Put(entity);
            plain = at + 1;
        }
    }
    Put(std::string_view(utf8).substr(plain));
}

}  // namespace trm::office
