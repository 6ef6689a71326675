// The zip package of a workbook, written part by part: a part's XML goes through one buffer
// straight into its deflated zip entry, with the escaping and number writing the parts share.
// The styles part's writer (xlsxstyles.cpp) is declared here for the workbook writer.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "workbook.h"

namespace trm::office {

class PackageWriter {
public:
    explicit PackageWriter(const std::string& path);
    ~PackageWriter();
    PackageWriter(const PackageWriter&) = delete;
    PackageWriter& operator=(const PackageWriter&) = delete;

    bool Opened() const { return m_zip != nullptr; }
    // Ends the part before, if any, and starts the entry `name`.
    void BeginPart(const char* name);
    // Ends the last part and the package; false when any write failed.
    bool Close();

    void Put(std::string_view text) {
        if (text.size() > kBufferSize - m_used)
            return PutLong(text);
        std::memcpy(m_buffer.get() + m_used, text.data(), text.size());
        m_used += text.size();
    }
    void PutNumber(unsigned long value);
    // A number as Excel's files store it: sixteen significant digits, "E" for the exponent.
    void PutDouble(double value);
    void PutCellReference(LONG row, LONG column);
    // Text escaped for an element's content: markup characters, and the control characters
    // XML cannot carry as Excel's "_xHHHH_".
    void PutText(std::u16string_view text);
    // Text escaped for an attribute value in double quotes.
    void PutAttribute(std::u16string_view text);

private:
    static constexpr std::size_t kBufferSize = 256 * 1024;

    void PutLong(std::string_view text);
    void Flush();
    void EndPart();

    void* m_zip = nullptr;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;
    bool m_inPart = false;
    bool m_failed = false;
};

// The styles part: a cell format per model style, in the model's order, so that a cell's style
// index is its format index.
void WriteStylesPart(PackageWriter& package, const std::vector<CellStyle>& styles);

}  // namespace trm::office
