// A workbook of 100,000 cells (10,000 rows of 5 texts and 5 numbers) written through the Excel
// automation model and, for comparison, with libxlsxwriter directly. The texts are made before
// the clock starts, in the form each caller holds them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <xlsxwriter.h>

#include "office/excel.h"
#include "win/files.h"
#include "win/text.h"

namespace {

// Fills the same sheet by two routes and saves it in every round, so the difference is the cost of
// the automation layer. Both benchmarks draw their strings from one shared table and write to
// separate files in the temporary folder. Columns alternate between text and number: in row 3 the
// odd columns hold "Item 3" and the even ones 6, 12, 18, 24 and 30.
constexpr LONG kRows = 10000;
constexpr LONG kColumns = 10;

// Holds each row's text twice, as UTF-8 for libxlsxwriter and as UTF-16 for the automation calls,
// so neither loop pays for a conversion. Row r is at index r - 1 in both vectors.
struct Texts {
    std::vector<std::string> utf8;
    std::vector<std::u16string> wide;
    Texts() {
        for (LONG row = 1; row <= kRows; ++row) {
            char text[32];
            std::snprintf(text, sizeof text, "Item %ld", static_cast<long>(row));
            utf8.emplace_back(text);
            wide.push_back(trm::FromUtf8(text));
        }
    }
};

const Texts& SharedTexts() {
    // Built on the first call and kept until the process ends; both benchmarks make that call
    // before their loops, which keeps the construction out of the timing.
    static const Texts texts;
    return texts;
}

std::string Target(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

void ExcelAutomation(benchmark::State& state) {
    const Texts& texts = SharedTexts();
    const std::u16string path = trm::ToWindowsPath(Target("bench_automation.xlsx"));
    for (auto _ : state) {
        Excel::Application excel;
        excel.CreateDispatch(u"Excel.Application");
        // An error variant holding DISP_E_PARAMNOTFOUND is COM's way of passing an omitted
        // optional argument, here the template.
        Excel::Workbook book = excel.GetWorkbooks().Add(COleVariant(static_cast<LONG>(DISP_E_PARAMNOTFOUND), VT_ERROR));
        Excel::Range cells = book.GetActiveSheet().GetCells();
        for (LONG row = 1; row <= kRows; ++row) {
            // The row index and text are made once per row and reused for its cells; the column
            // and number variants are made per cell.
            const COleVariant rowIndex(row);
            const COleVariant text(texts.wide[static_cast<std::size_t>(row - 1)].c_str());
            for (LONG column = 1; column <= kColumns; ++column) {
                if (column % 2)
                    cells.SetItem(rowIndex, COleVariant(column), text);
                else
                    cells.SetItem(rowIndex, COleVariant(column), COleVariant(static_cast<double>(row * column)));
            }
        }
        book.SaveAs(COleVariant(path.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}

void LibxlsxwriterDirect(benchmark::State& state) {
    const Texts& texts = SharedTexts();
    const std::string path = Target("bench_direct.xlsx");
    for (auto _ : state) {
        lxw_workbook* book = workbook_new(path.c_str());
        lxw_worksheet* sheet = workbook_add_worksheet(book, "Sheet1");
        for (LONG row = 1; row <= kRows; ++row) {
            const char* text = texts.utf8[static_cast<std::size_t>(row - 1)].c_str();
            for (LONG column = 1; column <= kColumns; ++column) {
                // libxlsxwriter counts rows and columns from 0, while the loops count from 1 as
                // Excel does.
                const auto r = static_cast<lxw_row_t>(row - 1);
                const auto c = static_cast<lxw_col_t>(column - 1);
                if (column % 2)
                    worksheet_write_string(sheet, r, c, text, nullptr);
                else
                    worksheet_write_number(sheet, r, c, static_cast<double>(row * column), nullptr);
            }
        }
        // The library assembles and writes the file here and frees the workbook, so the call must
        // stay inside the timed round.
        workbook_close(book);
    }
    // Counts cells, 100,000 a round, so the reported rate is cells per second.
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}

BENCHMARK(ExcelAutomation)->Unit(benchmark::kMillisecond);
BENCHMARK(LibxlsxwriterDirect)->Unit(benchmark::kMillisecond);

}  // namespace
