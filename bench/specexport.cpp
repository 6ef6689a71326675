// A specification of 10,000 records laid out by the export driver into a recording sink of
// 40-line pages with a narrow Name column, grouping standard parts; and a Group type B
// specification of 30 executions, laid out in passes of ten. Then the first layout over sizes, whose
// time should grow in step with the records.
#include <benchmark/benchmark.h>

#include "support/bomsheetbench.h"
#include "specification/specstyle.h"
#include "specification/stylestorage.h"
#include "trmspecification/specexport.h"
#include "trmspecification/specification.h"
#include "win/module.h"

namespace {

constexpr int kRecords = 10000;
// Keeps what a real sink would: the cells of the current line and the page arithmetic.
class CountingExport : public ISpecificationExport {
public:
    INT BeginExport(LPCWSTR, LPCWSTR, INT, LPCWSTR) override { return 0; }
    INT EndExport() override { return 0; }
    INT SetCell(LPCWSTR, LPCWSTR, LPCWSTR text, INT) override {
        m_characters += static_cast<long>(TrmStringW(text).GetLength());
        ++m_cells;
        return 0;
    }
    INT NextLine() override {
        ++m_lines;
        m_line = m_line >= kLastLine ? 1 : m_line + 1;
        return m_line;
    }
    INT AddHeaderLine(LPCWSTR, LPCWSTR, LPCWSTR) override { return NextLine(); }
    INT GetLinePosition(INT* line, INT* last) override {
        *line = m_line;
        *last = kLastLine;
        return 0;
    }
    INT GetFitLength(LPCWSTR, LPCWSTR, LPCWSTR) override { return 32; }
    INT SetTitleField(LPCWSTR, LPCWSTR, LPCWSTR) override { return 0; }

    static constexpr INT kLastLine = 40;
    INT m_line = 1;
    long m_lines = 0, m_cells = 0, m_characters = 0;
};

CSpecification* Filled(int records = kRecords) {
    benchsupport::RegisterBomsheetModule();
    auto* specification = new CSpecification;
    specification->CreateDefaultStyle(kSpcTypeSimple);
    SpcStyleSettings settings = ReadStyleSettings(specification->GetStyle());
    settings.GroupByGost = 1;
    WriteStyleSettings(specification->GetStyle(), settings);
    for (int i = 0; i < records; ++i) {
        IRecord* record = specification->GetRecord(specification->AddRecord(-1));
        const INT partition = 1 + i % 6;
        TrmStringW mark, name;
        mark.Format(u"АБВГ.%06d-%02d", i / 3, i % 3);
        if (partition == 4)
            name.Format(u"Bolt M%dx%d GOST 7798-70", 6 + (i / 6) % 4 * 2, 20 + i % 7 * 5);
        else
            name.Format(u"Part %d with a name that is longer than its column", i % 97);
        record->SetField(kSpcFieldPartition, TRMVariant(partition));
        record->SetField(kSpcFieldFormat, TRMVariant(i % 11 == 0 ? u"A3,A4x3,A4" : u"A4"));
        record->SetField(kSpcFieldMark, TRMVariant(mark));
        record->SetField(kSpcFieldName, TRMVariant(name));
        record->SetField(kSpcFieldCount, TRMVariant(1 + i % 4));
        record->SetField(kSpcFieldMass, TRMVariant(0.25 * (i % 13)));
        record->SetField(kSpcFieldPosition, TRMVariant(1 + i + i / 50));
    }
    return specification;
}

void LayOut(benchmark::State& state) {
    CSpecification* specification = Filled();
    for (auto _ : state) {
        CountingExport sink;
        benchmark::DoNotOptimize(specification->ExportTo(&sink));
        state.counters["lines"] = static_cast<double>(sink.m_lines);
        state.counters["cells"] = static_cast<double>(sink.m_cells);
    }
    specification->Release();
}
BENCHMARK(LayOut)->Unit(benchmark::kMillisecond);

// Each size lays out once untimed (support/steady.h); the timed layouts follow one another.
void ScaleSpecExport(benchmark::State& state) {
    CSpecification* specification = Filled(static_cast<int>(state.range(0)));
    CountingExport warmUp;
    specification->ExportTo(&warmUp);
    for (auto _ : state) {
        CountingExport sink;
        benchmark::DoNotOptimize(specification->ExportTo(&sink));
        state.counters["lines"] = static_cast<double>(sink.m_lines);
    }
    specification->Release();
}
BENCHMARK(ScaleSpecExport)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

// Items of three records (one position, mark and name) in executions spread over three groups
// of ten, beside records of one execution each and records for every execution.
CSpecification* FilledGroupB() {
    benchsupport::RegisterBomsheetModule();
    auto* specification = new CSpecification;
    specification->CreateDefaultStyle(kSpcTypeGroupB);
    for (INT count = specification->GetExecutionCount(); count > 0; --count)
        specification->RemoveExecution(0);
    for (INT number = 0; number < 30; ++number)
        specification->InsertExecution(number, number);
    for (int i = 0; i < kRecords; ++i) {
        IRecord* record = specification->GetRecord(specification->AddRecord(-1));
        const int item = i / 3;
        TrmStringW mark, name;
        mark.Format(u"АБВГ.%06d", item);
        name.Format(u"Part %d", item % 97);
        record->SetField(kSpcFieldPartition, TRMVariant(1 + item % 6));
        record->SetField(kSpcFieldMark, TRMVariant(mark));
        record->SetField(kSpcFieldName, TRMVariant(name));
        record->SetField(kSpcFieldCount, TRMVariant(1 + i % 4));
        record->SetField(kSpcFieldPosition, TRMVariant(1 + item));
        if (item % 5 != 0)
            record->SetField(kSpcFieldPerformance, TRMVariant((item + 7 * (i % 3)) % 30));
    }
    return specification;
}

void LayOutGroupB(benchmark::State& state) {
    CSpecification* specification = FilledGroupB();
    for (auto _ : state) {
        CountingExport sink;
        benchmark::DoNotOptimize(specification->ExportTo(&sink));
        state.counters["lines"] = static_cast<double>(sink.m_lines);
    }
    specification->Release();
}
BENCHMARK(LayOutGroupB)->Unit(benchmark::kMillisecond);

}  // namespace
