/*
 * Checks the platform layer's COM subset: GUID text and layout, GUID creation, class lookup by
 * ProgID, object creation and the initialisation count. The tests share a fixture that resets the
 * platform before each one. For creation, a test hands CreateSample to trm::RegisterProgId, looks
 * the class id up by name and passes it to CoCreateInstance, which ends in a reference-counted
 * Sample. The static count in Sample then shows whether references taken on success and on failure
 * were all given back. Text comparisons go through TextOf, which also frees the string it was
 * given.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "win/com.h"
#include "win/eventlog.h"
#include "win/text.h"

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr CLSID kSampleClass{0x00000008, 0x000A, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};
// All sixteen bytes differ, so the layout test notices any two of them being swapped.
constexpr IID kSampleInterface{0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

class Com : public ::testing::Test {
protected:
    // One test expects exactly one "com" event and another expects its first CoInitialize to
    // return S_OK, so both depend on this reset.
    void SetUp() override { trm::ResetPlatform(); }
};

// A counted object that answers IUnknown and one interface of its own.
class Sample final : public IUnknown {
public:
    // Counts objects alive across the whole process. ResetPlatform has no hand in it, so an object
    // leaked by one test would upset the counts of the next.
    static inline int live = 0;
    Sample() { ++live; }
    ~Sample() { --live; }
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // The result is already null here, so a refused interface leaves the caller with nullptr
        // and the count unchanged.
        if (iid != IID_IUnknown && iid != kSampleInterface)
            return E_NOINTERFACE;
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        // The new count is copied first because m_refs no longer exists after delete this.
        const ULONG refs = --m_refs;
        if (refs == 0)
            delete this;
        return refs;
    }

private:
    // The creator holds the first reference and has to release it.
    ULONG m_refs = 1;
};

// Drops the creation reference whatever the query said. On success the count goes 1, 2, 1 and the
// caller holds the last one; on failure it goes 1, 0 and the object deletes itself.
HRESULT CreateSample(REFIID iid, void** object) {
    auto* sample = new Sample;
    const HRESULT hr = sample->QueryInterface(iid, object);
    sample->Release();
    return hr;
}

std::u16string TextOf(const GUID& guid) {
    LPOLESTR text = nullptr;
    EXPECT_EQ(StringFromCLSID(guid, &text), S_OK);
    // The text is copied before the task memory holding it is freed.
    std::u16string result(trm::View(text));
    CoTaskMemFree(text);
    return result;
}

TEST_F(Com, GuidTextRoundTrip) {
    EXPECT_EQ(TextOf(kSampleClass), u"{00000008-000A-AAAA-AAAA-050B00000000}");
    EXPECT_EQ(TextOf(IID_IUnknown), u"{00000000-0000-0000-C000-000000000046}");
    const GUID everyDigit{0x89ABCDEF, 0x0123, 0x4567, {0x89, 0xAB, 0xCD, 0xEF, 0xFE, 0xDC, 0xBA, 0x98}};
    EXPECT_EQ(TextOf(everyDigit), u"{89ABCDEF-0123-4567-89AB-CDEFFEDCBA98}");

    // Lower-case digits must parse to the same id.
    CLSID parsed{};
    EXPECT_EQ(CLSIDFromString(u"{00000008-000a-aaaa-aaaa-050b00000000}", &parsed), S_OK);
    EXPECT_EQ(parsed, kSampleClass);

    GUID fresh{};
    ASSERT_EQ(CoCreateGuid(&fresh), S_OK);
    EXPECT_EQ(CLSIDFromString(TextOf(fresh).c_str(), &parsed), S_OK);
    EXPECT_EQ(parsed, fresh);
}

TEST_F(Com, BadGuidTextFailsAndLeavesTheNullGuid) {
    const char16_t* bad[] = {
        u"",
        u"00000008-000A-AAAA-AAAA-050B00000000",    // no braces
        u"{00000008-000A-AAAA-AAAA-050B0000000}",   // one digit short
        u"{00000008-000A-AAAA-AAAA-050B000000000}", // one digit too many
        u"{00000008-000A-AAAA-AAAAA050B00000000}",  // hyphen missing
        u"{0000000G-000A-AAAA-AAAA-050B00000000}",  // not a hex digit
        u"Excel.Application",
    };
    for (const char16_t* text : bad) {
        // Starts from a real id, so the null GUID checked below must have been written by the
        // failing call.
        CLSID parsed = kSampleClass;
        EXPECT_EQ(CLSIDFromString(text, &parsed), CO_E_CLASSSTRING) << trm::ToUtf8(text);
        EXPECT_EQ(parsed, CLSID_NULL) << trm::ToUtf8(text);
    }
}

TEST_F(Com, FreshGuidsDifferAndAreVersion4) {
    std::set<std::u16string> seen;
    for (int i = 0; i < 100; ++i) {
        GUID guid{};
        ASSERT_EQ(CoCreateGuid(&guid), S_OK);
        // The top four bits of Data3 hold the version, and the top two bits of Data4[0] hold the
        // variant, binary 10.
        EXPECT_EQ(guid.Data3 >> 12, 4);
        EXPECT_EQ(guid.Data4[0] & 0xC0, 0x80);
        seen.insert(TextOf(guid));
    }
    EXPECT_EQ(seen.size(), 100u);
}

// A forked process makes ids of its own, not those its parent goes on to make: two children of
// one parent, each opening what the other saved, would otherwise add an object of an id held.
TEST_F(Com, AForkedProcessMakesGuidsOfItsOwn) {
    // Made before the fork, so any generator state already set up is inherited by the child.
    GUID before{};
    ASSERT_EQ(CoCreateGuid(&before), S_OK);
    int pipes[2];
    ASSERT_EQ(pipe(pipes), 0);
    const pid_t child = fork();
    if (child == 0) {
        GUID made{};
        CoCreateGuid(&made);
        // _exit ends the child without running the test program's exit handlers or the remaining
        // tests.
        _exit(write(pipes[1], &made, sizeof made) == sizeof made ? 0 : 1);
    }
    // With the parent's write end closed, a child that dies early gives end of file instead of a
    // read that blocks.
    close(pipes[1]);
    GUID theChilds{};
    const bool read = ::read(pipes[0], &theChilds, sizeof theChilds) == sizeof theChilds;
    close(pipes[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(read && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    GUID theParents{};
    ASSERT_EQ(CoCreateGuid(&theParents), S_OK);
    EXPECT_NE(TextOf(theChilds), TextOf(theParents));
}

TEST_F(Com, GuidLayoutIsSixteenBytesLittleEndianFields) {
    unsigned char bytes[16];
    std::memcpy(bytes, &kSampleInterface, sizeof bytes);
    const unsigned char expected[16] = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE,
                                        0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);
}

TEST_F(Com, CreatesRegisteredClassByProgId) {
    trm::RegisterProgId(u"Sample.Object", kSampleClass, CreateSample);
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"sample.OBJECT", &clsid), S_OK);
    EXPECT_EQ(clsid, kSampleClass);

    IUnknown* object = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, kSampleInterface, reinterpret_cast<void**>(&object)), S_OK);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Sample::live, 1);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(Sample::live, 0);
    EXPECT_EQ(trm::EventsOf("com"), std::vector<std::string>{"CoCreateInstance Sample.Object"});

    // Non-null at first, so the null seen afterwards comes from the call. kSampleClass serves as
    // an interface id that Sample does not answer.
    void* other = &clsid;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, kSampleClass, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(Sample::live, 0);
}

TEST_F(Com, UnknownOrHiddenClassesFail) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"No.Such.Thing", &clsid), CO_E_CLASSSTRING);
    void* object = &clsid;
    // An interface id stands in as a class id that nobody registered.
    EXPECT_EQ(CoCreateInstance(kSampleInterface, nullptr, CLSCTX_ALL, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);

    trm::RegisterProgId(u"Sample.Object", kSampleClass, CreateSample);
    ASSERT_TRUE(trm::HideProgId(u"Sample.Object"));
    EXPECT_EQ(CLSIDFromProgID(u"Sample.Object", &clsid), CO_E_CLASSSTRING);
    // Hiding works on the class id as well as on the name.
    EXPECT_EQ(CoCreateInstance(kSampleClass, nullptr, CLSCTX_ALL, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);

    trm::ResetPlatform();  // a fresh platform has every class back
    EXPECT_EQ(CLSIDFromProgID(u"Sample.Object", &clsid), S_OK);
}

TEST_F(Com, InitialisationIsCounted) {
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(trm::ComInitCount(), 2);
    CoUninitialize();
    CoUninitialize();
    CoUninitialize();  // one too many is harmless
    EXPECT_EQ(trm::ComInitCount(), 0);
}

}  // namespace
