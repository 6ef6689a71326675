// The flat buffer of older specifications: a refused buffer leaves the specification as it was;
// a loaded one saves a stream that loads back and saves the same bytes.
#include "../bomsheetsamples.h"

TRM_FUZZ_TARGET(specbuffer) {
    trm::fuzz::EnsurePlatform();
    CSpecification* specification = trm::fuzz::SampleSpecification();
    const trm::fuzz::Bytes before = trm::fuzz::SaveToStream(specification);
    const INT size32 = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<INT>(size);
    if (specification->LoadFromBuffer(size ? data : nullptr, size32) < 1) {
        TRM_FUZZ_CHECK(trm::fuzz::SaveToStream(specification) == before);
        specification->Release();
        return trm::fuzz::Refused();
    }
    const trm::fuzz::Bytes saved = trm::fuzz::SaveToStream(specification);
    specification->Release();
    CSpecification* again = trm::fuzz::NewSpecification();
    TRM_FUZZ_CHECK(SUCCEEDED(again->Load(trm::fuzz::StreamOf(saved.data(), saved.size()))));
    TRM_FUZZ_CHECK(trm::fuzz::SaveToStream(again) == saved);
    again->Release();
    return trm::fuzz::Took();
}

TRM_FUZZ_SEEDS(specbuffer) {
    trm::fuzz::EnsurePlatform();
    std::vector<trm::fuzz::Seed> seeds;
    for (INT version : {39, 40, 41})
        seeds.push_back({"flat-" + std::to_string(version), trm::fuzz::FlatSpecification(version)});
    return seeds;
}
