// The one reading of a typed value: the table of texts through every quantity, the bounds of a
// straight, a radius and a point number with their words, the exact turn of an angle, and the bend
// radii a stored path may hold.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "route/typedvalues.h"
#include "route_test_support.h"
#include "trmtest/fixture.h"
#include "typedvalues_table.h"
#include "win/resource.h"
#include "win/text.h"

namespace {

using typedtable::Wide;

class TypedValues : public trm::test::PlatformTest {
protected:
    // The words are the plug-in's own string tables, whichever test ran before.
    void SetUp() override {
        PlatformTest::SetUp();
        routetest::RegisterTrmPipeModule();
    }

    // The refusal's words, or "" when the text was taken (its value in `value`).
    static std::string Read(const TypedLimits& limits, const char* text, double& value) {
        TrmStringW refusal;
        value = -12345;
        const std::u16string wide = Wide(text);
        if (ReadTypedValue(limits, wide.c_str(), value, refusal))
            return "";
        EXPECT_EQ(value, -12345) << text << ": a refused text leaves the value";
        return trm::ToUtf8(std::u16string(refusal.GetString()));
    }
};

TEST_F(TypedValues, EverySizedQuantityRefusesTheTableInTheSameWords) {
    for (TypedQuantity kind : {TypedQuantity::kCoordinate, TypedQuantity::kLength, TypedQuantity::kStraight,
                               TypedQuantity::kRadius}) {
        for (const auto& row : typedtable::kRefusedLengths) {
            double value = 0;
            const std::string words = Read({kind, -kLargestTypedLength}, row.text, value);
            EXPECT_NE(words.find(row.words), std::string::npos) << static_cast<int>(kind) << " \"" << row.text
                                                                << "\": " << words;
        }
    }
    for (const auto& row : typedtable::kTakenCoordinates) {
        double value = 0;
        EXPECT_EQ(Read({TypedQuantity::kCoordinate}, row.text, value), "") << row.text;
        EXPECT_EQ(value, row.value) << row.text;
    }
}

// 1e16 degrees and beyond are whole numbers of degrees: the rest of a turn is exact in degrees,
// where radians first would have turned the line several degrees off.
TEST_F(TypedValues, AnAngleIsBroughtIntoOneTurnExactlyInDegrees) {
    for (const auto& row : typedtable::kTakenAngles) {
        double value = 0;
        EXPECT_EQ(Read({TypedQuantity::kAngle}, row.text, value), "") << row.text;
        EXPECT_EQ(value, row.value) << row.text;
    }
    for (const auto& row : typedtable::kRefusedAngles) {
        double value = 0;
        const std::string words = Read({TypedQuantity::kAngle}, row.text, value);
        EXPECT_NE(words.find(row.words), std::string::npos) << row.text << ": " << words;
    }
}

// Each quantity's own bounds and just past them, in words that name the text and the bound.
TEST_F(TypedValues, TheBoundsOfAQuantityAreTakenAndJustPastThemRefused) {
    const struct {
        TypedLimits limits;
        const char* text;
        const char* words;  // "" taken
    } cases[] = {
        {{TypedQuantity::kStraight, 40}, "40", ""},
        {{TypedQuantity::kStraight, 40}, "39.99", "The length \"39.99\" is not taken: a straight of the pipe must be not less than 40.0000 long."},
        {{TypedQuantity::kLength, 40}, "10", "The length \"10\" is not taken: it must be not less than 40.0000."},
        {{TypedQuantity::kRadius, 40, 60.25}, "40", ""},
        {{TypedQuantity::kRadius, 40, 60.25}, "60.25", ""},
        {{TypedQuantity::kRadius, 40, 60.25}, "20", "The radius \"20\" is not taken: a bend of the pipe must have a radius not less than 40.0000."},
        {{TypedQuantity::kRadius, 40, 60.25}, "70", "The radius \"70\" is too large for this bend: the lines next to it take a radius of at most 60.25,"},
        {{TypedQuantity::kRadius, 40, 60.25}, "1e6", "The radius \"1e6\" is too large for this bend"},
        {{TypedQuantity::kPointNumber, 0, 5}, "0", ""},
        {{TypedQuantity::kPointNumber, 0, 5}, "5", ""},
        {{TypedQuantity::kPointNumber, 0, 5}, "6", "The UCS \"6\" is not taken: a point is measured from the start (0) or from another point of the path (1 to 5)"},
        {{TypedQuantity::kPointNumber, 0, 5}, "-1", "The UCS \"-1\" is not taken"},
        {{TypedQuantity::kPointNumber, 0, 5}, "1e300", "The UCS \"1e300\" is not taken"},
        // A point is a whole row: a fraction is no row at all, not the row below it.
        {{TypedQuantity::kPointNumber, 0, 5}, "1,5", "The UCS \"1,5\" is not taken"},
        {{TypedQuantity::kPointNumber, 0, 5}, "0.5", "The UCS \"0.5\" is not taken"},
        {{TypedQuantity::kPointNumber, 0, 5}, "5.5", "The UCS \"5.5\" is not taken"},
    };
    for (const auto& c : cases) {
        double value = 0;
        const std::string words = Read(c.limits, c.text, value);
        if (*c.words == 0)
            EXPECT_EQ(words, "") << c.text;
        else
            EXPECT_EQ(words.rfind(c.words, 0), 0u) << c.text << ": " << words;
    }
}

TEST_F(TypedValues, TheWordsAreRussianInARussianSession) {
    trm::SetUiLanguage(0x0419);
    double value = 0;
    EXPECT_EQ(Read({TypedQuantity::kCoordinate}, "", value), "Значение не введено: поле пусто. Введите число.");
    EXPECT_EQ(Read({TypedQuantity::kPointNumber, 0, 4}, "9", value).rfind("ПСК \"9\" не принята", 0), 0u);
    trm::SetUiLanguage(0x0409);
}

TEST_F(TypedValues, AStoredBendRadiusIsZeroOrOneABendCanHave) {
    for (double radius : {0.0, 1e-3, 25.0, kLargestTypedLength})
        EXPECT_TRUE(IsStoredBendRadius(radius)) << radius;
    for (double radius : {-40.0, -1e-9, 1e300, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(IsStoredBendRadius(radius)) << radius;
}

}  // namespace
