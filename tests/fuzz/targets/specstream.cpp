// The specification stream: a refused stream leaves the specification as it was; a loaded one
// saves a stream that loads back and saves the same bytes.
#include "../bomsheetsamples.h"

namespace {

using trm::fuzz::Bytes;

// Wraps the flat buffer as one byte array inside a single block, which gives the stream loader a
// seed holding the older form.
TObjPtr<ITrmStream> WrapFlat(const Bytes& flat) {
    TObjPtr<ITrmStream> stream = trm::fuzz::NewStream();
    stream->beginBlock(1, 0, 0);
    stream->writeBytes(flat.data(), static_cast<UINT>(flat.size()));
    stream->endBlock();
    return stream;
}

}  // namespace

TRM_FUZZ_TARGET(specstream) {
    trm::fuzz::EnsurePlatform();
    CSpecification* specification = trm::fuzz::SampleSpecification();
    // Taken from a filled sample before the load, so a load that fails after changing some of it
    // shows up as a difference.
    const Bytes before = trm::fuzz::SaveToStream(specification);
    if (FAILED(specification->Load(trm::fuzz::StreamOf(data, size)))) {
        TRM_FUZZ_CHECK(trm::fuzz::SaveToStream(specification) == before);
        specification->Release();
        return trm::fuzz::Refused();
    }
    // The input itself is not compared with what is saved; only the saved bytes have to repeat.
    const Bytes saved = trm::fuzz::SaveToStream(specification);
    specification->Release();
    // A new specification takes the second load, so nothing left over from the first can stand in
    // for content the saved stream lacks.
    CSpecification* again = trm::fuzz::NewSpecification();
    TRM_FUZZ_CHECK(SUCCEEDED(again->Load(trm::fuzz::StreamOf(saved.data(), saved.size()))));
    TRM_FUZZ_CHECK(trm::fuzz::SaveToStream(again) == saved);
    again->Release();
    return trm::fuzz::Took();
}

TRM_FUZZ_SEEDS(specstream) {
    trm::fuzz::EnsurePlatform();
    CSpecification* sample = trm::fuzz::SampleSpecification();
    CSpecification* empty = trm::fuzz::NewSpecification();
    std::vector<trm::fuzz::Seed> seeds = {{"sample", trm::fuzz::SaveToStream(sample)},
                                          {"empty", trm::fuzz::SaveToStream(empty)},
                                          {"flat-41", trm::fuzz::BytesOf(WrapFlat(trm::fuzz::FlatSpecification(41)))}};
    sample->Release();
    empty->Release();
    return seeds;
}
