// The gear analyses: the first byte chooses the calculator, the rest is its analysis stream. A
// refused stream leaves the analysis with the values it had; a loaded one saves a stream that
// loads back and saves the same bytes.
#include "../fuzztarget.h"

#include "engine/gearcalc.h"

namespace {

using trm::fuzz::Bytes;

struct Calculator {
    const char* name;
    HRESULT (*create)(ITmObject**);
};

constexpr Calculator kCalculators[] = {{"bevel-calc", &CreateBevelGearCalc},
                                       {"bevel-geom", &CreateBevelGearGeom},
                                       {"spur-calc", &CreateSpurGearCalc},
                                       {"spur-test", &CreateSpurGearTest}};
constexpr std::size_t kCalculatorCount = sizeof kCalculators / sizeof kCalculators[0];

// A new analysis with one reference, released by the holder.
struct Analysis {
    explicit Analysis(std::size_t which) {
        ITmObject* object = nullptr;
        TRM_FUZZ_CHECK(SUCCEEDED(kCalculators[which].create(&object)));
        calculator = dynamic_cast<ITmGearCalculator*>(object);
        TRM_FUZZ_CHECK(calculator != nullptr);
    }
    ~Analysis() { calculator->Release(); }
    Analysis(const Analysis&) = delete;
    Analysis& operator=(const Analysis&) = delete;

    Bytes Save() const {
        TObjPtr<ITrmStream> stream = trm::fuzz::NewStream();
        TRM_FUZZ_CHECK(SUCCEEDED(calculator->Save(stream)));
        return trm::fuzz::BytesOf(stream);
    }

    ITmGearCalculator* calculator = nullptr;
};

}  // namespace

TRM_FUZZ_TARGET(gearanalysis) {
    if (size < 1)
        return trm::fuzz::Refused();
    trm::fuzz::EnsurePlatform();
    const std::size_t which = data[0] % kCalculatorCount;
    Analysis analysis(which);
    const Bytes before = analysis.Save();
    if (FAILED(analysis.calculator->Load(trm::fuzz::StreamOf(data + 1, size - 1)))) {
        TRM_FUZZ_CHECK(analysis.Save() == before);
        return trm::fuzz::Refused();
    }
    const Bytes saved = analysis.Save();
    Analysis again(which);
    TRM_FUZZ_CHECK(SUCCEEDED(again.calculator->Load(trm::fuzz::StreamOf(saved.data(), saved.size()))));
    TRM_FUZZ_CHECK(again.Save() == saved);
    return trm::fuzz::Took();
}

TRM_FUZZ_SEEDS(gearanalysis) {
    trm::fuzz::EnsurePlatform();
    std::vector<trm::fuzz::Seed> seeds;
    for (std::size_t i = 0; i < kCalculatorCount; ++i) {
        Analysis analysis(i);
        analysis.calculator->SetParamByKey(TRMVariant(u"Fuzz"), u"Name");
        Bytes bytes = {static_cast<BYTE>(i)};
        const Bytes saved = analysis.Save();
        bytes.insert(bytes.end(), saved.begin(), saved.end());
        seeds.push_back({kCalculators[i].name, bytes});
    }
    return seeds;
}
