// The specification and style files when the tracked allocator refuses an allocation: every
// load and save fails cleanly, leaks nothing and leaves the specification or style as it was.
// (Saving a specification asks the tracked allocator for nothing, so it has no sweep.)
#include <gtest/gtest.h>

#include "bomsheettest.h"
#include "specification/stylestorage.h"
#include "trmtest/allocsweep.h"
#include "win/files.h"
#include "win/text.h"

namespace bomsheet::test {
namespace {

// Each call gives a separate stream, so a snapshot taken through Saved never moves the position of
// the stream being loaded.
TObjPtr<ITrmStream> NewStream() {
    TObjPtr<ITrmStream> stream;
    trmCreateStream(&stream.p, 0);
    return stream;
}

std::string Content(ITrmStream* stream) {
    TrmStringW text;
    stream->toText(text, 0);
    return trm::ToUtf8(text.GetString());
}

// State is compared through the save format, so a change in something that Save does not write
// would go unnoticed here.
std::string Saved(CSpecification* specification) {
    TObjPtr<ITrmStream> stream = NewStream();
    EXPECT_EQ(specification->Save(stream), S_OK);
    return Content(stream);
}

class SpecAllocationTest : public SpecTest {
protected:
    // A specification of its own (not the fixture's) with columns, partitions and records.
    static CSpecification* Sample() {
        // The caller owns the returned specification and must Release it, as both tests do.
        auto* specification = new CSpecification;
        specification->CreateDefaultStyle(kSpcTypeGroupA);
        ISpecificationStyle* style = specification->GetStyle();
        // An added column and partition, together with the three records below, give the loader
        // more to allocate than a bare default style would.
        style->InsertColumn(99, -1, u"Coating", 9, 0);
        style->InsertPartition(99, -1, u"Kits", 1);
        style->Release();
        for (INT position = 1; position <= 3; ++position) {
            const INT id = specification->AddRecord(-1);
            specification->GetRecord(id)->SetField(0, TRMVariant(3));
            specification->GetRecord(id)->SetField(3, TRMVariant(position));
            specification->GetRecord(id)->SetField(5, TRMVariant(u"Bolt M8"));
        }
        SpcTitleField field{u"Designation", u"Designation", u"Designation", u"АБВГ.000"};
        specification->SetTitleField(field);
        return specification;
    }
};

TEST_F(SpecAllocationTest, LoadFailsCleanlyAtEveryRefusedAllocation) {
    CSpecification* source = Sample();
    TObjPtr<ITrmStream> saved = NewStream();
    ASSERT_EQ(source->Save(saved), S_OK);
    source->Release();
    CSpecification* target = nullptr;
    std::string before;
    trm::test::AllocationSweep sweep;
    sweep.prepare = [&] {
        // A fresh target is needed for each round, and the stream shared by the rounds is rewound
        // because an earlier Load may have stopped part way through it.
        target = new CSpecification;
        // The target's style type differs from the group A source, so a load that took over only
        // part of the source would show in the comparison.
        target->CreateDefaultStyle(kSpcTypeSimple);
        before = Saved(target);
        saved->seek(0, kTrmSeekStart);
    };
    sweep.operation = [&] { return target->Load(saved); };
    sweep.checkIntact = [&] { EXPECT_EQ(Saved(target), before); };
    sweep.cleanUp = [&] { target->Release(); };
    // The lower bound stops the test from passing when the load hardly reaches the tracked
    // allocator and so nothing is really tried.
    EXPECT_GT(trm::test::SweepAllocationFailures(sweep), 10u);
}

TEST_F(SpecAllocationTest, StyleFileReadAndWriteFailCleanlyAtEveryRefusedAllocation) {
    CSpecification* source = Sample();
    ISpecificationStyle* sampleStyle = source->GetStyle();
    // These bytes serve twice: as the input of the read sweep and as the expected content of the
    // file in the write sweep.
    const std::vector<BYTE> file = MakeStyleFileBytes(sampleStyle);
    ISpecificationStyle* style = nullptr;
    std::vector<BYTE> before;
    trm::test::AllocationSweep read;
    read.prepare = [&] {
        style = CreateStyleObject(nullptr);
        style->CreateDefault(kSpcTypeSimple);
        before = MakeStyleFileBytes(style);
    };
    // The sweep judges by HRESULT, so each outcome other than Loaded counts as a failure.
    read.operation = [&] { return ReadStyleFileBytes(file, style) == StyleFileRead::Loaded ? S_OK : E_FAIL; };
    read.checkIntact = [&] { EXPECT_EQ(MakeStyleFileBytes(style), before); };
    read.cleanUp = [&] { style->Release(); };
    EXPECT_GT(trm::test::SweepAllocationFailures(read), 0u);

    const std::u16string path = trm::ToWindowsPath(TempDir() + "/sample.ssf");
    // A complete file must exist before the sweep starts, because checkIntact expects to read one
    // back even after a refused save.
    ASSERT_TRUE(SaveStyleFile(path.c_str(), sampleStyle));
    trm::test::AllocationSweep write;
    write.operation = [&] { return SaveStyleFile(path.c_str(), sampleStyle) ? S_OK : E_FAIL; };
    // The file is read back and serialized again, so a truncated or half-replaced file fails one
    // of the two expectations.
    write.checkIntact = [&] {
        ISpecificationStyle* reread = CreateStyleObject(nullptr);
        EXPECT_EQ(LoadStyleFile(path.c_str(), reread), StyleFileRead::Loaded);
        EXPECT_EQ(MakeStyleFileBytes(reread), file);
        reread->Release();
    };
    EXPECT_GT(trm::test::SweepAllocationFailures(write), 0u);
    sampleStyle->Release();
    source->Release();
}

}  // namespace
}  // namespace bomsheet::test
