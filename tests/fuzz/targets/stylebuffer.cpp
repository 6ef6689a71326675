// The buffer form of a style: a refused buffer leaves the style as it was; a loaded one writes a
// buffer that loads back and writes the same bytes.
#include "../bomsheetsamples.h"
#include "specification/specstyle.h"

namespace {

trm::fuzz::Bytes Buffer(ISpecificationStyle* style) {
    const TrmArray<BYTE> buffer = WriteStyleBuffer(style);
    return trm::fuzz::Bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

}  // namespace

TRM_FUZZ_TARGET(stylebuffer) {
    trm::fuzz::EnsurePlatform();
    ISpecificationStyle* style = trm::fuzz::SampleStyle(kSpcTypeGroupA);
    const trm::fuzz::Bytes before = Buffer(style);
    const INT size32 = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<INT>(size);
    if (style->LoadFromBuffer(size ? data : nullptr, size32) < 1) {
        TRM_FUZZ_CHECK(Buffer(style) == before);
        style->Release();
        return trm::fuzz::Refused();
    }
    const trm::fuzz::Bytes written = Buffer(style);
    style->Release();
    ISpecificationStyle* again = trm::fuzz::NewStyle();
    TRM_FUZZ_CHECK(again->LoadFromBuffer(written.data(), static_cast<INT>(written.size())) > 0);
    TRM_FUZZ_CHECK(Buffer(again) == written);
    again->Release();
    return trm::fuzz::Took();
}

TRM_FUZZ_SEEDS(stylebuffer) {
    trm::fuzz::EnsurePlatform();
    std::vector<trm::fuzz::Seed> seeds;
    for (INT type : {kSpcTypeSimple, kSpcTypeGroupA}) {
        ISpecificationStyle* style = trm::fuzz::SampleStyle(type);
        seeds.push_back({"type-" + std::to_string(type), Buffer(style)});
        style->Release();
    }
    return seeds;
}
