// The pipe's path record: the first byte chooses the layout the record is attached as (or its
// detection), the rest is the record, held in a block of exactly its size so that a read past
// its end is caught. Whatever its header claims, the manager reads every field and entry it
// offers, converts the entries it read, compares the record with itself and with a copy, and
// writes back what it read without changing a byte.
#include <cstring>
#include <iterator>
#include <memory>

#include "../fuzztarget.h"
#include "pipe/pipeexdata.h"

namespace {

constexpr INT kLayouts[] = {kExDataDetectLayout, 1, 2, 3, 4};

struct Manager {
    Manager() { TRM_FUZZ_CHECK(SUCCEEDED(CreateIExDataManagerImpl(&p)) && p); }
    ~Manager() { p->Release(); }
    ITRMPipeExDataManager* p = nullptr;
};

// Reads the header and every entry the record claims, within what the manager offers; the
// entries read are written back where they came from.
void ReadAndWriteBack(ITRMPipeExDataManager* manager) {
    INT version = 0, value = 0;
    UINT count = 0;
    double number = 0;
    BYTE identity[kExDataIdentitySize] = {};
    manager->GetVersion(version);
    for (INT which = 0; which < 4; ++which)
        manager->GetHeaderInt(which, value);
    manager->GetHeaderDouble1(number);
    manager->GetHeaderDouble2(number);
    if (manager->GetIdentity(identity) == S_OK)
        TRM_FUZZ_CHECK(manager->SetIdentity(identity) == S_OK);
    if (manager->GetCount(count) != S_OK)
        return;
    TrmArray<TmPathPointM1> m1;
    TrmArray<TmPathPointM2> m2;
    for (UINT i = 0; i < count; ++i) {
        TmPathPointM1 one;
        TmPathPointM2 two;
        const bool readM1 = manager->GetEntryM1(i, one) == S_OK;
        const bool readM2 = manager->GetEntryM2(i, two) == S_OK;
        if (!readM1 && !readM2)
            break;
        if (readM1) {
            TRM_FUZZ_CHECK(manager->SetEntryM1(i, one) == S_OK);
            m1.Add(one);
        }
        if (readM2) {
            TRM_FUZZ_CHECK(manager->SetEntryM2(i, two) == S_OK);
            m2.Add(two);
        }
    }
    TrmArray<TmPathPointM1> m1Again;
    TrmArray<TmPathPointM2> m2Again;
    manager->ConvertM1ToM2(&m1, &m2Again);
    manager->ConvertM2ToM1(&m2, &m1Again);
}

}  // namespace

TRM_FUZZ_TARGET(exdata) {
    if (size < 1)
        return trm::fuzz::Refused();
    const INT layout = kLayouts[data[0] % std::size(kLayouts)];
    const std::size_t length = size - 1;
    // A block of the record's own size (never empty, so that it has an address to attach).
    const auto record = std::make_unique<BYTE[]>(length ? length : 1);
    std::memcpy(record.get(), data + 1, length);
    Manager manager;
    BYTE* attached = record.get();
    if (manager.p->SetExDataPtr(&attached, layout, length) != S_OK)
        return trm::fuzz::Refused();
    manager.p->IsValid();
    ReadAndWriteBack(manager.p);
    TRM_FUZZ_CHECK(std::memcmp(record.get(), data + 1, length) == 0);
    const auto copy = std::make_unique<BYTE[]>(length);
    std::memcpy(copy.get(), data + 1, length);
    manager.p->IsSameGeometry(record.get(), length, copy.get(), length, 1e-4);
    manager.p->IsCopyOf(record.get(), length, copy.get(), length);
    // The same header over a block cut in half claims more than that block holds.
    manager.p->IsSameGeometry(record.get(), length, copy.get(), length / 2, 1e-4);
    manager.p->IsCopyOf(copy.get(), length / 2, record.get(), length);
    return trm::fuzz::Took();
}

// Records of each layout as the manager writes them: three corner points, sizes, the identity
// and the total size.
TRM_FUZZ_SEEDS(exdata) {
    std::vector<trm::fuzz::Seed> seeds;
    Manager manager;
    constexpr UINT kCount = 3;
    for (INT layout = 1; layout <= 4; ++layout) {
        INT size = 0;
        TRM_FUZZ_CHECK(manager.p->SizeOf(layout, kCount, size) == S_OK);
        trm::fuzz::Bytes record(static_cast<std::size_t>(size));
        BYTE* attached = record.data();
        TRM_FUZZ_CHECK(manager.p->SetExDataPtr(&attached, layout, record.size()) == S_OK);
        if (layout != 1)
            manager.p->SetVersion(layout);
        manager.p->SetCount(kCount);
        manager.p->SetHeaderDouble1(57);
        manager.p->SetHeaderDouble2(3);
        const BYTE identity[kExDataIdentitySize] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        manager.p->SetIdentity(identity);
        for (UINT i = 0; i < kCount; ++i) {
            if (layout == 3) {
                TmPathPointM2 entry;
                entry.x = 100.0 * i;
                entry.y = i == 2 ? 100 : 0;
                manager.p->SetEntryM2(i, entry);
            } else {
                TmPathPointM1 entry;
                entry.x = i == 0 ? 0 : 100;
                entry.y = i == 2 ? 100 : 0;
                entry.radius = i == 1 ? 20 : 0;
                manager.p->SetEntryM1(i, entry);
            }
        }
        manager.p->Resize();
        record.insert(record.begin(), static_cast<BYTE>(layout));
        seeds.push_back({"layout-" + std::to_string(layout), record});
    }
    return seeds;
}
