/*
 * Exercises the tracking allocator and the code built on it: the plex chains, the exports of the
 * Utb module, the hash of text keys and the element helpers for raw storage. The tracker is a
 * single instance that charges each live block to a file and line, can record calls and can be
 * told to fail allocations. Tests on it compare against a mark or an earlier count, because blocks
 * from elsewhere in the process may be live. Faults, recordings and counts would carry over to the
 * next test, so the fixture resets the tracker after each one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "utb/elements.h"
#include "utb/memtracker.h"
#include "utb/trmplex.h"
#include "utb/utb.h"
#include "win/eventlog.h"
#include "win/module.h"

namespace {

class TrmMemTest : public ::testing::Test {
protected:
    void TearDown() override { mem.ResetForTest(); }

    TrmMemTracker& mem = TrmMemTracker::Instance();
};

TEST_F(TrmMemTest, AccountsLiveBlocksPerSiteAndReportsLeaks) {
    // A leak report made with this mark covers the blocks allocated after it, so each expected
    // text names this test's sites alone.
    const ULONGLONG mark = mem.Mark();
    const TrmMemUsage before = mem.Total();
    void* a = mem.Alloc(40, "/src/core/include/trmtempl.h", 1169, 0);
    void* b = mem.Alloc(24, "/src/core/include/trmtempl.h", 1169, 0);
    void* c = mem.Alloc(88, "/src/core/include/trmmap.h", 300, 1);
    ASSERT_TRUE(a && b && c);

    // A site is found by its path, its base name or its base name without extension.
    EXPECT_EQ(mem.Usage("/src/core/include/trmtempl.h", 1169).blocks, 2);
    EXPECT_EQ(mem.Usage("trmtempl.h", 1169).bytes, 64u);
    EXPECT_EQ(mem.Usage("trmtempl", 1169).blocks, 2);
    EXPECT_EQ(mem.Usage("trmtempl", 1170).blocks, 0);
    EXPECT_EQ(mem.Total().blocks - before.blocks, 3);
    // 40 + 24 + 88 = 152 bytes: callers' sizes are counted, without the headers.
    EXPECT_EQ(mem.Total().bytes - before.bytes, 152u);
    // Blocks of one site are summed in one line, and the sites do not follow the order of
    // allocation: trmmap.h came last but stands first.
    EXPECT_EQ(mem.LeakReport(mark),
              "/src/core/include/trmmap.h:300: 1 blocks, 88 bytes\n"
              "/src/core/include/trmtempl.h:1169: 2 blocks, 64 bytes\n");

    mem.Free(a, "/src/core/include/trmtempl.h", 1017, 0);
    mem.Free(c, "/src/core/include/trmmap.h", 310, 1);
    EXPECT_EQ(mem.LeakReport(mark), "/src/core/include/trmtempl.h:1169: 1 blocks, 24 bytes\n");
    mem.Free(b, "/src/core/include/trmtempl.h", 1017, 0);
    EXPECT_EQ(mem.LeakReport(mark), "");
    EXPECT_EQ(mem.Total().blocks, before.blocks);
    EXPECT_EQ(mem.Total().bytes, before.bytes);
}

// The header in front of a block is packed: every block still starts on 16 bytes, as the
// platform's values of 16-byte alignment need, and a block fills to its last byte without
// reaching its neighbour's header.
TEST_F(TrmMemTest, PackedHeadersKeepEveryBlockAlignedAndWhole) {
    const ULONGLONG mark = mem.Mark();
    const std::int64_t refused = mem.RefusedFrees();
    std::vector<unsigned char*> blocks;
    // Sizes 1 to 80 cover each remainder modulo 16 five times. The size doubles as the line
    // number, which gives every block a site of its own.
    for (ULONGLONG size = 1; size <= 80; ++size) {
        auto* block = static_cast<unsigned char*>(mem.Alloc(size, "packed", static_cast<INT>(size), 0));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u) << size;
        // Filling the whole block would damage a neighbour's header if the two overlapped; the
        // leak report and the count of refused frees below are there to show it.
        std::memset(block, 0xCD, size);
        blocks.push_back(block);
    }
    EXPECT_EQ(mem.Usage("packed", 80).bytes, 80u);
    for (unsigned char* block : blocks)
        mem.Free(block, "packed", 0, 0);
    EXPECT_EQ(mem.LeakReport(mark), "");
    EXPECT_EQ(mem.RefusedFrees(), refused);
}

// A process with one thread takes no lock; once it has more, the accounting must still add up.
TEST_F(TrmMemTest, AccountsBlocksOfSeveralThreadsAtOnce) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::vector<std::vector<void*>> kept(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run. Each thread
        // appends only to its own kept[t], and the outer vector already has its full size, so the
        // test itself needs no lock.
        threads.emplace_back([&kept, t, this] {
            for (int i = 0; i < kRounds; ++i) {
                void* block = mem.Alloc(24, "threaded", 1, 0);
                if (i % 100 == 0)
                    kept[t].push_back(block);
                else
                    mem.Free(mem.Realloc(block, 48, "threaded", 2), "threaded", 3, 0);
            }
        });
    }
    // All threads must have ended before the counts and the kept blocks are read.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mem.Usage("threaded", 1).blocks, kThreads * kRounds / 100);
    EXPECT_EQ(mem.Usage("threaded", 2).blocks, 0);
    for (const std::vector<void*>& blocks : kept) {
        for (void* block : blocks)
            mem.Free(block, "threaded", 3, 0);
    }
    EXPECT_EQ(mem.Usage("threaded", 1).bytes, 0u);
}

TEST_F(TrmMemTest, ReallocKeepsContentsUpToTheSmallerSize) {
    // Resizing null acts as an allocation and is charged to the given site.
    auto* block = static_cast<unsigned char*>(mem.Realloc(nullptr, 16, "trmtempl", 1169));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 16; ++i)
        block[i] = static_cast<unsigned char>(i + 1);

    auto* grown = static_cast<unsigned char*>(mem.Realloc(block, 4096, "trmtempl", 1218));
    ASSERT_NE(grown, nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(grown[i], i + 1);
    // The resized block belongs to the site that resized it.
    EXPECT_EQ(mem.Usage("trmtempl", 1169).blocks, 0);
    EXPECT_EQ(mem.Usage("trmtempl", 1218).bytes, 4096u);

    // Shrinking to 4 bytes keeps the first four values, 1 to 4, and charges 4 bytes to the new
    // site.
    auto* shrunk = static_cast<unsigned char*>(mem.Realloc(grown, 4, "trmtempl", 1248));
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(std::memcmp(shrunk, "\x01\x02\x03\x04", 4), 0);
    EXPECT_EQ(mem.Usage("trmtempl", 1248).bytes, 4u);

    // Resizing to 0 frees the block.
    EXPECT_EQ(mem.Realloc(shrunk, 0, "trmtempl", 1248), nullptr);
    EXPECT_EQ(mem.Usage("trmtempl", 1248).blocks, 0);
}

TEST_F(TrmMemTest, RecorderKeepsTheExactArguments) {
    mem.StartRecording();
    void* block = mem.Alloc(80, "trmmap", 12, 1);
    void* moved = mem.Realloc(block, 160, "trmtempl", 1218);
    mem.Free(moved, "trmmap", 14, 1);
    // Freeing null does nothing to the accounts but is still recorded, with the null file name
    // kept as an empty string.
    mem.Free(nullptr, nullptr, 0, 0);
    mem.StopRecording();
    // This pair comes after the recorder stopped, so the list must stay at four calls.
    mem.Free(mem.Alloc(1, "unrecorded", 1, 0), "unrecorded", 1, 0);

    const auto calls = mem.Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].op, TrmMemOp::Alloc);
    EXPECT_EQ(calls[0].size, 80u);
    EXPECT_EQ(calls[0].file, "trmmap");
    EXPECT_EQ(calls[0].line, 12);
    EXPECT_EQ(calls[0].flag, 1);
    // Only the pointer values are compared here; the blocks themselves are already freed.
    EXPECT_EQ(calls[0].result, block);
    EXPECT_EQ(calls[1].op, TrmMemOp::Realloc);
    EXPECT_EQ(calls[1].block, block);
    EXPECT_EQ(calls[1].size, 160u);
    EXPECT_EQ(calls[1].line, 1218);
    EXPECT_EQ(calls[1].result, moved);
    EXPECT_EQ(calls[2].op, TrmMemOp::Free);
    EXPECT_EQ(calls[2].block, moved);
    EXPECT_EQ(calls[2].flag, 1);
    EXPECT_EQ(calls[3].file, "");
}

TEST_F(TrmMemTest, FailsTheNthAllocationFromNow) {
    // Resizes count as allocations too: the first Alloc is 1, the Realloc 2, and the next Alloc is
    // the third and fails. The fault is then used up, so the fourth succeeds.
    mem.FailNthAllocation(3);
    void* first = mem.Alloc(8, "a", 1, 0);
    void* second = mem.Realloc(first, 16, "a", 2);
    void* third = mem.Alloc(8, "a", 3, 0);
    void* fourth = mem.Alloc(8, "a", 4, 0);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(third, nullptr);
    EXPECT_NE(fourth, nullptr);
    // The resize replaced first by second, and third is null, so these two are the only blocks
    // left to free.
    mem.Free(second, "a", 5, 0);
    mem.Free(fourth, "a", 5, 0);
}

TEST_F(TrmMemTest, FailsEveryAllocationFromASiteUntilCleared) {
    void* block = mem.Alloc(8, "/x/core/include/trmtempl.h", 1169, 0);
    // Five bytes take the terminating zero along, which the string comparison below relies on.
    std::memcpy(block, "kept", 5);
    mem.FailAllocationsAt("trmtempl", 1218);

    EXPECT_EQ(mem.Realloc(block, 64, "/x/core/include/trmtempl.h", 1218), nullptr);
    EXPECT_EQ(mem.Alloc(8, "/y/trmtempl.h", 1218, 0), nullptr);
    EXPECT_STREQ(static_cast<char*>(block), "kept");  // a refused resize leaves the block
    EXPECT_EQ(mem.Usage("trmtempl", 1169).blocks, 1);
    void* other = mem.Alloc(8, "/x/core/include/trmtempl.h", 1169, 0);
    EXPECT_NE(other, nullptr);

    mem.ClearFaults();
    void* grown = mem.Realloc(block, 64, "/x/core/include/trmtempl.h", 1218);
    EXPECT_NE(grown, nullptr);
    mem.Free(grown, "trmtempl", 1017, 0);
    mem.Free(other, "trmtempl", 1017, 0);
}

TEST_F(TrmMemTest, RefusesImpossibleRequestsAndForeignBlocks) {
    // A negative size of a caller arrives as a huge request, which fails.
    EXPECT_EQ(mem.Alloc(static_cast<ULONGLONG>(-8), "trmmap", 1, 1), nullptr);
    EXPECT_EQ(mem.Alloc(ULONGLONG{1} << 41, "trmmap", 1, 1), nullptr);

    alignas(16) unsigned char foreign[128] = {};
    const std::int64_t refused = mem.RefusedFrees();
    // The pointer lies 64 bytes inside the array, so whatever is read in front of it as a header
    // is zeroed memory of this test. The free is refused and counted instead of releasing
    // anything.
    mem.Free(foreign + 64, "trmmap", 2, 0);
    EXPECT_EQ(mem.RefusedFrees(), refused + 1);
}

TEST_F(TrmMemTest, PlexBlocksChainInFrontAndAreFreedTogether) {
    const ULONGLONG mark = mem.Mark();
    TrmPlex* head = nullptr;
    // Create takes the head by reference and makes the new block the head, so the chain runs from
    // newest to oldest.
    TrmPlex* first = TrmPlex::Create(head, 10, 32);
    TrmPlex* second = TrmPlex::Create(head, 10, 32);
    EXPECT_EQ(head, second);
    EXPECT_EQ(second->pNext, first);
    EXPECT_EQ(first->pNext, nullptr);
    // The nodes begin 8 bytes into the block, right behind the pNext pointer.
    EXPECT_EQ(static_cast<char*>(first->data()), reinterpret_cast<char*>(first) + 8);
    std::memset(second->data(), 0xAB, 10 * 32);  // the nodes are all usable
    // Each block takes 8 + 10 * 32 = 328 bytes, two of them 656.
    EXPECT_NE(mem.LeakReport(mark).find("2 blocks, 656 bytes"), std::string::npos);

    TrmPlex::FreeDataChain(head);
    EXPECT_EQ(mem.LeakReport(mark), "");
}

TEST_F(TrmMemTest, PlexCreationRaisesOutOfMemoryAndKeepsTheChain) {
    TrmPlex* head = nullptr;
    TrmPlex::Create(head, 1, 8);
    TrmPlex* kept = head;
    mem.FailNthAllocation(1);
    // The exception is an HRESULT thrown by value. Catching it by hand allows its code to be
    // checked, which EXPECT_THROW alone does not do.
    try {
        TrmPlex::Create(head, 10, 32);
        FAIL() << "no exception";
    } catch (HRESULT status) {
        EXPECT_EQ(status, E_OUTOFMEMORY);
    }
    // 2^62 nodes of 64 bytes make 2^68, which wraps to 0 in 64 bits; without a check of the
    // product a block far too small would be handed out.
    EXPECT_THROW(TrmPlex::Create(head, ULONGLONG{1} << 62, 64), HRESULT);
    // A failed Create leaves the head as it was, so the chain can still be freed.
    EXPECT_EQ(head, kept);
    TrmPlex::FreeDataChain(head);
}

TEST_F(TrmMemTest, UtbModuleExportsTheAllocatorAndCounters) {
    HMODULE utb = GetModuleHandleW(u"Utb.DLL");
    ASSERT_NE(utb, nullptr);

    // Export 552 is a variable holding the allocator: the core reads the pointer stored there.
    auto* slot = reinterpret_cast<TrmMem**>(GetProcAddress(utb, WORD{552}));
    ASSERT_NE(slot, nullptr);
    TrmMem* allocator = *slot;
    EXPECT_EQ(allocator, &mem);
    void* block = allocator->Alloc(12, "trmtypes", 1323, 0);
    EXPECT_EQ(mem.Usage("trmtypes", 1323).blocks, 1);
    allocator->Free(block, "trmtypes", 1323, 0);

    // Ordinals and names lead to the variables themselves, not to copies, so a user of the export
    // sees every later change of the counters.
    EXPECT_EQ(reinterpret_cast<INT*>(GetProcAddress(utb, WORD{657})), &gTrmErrorCount);
    EXPECT_EQ(reinterpret_cast<INT*>(GetProcAddress(utb, WORD{658})), &gTrmWarningCount);
    EXPECT_EQ(reinterpret_cast<INT*>(GetProcAddress(utb, "TrmErrorCount")), &gTrmErrorCount);
    EXPECT_EQ(reinterpret_cast<INT*>(GetProcAddress(utb, "TrmWarningCount")), &gTrmWarningCount);
}

TEST_F(TrmMemTest, PlatformResetClearsCountersFaultsAndRecorder) {
    gTrmErrorCount = 5;
    gTrmWarningCount = 2;
    mem.FailAllocationsAt("trmtempl", 1169);
    // Either of the two faults alone would fail the next allocation at this site, so the non-null
    // block below shows that both are gone.
    mem.FailNthAllocation(1);
    mem.StartRecording();

    trm::ResetPlatform();

    EXPECT_EQ(gTrmErrorCount, 0);
    EXPECT_EQ(gTrmWarningCount, 0);
    void* block = mem.Alloc(8, "trmtempl", 1169, 0);
    EXPECT_NE(block, nullptr);
    mem.Free(block, "trmtempl", 1017, 0);
    // The list is empty although Alloc and Free were just called: the reset also stops the
    // recording.
    EXPECT_TRUE(mem.Calls().empty());
}

TEST(TrmHashKeyTest, IsTheStableMultiplyBy33Hash) {
    EXPECT_EQ(TrmHashKey(nullptr), 0u);
    EXPECT_EQ(TrmHashKey(u""), 0u);
    EXPECT_EQ(TrmHashKey(u"a"), 97u);
    // Each step multiplies the hash by 33 and adds the next UTF-16 unit: 'a' gives 97, then 97 *
    // 33 + 98 = 3299. Null and the empty text both stay at 0.
    EXPECT_EQ(TrmHashKey(u"ab"), 97u * 33 + 98);
    EXPECT_EQ(TrmHashKey(u"Ж"), 0x416u);
    // Long texts wrap around in 32 bits instead of overflowing.
    EXPECT_EQ(TrmHashKey(u"PipelineSettings"), 535524583u);
}

TEST(ElementHelpersTest, NumbersAreZeroFilledAndCopiedInIncreasingOrder) {
    double numbers[4] = {1, 2, 3, 4};
    // Only the two counted elements are cleared; the third keeps its 3.
    TrmConstructElements(numbers, 2);
    EXPECT_EQ(numbers[0], 0.0);
    EXPECT_EQ(numbers[1], 0.0);
    EXPECT_EQ(numbers[2], 3.0);

    int ints[5] = {1, 2, 3, 4, 5};
    // Copying one element at a time from the front, ints[1] becomes 1, ints[2] then takes that 1,
    // and so on to ints[4]. A memmove would leave 4 there.
    TrmCopyElements(ints + 1, ints, 4);  // overlapping forward copy repeats the first element
    EXPECT_EQ(ints[4], 1);
    // 2^40 does not fit in 32 bits, so a copy through a narrower type would lose it.
    const long long source[2] = {7, 1LL << 40};
    long long wide[2] = {0, 0};
    unsigned char bytes[3] = {9, 9, 9};
    TrmCopyElements(wide, source, 2);
    TrmConstructElements(bytes, 3);
    TrmDestructElements(bytes, 3);
    EXPECT_EQ(wide[1], 1LL << 40);
    EXPECT_EQ(bytes[2], 0);
}

TEST(ElementHelpersTest, StringsLiveInRawStorageAndSurviveARawMove) {
    alignas(TrmStringW) unsigned char storage[3 * sizeof(TrmStringW)];
    // The filler makes sure that construction does not take the old bytes for a string that has to
    // be released.
    std::memset(storage, 0xCD, sizeof storage);
    auto* strings = reinterpret_cast<TrmStringW*>(storage);
    TrmConstructElements(strings, 3);
    EXPECT_TRUE(strings[2].IsEmpty());

    const TrmStringW source[2] = {u"rDn", u"Dn"};
    TrmCopyElements(strings, source, 2);
    // Containers move elements by their bytes; a string must stay valid at its new address.
    alignas(TrmStringW) unsigned char moved[3 * sizeof(TrmStringW)];
    // The copied bytes take over ownership of the buffers. The strings in storage must not be
    // destructed as well, or each buffer would be released twice.
    std::memcpy(moved, storage, sizeof storage);
    auto* relocated = reinterpret_cast<TrmStringW*>(moved);
    EXPECT_EQ(relocated[0], u"rDn");
    EXPECT_EQ(relocated[1], source[1]);
    // All three are destructed, including the third, which was constructed but never assigned.
    TrmDestructElements(relocated, 3);
}

}  // namespace
