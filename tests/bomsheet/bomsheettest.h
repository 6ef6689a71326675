// The fixture of the specification tests: the test program registered as "Bomsheet.dll" with
// the library's exports and strings, on a fresh platform with an active document.
#pragma once

#include <functional>

#include "specification/specstyle.h"
#include "trmspecification/spcservices.h"
#include "tmtyp/testfixture.h"
#include "trmspecification/specification.h"

namespace bomsheet::test {

void RegisterBomsheetModule();
// What the double of the editor's export "EditBomsheet" does (none: it answers 0).
extern std::function<INT(CSpecification*, SpcEditorParams*, ISpcDlgReactor*)> gEditBomsheet;

// What the double of "SelectPositionRecordFromDlg" answers (none: cancelled).
extern std::function<BOOL(CSpecification*, INT*, INT*)> gSelectPositionRecord;

class SpecTest : public trm::test::DocumentTest {
protected:
    void SetUp() override {
        RegisterBomsheetModule();
        DocumentTest::SetUp();
    }
    // A specification of the given default type, owned by the test.
    CSpecification* NewSpec(INT type = kSpcTypeSimple);
    // A record with the given fields.
    INT Add(CSpecification* spec, std::initializer_list<std::pair<INT, TRMVariant>> fields);
    static TRMVariant Get(CSpecification* spec, INT id, INT field);
    void TearDown() override;

private:
    std::vector<CSpecification*> m_specs;
};

}  // namespace bomsheet::test
