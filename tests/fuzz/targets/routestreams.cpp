// The five route streams: the first byte chooses the stream, the rest is its content. A loaded
// stream saves one that loads back; a damaged stream may be repaired once more by that second
// load (a segment whose end point was dropped, say), but from then on a save loads back and
// saves the same bytes.
#include "../routesamples.h"

namespace {

using trm::fuzz::RouteStream;

constexpr const char* kStreamNames[] = {"header", "geometry", "settings", "model", "references"};

}  // namespace

TRM_FUZZ_TARGET(routestreams) {
    if (size < 1)
        return trm::fuzz::Refused();
    trm::fuzz::EnsurePlatform();
    const auto which = static_cast<RouteStream>(data[0] % static_cast<BYTE>(RouteStream::Count));
    TmRouteManager route;
    if (FAILED(trm::fuzz::LoadRouteStream(route, which, trm::fuzz::StreamOf(data + 1, size - 1))))
        return trm::fuzz::Refused();
    trm::fuzz::Bytes saved = trm::fuzz::SaveRouteStream(route, which);
    for (int generation = 0; generation < 2; ++generation) {
        TmRouteManager again;
        TRM_FUZZ_CHECK(SUCCEEDED(trm::fuzz::LoadRouteStream(again, which, trm::fuzz::StreamOf(saved.data(), saved.size()))));
        const trm::fuzz::Bytes resaved = trm::fuzz::SaveRouteStream(again, which);
        TRM_FUZZ_CHECK(generation == 0 || resaved == saved);
        saved = resaved;
    }
    return trm::fuzz::Took();
}

TRM_FUZZ_SEEDS(routestreams) {
    trm::fuzz::EnsurePlatform();
    TmRouteManager route;
    trm::fuzz::FillSampleRoute(route);
    std::vector<trm::fuzz::Seed> seeds;
    for (BYTE i = 0; i < static_cast<BYTE>(RouteStream::Count); ++i) {
        trm::fuzz::Bytes bytes = {i};
        const trm::fuzz::Bytes saved = trm::fuzz::SaveRouteStream(route, static_cast<RouteStream>(i));
        bytes.insert(bytes.end(), saved.begin(), saved.end());
        seeds.push_back({kStreamNames[i], bytes});
    }
    return seeds;
}
