// The calculation catalogue starts a registered calculator on request: created by its class
// through the object manager, then run; failures of creation reach the caller.
#include <gtest/gtest.h>

#include <cstring>

#include "tmtyp/calccatalog.h"
#include "tmtyp/objmanager.h"
#include "trmtest/fixture.h"
#include "win/eventlog.h"

namespace {

inline constexpr CLSID kTestCalculatorClass = trmMakeClassId(0x71, 0x0099);
inline constexpr CLSID kNotCalculatorClass = trmMakeClassId(0x72, 0x0099);
inline constexpr CLSID kUnknownClass = trmMakeClassId(0x73, 0x0099);

class TestCalculator final : public ITmCalculator {
public:
    TestCalculator() { addInterface(IID_ITmCalculator, static_cast<ITmCalculator*>(this)); }

    const CLSID* getClassID() override { return &kTestCalculatorClass; }

    HRESULT Run(HWND parent) override {
        trm::LogEvent("testcalc", parent ? "Run with parent" : "Run");
        return static_cast<HRESULT>(0x4BA04);
    }
    HRESULT Edit(HWND) override { return E_NOTIMPL; }
    HRESULT Load(ITrmStream*) override { return E_NOTIMPL; }
    HRESULT Save(ITrmStream*) override { return E_NOTIMPL; }
    HRESULT SetParamByKey(const TRMVariant&, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT SetParam(const TRMVariant&, INT) override { return E_NOTIMPL; }
    HRESULT GetParamByKey(TRMVariant&, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT GetParam(TRMVariant&, INT) override { return E_NOTIMPL; }
    void GetReportValues(ITmReportDictionary** dictionary) override { *dictionary = nullptr; }
    bool IsAvailable() override { return true; }

    static HRESULT Create(ITmObject** out) {
        *out = new TestCalculator;
        return S_OK;
    }
};

HRESULT CreatePlainObject(ITmObject** out) {
    *out = new ITmObject;
    return S_OK;
}

double IdOf(std::uint64_t bits) {
    double id = 0;
    std::memcpy(&id, &bits, sizeof id);
    return id;
}

class CalcCatalogTest : public trm::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        gpTmObjManager->registerClass(kTestCalculatorClass, &TestCalculator::Create, nullptr, -1, nullptr, 0);
        gpTmObjManager->registerClass(kNotCalculatorClass, &CreatePlainObject, nullptr, -1, nullptr, 0);
        m_object = gpTmObjManager->createObject(CLSID_TmAnalysisManager);
        m_manager = dynamic_cast<ITmAnalysisManager*>(m_object.Get());
        ASSERT_NE(m_manager, nullptr);
        m_manager->registerCalculator(u"Gears", u"Spur check", IdOf(0x52DDAFC1E7D12E47ull), kTestCalculatorClass);
        m_manager->registerCalculator(nullptr, nullptr, IdOf(0x1111), kNotCalculatorClass);
        m_manager->registerCalculator(nullptr, u"Lost", IdOf(0x2222), kUnknownClass);
        trm::ClearEvents();
    }

    TComPtr<ITmObject> m_object;
    ITmAnalysisManager* m_manager = nullptr;
};

TEST_F(CalcCatalogTest, RunsARegisteredCalculatorByNameOrIdAndHandsBackItsAnswer) {
    EXPECT_EQ(m_manager->runCalculator(u"Spur check", nullptr), static_cast<HRESULT>(0x4BA04));
    EXPECT_EQ(trm::RunCalculatorByName(u"Spur check", reinterpret_cast<HWND>(1)), static_cast<HRESULT>(0x4BA04));
    EXPECT_EQ(m_manager->runCalculator(IdOf(0x52DDAFC1E7D12E47ull), nullptr), static_cast<HRESULT>(0x4BA04));

    const std::vector<trm::Event> expected = {
        {"calccatalog", "run 52DDAFC1E7D12E47"}, {"testcalc", "Run"}, {"calccatalog", "ran 0x0004BA04"},
        {"calccatalog", "run 52DDAFC1E7D12E47"}, {"testcalc", "Run with parent"}, {"calccatalog", "ran 0x0004BA04"},
        {"calccatalog", "run 52DDAFC1E7D12E47"}, {"testcalc", "Run"}, {"calccatalog", "ran 0x0004BA04"},
    };
    std::vector<trm::Event> seen;
    for (const trm::Event& event : trm::Events()) {
        if (event.source == "calccatalog" || event.source == "testcalc")
            seen.push_back(event);
    }
    EXPECT_EQ(seen, expected);
}

TEST_F(CalcCatalogTest, RefusesWhatItCannotStart) {
    EXPECT_EQ(m_manager->runCalculator(u"Bevel", nullptr), E_INVALIDARG);
    EXPECT_EQ(m_manager->runCalculator(static_cast<LPCWSTR>(nullptr), nullptr), E_INVALIDARG);
    EXPECT_EQ(m_manager->runCalculator(IdOf(0x3333), nullptr), E_INVALIDARG);
    EXPECT_EQ(m_manager->runCalculator(u"Lost", nullptr), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(m_manager->runCalculator(IdOf(0x1111), nullptr), E_NOINTERFACE);
    trm::FailNthObjectCreation(1);
    EXPECT_EQ(m_manager->runCalculator(u"Spur check", nullptr), E_OUTOFMEMORY);
    EXPECT_TRUE(trm::EventsOf("testcalc").empty());
}

TEST_F(CalcCatalogTest, HandsOutACalculatorForTheCallerToDrive) {
    ITmCalculator* calculator = nullptr;
    ASSERT_EQ(m_manager->createCalculator(IdOf(0x52DDAFC1E7D12E47ull), &calculator), S_OK);
    ASSERT_NE(calculator, nullptr);
    EXPECT_TRUE(calculator->IsAvailable());
    calculator->Release();
    EXPECT_EQ(m_manager->createCalculator(IdOf(0x1111), &calculator), E_NOINTERFACE);
    EXPECT_EQ(calculator, nullptr);
    EXPECT_EQ(m_manager->createCalculator(IdOf(0x1111), nullptr), E_POINTER);
}

}  // namespace
