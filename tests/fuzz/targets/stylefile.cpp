// Style files: a refused file leaves the style as it was; a loaded one writes a file that loads
// back and writes the same bytes.
#include "../bomsheetsamples.h"
#include "specification/stylestorage.h"

TRM_FUZZ_TARGET(stylefile) {
    trm::fuzz::EnsurePlatform();
    ISpecificationStyle* style = trm::fuzz::SampleStyle(kSpcTypeGroupA);
    const std::vector<BYTE> before = MakeStyleFileBytes(style);
    if (ReadStyleFileBytes(std::vector<BYTE>(data, data + size), style) != StyleFileRead::Loaded) {
        TRM_FUZZ_CHECK(MakeStyleFileBytes(style) == before);
        style->Release();
        return trm::fuzz::Refused();
    }
    const std::vector<BYTE> written = MakeStyleFileBytes(style);
    style->Release();
    ISpecificationStyle* again = trm::fuzz::NewStyle();
    TRM_FUZZ_CHECK(ReadStyleFileBytes(written, again) == StyleFileRead::Loaded);
    TRM_FUZZ_CHECK(MakeStyleFileBytes(again) == written);
    again->Release();
    return trm::fuzz::Took();
}

TRM_FUZZ_SEEDS(stylefile) {
    trm::fuzz::EnsurePlatform();
    ISpecificationStyle* style = trm::fuzz::SampleStyle(kSpcTypeGroupA);
    std::vector<trm::fuzz::Seed> seeds = {{"sample", MakeStyleFileBytes(style)}};
    style->Release();
    return seeds;
}
