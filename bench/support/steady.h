// What makes a series of sizes measure its work and not the machine: every size warms up alike
// before it is timed, and each timed part starts from the same state of the processor's caches.
//
// The first run of a piece of work at a size pays for what later runs find ready (the heap grown
// to the size, its pages touched, indexes built on first use): run once untimed, it falls on no
// size, while otherwise it fell on the size that ran the fewest iterations, the largest.
// Untimed work between two timed parts that grows with the size (closing a large document,
// destroying a large route, redrawing a large route) evicts what the next timed part reads at a
// large size and not at a small one: there other work that fills the caches before every timed
// part starts them alike. Timed parts that follow one another with nothing between them are warm
// alike at every size already.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace benchsupport {

// Other work between two timed parts: more than a processor's last-level cache holds.
constexpr std::size_t kOtherWorkBytes = 64u << 20;
constexpr std::size_t kCacheLine = 64;

// Reads and writes a buffer the size of kOtherWorkBytes, as a person's other work between two
// timed parts would, so that no size's timed part starts with a warm cache.
inline void DoOtherWork() {
    static std::vector<unsigned char> work(kOtherWorkBytes);
    for (std::size_t i = 0; i < work.size(); i += kCacheLine)
        work[i] = static_cast<unsigned char>(work[i] + 1);
    benchmark::DoNotOptimize(work.data());
}

// The timer paused for other work, then resumed: the next timed part starts as every size's does.
inline void OtherWorkUntimed(benchmark::State& state) {
    state.PauseTiming();
    DoOtherWork();
    state.ResumeTiming();
}

}  // namespace benchsupport
