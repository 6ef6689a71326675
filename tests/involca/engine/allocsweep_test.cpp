// The analysis stream of the four calculators when the tracked allocator refuses an allocation:
// load and save fail cleanly, leak nothing and leave the analysis with the values it had.
#include <gtest/gtest.h>

#include "engine/gearparams.h"
#include "involcatest.h"
#include "tmtyp/stream.h"
#include "trmtest/allocsweep.h"

namespace involca::test {
namespace {

using AnalysisAllocation = InvolcaTest;

// The smart pointer holds its own reference, so the one from creation is released and the caller's
// pointer is the sole owner.
TComPtr<ITrmStream> NewStream() {
    ITrmStream* made = nullptr;
    EXPECT_EQ(trmCreateStream(&made, 0), S_OK);
    TComPtr<ITrmStream> stream(made);
    made->Release();
    return stream;
}

// Renders the saved stream as text, so two calculators can be compared by everything they store.
std::string Saved(ITmGearCalculator* calculator) {
    TComPtr<ITrmStream> stream = NewStream();
    EXPECT_EQ(calculator->Save(stream.Get()), S_OK);
    TrmStringW text;
    stream->toText(text, 0);
    return Utf8(text);
}

TEST_F(AnalysisAllocation, LoadAndSaveFailCleanlyAtEveryRefusedAllocation) {
    for (auto factory : {CreateBevelGearCalc, CreateBevelGearGeom, CreateSpurGearCalc, CreateSpurGearTest}) {
        ITmGearCalculator* source = Make(factory);
        Set(source, kParamName, TRMVariant(u"Gear pair 7"));
        TComPtr<ITrmStream> saved = NewStream();
        ASSERT_EQ(source->Save(saved.Get()), S_OK);

        ITmGearCalculator* target = nullptr;
        // Taken from a fresh calculator, so a failed load must leave the target at its defaults,
        // without the source's name.
        const std::string before = Saved(Make(factory));
        trm::test::AllocationSweep load;
        // Each attempt gets a new target and a rewound stream, since the previous attempt may have
        // stopped anywhere in it; cleanUp releases that target.
        load.prepare = [&] {
            ITmObject* made = nullptr;
            factory(&made);
            target = dynamic_cast<ITmGearCalculator*>(made);
            saved->seek(0, kTrmSeekStart);
        };
        load.operation = [&] { return target->Load(saved.Get()); };
        load.checkIntact = [&] { EXPECT_EQ(Saved(target), before); };
        load.cleanUp = [&] { target->Release(); };
        // Zero would mean that no allocation was refused and nothing was tested.
        EXPECT_GT(trm::test::SweepAllocationFailures(load), 0u);

        TComPtr<ITrmStream> stream;
        trm::test::AllocationSweep save;
        save.prepare = [&] { stream = NewStream(); };
        save.operation = [&] { return source->Save(stream.Get()); };
        save.cleanUp = [&] { stream = nullptr; };
        EXPECT_GT(trm::test::SweepAllocationFailures(save), 0u);
    }
}

}  // namespace
}  // namespace involca::test
