// VxFtEdit: formatted texts built, read back and searched.
#include <gtest/gtest.h>

#include "uxctl/vxftedit.h"
#include "uxctltest.h"
#include "win/text.h"

namespace {

std::string Utf8(const TrmStringW& text) {
    return trm::ToUtf8(trm::View(text));
}

class FtEditTest : public trm::test::PlatformTest {
protected:
    // The base class sets up the platform first, because the host window and the edit are both
    // created on it.
    void SetUp() override {
        PlatformTest::SetUp();
        m_host = CreateWindowExW(0, u"STATIC", u"host", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        RECT place{10000, 10000, 1000, 200};
        ASSERT_TRUE(m_edit.Create(ES_MULTILINE, place, m_host, 0xFFFF));
    }
    void TearDown() override {
        DestroyWindow(m_host);
        PlatformTest::TearDown();
    }

    HWND m_host = nullptr;
    VxFtEdit m_edit;
};

TEST_F(FtEditTest, IsAHiddenRichEditChild) {
    EXPECT_EQ(GetDlgCtrlID(m_edit), 0xFFFF);
    EXPECT_EQ(GetParent(m_edit), m_host);
    EXPECT_FALSE(IsWindowVisible(m_edit));
    WCHAR name[32] = {};
    GetClassNameW(m_edit, name, 32);
    EXPECT_EQ(trm::ToUtf8(trm::View(name)), "RichEdit");
}

// A stacked text is written as \S, the upper part, ^, the lower part and a closing semicolon, so
// 20 over 1,5 reads \S20^1,5;. Plain text joins the two parts with a space.
TEST_F(FtEditTest, StackedAndUnderlinedTextsReadBack) {
    m_edit.InsertText(u"M");
    m_edit.InsertStacked(u"20", u"1,5");
    m_edit.InsertText(u" x2");
    EXPECT_EQ(Utf8(m_edit.GetFormattedText()), "M\\S20^1,5; x2");
    EXPECT_EQ(Utf8(m_edit.GetPlainText()), "M20 1,5 x2");
    WCHAR shown[32] = {};
    GetWindowTextW(m_edit, shown, 32);
    EXPECT_EQ(trm::ToUtf8(trm::View(shown)), "M20 1,5 x2");
    TrmStringW before, upper, lower;
    ASSERT_TRUE(m_edit.FindStacked(before, upper, lower));
    EXPECT_EQ(Utf8(before), "M");
    EXPECT_EQ(Utf8(upper), "20");
    EXPECT_EQ(Utf8(lower), "1,5");

    // Reset drops the stacked text, so the last search has to fail on the underlined text alone.
    m_edit.Reset();
    m_edit.InsertText(u"Assembly units", TRUE);
    EXPECT_EQ(Utf8(m_edit.GetFormattedText()), "\\LAssembly units\\l");
    EXPECT_FALSE(m_edit.FindStacked(before, upper, lower));
}

// A backslash is doubled, and ^ or ; inside a stacked part gets a backslash, so x^y over 1;2
// becomes \Sx\^y^1\;2; and can be split again without doubt.
TEST_F(FtEditTest, LoadedTextsRoundTripAndMalformedOnesAreRefused) {
    m_edit.InsertText(u"a\\b");
    m_edit.InsertStacked(u"x^y", u"1;2");
    m_edit.InsertText(u"u", TRUE);
    const TrmStringW formatted = m_edit.GetFormattedText();
    EXPECT_EQ(Utf8(formatted), "a\\\\b\\Sx\\^y^1\\;2;\\Lu\\l");
    VxFtEdit other;
    // Create was not called on this object, so loading, reading back and searching must work
    // without a window.
    ASSERT_TRUE(other.LoadFormattedText(formatted));
    EXPECT_EQ(Utf8(other.GetFormattedText()), Utf8(formatted));
    TrmStringW before, upper, lower;
    ASSERT_TRUE(other.FindStacked(before, upper, lower));
    EXPECT_EQ(Utf8(upper), "x^y");
    EXPECT_EQ(Utf8(lower), "1;2");

    // In order: a stack without its semicolon, one without its ^, a lone backslash at the end and
    // an unknown code. The first refusal must also drop the text inserted above.
    for (const char16_t* bad : {u"\\S1^2", u"\\S12;", u"abc\\", u"\\q"}) {
        EXPECT_FALSE(m_edit.LoadFormattedText(bad)) << trm::ToUtf8(bad);
        EXPECT_EQ(Utf8(m_edit.GetFormattedText()), "");
    }
}

}  // namespace
