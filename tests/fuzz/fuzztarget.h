// The fuzz targets of the loaders. Each target source builds two ways: with TRM_LIBFUZZER it is
// a libFuzzer program of its own (`./run fuzz TARGET SECONDS`); without, it joins the replay
// test, which feeds it every file of its corpus and the seeds the generator makes now.
//
// A target feeds the bytes to a loader's public entry point as a real caller does and checks
// what must hold of any input: a clean refusal, or a load whose save loads back and saves the
// same bytes. A broken rule aborts, so that libFuzzer keeps the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tmtyp/stream.h"
#include "trmtypes.h"

namespace trm::fuzz {

using Bytes = std::vector<BYTE>;
using TargetFn = int (*)(const std::uint8_t* data, std::size_t size);

// A seed input, made by the project's own save paths.
struct Seed {
    std::string name;
    Bytes bytes;
};
using SeedFn = std::vector<Seed> (*)();

struct Target {
    std::string name;
    TargetFn run = nullptr;
    SeedFn seeds = nullptr;
};

// The targets linked into this program, in registration order; a target's run and seeds
// register separately, by its name.
bool RegisterTarget(const char* name, TargetFn run);
bool RegisterSeeds(const char* name, SeedFn seeds);
const std::vector<Target>& Targets();

// The platform every input meets, set up on first use: a reset platform, a temporary settings
// folder, the program registered as "Bomsheet.dll" with the library's exports, a quiet user
// driver and an active document.
void EnsurePlatform();
// A scratch folder of this process, made on first use.
const std::string& ScratchDir();

// A new memory stream holding the bytes, positioned at its start.
TObjPtr<ITrmStream> StreamOf(const void* data, std::size_t size);
TObjPtr<ITrmStream> NewStream();
// The whole content of a stream (its position is left alone).
Bytes BytesOf(ITrmStream* stream);
void Rewind(ITrmStream* stream);

// What a target returns (libFuzzer wants 0 either way): whether the loader took the input or
// refused it. The replay test requires every seed to be taken.
int Took();
int Refused();
bool LastTaken();

// Reports the rule that did not hold and aborts.
[[noreturn]] void Broken(const char* rule, const char* file, int line);

}  // namespace trm::fuzz

#define TRM_FUZZ_CHECK(rule)                                   \
    do {                                                       \
        if (!(rule))                                           \
            ::trm::fuzz::Broken(#rule, __FILE__, __LINE__);   \
    } while (0)

// The target's body, and the function that makes its seeds.
#ifdef TRM_LIBFUZZER
#define TRM_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
#define TRM_FUZZ_SEEDS(name) [[maybe_unused]] static std::vector<::trm::fuzz::Seed> TrmSeeds_##name()
#else
#define TRM_FUZZ_SEEDS(name)                                                                        \
    static std::vector<::trm::fuzz::Seed> TrmSeeds_##name();                                        \
    [[maybe_unused]] static const bool kTrmSeedsRegistered_##name =                                  \
        ::trm::fuzz::RegisterSeeds(#name, &TrmSeeds_##name);                                         \
    static std::vector<::trm::fuzz::Seed> TrmSeeds_##name()
#define TRM_FUZZ_TARGET(name)                                                                         \
    static int TrmFuzz_##name(const std::uint8_t* data, std::size_t size);                          \
    [[maybe_unused]] static const bool kTrmFuzzRegistered_##name =                                   \
        ::trm::fuzz::RegisterTarget(#name, &TrmFuzz_##name);                                         \
    static int TrmFuzz_##name(const std::uint8_t* data, std::size_t size)
#endif
