// 10,000 specification records written through the DBF and Excel sinks, each beside a plain
// writer of the same output: the same DBF bytes with fwrite, the same cells with libxlsxwriter
// alone. The texts are made before the clock starts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <xlsxwriter.h>

#include "exports/dbfsink.h"
#include "exports/excelsink.h"
#include "office/office.h"
#include "tmtyp/tmtyp.h"
#include "win/files.h"
#include "win/script.h"
#include "win/strings.h"
#include "win/text.h"
#include "win/userdriver.h"

namespace {

constexpr int kRecords = 10000;
constexpr int kLinesPerSheet = 28;  // lines of a form's sheet

struct Record {
    std::u16string position, mark, name, count;
};

const std::vector<Record>& Records() {
    static const std::vector<Record> records = [] {
        std::vector<Record> made;
        for (int i = 0; i < kRecords; ++i) {
            char mark[32], name[64];
            std::snprintf(mark, sizeof mark, "ABVG.%06d-%02d", i / 3, i % 3);
            std::snprintf(name, sizeof name, "Part %d of the pump body", i % 97);
            made.push_back({trm::FromUtf8(std::to_string(i + 1)), trm::FromUtf8(mark), trm::FromUtf8(name),
                            trm::FromUtf8(std::to_string(1 + i % 4))});
        }
        return made;
    }();
    return records;
}

std::string Target(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

void Feed(ISpecificationExport& sink) {
    for (const Record& record : Records()) {
        sink.SetCell(u"Partition", u"", u"Parts", -1);
        sink.SetCell(u"Position", u"", record.position.c_str(), -1);
        sink.SetCell(u"Mark", u"", record.mark.c_str(), -1);
        sink.SetCell(u"Name", u"", record.name.c_str(), 4);
        sink.SetCell(u"Count", u"", record.count.c_str(), -1);
        sink.NextLine();
    }
}

// A sink's whole export of the records; false when the sink reports a failure.
bool Export(ISpecificationExport& sink) {
    sink.BeginExport(u"Pump", u"ABVG.000000", 0, u"1");
    Feed(sink);
    return sink.EndExport() == 0;
}

// The records' position, mark, name and count as UTF-8, for libxlsxwriter alone.
const std::vector<std::string>* Utf8Columns() {
    static const std::vector<std::string>* columns = [] {
        static std::vector<std::string> made[4];
        for (const Record& record : Records()) {
            made[0].push_back(trm::ToUtf8(record.position));
            made[1].push_back(trm::ToUtf8(record.mark));
            made[2].push_back(trm::ToUtf8(record.name));
            made[3].push_back(trm::ToUtf8(record.count));
        }
        return made;
    }();
    return columns;
}

// A record's four values on its row, in the form's columns.
void WriteRecord(lxw_worksheet* sheet, int record, lxw_format* format) {
    const std::vector<std::string>* texts = Utf8Columns();
    const auto at = static_cast<size_t>(record);
    const auto row = static_cast<lxw_row_t>(5 + 2 * (record % kLinesPerSheet));
    worksheet_write_number(sheet, row, 8, std::stod(texts[0][at]), format);
    worksheet_write_string(sheet, row, 11, texts[1][at].c_str(), format);
    worksheet_write_string(sheet, row, 32, texts[2][at].c_str(), format);
    worksheet_write_number(sheet, row, 51, std::stod(texts[3][at]), format);
}

void DbfSink(benchmark::State& state) {
    trm::ScriptDriver driver;
    trm::SetUserDriver(&driver);
    const std::string path = Target("bench_sink.dbf");
    for (auto _ : state) {
        // The file of the last round goes first, as fopen "wb" truncates it for the plain
        // writer: the Save As dialog would otherwise ask before replacing it.
        std::filesystem::remove(path);
        driver.Queue("file \"" + path + "\"\n");
        auto* sink = new CExportSpcDbf;
        if (!Export(*sink))
            state.SkipWithError("the DBF file was not written");
        sink->Release();
    }
    trm::SetUserDriver(nullptr);
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// The same rows put together by hand and written with fwrite: the sink's share is the rest.
void DbfFwrite(benchmark::State& state) {
    const std::string path = Target("bench_plain.dbf");
    std::vector<std::string> oem;
    for (const Record& record : Records())
        oem.push_back(trm::ToCodePage(866, record.name));
    for (auto _ : state) {
        std::vector<char> header(577, 0);
        header[0] = 3;
        const int rows = kRecords + 1;
        std::memcpy(&header[4], &rows, 4);
        header[576] = 0x0D;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(header.data(), 1, header.size(), file);
        std::vector<char> row(891, ' ');
        std::fwrite(row.data(), 1, row.size(), file);
        for (int i = 0; i < kRecords; ++i) {
            std::memset(row.data(), ' ', row.size());
            const Record& record = Records()[static_cast<size_t>(i)];
            std::memcpy(&row[11], "RZD", 3);
            std::memcpy(&row[21], "\x84\x85", 2);
            for (size_t c = 0; c < record.position.size(); ++c)
                row[51 + c] = static_cast<char>(record.position[c]);
            for (size_t c = 0; c < record.mark.size(); ++c)
                row[71 + c] = static_cast<char>(record.mark[c]);
            std::memcpy(&row[121], oem[static_cast<size_t>(i)].data(), oem[static_cast<size_t>(i)].size());
            for (size_t c = 0; c < record.count.size(); ++c)
                row[301 + c] = static_cast<char>(record.count[c]);
            std::memcpy(&row[321], "\xE8\xE2", 2);
            std::fwrite(row.data(), 1, row.size(), file);
        }
        std::fputc(0x1A, file);
        std::fclose(file);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void ExcelSink(benchmark::State& state) {
    const std::string folder = std::filesystem::temp_directory_path().string();
    trm::SetDocumentsFolder(folder);
    for (auto _ : state) {
        CExcelSpecificationExport sink;
        SpcTableExportSettings settings;
        sink.SetTableSettings(&settings, nullptr);
        if (!Export(sink))
            state.SkipWithError("the workbook was not written");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// The same cells, one form of 28 lines a sheet, with libxlsxwriter alone.
void ExcelLibxlsxwriter(benchmark::State& state) {
    const std::string path = Target("bench_plain.xlsx");
    Utf8Columns();
    for (auto _ : state) {
        lxw_workbook* book = workbook_new(path.c_str());
        lxw_worksheet* sheet = nullptr;
        for (int i = 0; i < kRecords; ++i) {
            if (i % kLinesPerSheet == 0)
                sheet = workbook_add_worksheet(book, nullptr);
            WriteRecord(sheet, i, nullptr);
        }
        workbook_close(book);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// The sink's workbook holds a copy of the form per 28 lines, each with its frame: about 3,300
// styled cells and 200 merged ranges on 61 columns. The same amount written with libxlsxwriter
// alone (blank cells with border formats, merges, then the 28 lines of values) is what the
// writer itself needs for a workbook of that size.
void ExcelStyledLibxlsxwriter(benchmark::State& state) {
    constexpr int kFormRows = 63, kFormColumns = 53, kMerges = 200;
    const std::string path = Target("bench_styled.xlsx");
    Utf8Columns();
    for (auto _ : state) {
        lxw_workbook* book = workbook_new(path.c_str());
        lxw_format* frames[4];
        for (int i = 0; i < 4; ++i) {
            frames[i] = workbook_add_format(book);
            format_set_font_name(frames[i], "GOST type A");
            format_set_left(frames[i], static_cast<uint8_t>(1 + i % 2));
            format_set_bottom(frames[i], static_cast<uint8_t>(1 + i / 2));
        }
        for (int first = 0; first < kRecords + kLinesPerSheet; first += kLinesPerSheet) {
            lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
            for (lxw_col_t column = 0; column < 61; ++column)
                worksheet_set_column(sheet, column, column, 1.7, nullptr);
            for (int merge = 0; merge < kMerges; ++merge) {
                const auto row = static_cast<lxw_row_t>(merge % kFormRows);
                const auto column = static_cast<lxw_col_t>(55 + 2 * (merge / kFormRows));
                worksheet_merge_range(sheet, row, column, row, column + 1, "", frames[0]);
            }
            for (lxw_row_t row = 0; row < kFormRows; ++row) {
                for (lxw_col_t column = 0; column < kFormColumns; ++column)
                    worksheet_write_blank(sheet, row, column, frames[(row + column) % 4]);
            }
            for (int i = first; i < std::min(first + kLinesPerSheet, kRecords); ++i)
                WriteRecord(sheet, i, frames[1]);
        }
        workbook_close(book);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

BENCHMARK(DbfSink)->Unit(benchmark::kMillisecond);
BENCHMARK(DbfFwrite)->Unit(benchmark::kMillisecond);
BENCHMARK(ExcelSink)->Unit(benchmark::kMillisecond);
BENCHMARK(ExcelLibxlsxwriter)->Unit(benchmark::kMillisecond);
BENCHMARK(ExcelStyledLibxlsxwriter)->Unit(benchmark::kMillisecond);

}  // namespace
