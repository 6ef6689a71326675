// TrmArray and TrmMapEx against std::vector and std::unordered_map on the same work.
#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include "trmmap.h"
#include "trmtempl.h"

namespace {

// Runs the same append, index, insert and lookup loops over the module's containers and their
// standard counterparts, so the times can be compared in pairs. The append and insert benchmarks
// construct the container inside the timed loop, so allocation, growth and destruction count. The
// index and lookup benchmarks fill it once beforehand and time reading alone. Each result goes
// through DoNotOptimize, without which the compiler could drop the work.
constexpr int kCount = 100000;

void ArrayAppend(benchmark::State& state) {
    for (auto _ : state) {
        TrmArray<int, int> array;
        for (int i = 0; i < kCount; ++i)
            array.Add(i);
        benchmark::DoNotOptimize(array.GetData());
    }
}
BENCHMARK(ArrayAppend);

void VectorAppend(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<int> vector;
        for (int i = 0; i < kCount; ++i)
            vector.push_back(i);
        benchmark::DoNotOptimize(vector.data());
    }
}
BENCHMARK(VectorAppend);

void ArrayIndex(benchmark::State& state) {
    TrmArray<int, int> array;
    for (int i = 0; i < kCount; ++i)
        array.Add(i);
    for (auto _ : state) {
        // The sum of 0 to 99999 is 4,999,950,000, too large for a 32-bit int.
        long long sum = 0;
        for (int i = 0; i < kCount; ++i)
            sum += array.ElementAt(i);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(ArrayIndex);

void VectorIndex(benchmark::State& state) {
    std::vector<int> vector;
    for (int i = 0; i < kCount; ++i)
        vector.push_back(i);
    for (auto _ : state) {
        long long sum = 0;
        // at() checks the index on every access, and that check is part of the measured time.
        for (int i = 0; i < kCount; ++i)
            sum += vector.at(i);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(VectorIndex);

// Keys spread like route ids: consecutive, with gaps.
int Key(int i) {
    // Gives distinct keys 3, 10, 17 and so on up to 699,996, well inside int, so no insert
    // overwrites another.
    return i * 7 + 3;
}

void MapInsert(benchmark::State& state) {
    for (auto _ : state) {
        TrmMapEx<int, int, int, int> map;
        // The table is set up while the map is still empty, before the first SetAt.
        map.InitHashTable(1021, true);
        for (int i = 0; i < kCount; ++i)
            map.SetAt(Key(i), i);
        benchmark::DoNotOptimize(map.GetCount());
    }
}
BENCHMARK(MapInsert);

void UnorderedMapInsert(benchmark::State& state) {
    for (auto _ : state) {
        std::unordered_map<int, int> map;
        // Room is reserved for far fewer than kCount elements, so rehashing on the way up is part
        // of the time.
        map.reserve(1999);
        for (int i = 0; i < kCount; ++i)
            map[Key(i)] = i;
        benchmark::DoNotOptimize(map.size());
    }
}
BENCHMARK(UnorderedMapInsert);

void MapLookup(benchmark::State& state) {
    TrmMapEx<int, int, int, int> map;
    for (int i = 0; i < kCount; ++i)
        map.SetAt(Key(i), i);
    for (auto _ : state) {
        long long sum = 0;
        int value;
        for (int i = 0; i < kCount; ++i) {
            // value has no initial content, so it is read only after Lookup reports a hit.
            if (map.Lookup(Key(i), value))
                sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(MapLookup);

void UnorderedMapLookup(benchmark::State& state) {
    std::unordered_map<int, int> map;
    for (int i = 0; i < kCount; ++i)
        map[Key(i)] = i;
    for (auto _ : state) {
        long long sum = 0;
        for (int i = 0; i < kCount; ++i) {
            // find leaves the map unchanged, whereas operator[] would insert an entry for a
            // missing key.
            auto found = map.find(Key(i));
            if (found != map.end())
                sum += found->second;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(UnorderedMapLookup);

}  // namespace
