// The gear calculators from their defaults: a full spur design run and a full bevel strength
// run (every step of the chain and the final check).
#include <benchmark/benchmark.h>

#include "engine/gearcalc.h"

namespace {

ITmGearCalculator* Make(HRESULT (*factory)(ITmObject**)) {
    ITmObject* object = nullptr;
    factory(&object);
    return dynamic_cast<ITmGearCalculator*>(object);
}

void Run(benchmark::State& state, HRESULT (*factory)(ITmObject**)) {
    ITmGearCalculator* calculator = Make(factory);
    for (auto _ : state) {
        const HRESULT status = calculator->Calculate(0);
        benchmark::DoNotOptimize(status);
    }
    calculator->Release();
}

void SpurDesignFullRun(benchmark::State& state) {
    Run(state, CreateSpurGearCalc);
}

void BevelStrengthFullRun(benchmark::State& state) {
    Run(state, CreateBevelGearCalc);
}

void SpurCheckFullRun(benchmark::State& state) {
    Run(state, CreateSpurGearTest);
}

BENCHMARK(SpurDesignFullRun);
BENCHMARK(BevelStrengthFullRun);
BENCHMARK(SpurCheckFullRun);

}  // namespace
