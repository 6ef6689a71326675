// The runtime's string formatting and tracked allocation against the standard library doing
// the same work.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "utb/memtracker.h"
#include "utb/trmstring.h"

namespace {

// Two pairs of benchmarks: one formats the same five values with the runtime's string and with
// snprintf plus assign, the other takes and frees one block through the tracker and through
// malloc. The string objects live across iterations, and the counter changes the text each time.
void FormatTrmStringW(benchmark::State& state) {
    TrmStringW text;
    int i = 0;
    for (auto _ : state) {
        text.Format(u"%s %gx%g (%d) %.3lf", u"Pipe", 2.5, 10.0 + i, i, 3.14159 * i);
        benchmark::DoNotOptimize(text.GetString());
        ++i;
    }
}
BENCHMARK(FormatTrmStringW);

void FormatStdString(benchmark::State& state) {
    std::string text;
    int i = 0;
    for (auto _ : state) {
        char buffer[128];
        const int length = std::snprintf(buffer, sizeof buffer, "%s %gx%g (%d) %.3lf", "Pipe", 2.5, 10.0 + i, i,
                                         3.14159 * i);
        // snprintf returns the length without the terminator, so assign() need not search for the
        // end.
        text.assign(buffer, static_cast<std::size_t>(length));
        benchmark::DoNotOptimize(text.data());
        ++i;
    }
}
BENCHMARK(FormatStdString);

void AllocFreeTrmMem(benchmark::State& state) {
    TrmMem& mem = TrmMemTracker::Instance();
    const auto size = static_cast<ULONGLONG>(state.range(0));
    for (auto _ : state) {
        void* block = mem.Alloc(size, "trmtempl", 1169, 0);
        benchmark::DoNotOptimize(block);
        mem.Free(block, "trmtempl", 1017, 0);
    }
}
BENCHMARK(AllocFreeTrmMem)->Arg(16)->Arg(4096);

void AllocFreeMalloc(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        void* block = std::malloc(size);
        // Without this use of the pointer the compiler may remove the malloc and free pair
        // altogether.
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}
BENCHMARK(AllocFreeMalloc)->Arg(16)->Arg(4096);

}  // namespace
