// What the document's specification must be: a record's value of a user field is of the field's
// type, and a user field shares its id and its name with no other field. The broken states are
// planted as the faults leave them: a typed field holding a text, a user field named "Name".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bomsheettest.h"
#include "specification/speccheck.h"
#include "tmtyp/invariants.h"

namespace bomsheet::test {
namespace {

class SpecCheckTest : public SpecTest {
protected:
    // A style with a text field "Coating" (1001) and a whole-number field "Pieces" (1002).
    CSpecification* Spec() {
        CSpecification* spec = NewSpec();
        spec->GetStyle()->InsertColumn(99, 1001, u"Coating", TRMVT_TEXT, 0);
        spec->GetStyle()->InsertColumn(99, 1002, u"Pieces", TRMVT_INT, 0);
        return spec;
    }

    static std::vector<std::string> Breaks(CSpecification* spec) {
        std::vector<TmBrokenInvariant> found;
        TmInvariantReport report(found, 0, trmWorkID(), "the document's TRMSpecification");
        CheckSpecification(*spec, report);
        std::vector<std::string> texts;
        for (const TmBrokenInvariant& broken : found)
            texts.push_back(broken.invariant + ": " + broken.values);
        return texts;
    }
};

TEST_F(SpecCheckTest, RecordsWhoseValuesAreOfTheirFieldsTypesBreakNothing) {
    CSpecification* spec = Spec();
    Add(spec, {{5, TRMVariant(u"Bolt")}, {1001, TRMVariant(u"Zn")}, {1002, TRMVariant(4)}});
    Add(spec, {{5, TRMVariant(u"Nut")}});
    EXPECT_TRUE(Breaks(spec).empty());
}

TEST_F(SpecCheckTest, ATypedFieldHoldingAValueOfAnotherTypeIsNamedWithItsRecord) {
    CSpecification* spec = Spec();
    const INT id = Add(spec, {{5, TRMVariant(u"Bolt")}, {1002, TRMVariant(u"1,5")}});
    EXPECT_EQ(Breaks(spec), std::vector<std::string>{"every record's typed field reads as its type: record " +
                                                     std::to_string(id) + ": field 1002 \"Pieces\" of type 1 holds "
                                                                          "\"1,5\" of type 9"});
}

TEST_F(SpecCheckTest, AUserFieldNamedAsAnotherFieldIsNamed) {
    CSpecification* spec = Spec();
    spec->GetStyle()->InsertColumn(99, 1003, u"Name", TRMVT_TEXT, 0);
    EXPECT_EQ(Breaks(spec), std::vector<std::string>{"user fields' ids and names are unique: field 1003 \"Name\" has the "
                                                     "name of field 5"});
}

}  // namespace
}  // namespace bomsheet::test
