// The stream form of a style: a refused stream leaves the style as it was; a loaded one saves a
// stream that loads back and saves the same bytes.
#include "../bomsheetsamples.h"

TRM_FUZZ_TARGET(stylestream) {
    trm::fuzz::EnsurePlatform();
    ISpecificationStyle* style = trm::fuzz::SampleStyle(kSpcTypeGroupA);
    const trm::fuzz::Bytes before = trm::fuzz::SaveToStream(style);
    if (FAILED(style->Load(trm::fuzz::StreamOf(data, size)))) {
        TRM_FUZZ_CHECK(trm::fuzz::SaveToStream(style) == before);
        style->Release();
        return trm::fuzz::Refused();
    }
    const trm::fuzz::Bytes saved = trm::fuzz::SaveToStream(style);
    style->Release();
    ISpecificationStyle* again = trm::fuzz::NewStyle();
    TRM_FUZZ_CHECK(SUCCEEDED(again->Load(trm::fuzz::StreamOf(saved.data(), saved.size()))));
    TRM_FUZZ_CHECK(trm::fuzz::SaveToStream(again) == saved);
    again->Release();
    return trm::fuzz::Took();
}

TRM_FUZZ_SEEDS(stylestream) {
    trm::fuzz::EnsurePlatform();
    std::vector<trm::fuzz::Seed> seeds;
    for (INT type : {kSpcTypeSimple, kSpcTypeGroupA}) {
        ISpecificationStyle* style = trm::fuzz::SampleStyle(type);
        seeds.push_back({"type-" + std::to_string(type), trm::fuzz::SaveToStream(style)});
        style->Release();
    }
    return seeds;
}
