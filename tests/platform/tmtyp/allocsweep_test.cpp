// The document file when the tracked allocator refuses an allocation: opening and saving fail
// cleanly, leak nothing, and leave the open documents and the file as they were.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "testentity.h"
#include "tmtyp/testfixture.h"
#include "trmtest/allocsweep.h"
#include "win/files.h"

namespace {

// Fills a document with several kinds of content, saves it, then hands saving and opening to the
// allocation sweep as callbacks. The saved bytes are the reference that shows whether a failed
// save touched the file. Saving is swept while the document is open; it is then closed, so that
// opening starts with no documents.
class DocumentAllocationTest : public trm::test::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // Fill creates objects of this class, so it must be registered first.
        TestEntity::Register();
        m_path = trm::ToWindowsPath(TempDir() + "/plant.trmdoc");
    }

    // Two entities, an item, a property and a parameter.
    void Fill() {
        for (INT number : {7, 8}) {
            TComPtr<ITmObject> object = gpTmObjManager->createObject(kTestEntityClass);
            ASSERT_NE(object.Get(), nullptr);
            dynamic_cast<TestEntity*>(object.Get())->number = number;
            ASSERT_GE(gpTmObjManager->appendObject(object.Get()), 0);
        }
        ITrmStream* item = nullptr;
        trmCreateStream(&item, 0);
        item->writeInt(1234);
        Document()->writeItem(u"TRMSpecification", item, 1);
        // Drops the reference from trmCreateStream, which this function still owns.
        item->Release();
        Document()->setProperty(u"Designation", TRMVariant(u"AB.001"));
        Document()->getParams()->setValue(5066, TRMVariant(true));
    }

    std::string FileBytes() const {
        std::ifstream in(trm::ToPosixPath(m_path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::u16string m_path;
};

TEST_F(DocumentAllocationTest, OpenAndSaveFailCleanlyAtEveryRefusedAllocation) {
    Fill();
    // This save must succeed, as its bytes are what later ones are compared with.
    ASSERT_EQ(gpTmDocManager->saveDocument(Document(), m_path.c_str()), S_OK);
    const std::string file = FileBytes();

    trm::test::AllocationSweep save;
    save.operation = [&] { return gpTmDocManager->saveDocument(Document(), m_path.c_str()); };
    save.checkIntact = [&] { EXPECT_EQ(FileBytes(), file); };
    const std::uint64_t saveAllocations = trm::test::SweepAllocationFailures(save);

    gpTmDocManager->closeDocument(Document());
    ITmDocument* opened = nullptr;
    trm::test::AllocationSweep open;
    open.operation = [&] { return gpTmDocManager->openDocument(&opened, m_path.c_str(), 0, 1); };
    open.checkIntact = [&] {
        EXPECT_EQ(opened, nullptr);
        EXPECT_EQ(gpTmDocManager->documentCount(), 0);
    };
    // After a successful open, the document is closed, the caller's reference released and the
    // pointer cleared, since checkIntact expects null.
    open.cleanUp = [&] {
        if (!opened)
            return;
        gpTmDocManager->closeDocument(opened);
        opened->Release();
        opened = nullptr;
    };
    const std::uint64_t openAllocations = trm::test::SweepAllocationFailures(open);
    // Guards against a sweep that saw no allocations and so tested nothing.
    EXPECT_GT(saveAllocations + openAllocations, 0u);
}

}  // namespace
