#include "involcatest.h"

namespace involca::test {

void InvolcaTest::SetUp() {
    PlatformTest::SetUp();
    m_module = LoadLibraryW(u"Involca.dll");
    ASSERT_NE(m_module, nullptr);
    gInvolcaModule = m_module;
}

void InvolcaTest::TearDown() {
    for (INT i = 0; i < m_made.GetSize(); ++i)
        m_made.GetAt(i)->Release();
    m_made.RemoveAll();
    SetGearDialogRunners(GearDialogRunners{});
    gInvolcaModule = nullptr;
    if (m_module)
        FreeLibrary(m_module);
    PlatformTest::TearDown();
}

ITmGearCalculator* InvolcaTest::Make(HRESULT (*factory)(ITmObject**)) {
    ITmObject* object = nullptr;
    EXPECT_EQ(factory(&object), S_OK);
    ITmGearCalculator* calculator = dynamic_cast<ITmGearCalculator*>(object);
    m_made.Add(calculator);
    return calculator;
}

double InvolcaTest::Number(ITmGearCalculator* calculator, INT id) {
    TRMVariant value;
    calculator->GetParam(value, id);
    return value.ToDouble();
}

std::string InvolcaTest::Display(ITmGearCalculator* calculator, INT id) {
    TRMVariant value;
    calculator->GetDisplayValue(value, id);
    return Utf8(value.ToText());
}

void InvolcaTest::Set(ITmGearCalculator* calculator, INT id, const TRMVariant& value) {
    EXPECT_EQ(calculator->SetParam(value, id), S_OK) << id;
}

}  // namespace involca::test
