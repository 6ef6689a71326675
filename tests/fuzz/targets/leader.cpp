// The position leader's stream: a refused stream leaves the leader as it was; a loaded one saves
// a stream that loads back and saves the same bytes.
#include "../fuzztarget.h"
#include "leaders/trmspcleader.h"
#include "specification/specevents.h"
#include "trmspecification/specification.h"

namespace {

// A leader owned by the caller (Release).
CTmSpcLeader* NewLeader() {
    ITmObject* object = nullptr;
    TRM_FUZZ_CHECK(SUCCEEDED(CreateSpcLeaderObject(&object)) && object);
    return dynamic_cast<CTmSpcLeader*>(object);
}

// Items with labels, the points and looks a placed leader has.
CTmSpcLeader* SampleLeader() {
    CTmSpcLeader* leader = NewLeader();
    for (INT id : {7, 8}) {
        SpcLeaderItem item;
        item.RecordId = id;
        item.Position = id - 6;
        item.Label = id == 7 ? u"Болт М12" : u"Шайба 12";
        leader->AddItem(item);
    }
    leader->SetOriginPoint(TmGePoint3d(10, 20, 0));
    leader->SetShelfPoint(TmGePoint3d(40, 35, 0));
    leader->SetHeadShape(1);
    leader->SetSeparator(u"; ");
    leader->SetTextHeight(3.5);
    leader->SetTextOblique(15);
    return leader;
}

trm::fuzz::Bytes Saved(CTmSpcLeader* leader) {
    TObjPtr<ITrmStream> stream = trm::fuzz::NewStream();
    TRM_FUZZ_CHECK(SUCCEEDED(leader->Save(stream)));
    return trm::fuzz::BytesOf(stream);
}

// Loading older leaders records them for the document's events to rebind; no input leaves any.
struct ForgetLoaded {
    ~ForgetLoaded() { ResetLeaderBookkeeping(); }
};

}  // namespace

TRM_FUZZ_TARGET(leader) {
    trm::fuzz::EnsurePlatform();
    const ForgetLoaded forget;
    CTmSpcLeader* leader = SampleLeader();
    const trm::fuzz::Bytes before = Saved(leader);
    if (FAILED(leader->Load(trm::fuzz::StreamOf(data, size)))) {
        TRM_FUZZ_CHECK(Saved(leader) == before);
        leader->Release();
        return trm::fuzz::Refused();
    }
    const trm::fuzz::Bytes saved = Saved(leader);
    leader->Release();
    CTmSpcLeader* again = NewLeader();
    TRM_FUZZ_CHECK(SUCCEEDED(again->Load(trm::fuzz::StreamOf(saved.data(), saved.size()))));
    TRM_FUZZ_CHECK(Saved(again) == saved);
    again->Release();
    return trm::fuzz::Took();
}

TRM_FUZZ_SEEDS(leader) {
    trm::fuzz::EnsurePlatform();
    const ForgetLoaded forget;
    CTmSpcLeader* leader = SampleLeader();
    std::vector<trm::fuzz::Seed> seeds = {{"sample", Saved(leader)}};
    leader->Release();
    CTmSpcLeader* empty = NewLeader();
    seeds.push_back({"empty", Saved(empty)});
    empty->Release();
    return seeds;
}
