// A recording specification sink for the export tests: pages of a set length whose lines keep
// the cells written on them, and the calls that do not write lines.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "trmspecification/specexport.h"
#include "win/text.h"

namespace bomsheet::test {

// Keeps two separate records: m_calls for begin, end, group and title calls in order, and m_pages
// for the cells by page and line. A test can thus check the sequence of an export apart from its
// layout. The public result and width members are set beforehand to steer what the exporter is
// told.
class RecordingExport : public ISpecificationExport {
public:
    // One page exists from the start, because Put writes to the last page without checking for
    // one.
    explicit RecordingExport(INT lastLine = 1000) : m_last(lastLine) { m_pages.emplace_back(); }

    INT BeginExport(LPCWSTR name, LPCWSTR designation, INT kind, LPCWSTR) override {
        m_calls.push_back("begin " + U(name) + "|" + U(designation) + "|" + std::to_string(kind));
        // The call is recorded even when a test sets a failing result here.
        return m_beginResult;
    }
    INT EndExport() override {
        m_calls.push_back("end");
        return m_endResult;
    }
    void SetExecutionGroup(const SpcStyleSettings*, INT group) override {
        m_calls.push_back("group " + std::to_string(group));
    }
    void SetMaxExecution(INT execution) override { m_calls.push_back("max " + std::to_string(execution)); }
    INT SetCell(LPCWSTR key, LPCWSTR, LPCWSTR text, INT alignment) override {
        // A key without a column is refused, as a drawing template without it does; the
        // export goes on.
        const std::string name = U(key);
        // Keys starting with '0', such as the execution column "03", are accepted without being
        // listed in m_shown.
        if (!m_shown.count(name) && name[0] != '0')
            return -1;
        Put(name + "=" + U(text) + (alignment == kSpcAlignCentred ? "@c" : ""));
        return 0;
    }
    INT NextLine() override {
        // With a last line of 2, the line goes from 1 to 2 and then to 1 on a new page.
        if (++m_line > m_last) {
            m_line = 1;
            m_pages.emplace_back();
        }
        return m_line;
    }
    INT AddHeaderLine(LPCWSTR text, LPCWSTR, LPCWSTR) override {
        Put("# " + U(text));
        // A heading uses up its line, so the next cell lands below it.
        NextLine();
        return 0;
    }
    INT GetLinePosition(INT* line, INT* last) override {
        *line = m_line;
        *last = m_last;
        return 0;
    }
    INT GetFitLength(LPCWSTR key, LPCWSTR, LPCWSTR) override {
        const auto width = m_widths.find(U(key));
        // The large default means that text fits in any column unless the test sets a width for
        // that key.
        return width == m_widths.end() ? 1000000 : width->second;
    }
    INT SetTitleField(LPCWSTR name, LPCWSTR caption, LPCWSTR value) override {
        m_calls.push_back("title " + U(name) + "|" + U(caption) + "|" + U(value));
        return 0;
    }

    // Every page's lines up to its last written one, "--" between pages.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (size_t page = 0; page < m_pages.size(); ++page) {
            if (page)
                lines.push_back("--");
            lines.insert(lines.end(), m_pages[page].begin(), m_pages[page].end());
        }
        return lines;
    }
    // The written lines alone.
    std::vector<std::string> Written() const {
        std::vector<std::string> written;
        for (const std::string& line : Lines()) {
            // Drops skipped lines and page separators, for tests that do not care where a line
            // stands.
            if (!line.empty() && line != "--")
                written.push_back(line);
        }
        return written;
    }

    INT m_beginResult = 0;
    INT m_endResult = 0;
    INT m_line = 1;
    INT m_last;
    std::map<std::string, INT> m_widths;
    std::set<std::string> m_shown{"Position", "Mark", "Name", "Count", "Note", "Format", "Zone", "Mass", "Material"};
    std::vector<std::string> m_calls;

private:
    static std::string U(LPCWSTR text) { return text ? trm::ToUtf8(text) : std::string("<null>"); }
    void Put(const std::string& cell) {
        std::vector<std::string>& page = m_pages.back();
        if (page.size() < static_cast<size_t>(m_line))
            page.resize(static_cast<size_t>(m_line));
        std::string& line = page[static_cast<size_t>(m_line - 1)];
        // Cells of one line are joined by a blank in call order, as in "Position=1 Name=Bolt".
        line += line.empty() ? cell : " " + cell;
    }

    std::vector<std::vector<std::string>> m_pages;
};

}  // namespace bomsheet::test
