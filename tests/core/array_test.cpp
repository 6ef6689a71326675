/*
 * Checks the array template and its element helpers by their results and by their memory traffic.
 * After an operation a test compares the contents, the fields read through FieldsOf, and the
 * allocator calls logged with line, size and flag. Expected lines, such as 1169 for a first block
 * or 1218 for growth, are literals that must match what trmtempl.h reports. Where earlier calls
 * would disturb a count, Mem().ClearCalls() comes first; failures are injected by line with
 * FailAllocationsAt. The helpers build arrays from lists and copy them into standard vectors for
 * comparison.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core_test_support.h"
#include "trmtempl.h"

using namespace core_test;

namespace {

using DoubleArray = TrmArray<double, double>;
using IntArray = TrmArray<int, int>;
using StringArray = TrmArray<TrmStringW, const TrmStringW&>;

StringArray Strings(std::initializer_list<const char16_t*> texts) {
    StringArray array;
    for (const char16_t* text : texts)
        array.Add(TrmStringW(text));
    // With spare room the source of a self-insert would stay where it is, and those tests would
    // pass without meeting a moved block.
    array.FreeExtra();  // a full block: the next growth moves it
    return array;
}

std::vector<std::u16string> Texts(const StringArray& array) {
    std::vector<std::u16string> texts;
    for (INT i = 0; i < array.GetSize(); ++i)
        texts.emplace_back(array.GetData()[i].GetString());
    return texts;
}

std::vector<int> Values(const IntArray& array) {
    // For an empty array this is null plus 0, which gives an empty vector.
    return std::vector<int>(array.GetData(), array.GetData() + array.GetSize());
}

// Unlike Strings, this leaves any spare capacity in place, so it suits tests of values and not of
// moved blocks.
IntArray Ints(std::initializer_list<int> values) {
    IntArray array;
    for (int value : values)
        array.Add(value);
    return array;
}

// A record whose constructor leaves one field alone, counting lives and copies.
struct Record {
    // Constructions minus destructions. It is shared by the whole program, so a test sets it to 0
    // while no Record is alive.
    static inline int live = 0;
    static inline int copies = 0;
    int set;
    int untouched;
    // Leaves `untouched` unset on purpose: a 0 found there later must have come from the array
    // code's own zero fill.
    Record() : set(7) { ++live; }
    // `untouched` holds whatever the array's storage held: copying it is what the test watches.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    Record(const Record& other) : set(other.set), untouched(other.untouched) {
        ++live;
        ++copies;
    }
#pragma GCC diagnostic pop
    // Not counted, so `copies` shows copy constructions alone.
    Record& operator=(const Record&) = default;
    ~Record() { --live; }
};

class ArrayTest : public CoreTest {};

TEST_F(ArrayTest, NewArrayHasNoBlockAndYieldsTheBadElementAddress) {
    DoubleArray array;
    const ArrayFields fields = FieldsOf(array);
    EXPECT_EQ(fields.data, nullptr);
    EXPECT_EQ(fields.size, 0);
    EXPECT_EQ(fields.capacity, 0);
    EXPECT_EQ(fields.growBy, 0);
    // The reference for a bad index is a fixed address and not an element. The test takes its
    // address and never reads through it.
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(&array.ElementAt(0)), 0xFDFD2006u);

    array.Add(1.5);
    EXPECT_EQ(array.ElementAt(0), 1.5);
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(&array.ElementAt(-1)), 0xFDFD2006u);
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(&array.ElementAt(1)), 0xFDFD2006u);
    // GetAt returns by value and gives 0 for a bad index, where ElementAt gives the marker
    // address.
    EXPECT_EQ(array.GetAt(5), 0.0);
}

TEST_F(ArrayTest, FirstBlockHoldsTheLargerOfSizeAndStep) {
    struct Case {
        INT_PTR growBy;
        INT capacity;
    };
    // A first block has room for max(size, step): 5 with step 0, 16 with step 16. A step of -1
    // keeps the stored one, which is 0 in a new array.
    for (const Case& c : {Case{0, 5}, Case{16, 16}, Case{-1, 5}}) {
        // Each case must see its own single allocation.
        Mem().ClearCalls();
        DoubleArray array;
        array.SetSize(5, c.growBy);
        EXPECT_EQ(array.GetSize(), 5);
        EXPECT_EQ(Capacity(array), c.capacity);
        const auto allocs = CallsFrom("trmtempl.h", TrmMemOp::Alloc);
        ASSERT_EQ(allocs.size(), 1u);
        EXPECT_EQ(allocs[0].line, 1169);
        EXPECT_EQ(allocs[0].flag, 0);
        // Capacity and not size decides the bytes: step 16 asks for 16 * 8 = 128, although five
        // elements are in use.
        EXPECT_EQ(allocs[0].size, c.capacity * sizeof(double));
    }
}

TEST_F(ArrayTest, GrowthStepIsHalfTheSizeBetweenTenAndOneMebibyte) {
    struct Case {
        INT full;
        INT grownCapacity;
    };
    // Half of 3 is raised to 10, giving 13; 20 grows by 10 and 1000 by 500. Half of 400000 would
    // be 200000, but 1 MiB holds 1048576 / 8 = 131072 doubles, so the capacity becomes 531072.
    for (const Case& c : {Case{3, 13}, Case{20, 30}, Case{100, 150}, Case{1000, 1500}, Case{400000, 531072}}) {
        DoubleArray array;
        array.SetSize(c.full);
        // The array must be exactly full, or the Add below would not grow it.
        ASSERT_EQ(Capacity(array), c.full);
        Mem().ClearCalls();
        EXPECT_EQ(array.Add(2.0), c.full);
        EXPECT_EQ(Capacity(array), c.grownCapacity) << "full at " << c.full;
        EXPECT_EQ(LinesOf(CallsFrom("trmtempl.h", TrmMemOp::Realloc)), std::vector<INT>{1218});
    }

    // Elements so large that 1 MiB holds fewer than ten of them grow by what fits.
    struct Big {
        char bytes[262144];
    };
    TrmArray<Big> big;
    big.SetSize(1);
    // Four elements of 262144 bytes fill 1 MiB, so the step is 4 instead of the usual minimum of
    // 10, and the capacity goes from 1 to 5.
    big.SetSize(2);
    EXPECT_EQ(Capacity(big), 5);

    // A stored step wins, and a request beyond capacity + step is taken as it is.
    DoubleArray stepped;
    stepped.SetSize(4, 3);
    // 4 + 3 = 7 covers the request for 5. The later request for 20 exceeds 7 + 3 = 10, so the
    // block is made exactly 20 long.
    stepped.SetSize(5);
    EXPECT_EQ(Capacity(stepped), 7);
    stepped.SetSize(20);
    EXPECT_EQ(Capacity(stepped), 20);
}

TEST_F(ArrayTest, EmptyingKeepsTheBlockUntilClearOrRemoveAll) {
    DoubleArray array;
    array.SetSize(3, 16);
    void* block = array.GetData();
    // Size 0 is no release: the block and its 16 places stay ready for the next Add.
    array.SetSize(0);
    EXPECT_EQ(array.GetData(), block);
    EXPECT_EQ(Capacity(array), 16);

    array.Add(1.0);
    // Clear gives the block back through the reallocation call but keeps the step of 16.
    array.Clear();
    EXPECT_EQ(array.GetData(), nullptr);
    EXPECT_EQ(Capacity(array), 0);
    EXPECT_EQ(FieldsOf(array).growBy, 16);
    EXPECT_EQ(LinesOf(CallsFrom("trmtempl.h", TrmMemOp::Realloc)), std::vector<INT>{1248});

    // Takes a new block so that RemoveAll has one to free. RemoveAll also resets the step, which
    // Clear does not.
    array.SetSize(2);
    array.RemoveAll();
    const ArrayFields fields = FieldsOf(array);
    EXPECT_EQ(fields.data, nullptr);
    EXPECT_EQ(fields.size + fields.capacity + fields.growBy, 0);
    EXPECT_EQ(LinesOf(CallsFrom("trmtempl.h", TrmMemOp::Free)), std::vector<INT>{1017});
}

TEST_F(ArrayTest, RequestsOutOfRangeChangeNothing) {
    // Cut to 32 bits this would be 0, so SetAtGrow would overwrite the first element and SetSize
    // would empty the array. The range check must see the full width.
    const INT_PTR twoPow32 = INT_PTR{1} << 32;
    IntArray array = Ints({1, 2, 3, 4});
    // 2 + 3 runs past the four elements. The request is refused as a whole, not shortened to the
    // two that exist.
    array.RemoveAt(2, 3);
    array.RemoveAt(-1);
    array.RemoveAt(0, 0);
    array.SetAtGrow(-1, 9);
    array.SetAtGrow(twoPow32, 9);
    // SetAt does not grow the array, so the index equal to the size is already out of range.
    array.SetAt(4, 9);
    array.SetAt(-1, 9);
    array.SetSize(-1);
    array.SetSize(twoPow32);
    array.InsertAt(-1, 9);
    array.InsertAt(0, 9, 0);
    array.InsertAt(5, 1, array.GetData());  // the pointer form does not reach past the end
    array.InsertAt(0, 1, static_cast<const int*>(nullptr));
    // Elements 3 and 4 are asked for, but 3 is the last one.
    array.InsertAt(0, array, 3, 2);
    EXPECT_EQ(Values(array), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(ArrayTest, SelfInsertsCopyTheElementBeforeTheBlockMoves) {
    StringArray grow = Strings({u"a", u"b", u"c"});
    // The reference points into the block that the growth to 11 elements gives up, so the value
    // must be copied first. The places between the old end and index 10 become empty strings.
    grow.SetAtGrow(10, grow.ElementAt(0));
    ASSERT_EQ(grow.GetSize(), 11);
    EXPECT_EQ(Texts(grow)[10], u"a");
    EXPECT_EQ(Texts(grow)[5], u"");

    StringArray insert = Strings({u"a", u"b", u"c"});
    // Shifting the elements also changes what the reference names, so "b" is copied before the gap
    // opens.
    insert.InsertAt(0, insert.ElementAt(1), 2);
    EXPECT_EQ(Texts(insert), (std::vector<std::u16string>{u"b", u"b", u"a", u"b", u"c"}));

    StringArray whole = Strings({u"x", u"y"});
    whole.InsertAt(0, whole);
    EXPECT_EQ(Texts(whole), (std::vector<std::u16string>{u"x", u"y", u"x", u"y"}));

    StringArray part = Strings({u"p", u"q", u"r"});
    // The gap opens at the start of the source range itself. Inserting q and r from their old
    // places gives p, q, r, q, r.
    part.InsertAt(1, part, 1, 2);
    EXPECT_EQ(Texts(part), (std::vector<std::u16string>{u"p", u"q", u"r", u"q", u"r"}));

    StringArray append = Strings({u"m", u"n"});
    // The pointer form gets the array's own block as source, which the append is about to outgrow.
    append.InsertAt(append.GetSize(), 2, append.GetData());
    EXPECT_EQ(Texts(append), (std::vector<std::u16string>{u"m", u"n", u"m", u"n"}));

    // A source that runs past the live elements is refused.
    StringArray beyond = Strings({u"m", u"n"});
    beyond.InsertAt(0, 3, beyond.GetData());
    EXPECT_EQ(beyond.GetSize(), 2);

    StringArray unique = Strings({u"u"});
    // The duplicate is found, so nothing is added and the reference is not used across a growth.
    EXPECT_FALSE(unique.AddUnique(unique.ElementAt(0)));
    EXPECT_EQ(unique.GetSize(), 1);
}

TEST_F(ArrayTest, InsertionsPlaceElementsAndShiftTheRest) {
    IntArray beyondEnd = Ints({1, 2, 3, 4, 5});
    // Index 7 on five elements makes the size 7 + 2 = 9, and the gap at 5 and 6 is filled with
    // zeros.
    beyondEnd.InsertAt(7, 9, 2);
    EXPECT_EQ(Values(beyondEnd), (std::vector<int>{1, 2, 3, 4, 5, 0, 0, 9, 9}));

    IntArray middle = Ints({1, 2, 3});
    middle.InsertAt(1, 8, 2);
    EXPECT_EQ(Values(middle), (std::vector<int>{1, 8, 8, 2, 3}));

    const int source[] = {7, 6};
    IntArray fromMemory = Ints({1, 2});
    fromMemory.InsertAt(1, 2, source);
    // An index equal to the size appends; the pointer form accepts this but nothing beyond it.
    fromMemory.InsertAt(fromMemory.GetSize(), 1, source);
    EXPECT_EQ(Values(fromMemory), (std::vector<int>{1, 7, 6, 2, 7}));

    const IntArray other = Ints({4, 5, 6});
    IntArray fromArray = Ints({1});
    fromArray.InsertAt(0, other, 1, 2);
    // Leaves 5, 6, 1, so the insert at 5 below first fills indexes 3 and 4 with zeros.
    fromArray.InsertAt(5, other);  // beyond the end: grows to reach the index
    EXPECT_EQ(Values(fromArray), (std::vector<int>{5, 6, 1, 0, 0, 4, 5, 6}));

    StringArray removed = Strings({u"a", u"b", u"c", u"d", u"e"});
    removed.RemoveAt(1, 2);
    EXPECT_EQ(Texts(removed), (std::vector<std::u16string>{u"a", u"d", u"e"}));
}

TEST_F(ArrayTest, AssignmentCopiesSizeStepAndElements) {
    StringArray source = Strings({u"a", u"b"});
    // Same size, so this changes just the step, which the assignment has to carry over.
    source.SetSize(2, 7);
    StringArray copy;
    copy = source;
    EXPECT_EQ(Texts(copy), Texts(source));
    EXPECT_EQ(FieldsOf(copy).growBy, 7);
    // Assigning an array to itself must not release the elements it is about to read.
    copy = copy;
    EXPECT_EQ(Texts(copy), (std::vector<std::u16string>{u"a", u"b"}));
    const StringArray constructed(source);
    EXPECT_EQ(Texts(constructed), Texts(source));
}

TEST_F(ArrayTest, ReverseAndJumpMoveTheElementsToANewBlock) {
    StringArray array = Strings({u"a", u"b", u"c"});
    array.SetSize(3, 0);
    void* before = array.GetData();
    // Leaves just the calls of Reverse and JumpArr in the log, in that order.
    Mem().ClearCalls();
    array.Reverse();
    EXPECT_EQ(Texts(array), (std::vector<std::u16string>{u"c", u"b", u"a"}));
    EXPECT_EQ(Capacity(array), 3);

    array.JumpArr();
    EXPECT_EQ(Texts(array), (std::vector<std::u16string>{u"c", u"b", u"a"}));
    EXPECT_EQ(Capacity(array), 3);
    // Each switch takes a new block of the same capacity from the allocator and gives back the
    // one it left; the allocator may hand out a freed address again, so addresses prove nothing.
    const auto allocs = CallsFrom("trmtempl.h", TrmMemOp::Alloc);
    const auto frees = CallsFrom("trmtempl.h", TrmMemOp::Free);
    ASSERT_EQ(LinesOf(allocs), (std::vector<INT>{1879, 1123}));
    ASSERT_EQ(LinesOf(frees), (std::vector<INT>{1888, 1131}));
    for (const auto& alloc : allocs)
        EXPECT_EQ(alloc.size, 3 * sizeof(TrmStringW));
    // The chain of blocks: Reverse frees the original, JumpArr frees the block Reverse took, and
    // the array ends on the one JumpArr took.
    EXPECT_EQ(frees[0].block, before);
    EXPECT_EQ(frees[1].block, allocs[0].result);
    EXPECT_EQ(array.GetData(), allocs[1].result);

    Mem().ClearCalls();
    StringArray empty;
    // With no elements there is nothing to move, so neither call asks for memory.
    empty.JumpArr();
    empty.Reverse();
    EXPECT_TRUE(CallsFrom("trmtempl.h", TrmMemOp::Alloc).empty());
}

TEST_F(ArrayTest, ExhaustedMemoryRaisesAndLeavesTheArrayAsItWas) {
    struct Case {
        INT failingLine;
        void (*step)(DoubleArray&);
    };
    const Case cases[] = {
        {1169, [](DoubleArray& a) { a.RemoveAll(), a.SetSize(4); }},
        {1218, [](DoubleArray& a) { a.SetSize(100, 50); }},
        {1248, [](DoubleArray& a) { a.FreeExtra(); }},
        {1123, [](DoubleArray& a) { a.JumpArr(); }},
        {1879, [](DoubleArray& a) { a.Reverse(); }},
    };
    for (const Case& c : cases) {
        DoubleArray array;
        // Two elements in a block of ten: SetSize(100, 50) has to grow, and FreeExtra has eight
        // places to give back, so both reach their allocation.
        array.SetSize(2, 10);
        const ArrayFields before = FieldsOf(array);
        Mem().FailAllocationsAt("trmtempl", c.failingLine);
        try {
            c.step(array);
            // Reached when the step did not raise, for instance because the expected line no
            // longer allocates.
            ADD_FAILURE() << "no exception at line " << c.failingLine;
        } catch (HRESULT status) {
            EXPECT_EQ(status, E_OUTOFMEMORY);
        }
        // Ends the injected failure before the next case builds its own array.
        Mem().ClearFaults();
        const ArrayFields after = FieldsOf(array);
        if (c.failingLine != 1169) {  // the first block: RemoveAll emptied the array before
            EXPECT_EQ(after.data, before.data) << c.failingLine;
            EXPECT_EQ(after.size, before.size) << c.failingLine;
            EXPECT_EQ(after.capacity, before.capacity) << c.failingLine;
        }
        if (c.failingLine == 1218) {
            EXPECT_EQ(after.growBy, 50);  // the step is stored before the block is asked for
        }
    }
}

TEST_F(ArrayTest, SinglyCreatedArraysComeFromTheAllocator) {
    auto* array = new IntArray;
    ASSERT_NE(array, nullptr);
    delete array;
    // One call, for the object itself: an array without elements takes no block.
    const auto allocs = CallsFrom("trmtempl.h", TrmMemOp::Alloc);
    ASSERT_EQ(allocs.size(), 1u);
    EXPECT_EQ(allocs[0].line, 428);
    EXPECT_EQ(allocs[0].size, sizeof(IntArray));
    EXPECT_EQ(LinesOf(CallsFrom("trmtempl.h", TrmMemOp::Free)), std::vector<INT>{428});

    Mem().FailAllocationsAt("trmtempl", 428);
    // Failure shows as a null pointer here and not as an exception, so code that creates arrays
    // this way has to test the result.
    EXPECT_EQ(new IntArray, nullptr);
}

TEST_F(ArrayTest, ConstructionZeroFillsAndDestructionEndsEveryLife) {
    alignas(Record) unsigned char storage[3 * sizeof(Record)];
    // Fills the storage with a nonzero pattern, so the zeros found below must come from
    // TrmConstructElements.
    std::memset(storage, 0xAB, sizeof storage);
    auto* records = reinterpret_cast<Record*>(storage);
    Record::live = 0;
    TrmConstructElements(records, 3);
    EXPECT_EQ(Record::live, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].set, 7);
        EXPECT_EQ(records[i].untouched, 0);
    }
    // Ends the three lives while leaving the storage alone, which is a local buffer.
    TrmDestructElements(records, 3);
    EXPECT_EQ(Record::live, 0);

    TrmArray<Record> array;
    array.SetSize(5);
    // Five constructed minus two removed leaves three alive; RemoveAll ends those.
    array.RemoveAt(1, 2);
    EXPECT_EQ(Record::live, 3);
    array.RemoveAll();
    EXPECT_EQ(Record::live, 0);
}

TEST_F(ArrayTest, SwapOfAnElementWithItselfMakesNoCopy) {
    Record a;
    Record b;
    a.set = 1;
    b.set = 2;
    // Building the records and setting their fields comes before this, so the count covers the
    // swaps alone.
    Record::copies = 0;
    TrmSwap(a, a);
    EXPECT_EQ(Record::copies, 0);
    EXPECT_EQ(a.set, 1);
    TrmSwap(a, b);
    EXPECT_EQ(a.set, 2);
    EXPECT_EQ(b.set, 1);
}

TEST_F(ArrayTest, FindSearchesFromTheStartAndHonoursTheCompareFunction) {
    IntArray ten;
    for (int i = 0; i < 10; ++i)
        ten.Add(i);
    // A value that is no valid result, so the test can tell an index set to -1 from one left
    // alone.
    INT index = 42;
    // A start equal to the size is accepted as an empty search and sets the index to -1. The start
    // of 2^32 below is refused earlier and leaves 42 in place.
    EXPECT_FALSE(ten.Find(5, index, 10));
    EXPECT_EQ(index, -1);
    index = 42;
    EXPECT_FALSE(ten.Find(5, index, INT_PTR{1} << 32));
    EXPECT_EQ(index, 42);
    EXPECT_TRUE(ten.Find(5, index, 3));
    EXPECT_EQ(index, 5);
    EXPECT_FALSE(ten.Find(5, index, 6));
    EXPECT_FALSE(ten.Find(5, index, -1));

    auto sameParity = [](const int& element, const int& value) { return element % 2 == value % 2; };
    // From index 2 on, the first element with the parity of 7 is the 3 at index 3.
    EXPECT_TRUE(ten.Find(7, index, 2, sameParity));
    EXPECT_EQ(index, 3);

    DoubleArray withNaN;
    withNaN.Add(std::numeric_limits<double>::quiet_NaN());
    // NaN is not equal to itself, so a comparison with == cannot find it.
    EXPECT_FALSE(withNaN.Contains(std::numeric_limits<double>::quiet_NaN()));

    IntArray unique = Ints({1, 2});
    EXPECT_FALSE(unique.AddUnique(2));
    EXPECT_TRUE(unique.AddUnique(3));
    EXPECT_EQ(Values(unique), (std::vector<int>{1, 2, 3}));
}

TEST_F(ArrayTest, BinarySearchHalvesSortedArraysAndScansSmallOnes) {
    const IntArray unsorted = Ints({5, 1, 3});
    EXPECT_EQ(unsorted.BinarySearch(3, true), 2);

    IntArray ascending;
    IntArray descending;
    for (int i = 0; i < 50; ++i) {
        ascending.Add(i * 2);
        descending.Add(98 - i * 2);
    }
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(ascending.BinarySearch(i * 2, true), i);
        // The element at 49 - i is 98 - 2 * (49 - i) = 2i, so the flag false must turn the halving
        // round.
        EXPECT_EQ(descending.BinarySearch(i * 2, false), 49 - i);
    }
    // Three ways to miss: 7 falls between 6 and 8, -1 lies below the first element and 1000 above
    // the last.
    EXPECT_EQ(ascending.BinarySearch(7, true), -1);
    EXPECT_EQ(ascending.BinarySearch(-1, true), -1);
    EXPECT_EQ(ascending.BinarySearch(1000, true), -1);
    EXPECT_EQ(IntArray().BinarySearch(1, true), -1);
}

TEST_F(ArrayTest, SortOrdersTheChosenRange) {
    struct Case {
        std::vector<int> values;
        bool ascending;
        INT_PTR start;
        INT_PTR count;
        std::vector<int> sorted;
    };
    const Case cases[] = {
        {{3, 1, 2}, true, 0, 0, {1, 2, 3}},
        {{3, 1, 2}, false, 0, 0, {3, 2, 1}},
        {{9, 3, 1, 2}, true, 1, 0, {9, 1, 2, 3}},
        {{9, 3, 1, 2}, true, 0, 2, {3, 9, 1, 2}},
        {{3, 1, 2}, true, 3, 0, {3, 1, 2}},
        {{3, 1, 2}, true, 1, 3, {3, 1, 2}},
        {{3, 1, 2}, true, -1, 0, {3, 1, 2}},
    };
    for (const Case& c : cases) {
        IntArray array;
        for (int value : c.values)
            array.Add(value);
        // A count of 0 means up to the end: start 1 leaves the 9 and sorts the rest. Start 3 on
        // three elements, 1 + 3 past the end, and a negative start change nothing.
        array.Sort(c.ascending, c.start, c.count);
        EXPECT_EQ(Values(array), c.sorted);
    }

    // The fixed seed gives the same numbers on each run. A thousand values from 0 to 99 must
    // repeat, and equal ints cannot be told apart, so std::sort gives one exact answer to compare
    // with.
    std::mt19937 random(7);
    std::vector<int> values(1000);
    for (int& value : values)
        value = static_cast<int>(random() % 100);
    IntArray large;
    for (int value : values)
        large.Add(value);
    large.Sort(false);
    std::sort(values.begin(), values.end(), std::greater<int>());
    EXPECT_EQ(Values(large), values);
}

}  // namespace
