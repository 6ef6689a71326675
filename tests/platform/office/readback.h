// The tests' independent reading of a workbook: python3-openpyxl prints its sheets, cells,
// merged ranges, widths, fonts and formats as lines (see readback.py), which the tests search.
#pragma once

#include <set>
#include <string>

namespace trm::test {

struct ReadBack {
    bool opened = false;  // openpyxl read the file
    std::set<std::string> lines;
    std::string error;    // what openpyxl said when it could not

    bool Has(const std::string& line) const { return lines.count(line) != 0; }
    // The lines that begin with `prefix`.
    std::set<std::string> Starting(const std::string& prefix) const;
};

ReadBack ReadWorkbook(const std::string& path);

}  // namespace trm::test
