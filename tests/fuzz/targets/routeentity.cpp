// The route entity: a refused stream leaves the entity with the route it had (only a route of
// the early debug versions is dropped, on purpose); a loaded one saves a stream that loads back
// and saves the same bytes.
#include "../routesamples.h"
#include "route/routeobj.h"

namespace {

using trm::fuzz::Bytes;

constexpr WORD kDroppedBelowMajor = 3;

Bytes Save(CTmRouteEntity& entity) {
    TObjPtr<ITrmStream> stream = trm::fuzz::NewStream();
    TRM_FUZZ_CHECK(SUCCEEDED(entity.Save(stream)));
    return trm::fuzz::BytesOf(stream);
}

void Fill(CTmRouteEntity& entity) {
    TmRouteManager route;
    trm::fuzz::FillSampleRoute(route);
    using trm::fuzz::RouteStream;
    auto stream = [&](RouteStream which) {
        const Bytes bytes = trm::fuzz::SaveRouteStream(route, which);
        return trm::fuzz::StreamOf(bytes.data(), bytes.size());
    };
    entity.SetHeaderStream(stream(RouteStream::Header));
    entity.SetGeometryStream(stream(RouteStream::Geometry));
    entity.SetSettingsStream(stream(RouteStream::Settings));
    entity.SetModelStream(stream(RouteStream::Model));
    entity.SetReferencesStream(stream(RouteStream::References));
}

WORD MajorOf(const std::uint8_t* data, std::size_t size) {
    WORD major = 0, minor = 0;
    trm::fuzz::StreamOf(data, size)->readVersion(major, minor);
    return major;
}

}  // namespace

TRM_FUZZ_TARGET(routeentity) {
    trm::fuzz::EnsurePlatform();
    CTmRouteEntity entity;
    Fill(entity);
    const Bytes before = Save(entity);
    if (FAILED(entity.Load(trm::fuzz::StreamOf(data, size)))) {
        if (MajorOf(data, size) >= kDroppedBelowMajor)
            TRM_FUZZ_CHECK(Save(entity) == before);
        return trm::fuzz::Refused();
    }
    const Bytes saved = Save(entity);
    CTmRouteEntity again;
    TRM_FUZZ_CHECK(SUCCEEDED(again.Load(trm::fuzz::StreamOf(saved.data(), saved.size()))));
    TRM_FUZZ_CHECK(Save(again) == saved);
    return trm::fuzz::Took();
}

TRM_FUZZ_SEEDS(routeentity) {
    trm::fuzz::EnsurePlatform();
    CTmRouteEntity empty;
    CTmRouteEntity sample;
    Fill(sample);
    return {{"empty", Save(empty)}, {"sample", Save(sample)}};
}
