// The fixture of the position leader tests: a fresh platform with an active document, the
// library started, and helpers that put leaders and drawing parts into the document.
#pragma once

#include <string>

#include "bomsheettest.h"
#include "leaders/trmspcleader.h"

class ITmIfaceEB98CA4F;
class CTmSpecificationObject;

namespace bomsheet::test {

class LeaderTest : public SpecTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A leader in the active document (borrowed: the document holds it).
    CTmSpcLeader* NewLeader(std::initializer_list<INT> recordIds = {});
    // A drawing part of that name in the active document (borrowed).
    ITmIfaceEB98CA4F* NewPart(LPCWSTR name);
    // A specification entity with a simple style in the active document (borrowed).
    CTmSpecificationObject* NewEntity();
    // The items as "position/record/text" joined by blanks.
    static std::string Items(CTmSpcLeader* leader);
};

std::string Utf8(const TrmStringW& text);
SpcLeaderItem Item(INT recordId, INT position = -1, LPCWSTR text = u"");

}  // namespace bomsheet::test
