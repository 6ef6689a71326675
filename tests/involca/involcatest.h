// The fixture of the Involca tests: a fresh platform with the plug-in loaded, so that texts come
// from its string tables, and small helpers to create calculators and read their values.
#pragma once

#include <string>

#include "gearcalc.h"
#include "gearservices.h"
#include "trmtest/fixture.h"
#include "win/module.h"
#include "win/text.h"

namespace involca::test {

class InvolcaTest : public trm::test::PlatformTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new calculator of a factory, held by the fixture.
    ITmGearCalculator* Make(HRESULT (*factory)(ITmObject**));
    static double Number(ITmGearCalculator* calculator, INT id);
    static std::string Display(ITmGearCalculator* calculator, INT id);
    static void Set(ITmGearCalculator* calculator, INT id, const TRMVariant& value);

    HMODULE m_module = nullptr;

private:
    TrmArray<ITmGearCalculator*> m_made;
};

inline std::string Utf8(const TrmStringW& text) {
    return trm::ToUtf8(text.GetString());
}

}  // namespace involca::test
