// A caption from the module's string table; a specification of 10,000 records in the standard
// partitions: sorting and position numbering, and the specification stream written and read back.
#include <benchmark/benchmark.h>

#include "support/bomsheetbench.h"
#include "bomsheetmodule.h"
#include "specification/specstyle.h"
#include "specification/stylestorage.h"
#include "trmspecification/specification.h"
#include "win/module.h"

namespace {

// Times a caption lookup and three kinds of work on one large specification. Filled builds the
// specification before the clock starts, and the benchmark that called it releases it after the
// last round. All rounds of a benchmark share that object, so each meets it as the round before
// left it. Both Filled and LoadCaption register the module before they do anything else.
constexpr int kRecords = 10000;
CSpecification* Filled() {
    benchsupport::RegisterBomsheetModule();
    auto* specification = new CSpecification;
    specification->CreateDefaultStyle(kSpcTypeSimple);
    for (int i = 0; i < kRecords; ++i) {
        IRecord* record = specification->GetRecord(specification->AddRecord(-1));
        TrmStringW mark, name;
        // 7919 and 10000 share no factor, so the marks come out shuffled and without duplicates: i
        // = 1 gives 007919, i = 2 gives 005838.
        mark.Format(u"АБВГ.%06d", (i * 7919) % kRecords);
        name.Format(u"Part %d", i % 97);
        record->SetField(kSpcFieldPartition, TRMVariant(1 + i % 6));
        record->SetField(kSpcFieldMark, TRMVariant(mark));
        record->SetField(kSpcFieldName, TRMVariant(name));
        record->SetField(kSpcFieldCount, TRMVariant(1 + i % 4));
        record->SetField(kSpcFieldMass, TRMVariant(0.25 * (i % 13)));
        // Every fifth record gets position 0 and the others their own index: 0, 1, 2, 3, 4, 0, 6.
        record->SetField(kSpcFieldPosition, TRMVariant(i % 5 == 0 ? 0 : i));
    }
    return specification;
}

// One caption from the module's string table, as the loaders take every title field's caption.
void LoadCaption(benchmark::State& state) {
    benchsupport::RegisterBomsheetModule();
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadModuleString(57707));
}
BENCHMARK(LoadCaption);

void SortAndRenumber(benchmark::State& state) {
    CSpecification* specification = Filled();
    for (auto _ : state) {
        // Only the first round meets the records in insertion order; later ones start from the
        // order already sorted.
        specification->SortAll();
        benchmark::DoNotOptimize(specification->Renumber());
    }
    specification->Release();
}
BENCHMARK(SortAndRenumber)->Unit(benchmark::kMillisecond);

void Save(benchmark::State& state) {
    CSpecification* specification = Filled();
    for (auto _ : state) {
        ITrmStream* stream = nullptr;
        // A new stream each round keeps saves from piling up behind one another; creating and
        // releasing it is timed too.
        trmCreateStream(&stream, 0);
        benchmark::DoNotOptimize(specification->Save(stream));
        stream->Release();
    }
    specification->Release();
}
BENCHMARK(Save)->Unit(benchmark::kMillisecond);

void Load(benchmark::State& state) {
    CSpecification* specification = Filled();
    ITrmStream* stream = nullptr;
    trmCreateStream(&stream, 0);
    specification->Save(stream);
    for (auto _ : state) {
        // Saving and loading both move the stream's position, so each read has to start with a
        // rewind.
        stream->seek(0, kTrmSeekStart);
        benchmark::DoNotOptimize(specification->Load(stream));
    }
    stream->Release();
    specification->Release();
}
BENCHMARK(Load)->Unit(benchmark::kMillisecond);

}  // namespace
