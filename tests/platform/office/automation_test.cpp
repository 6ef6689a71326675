// Automation values and errors: BSTR, VARIANT conversions, _bstr_t, _variant_t, _com_error
// and COleDispatchException's report through the user driver.
#include <gtest/gtest.h>

#include <string>

#include "trmtest/fixture.h"
#include "win/afxdisp.h"
#include "win/comdef.h"

namespace {

using AutomationTest = trm::test::PlatformTest;

TEST_F(AutomationTest, BstrKeepsItsLengthAndEmbeddedZeros) {
    // The explicit length carries the text past its inner zero; 5 counts a, b, the zero, c and d.
    BSTR text = SysAllocStringLen(u"ab\0cd", 5);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 5u);
    EXPECT_EQ(std::u16string(text, 5), std::u16string(u"ab\0cd", 5));
    // A terminating zero follows the counted characters and is not part of the length.
    EXPECT_EQ(text[5], u'\0');
    SysFreeString(text);

    // A null source gives a null BSTR, which counts as an empty string: its length is 0 and
    // freeing it does nothing.
    BSTR empty = SysAllocString(nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST_F(AutomationTest, VariantConversionsFollowTheKindsOffered) {
    // One conversion to try: the value, the type asked for, the result code and, for conversions
    // that succeed, the value to compare.
    struct Case {
        const char* name;
        _variant_t from;
        VARTYPE to;
        HRESULT hr;
        _variant_t expected;
    };
    // Spaces around a number are accepted but letters after it are not. True becomes -1, the value
    // of VARIANT_TRUE, and 3e10 overflows because a 32-bit integer ends at 2147483647.
    const Case cases[] = {
        {"integer to text", _variant_t(42L), VT_BSTR, S_OK, _variant_t(u"42")},
        {"double to text", _variant_t(2.5), VT_BSTR, S_OK, _variant_t(u"2.5")},
        {"text to double", _variant_t(u" 12.5 "), VT_R8, S_OK, _variant_t(12.5)},
        {"double rounds to integer", _variant_t(2.6), VT_I4, S_OK, _variant_t(3L)},
        {"text True to boolean", _variant_t(u"True"), VT_BOOL, S_OK, _variant_t(true)},
        {"boolean to integer", _variant_t(true), VT_I4, S_OK, _variant_t(-1L)},
        {"empty to text", _variant_t(), VT_BSTR, S_OK, _variant_t(u"")},
        {"word to double", _variant_t(u"abc"), VT_R8, DISP_E_TYPEMISMATCH, _variant_t()},
        {"number with a tail", _variant_t(u"12x"), VT_I4, DISP_E_TYPEMISMATCH, _variant_t()},
        {"too large for integer", _variant_t(3e10), VT_I4, DISP_E_OVERFLOW, _variant_t()},
        {"omitted argument", _variant_t(static_cast<LONG>(DISP_E_PARAMNOTFOUND), VT_ERROR), VT_BSTR,
         DISP_E_TYPEMISMATCH, _variant_t()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _variant_t result;
        EXPECT_EQ(VariantChangeType(&result, &c.from, 0, c.to), c.hr);
        // A failed conversion has no value to compare; its expected field is just an empty
        // placeholder.
        if (FAILED(c.hr))
            continue;
        ASSERT_EQ(result.vt, c.to);
        // The target type decides which union member holds the result. A case added with another
        // type lands in the default and fails until its comparison is written here.
        switch (c.to) {
        case VT_BSTR: EXPECT_EQ(std::u16string(result.bstrVal), std::u16string(c.expected.bstrVal)); break;
        case VT_R8: EXPECT_DOUBLE_EQ(result.dblVal, c.expected.dblVal); break;
        case VT_I4: EXPECT_EQ(result.lVal, c.expected.lVal); break;
        case VT_BOOL: EXPECT_EQ(result.boolVal, c.expected.boolVal); break;
        default: FAIL();
        }
    }
}

TEST_F(AutomationTest, WrappersCopyTheirTextAndRaiseOnBadConversions) {
    _bstr_t name(u"Труба");
    _bstr_t copy = name;
    // Appending to one string must not reach the copy taken before it.
    name += _bstr_t(u" 57");
    EXPECT_EQ(copy.View(), u"Труба");
    EXPECT_EQ(name.View(), u"Труба 57");
    // The narrow form has one byte for each of the five Cyrillic letters.
    EXPECT_STREQ(static_cast<const char*>(copy), "\xD2\xF0\xF3\xE1\xE0");  // Windows-1251

    _variant_t text(u"12.5");
    _variant_t same(text);
    text = _variant_t(7L);
    EXPECT_DOUBLE_EQ(static_cast<double>(same), 12.5);
    EXPECT_EQ(static_cast<LONG>(text), 7);
    EXPECT_EQ(static_cast<_bstr_t>(text).View(), u"7");
    try {
        // The conversion happens inside the cast to double, which raises the error; the cast to
        // void only discards the unused result.
        static_cast<void>(static_cast<double>(_variant_t(u"twelve")));
        FAIL() << "no error raised";
    } catch (const _com_error& error) {
        EXPECT_EQ(error.Error(), DISP_E_TYPEMISMATCH);
    }
}

TEST_F(AutomationTest, ComErrorCarriesTheServersWordsOnce) {
    // The source and description set here go with the next error raised and are then used up, so
    // the second error below has neither.
    trm::SetComErrorInfo(u"ADODB.Connection", u"The connection is closed.");
    try {
        _com_issue_errorex(E_FAIL, nullptr, IID_IUnknown);
    } catch (const _com_error& error) {
        EXPECT_EQ(error.Error(), E_FAIL);
        EXPECT_EQ(std::u16string(error.ErrorMessage()), u"Unspecified error");
        EXPECT_EQ(error.Source().View(), u"ADODB.Connection");
        EXPECT_EQ(error.Description().View(), u"The connection is closed.");
    }
    try {
        _com_issue_errorex(static_cast<HRESULT>(0x80041234), nullptr, IID_IUnknown);
    } catch (const _com_error& error) {
        // A code without a known message is shown as its hexadecimal value.
        EXPECT_EQ(std::u16string(error.ErrorMessage()), u"Unknown error 0x80041234");
        EXPECT_TRUE(!error.Source());
        EXPECT_TRUE(!error.Description());
    }
}

TEST_F(AutomationTest, DispatchExceptionIsReportedThroughAMessageBox) {
    // The answer has to be scripted before ReportError shows its box. It is matched by a part of
    // the box's text, and its ok comes back as IDOK.
    Script(R"(answer "not a workbook" ok)");
    try {
        AfxThrowOleDispatchException(DISP_E_EXCEPTION, u"Excel", u"The file is not a workbook.");
    } catch (COleDispatchException* error) {
        EXPECT_EQ(error->m_scError, DISP_E_EXCEPTION);
        EXPECT_EQ(error->m_strSource, CString(u"Excel"));
        EXPECT_EQ(error->ReportError(), IDOK);
        // MFC exceptions are thrown as pointers and released with Delete(), here after the last
        // use of the object.
        error->Delete();
    }
    const auto boxes = EventsOf("msgbox");
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("The file is not a workbook."), std::string::npos);
}

TEST_F(AutomationTest, OleVariantHoldsTextsAndOmittedArguments) {
    COleVariant text(CString(u"AG6"));
    COleVariant copy(text);
    text = COleVariant(5L);
    EXPECT_EQ(std::u16string(copy.bstrVal), u"AG6");
    EXPECT_EQ(text.vt, VT_I4);
    // An error variant holding DISP_E_PARAMNOTFOUND is how automation marks an optional argument
    // as left out.
    const COleVariant omitted(static_cast<LONG>(DISP_E_PARAMNOTFOUND), VT_ERROR);
    EXPECT_EQ(omitted.vt, VT_ERROR);
    EXPECT_EQ(omitted.scode, DISP_E_PARAMNOTFOUND);
    COleVariant number(u"x");
    // The inner handler releases the exception object and throws an int in its place. EXPECT_THROW
    // therefore looks for int, and passes only if ChangeType raised the dispatch exception.
    EXPECT_THROW(
        try { number.ChangeType(VT_R8); } catch (COleDispatchException* error) {
            error->Delete();
            throw 1;
        },
        int);
}

}  // namespace
