// The specification grid over 10,000 records in six partitions: filling it with every partition
// open (as an editor reopened on a stored outline does), and one edit of a Name cell.
#include <benchmark/benchmark.h>

#include "support/bomsheetbench.h"
#include "styles/specgrid.h"
#include "specification/specstyle.h"
#include "specification/stylestorage.h"
#include "win/module.h"
#include "win/window.h"

namespace {

// Times two operations of a list-view grid bound to one specification: the switch of view mode
// that fills it, and one cell edit with its follow-up. Filled builds the specification, with a
// stored block that marks its partition headers as open, and GridWindow supplies the window the
// grid subclasses. Both benchmarks build these before the clock starts, and the grid must have its
// specification before SetViewMode is called.
constexpr int kRecords = 10000;
constexpr int kPartitions = 6;
CSpecification* Filled() {
    benchsupport::RegisterBomsheetModule();
    auto* specification = new CSpecification;
    specification->CreateDefaultStyle(kSpcTypeSimple);
    BYTE opened[(kPartitions + 1) * 4] = {};
    // One round more than there are partitions: rounds 0 to 5 write the keys of partitions 1 to 6
    // into bytes 0 to 23, and round 6 writes the terminator into bytes 24 to 27, which fills the
    // array exactly.
    for (int p = 0; p <= kPartitions; ++p) {
        const UINT key = p < kPartitions ? MakePartitionKey(1 + p, -1) : kOpenedTerminator;
        // Lowest byte first, whatever the machine's own order: a key of 0x01020304 is stored as 04
        // 03 02 01.
        for (int b = 0; b < 4; ++b)
            opened[p * 4 + b] = static_cast<BYTE>(key >> (8 * b));
    }
    specification->SetDataBlock(kOpenedHeadersBlock, opened, sizeof(opened));
    for (int i = 0; i < kRecords; ++i) {
        IRecord* record = specification->GetRecord(specification->AddRecord(-1));
        TrmStringW mark, name;
        mark.Format(u"АБВГ.%06d", i);
        name.Format(u"Part %d", i % 97);
        // Neighbouring records land in different partitions: records 0 to 5 go to 1 to 6 and
        // record 6 is back in 1. As 10,000 is 6 * 1,666 + 4, partitions 1 to 4 hold 1,667 records
        // and the last two 1,666.
        record->SetField(kSpcFieldPartition, TRMVariant(1 + i % kPartitions));
        record->SetField(kSpcFieldPerformance, TRMVariant(-1));
        record->SetField(kSpcFieldMark, TRMVariant(mark));
        record->SetField(kSpcFieldName, TRMVariant(name));
        record->SetField(kSpcFieldCount, TRMVariant(1 + i % 4));
        record->SetField(kSpcFieldMass, TRMVariant(0.25 * (i % 13)));
        record->SetField(kSpcFieldPosition, TRMVariant(1 + i));
    }
    return specification;
}

// A grid on a list view of a hidden top-level window.
struct GridWindow {
    GridWindow() {
        // Without WS_VISIBLE the window is never shown, and the list becomes its child, so
        // destroying the parent destroys the list as well.
        parent = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 900, 600, nullptr, nullptr, nullptr, nullptr);
        HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED, 0, 0,
                                    900, 600, parent, reinterpret_cast<HMENU>(3004), nullptr, nullptr);
        grid.SubclassWindow(list);
    }
    ~GridWindow() {
        grid.SetSpecification(nullptr);
        DestroyWindow(parent);
    }
    HWND parent = nullptr;
    CSpecificationTable grid;
};

void FillGrid(benchmark::State& state) {
    CSpecification* specification = Filled();
    GridWindow window;
    window.grid.SetSpecification(specification);
    for (auto _ : state) {
        // Only this call does the timed filling; the mode is the same in each round.
        window.grid.SetViewMode(kSpcTypeSimple);
        state.counters["rows"] = window.grid.GetItemCount();
    }
    specification->Release();
}
BENCHMARK(FillGrid)->Unit(benchmark::kMillisecond);

void EditCell(benchmark::State& state) {
    CSpecification* specification = Filled();
    GridWindow window;
    window.grid.SetSpecification(specification);
    window.grid.SetViewMode(kSpcTypeSimple);
    const int column = window.grid.FindColumnByField(kSpcFieldName);
    const int row = window.grid.GetItemCount() / 2;
    int n = 0;
    for (auto _ : state) {
        // The text alternates, M10 in the first round and M8 in the second, so each edit differs
        // from the one before it.
        window.grid.SetItemText(row, column, (n++ % 2) ? u"Bolt M8" : u"Bolt M10");
        window.grid.AfterEdit(row, column);
    }
    specification->Release();
}
BENCHMARK(EditCell)->Unit(benchmark::kMicrosecond);

}  // namespace
