// Fitting part choices: a template part per catalogue row of the route's categories, the bend
// angles of category 26, whether a part fits the pipeline's main size (any one port fitting is
// enough), the default row of a category, and the count of joint-part categories without one.
#include <string>
#include <vector>

#include "fit_test_support.h"
#include "tmtyp/parametricpart.h"

namespace {

using fittest::FixedSizes;
using fittest::Key;

const double kElbow90 = Key(0x42B1593E995E1001);
const double kReducingTee = Key(0x42B1593E995E1004);
const double kWeldTee = Key(0x42B1593E995E1003);
const double kSeedBend = Key(0x42B1593E995E0500);  // "Ug" column 90, 45, 90
const double kNipple = Key(0x42B1591D383E0300);

// Tests run against one command and its route, with settings as the input they vary. The helpers
// hand out references into the command's and route's own arrays, so a test can plant a state and
// read back what the command made of it.
class PartChoiceTest : public fittest::FittingCommandTest {
protected:
    void SetUp() override {
        FittingCommandTest::SetUp();
        trm::RegisterPartBehaviour(u"node", FixedSizes);
        trm::RegisterPartBehaviour(u"kit", FixedSizes);
        // These settings go in after the base SetUp, so each test starts from a 57 by 3.5 tube
        // unless it sets its own size.
        PipelineSettings& settings = Route().GetPipelineSettings();
        settings.B = 57;
        settings.s = 3.5;
    }

    // The key must already have been loaded as a choice. Writing through the returned reference
    // changes the entry the command itself uses, which the default-row test relies on to force
    // fits.
    PartChoice& Choice(double key) {
        const INT index = Command().PartChoices().IndexOf(key);
        EXPECT_GE(index, 0);
        return Command().PartChoices().m_entries.ElementAt(index);
    }

    // An unknown code records a failure and yields the first category, because a reference has to
    // be returned.
    FittingCategory& Category(INT code) {
        TrmArray<FittingCategory>& categories = Route().GetPipelineSettings().categories;
        for (INT i = 0; i < categories.GetSize(); ++i)
            if (categories.GetAt(i).code == code)
                return categories.ElementAt(i);
        ADD_FAILURE() << "no category " << code;
        return categories.ElementAt(0);
    }

    // Gives the kind of each row in row order, so a whole category compares with one expected
    // list.
    std::vector<INT> Marks(INT code) {
        std::vector<INT> marks;
        const FittingCategory& category = Category(code);
        for (INT i = 0; i < category.references.GetSize(); ++i)
            marks.push_back(category.references.GetAt(i).kind);
        return marks;
    }
};

TEST_F(PartChoiceTest, EveryRowButThePipesGetsAChoice) {
    // Bends 4, tees 3, reducer, flange; the built-in joints of tubes have no element.
    EXPECT_EQ(Command().LoadPartChoices(), 9);
    // A negative index means the key has no entry: the pipeline's own tube must not become a
    // choice.
    EXPECT_LT(Command().PartChoices().IndexOf(Command().GetPipelineKey()), 0);
    const PartChoice& bend = Choice(kSeedBend);
    // The column 90, 45, 90 yields two angles: the repeated 90 is dropped and the order of first
    // appearance kept. The assert stops the test before the reads by index if the count is wrong.
    ASSERT_EQ(bend.angles.GetSize(), 2);
    EXPECT_EQ(bend.angles.GetAt(0), 90.0);
    EXPECT_EQ(bend.angles.GetAt(1), 45.0);
    EXPECT_EQ(Choice(kWeldTee).category, 3);
    EXPECT_EQ(Choice(kWeldTee).angles.GetSize(), 0);

    // A second run takes the module's choices while their elements are unchanged.
    const INT cached = gPartChoices->GetSize();
    trmCmdPiping& second = Another();
    EXPECT_GE(second.LoadPartChoice(kElbow90, 26, false), 0);
    // An unchanged size shows that the second command added no record of its own.
    EXPECT_EQ(gPartChoices->GetSize(), cached);
}

TEST_F(PartChoiceTest, AnyOnePortOfThePipelineSizeMakesAFit) {
    Command().LoadPartChoices();
    struct Case {
        const char* name;
        double key;
        double B;
        bool fits;
    };
    const Case cases[] = {
        {"elbow of the pipeline size", kElbow90, 57, true},
        {"elbow of another size", kElbow90, 32, false},
        {"reducing tee by its run", kReducingTee, 57, true},
        {"reducing tee by its branch alone", kReducingTee, 32, true},
        {"bend sized for cone joints", kSeedBend, 25, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The size has to be set before the check, which judges the choice against the route's
        // current settings.
        Route().GetPipelineSettings().B = c.B;
        PartChoice& choice = Choice(c.key);
        EXPECT_EQ(Command().CheckPartChoiceFit(choice), c.fits);
        // The verdict is also stored in the choice, where selecting a category default later finds
        // it.
        EXPECT_EQ(choice.fits != 0, c.fits);
    }
}

TEST_F(PartChoiceTest, DefaultRowIsTheFirstThatFits) {
    Command().LoadPartChoices();
    FittingCategory& tees = Category(3);  // PDMS tee, tee, reducing tee
    struct Case {
        const char* name;
        std::vector<INT> marks;
        std::vector<INT> fits;
        bool selected;
        std::vector<INT> after;
    };
    // In the expected marks 1 is the default, 0 a usable row and 4 a row that does not fit. With
    // marks 1, 0, 2 and only the third row fitting, the first two become 4 and the third takes
    // over as 1.
    const Case cases[] = {
        {"two defaults: the first keeps it", {1, 1, 0}, {1, 1, 1}, true, {1, 0, 0}},
        {"a default that no longer fits", {1, 0, 2}, {0, 0, 1}, true, {4, 4, 1}},
        {"a row fitting again becomes usable", {4, 4, 0}, {0, 1, 0}, true, {4, 1, 4}},
        {"nothing fits", {1, 0, 0}, {0, 0, 0}, false, {4, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the marks and the fit flags are overwritten for all three rows, so no case depends
        // on the result of the one before.
        for (INT i = 0; i < 3; ++i) {
            FittingReference& row = tees.references.ElementAt(i);
            row.kind = c.marks[i];
            Choice(row.value).fits = c.fits[i];
        }
        EXPECT_EQ(Command().SelectCategoryDefault(tees), c.selected);
        EXPECT_EQ(Marks(3), c.after);
    }
    // Loading makes no choices for pipes, yet selecting a default in their category must still
    // succeed.
    FittingCategory& pipes = Category(1);
    EXPECT_TRUE(Command().SelectCategoryDefault(pipes));
}

TEST_F(PartChoiceTest, JointPartCategoriesWithoutAFittingRowAreCounted) {
    UseType(Command(), 1);
    PipelineSettings& settings = Route().GetPipelineSettings();
    settings.B = 16;
    Command().LoadPartChoices();
    EXPECT_EQ(Command().CheckFittingCategories(true), 0);
    settings.B = 20;
    // Nipples (7) and sleeve nuts (8) are joint parts of the external cone; the bodies are not.
    EXPECT_EQ(Command().CheckFittingCategories(true), 2);
    EXPECT_EQ(Marks(7), (std::vector<INT>{4}));
    // Going back to 16 turns the nipple row from 4 to 1 again, so a failed check does not rule a
    // row out for good.
    settings.B = 16;
    EXPECT_EQ(Command().CheckFittingCategories(true), 0);
    EXPECT_EQ(Marks(7), (std::vector<INT>{1}));
    EXPECT_GE(Command().PartChoices().IndexOf(kNipple), 0);
}

}  // namespace
