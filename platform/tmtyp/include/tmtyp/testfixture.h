// The fresh platform of tests that work on documents: the platform test fixture, plus an empty
// document made active. Header only: the object library itself never links the test framework.
#pragma once

#include "tmtyp/document.h"
#include "tmtyp/objmanager.h"
#include "trmtest/fixture.h"

namespace trm::test {

class DocumentTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        m_document = gpTmDocManager->newDocument();
        ASSERT_NE(m_document, nullptr);
    }

    ITmDocument* Document() const { return m_document; }

private:
    ITmDocument* m_document = nullptr;
};

}  // namespace trm::test
