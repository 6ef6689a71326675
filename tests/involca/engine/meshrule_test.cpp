// The one rule for a pair that meshes: every pair the spur design gives passes the spur check,
// straight and circular bevel pairs are judged by it alike, and textbook pairs pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "engine/bevelgeargeom.h"
#include "engine/bevelgeomchains.h"
#include "engine/gearmesh.h"
#include "engine/spurgearcalc.h"
#include "engine/spurgeartest.h"
#include "involcatest.h"
#include "tmtyp/stream.h"
#include "win/resource.h"

namespace involca::test {
namespace {

constexpr double kDeg = std::numbers::pi / 180;

// Design result ids: module, centre distance, shifts, helix angle, teeth, face widths.
constexpr INT kModule = 41, kDistance = 45, kX1 = 49, kX2 = 50, kBeta = 52, kZ1 = 54, kZ2 = 55, kB1 = 67,
              kB2 = 68, kXMin1 = 57;

std::string Refusal(ITmGearCalculator* calculator, HRESULT status) {
    TrmStringW text;
    calculator->GetErrorText(text, status);
    return Utf8(text);
}

class MeshRule : public InvolcaTest {
protected:
    // A design as its dialog starts one (a life of 20000 hours), of the ratio, speed, torque and teeth given.
    ITmGearCalculator* Design(double u, double n2, double t2, int type) {
        ITmGearCalculator* design = Make(CreateSpurGearCalc);
        Set(design, kSpU, u), Set(design, kSpN2, n2), Set(design, kSpT2, t2), Set(design, kSpGearType, type);
        Set(design, kSpLh, 20000.0);
        return design;
    }
    // The spur check of the pair a design gave, as the person types it into the check.
    ITmGearCalculator* CheckOf(ITmGearCalculator* design) {
        ITmGearCalculator* check = Make(CreateSpurGearTest);
        Set(check, kSpGearType, static_cast<INT>(Number(design, kSpGearType)));
        Set(check, kSpBeta, Number(design, kBeta));
        const std::pair<INT, INT> copied[] = {{kSpZ1, kZ1}, {kSpZ2, kZ2}, {kSpM, kModule}, {kSpAw, kDistance},
                                              {kSpX1, kX1}, {kSpX2, kX2}, {kSpB1, kB1},    {kSpB2, kB2},
                                              {kSpN2, kSpN2}, {kSpT2, kSpT2}};
        for (const auto& [to, from] : copied)
            Set(check, to, Number(design, from));
        return check;
    }
    ITmGearCalculator* Bevel(double z1, double z2, double m, double b, double x, int type) {
        ITmGearCalculator* bevel = Make(CreateBevelGearGeom);
        Set(bevel, kGeoGearType, type), Set(bevel, kGeoZ1, z1), Set(bevel, kGeoZ2, z2), Set(bevel, kGeoMe, m);
        Set(bevel, kGeoMn, m), Set(bevel, kGeoB, b), Set(bevel, kGeoX1, x), Set(bevel, kGeoX2, -x);
        return bevel;
    }
    // The analysis saved and read into a new one, as a document holds it.
    ITmGearCalculator* ReadBack(ITmGearCalculator* analysis) {
        ITrmStream* stream = nullptr;
        trmCreateStream(&stream, 0);
        analysis->Save(stream);
        stream->seek(0, kTrmSeekStart);
        ITmGearCalculator* read = Make(CreateBevelGearGeom);
        EXPECT_EQ(read->Load(stream), S_OK);
        stream->Release();
        return read;
    }
};

// Slow drives of few teeth were given with no shift on the pinion, whose root the gear's tip
// then cut into: the design now gives each such pinion at least its least shift, and whatever
// it gives the check passes. Every design is refused in words or passed by the check.
TEST_F(MeshRule, EveryPairTheSpurDesignGivesPassesTheSpurCheck) {
    int given = 0;
    for (double u : {1.0, 2.0, 3.15, 5.0, 8.0})
        for (double n2 : {1.0, 10.0, 100.0, 1000.0})
            for (double t2 : {10.0, 500.0, 5000.0})
                for (int type : {0, 1}) {
                    const std::string what = "u " + std::to_string(u) + " n " + std::to_string(n2) + " T " +
                                             std::to_string(t2) + " type " + std::to_string(type);
                    ITmGearCalculator* design = Design(u, n2, t2, type);
                    const HRESULT designed = design->Calculate(0);
                    if (FAILED(designed)) {
                        EXPECT_FALSE(Refusal(design, designed).empty()) << what;
                        continue;
                    }
                    ++given;
                    ITmGearCalculator* check = CheckOf(design);
                    const HRESULT checked = check->Calculate(0);
                    EXPECT_EQ(checked, S_OK) << what << ": " << Refusal(check, checked);
                }
    EXPECT_GT(given, 60);
}

// A slow drive of helical teeth whose fit leaves the shifts as given (0 and 0) on a pinion of 9
// teeth, whose root the gear's tip then cut into: the pinion takes its least shift from the
// gear, the sum and centre distance kept, and the check passes the pair. Reopened, the design
// holds those shifts; the person's own shifts typed back are judged by the same rule and
// refused naming the interference.
TEST_F(MeshRule, ASlowDriveShiftsItsPinionAndThePersonsShiftsAreJudged) {
    ITmGearCalculator* design = Design(2, 10, 500, 1);
    ASSERT_EQ(design->Calculate(0), S_OK);
    EXPECT_EQ(Number(design, kZ1), 9);
    EXPECT_NEAR(Number(design, kX1), std::ceil(Number(design, kXMin1) * 1000) / 1000, 1e-9);
    EXPECT_NEAR(Number(design, kX1), 0.42, 1e-9);
    EXPECT_NEAR(Number(design, kX1) + Number(design, kX2), 0, 1e-9);
    EXPECT_EQ(CheckOf(design)->Calculate(0), S_OK);

    TComPtr<ITrmStream> stream;
    ASSERT_EQ(trmCreateStream(&stream.p, 0), S_OK);
    ASSERT_EQ(design->Save(stream), S_OK);
    ITmGearCalculator* reopened = Make(CreateSpurGearCalc);
    stream->seek(0, kTrmSeekStart);
    ASSERT_EQ(reopened->Load(stream), S_OK);
    EXPECT_EQ(Number(reopened, kX1), Number(design, kX1));
    EXPECT_EQ(Number(reopened, kX2), Number(design, kX2));

    Set(reopened, kX1, 0.0), Set(reopened, kX2, 0.0);
    const HRESULT status = reopened->Calculate(kX1);
    EXPECT_EQ(status, TRM_E_CANNOT_MESH);
    EXPECT_NE(Refusal(reopened, status).find("cut into the roots"), std::string::npos) << Refusal(reopened, status);
    EXPECT_EQ(Number(reopened, kX1), 0.0);
}

// A refusal advises what the person can change where it is met: the design's inputs have the
// ratio, the loads, the materials and the shifts, no teeth nor module, and a design refused
// there for a pinion of one tooth names those; the check, which is given the teeth and the
// module, names them. In Russian alike.
TEST_F(MeshRule, TheAdviceNamesWhatTheDoorHas) {
    ITmGearCalculator* design = Design(12.5, 1, 0.01, 0);
    const HRESULT designed = design->Calculate(0);
    ASSERT_EQ(designed, TRM_E_CANNOT_MESH) << Refusal(design, designed);
    ITmGearCalculator* check = Make(CreateSpurGearTest);
    Set(check, kSpGearType, 0), Set(check, kSpBeta, 0.0), Set(check, kSpZ1, 4.0), Set(check, kSpZ2, 40.0);
    Set(check, kSpM, 2.0), Set(check, kSpAw, 44.0), Set(check, kSpX1, 0.0), Set(check, kSpX2, 0.0);
    const HRESULT checked = check->Calculate(0);
    ASSERT_EQ(checked, TRM_E_CANNOT_MESH) << Refusal(check, checked);
    const struct {
        WORD language;
        const char *design, *check, *module;
    } languages[] = {
        {0x0409, "chooses the teeth from the ratio, the torque and the materials", "the module or the numbers of teeth",
         "module"},
        {0x0419, "выбирает по передаточному числу, крутящему моменту и материалам", "модуль или числа зубьев", "модуль"},
    };
    for (const auto& l : languages) {
        trm::SetUiLanguage(l.language);
        const std::string designRefusal = Refusal(design, designed), checkRefusal = Refusal(check, checked);
        trm::SetUiLanguage(0x0409);
        EXPECT_NE(designRefusal.find(l.design), std::string::npos) << designRefusal;
        EXPECT_EQ(designRefusal.find(l.module), std::string::npos) << designRefusal;
        EXPECT_NE(checkRefusal.find(l.check), std::string::npos) << checkRefusal;
    }
    // A design whose gear's common normal would span one tooth was refused in the check's words,
    // "cannot be checked ... take more teeth", where the design's inputs have no teeth: the
    // design's door advises its own inputs (gearadvice.trms plays the design refused so).
    const GearMeshFault span{GearMeshFaultKind::OneToothNormal, 1, 1};
    for (const auto& [language, advice, checkWords] :
         {std::tuple{WORD(0x0409), "or change the ratio or the torque", "cannot be checked"},
          std::tuple{WORD(0x0419), "или измените передаточное число или крутящий момент", "нельзя проверить"}}) {
        trm::SetUiLanguage(language);
        const std::string design = Utf8(GearMeshFaultText(span, GearMeshDoor::DesignInputs));
        const std::string pair = Utf8(GearMeshFaultText(span));
        trm::SetUiLanguage(0x0409);
        EXPECT_NE(design.find(advice), std::string::npos) << design;
        EXPECT_EQ(design.find(checkWords), std::string::npos) << design;
        EXPECT_NE(pair.find(checkWords), std::string::npos) << pair;
    }
}

// Textbook pairs pass the check, pinions of 17 teeth unshifted among them (their slight
// undercut leaves the mesh sound).
TEST_F(MeshRule, TextbookPairsPass) {
    const struct {
        double z1, z2, m, aw, x1, x2;
    } pairs[] = {{21, 42, 3, 95, 0.17, 0}, {20, 40, 2, 60, 0, 0}, {17, 34, 2, 51, 0, 0}, {18, 36, 2, 54, 0, 0}};
    for (const auto& p : pairs) {
        ITmGearCalculator* check = Make(CreateSpurGearTest);
        Set(check, kSpGearType, 0), Set(check, kSpBeta, 0.0), Set(check, kSpZ1, p.z1), Set(check, kSpZ2, p.z2);
        Set(check, kSpM, p.m), Set(check, kSpAw, p.aw), Set(check, kSpX1, p.x1), Set(check, kSpX2, p.x2);
        const HRESULT status = check->Calculate(0);
        EXPECT_EQ(status, S_OK) << p.z1 << "/" << p.z2 << ": " << Refusal(check, status);
    }
}

// Bevel pairs of straight and circular teeth over a grid: each is refused in words, or has
// teeth of some height that do not come to a point, no tip cutting into a root and a contact
// ratio of at least 1, judged by the one rule on the equivalent spur gears of either kind.
TEST_F(MeshRule, EveryBevelPairIsRefusedInWordsOrMeshes) {
    int passed = 0, refused = 0;
    for (int type : {0, 3})
        for (double z1 : {8.0, 12.0, 20.0})
            for (double z2 : {13.0, 40.0})
                for (double x : {0.0, 0.6, 1.5})
                    for (double m : {2.0, 5.0}) {
                        const std::string what = "type " + std::to_string(type) + " z " + std::to_string(z1) + "/" +
                                                 std::to_string(z2) + " x " + std::to_string(x) + " m " +
                                                 std::to_string(m);
                        ITmGearCalculator* bevel = Bevel(z1, z2, m, 4 * m, x, type);
                        if (type)
                            Set(bevel, kGeoD0, 400.0);
                        const HRESULT status = bevel->Calculate(0);
                        if (FAILED(status)) {
                            EXPECT_FALSE(Refusal(bevel, status).empty()) << what;
                            ++refused;
                            continue;
                        }
                        ++passed;
                        const BevelGeomValues& g = dynamic_cast<CTmBevelGearGeom*>(bevel)->Values();
                        for (INT height : {17, 18, 19, 20})
                            EXPECT_GT(g[height], 0) << what << " height " << height;
                        const BevelMesh mesh = BevelMeshValues(g);
                        for (const auto& ends : mesh.tip)
                            EXPECT_TRUE(ends[0] > 0 && ends[1] > 0) << what;
                        for (const auto& ends : mesh.lowerPoint)
                            EXPECT_TRUE(ends[0] >= 0 && ends[1] >= 0) << what;
                        EXPECT_GE(mesh.contactRatio, 1) << what;
                        if (type) {
                            EXPECT_EQ(mesh.contactRatio, g[198] + g[199]) << what;
                        }
                    }
    EXPECT_GT(passed, 0);
    EXPECT_GT(refused, 0);
}

// The spur check and straight bevel teeth judge interference by one rule, naming the wheel whose
// tips cut and the wheel whose roots are cut: a pinion shifted away from the gear has its root
// cut by the gear, a pinion shifted towards it cuts the gear's root. The bevel pair of 12 and 13
// teeth shifted by 0.9 keeps teeth of some height whose equivalent spur gears interfere; edited
// to a shift of 0.3 it passes. Straight teeth pointed at their ends are told what straight teeth
// can change: no cutter head, no spiral.
TEST_F(MeshRule, InterferenceNamesTheWheelsAndStraightTeethHearTheirOwnAdvice) {
    const struct {
        double x1;
        const char* named;
        const char* russian;
    } spurPairs[] = {
        {-0.9, "the teeth of the gear cut into the roots of the pinion", "зубья колеса врезаются в ножки зубьев шестерни"},
        {0.7, "the teeth of the pinion cut into the roots of the gear", "зубья шестерни врезаются в ножки зубьев колеса"},
    };
    for (const auto& p : spurPairs) {
        ITmGearCalculator* check = Make(CreateSpurGearTest);
        Set(check, kSpGearType, 0), Set(check, kSpBeta, 0.0), Set(check, kSpZ1, 16.0), Set(check, kSpZ2, 19.0);
        Set(check, kSpM, 5.0), Set(check, kSpAw, 87.5), Set(check, kSpX1, p.x1), Set(check, kSpX2, -p.x1);
        const HRESULT status = check->Calculate(0);
        ASSERT_EQ(status, TRM_E_CANNOT_MESH) << p.named;
        EXPECT_NE(Refusal(check, status).find(p.named), std::string::npos) << Refusal(check, status);
        trm::SetUiLanguage(0x0419);
        EXPECT_NE(Refusal(check, status).find(p.russian), std::string::npos) << Refusal(check, status);
        trm::SetUiLanguage(0x0409);
    }

    ITmGearCalculator* bevel = Bevel(12, 13, 5, 20, 0.9, 0);
    const HRESULT status = bevel->Calculate(0);
    ASSERT_EQ(status, TRM_E_CANNOT_MESH);
    const std::string refusal = Refusal(bevel, status);
    EXPECT_NE(refusal.find("the teeth of the pinion cut into the roots of the gear"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("would be -2.2"), std::string::npos) << refusal;
    Set(bevel, kGeoX1, 0.3), Set(bevel, kGeoX2, -0.3);
    EXPECT_EQ(bevel->Calculate(0), S_OK) << Refusal(bevel, bevel->Calculate(0));

    ITmGearCalculator* pointed = Bevel(20, 40, 5, 30, 0, 0);
    Set(pointed, kGeoXTau1, 1.5), Set(pointed, kGeoXTau2, -1.5);
    const HRESULT thin = pointed->Calculate(0);
    ASSERT_EQ(thin, TRM_E_CANNOT_MESH);
    EXPECT_NE(Refusal(pointed, thin).find("come to a point at their outer end"), std::string::npos)
        << Refusal(pointed, thin);
    EXPECT_EQ(Refusal(pointed, thin).find("cutter head"), std::string::npos) << Refusal(pointed, thin);
    EXPECT_EQ(Refusal(pointed, thin).find("spiral"), std::string::npos) << Refusal(pointed, thin);
}

// Spiral teeth were judged by their tips and contact ratio alone: a pinion of 6 teeth shifted by
// -0.5 had its root cut by the gear's tips unsaid. Judged as straight teeth and spur pairs are,
// it is refused naming the wheels, in Russian too; edited to the shift 0.5 away from the gear,
// it passes.
TEST_F(MeshRule, SpiralTeethAreJudgedAtTheirLowerActivePoint) {
    ITmGearCalculator* bevel = Bevel(6, 40, 3, 12, -0.5, 3);
    Set(bevel, kGeoD0, 200.0);
    const HRESULT status = bevel->Calculate(0);
    ASSERT_EQ(status, TRM_E_CANNOT_MESH);
    const BevelMesh mesh = BevelMeshValues(dynamic_cast<CTmBevelGearGeom*>(bevel)->Values());
    EXPECT_LT(std::min(mesh.lowerPoint[0][0], mesh.lowerPoint[0][1]), 0);
    EXPECT_NE(Refusal(bevel, status).find("the teeth of the gear cut into the roots of the pinion"), std::string::npos)
        << Refusal(bevel, status);
    trm::SetUiLanguage(0x0419);
    EXPECT_NE(Refusal(bevel, status).find("зубья колеса врезаются в ножки зубьев шестерни"), std::string::npos)
        << Refusal(bevel, status);
    trm::SetUiLanguage(0x0409);
    Set(bevel, kGeoX1, 0.5), Set(bevel, kGeoX2, -0.5);
    EXPECT_EQ(bevel->Calculate(0), S_OK) << Refusal(bevel, bevel->Calculate(0));
}

// The heads a circular pair takes are those at which its whole calculation passes, found by
// running it. A head too small for the cone was refused as "Incorrect data ..."; then the least
// head named was at times refused itself (the teeth pointed at the outer end past the cone's
// bound, or form II's root angles left the pinion no addendum), a head past the range was called
// too small with a pointed inner end and advice for a larger head, and a pair said to take no
// head was named a least (it takes 78.9 to 99.1 mm). Each head outside is named with the range,
// advice by its side, in either language and read back alike; the range's ends are taken. A
// pair that takes small heads and large ones but not those between was named its first run
// only, a head between sent to the smaller heads: each run is named, a head between advised to
// take one from either. A run of one head read "from 9.9 to 9.9 mm": "of 9.9 mm".
TEST_F(MeshRule, ACutterHeadOutsideTheRangeThePairTakesIsNamedWithTheRange) {
    const struct {
        const char* what;
        double z1, z2, m, b, x, beta;
        int form;
        std::vector<double> refused;
        const char* named;    // the range
        const char* russian;  // ... in Russian
        double low, high;     // taken, as the ends of the outer runs
        std::vector<double> inner = {};  // the inner ends of runs, taken
    } cases[] = {
        {"12/40 at 35 degrees, the range open to the largest head", 12, 40, 3, 24, 0.3, 35, 1, {40, 60.3},
         "of at least 60.4 mm", "диаметром не меньше 60,4 мм", 60.4, 5000},
        {"9/18 form III, pointed outer end past the cone, inner end from 100 mm", 9, 18, 3, 10, 0.5, 25, 4,
         {14.8, 100}, "from 19.3 to 31.2 mm", "диаметром от 19,3 до 31,2 мм", 19.3, 31.2},
        {"20/60 form I, the inner tooth line has no angle past the range", 20, 60, 1, 26.8, 0, 45, 1,
         {600, 3380.7}, "from 60.6 to 565.9 mm", "диаметром от 60,6 до 565,9 мм", 60.6, 565.9},
        {"10/11 form II, no addendum under the range", 10, 11, 3, 4.4, 0.1, 40, 2, {10.6},
         "of at least 13.8 mm", "диаметром не меньше 13,8 мм", 13.8, 5000},
        {"9/10 form II, a narrow range", 9, 10, 6, 15, 0.5, 20, 2, {19.6, 100}, "from 78.9 to 99.1 mm",
         "диаметром от 78,9 до 99,1 мм", 78.9, 99.1},
        {"10/11 form III, small heads and large, pointed at the inner end between", 10, 11, 3, 6, 0.3, 20, 4,
         {8, 14, 16, 20.4}, "from 10.1 to 13.7 mm or of at least 20.5 mm",
         "диаметром от 10,1 до 13,7 мм или не меньше 20,5 мм", 10.1, 5000, {13.7, 20.5}},
        {"8/16 form III, a window of one head", 8, 16, 1, 4.7, 0.49, 35, 4, {20}, "of 9.9 mm", "диаметром 9,9 мм",
         9.9, 9.9},
    };
    for (const auto& c : cases) {
        const auto pair = [&](double head) {
            ITmGearCalculator* bevel = Bevel(c.z1, c.z2, c.m, c.b, c.x, 3);
            Set(bevel, kGeoBetaN, c.beta * kDeg), Set(bevel, kGeoCogForm, c.form), Set(bevel, kGeoD0, head);
            return bevel;
        };
        for (const double head : c.refused) {
            ITmGearCalculator* bevel = pair(head);
            const HRESULT status = bevel->Calculate(0);
            ASSERT_EQ(status, TRM_E_CANNOT_MESH) << c.what << " " << head << ": " << Refusal(bevel, status);
            char headText[32];
            std::snprintf(headText, sizeof headText, "%g", head);
            const std::string named = std::string("The cutter head d0 = ") + headText +
                                      " mm does not suit these gears: they take a cutter head " + c.named;
            const std::string advice = head < c.low    ? "Take a larger cutter head"
                                       : head > c.high ? "Take a smaller cutter head"
                                                       : "Take a cutter head from one of these ranges.";
            EXPECT_NE(Refusal(bevel, status).find(named), std::string::npos) << c.what << "\n" << Refusal(bevel, status);
            EXPECT_NE(Refusal(bevel, status).find(advice), std::string::npos) << c.what << "\n" << Refusal(bevel, status);
            trm::SetUiLanguage(0x0419);
            std::string russianHead = headText;
            std::replace(russianHead.begin(), russianHead.end(), '.', ',');
            const std::string russian = "Зуборезная головка d0 = " + russianHead +
                                        " мм не подходит для этих колёс: им нужна головка " + c.russian;
            EXPECT_NE(Refusal(bevel, status).find(russian), std::string::npos) << c.what << "\n" << Refusal(bevel, status);
            trm::SetUiLanguage(0x0409);
            ITmGearCalculator* read = ReadBack(bevel);
            const HRESULT again = read->Calculate(0);
            EXPECT_EQ(again, TRM_E_CANNOT_MESH) << c.what << " " << head;
            EXPECT_NE(Refusal(read, again).find(named), std::string::npos) << Refusal(read, again);
        }
        std::vector<double> taken = c.inner;
        taken.insert(taken.end(), {c.low, c.high});
        for (const double head : taken) {
            ITmGearCalculator* bevel = pair(head);
            const HRESULT status = bevel->Calculate(0);
            EXPECT_EQ(status, S_OK) << c.what << " " << head << ": " << Refusal(bevel, status);
        }
    }
}

// A pair no head suits is said so, in either language and read back alike: 8 and 9 teeth of
// module 3 at 30 degrees, ring 7 mm, shifts +-0.5, form III pass under no head up to the
// largest, and at 100 mm and at the largest their teeth come to a point at an end of the face.
TEST_F(MeshRule, APairNoCutterHeadSuitsIsRefusedSayingSo) {
    for (const double head : {100.0, 5000.0}) {
        ITmGearCalculator* bevel = Bevel(8, 9, 3, 7, 0.5, 3);
        Set(bevel, kGeoBetaN, 30 * kDeg), Set(bevel, kGeoCogForm, 4), Set(bevel, kGeoD0, head);
        const HRESULT status = bevel->Calculate(0);
        ASSERT_EQ(status, TRM_E_CANNOT_MESH) << head;
        char headText[32];
        std::snprintf(headText, sizeof headText, "%g", head);
        const std::string named =
            std::string("The cutter head d0 = ") + headText + " mm does not suit these gears, nor does any other up to 5000 mm";
        EXPECT_NE(Refusal(bevel, status).find(named), std::string::npos) << Refusal(bevel, status);
        trm::SetUiLanguage(0x0419);
        const std::string russian = std::string("Зуборезная головка d0 = ") + headText +
                                    " мм не подходит для этих колёс, как и любая другая до 5000 мм";
        EXPECT_NE(Refusal(bevel, status).find(russian), std::string::npos) << Refusal(bevel, status);
        trm::SetUiLanguage(0x0409);
        ITmGearCalculator* read = ReadBack(bevel);
        const HRESULT again = read->Calculate(0);
        EXPECT_NE(Refusal(read, again).find(named), std::string::npos) << Refusal(read, again);
    }
}

// Straight teeth shifted past their height are refused naming the height, in either language;
// spiral teeth are judged with their overlap along the face, so the sound spiral and stub pairs
// pass while their face contact ratio alone is under 1.
TEST_F(MeshRule, BevelPairsAreJudgedByHeightTipAndTotalContactRatio) {
    const struct {
        double z1, z2, m, b, x;
        const char* named;
        const char* russian;
    } refusedPairs[] = {
        {12, 13, 5, 20, 1.5, "the dedendum of the teeth of the pinion at the outer end would be -1.5 mm",
         "высота ножки зубьев шестерни на внешнем торце была бы -1,5 мм"},
        {15, 15, 4, 20, 1.2, "the addendum of the teeth of the gear at the outer end would be -0.8 mm",
         "высота головки зубьев колеса на внешнем торце была бы -0,8 мм"},
    };
    for (const auto& p : refusedPairs) {
        ITmGearCalculator* bevel = Bevel(p.z1, p.z2, p.m, p.b, p.x, 0);
        const HRESULT status = bevel->Calculate(0);
        ASSERT_EQ(status, TRM_E_CANNOT_MESH) << p.named;
        EXPECT_NE(Refusal(bevel, status).find(p.named), std::string::npos) << Refusal(bevel, status);
        trm::SetUiLanguage(0x0419);
        EXPECT_NE(Refusal(bevel, status).find(p.russian), std::string::npos) << Refusal(bevel, status);
        trm::SetUiLanguage(0x0409);
    }

    const struct {
        const char* what;
        double z1, z2, m, b, x, beta, ha;
    } soundPairs[] = {
        {"spiral 12/40 at 45 degrees", 12, 40, 3, 23, 0.3, 45, 1},
        {"stub teeth at 40 degrees", 12, 40, 3, 23, 0.3, 40, 0.8},
    };
    for (const auto& p : soundPairs) {
        ITmGearCalculator* bevel = Bevel(p.z1, p.z2, p.m, p.b, p.x, 3);
        Set(bevel, kGeoBetaN, p.beta * kDeg), Set(bevel, kGeoD0, 200.0), Set(bevel, kGeoHa, p.ha);
        const HRESULT status = bevel->Calculate(0);
        EXPECT_EQ(status, S_OK) << p.what << ": " << Refusal(bevel, status);
        EXPECT_LT(Number(bevel, 198), 1) << p.what << ": the face contact ratio alone would refuse it";
    }
    // A straight textbook pair.
    EXPECT_EQ(Bevel(20, 40, 4, 25, 0.3, 0)->Calculate(0), S_OK);
}

// A straight ring wide enough to bring its inner end's tips inside their base circles left no
// number there, and the rule then judged nothing: 6/6 teeth whose outer end interferes passed
// from a width of 11.5 mm on, and rings of 95% of the cone distance passed. The outer end is
// judged whatever the width, and a ring leaving its inner end no flank, or reaching the cone
// apex, is refused naming its width, straight or circular, in Russian too; a ring edited
// narrower passes.
TEST_F(MeshRule, AWideRingIsJudgedAtBothEndsAndRefusedNamingItsWidth) {
    // Pairs whose outer end interferes, on rings up to and past where the inner end's tips fall
    // inside their base circles: the same verdict at every width.
    const struct {
        double z1, z2, m, x;
        std::vector<double> widths;
        const char* named;
    } interfering[] = {
        {6, 6, 3, 0, {10.2, 11.5, 12.1}, "the teeth of the gear cut into the roots of the pinion"},
        {10, 30, 4, -0.5, {30, 50.8, 60}, "the teeth of the gear cut into the roots of the pinion"},
        {12, 13, 5, 0.9, {20, 34.2, 45}, "the teeth of the pinion cut into the roots of the gear"},
    };
    for (const auto& p : interfering)
        for (double b : p.widths) {
            ITmGearCalculator* bevel = Bevel(p.z1, p.z2, p.m, b, p.x, 0);
            const HRESULT status = bevel->Calculate(0);
            ASSERT_EQ(status, TRM_E_CANNOT_MESH) << p.z1 << "/" << p.z2 << " b " << b;
            EXPECT_NE(Refusal(bevel, status).find(p.named), std::string::npos) << b << ": " << Refusal(bevel, status);
        }
    const struct {
        const char* what;
        double z1, z2, m, b, x;
        int type;
        const char *named, *russian;
        double narrower;
    } wide[] = {
        {"straight 20/40 at 95% of the cone distance", 20, 40, 4, 85, 0.3, 0, "a ring width of 85 mm: the outer cone distance is 89.4427",
         "при ширине венца 85 мм: внешнее конусное расстояние равно 89,4427 мм", 25},
        {"straight 20/40 past the cone distance", 20, 40, 4, 90, 0.3, 0, "a ring width of 90 mm", "при ширине венца 90 мм", 25},
        {"circular 12/40 wider than its mean cone distance", 12, 40, 3, 130, 0.3, 3,
         "a ring width of 130 mm: at the inner end of so wide a ring the addendum of the teeth of the gear",
         "при ширине венца 130 мм", 23},
    };
    for (const auto& w : wide) {
        ITmGearCalculator* bevel = Bevel(w.z1, w.z2, w.m, w.b, w.x, w.type);
        if (w.type)
            Set(bevel, kGeoBetaN, 35 * kDeg), Set(bevel, kGeoD0, 200.0);
        const HRESULT status = bevel->Calculate(0);
        EXPECT_NE(Refusal(bevel, status).find(w.named), std::string::npos) << w.what << ": " << Refusal(bevel, status);
        trm::SetUiLanguage(0x0419);
        const std::string russian = Refusal(bevel, status);
        trm::SetUiLanguage(0x0409);
        EXPECT_NE(russian.find(w.russian), std::string::npos) << w.what << ": " << russian;
        Set(bevel, kGeoB, w.narrower);
        EXPECT_EQ(bevel->Calculate(0), S_OK) << w.what << ": " << Refusal(bevel, bevel->Calculate(0));
    }
}

// Stub teeth shifted below their pitch cones were advised to take smaller shifts, which lowers
// their tips further: the contact ratio's refusal advises shifts nearer 0, for straight and
// circular teeth alike, in either language and at the spur design's door; with no shifts the
// pairs pass.
TEST_F(MeshRule, AShortContactIsAdvisedShiftsNearerZero) {
    const struct {
        const char* what;
        double z1, z2, m, b, x1, x2, ha, beta;
        int type;
        const char* ratio;
    } pairs[] = {
        {"straight 14/15 stub teeth", 14, 15, 3, 7, -0.5, -0.5, 0.8, 0, 0, "0,498"},
        {"circular stub teeth 9/19 at 45 degrees", 9, 19, 2, 3, -0.34, -0.32, 0.8, 45, 3, "0,826"},
    };
    for (const auto& p : pairs) {
        ITmGearCalculator* bevel = Bevel(p.z1, p.z2, p.m, p.b, 0, p.type);
        Set(bevel, kGeoX1, p.x1), Set(bevel, kGeoX2, p.x2), Set(bevel, kGeoHa, p.ha);
        if (p.type)
            Set(bevel, kGeoBetaN, p.beta * kDeg), Set(bevel, kGeoD0, 100.0);
        const HRESULT status = bevel->Calculate(0);
        ASSERT_EQ(status, TRM_E_CANNOT_MESH) << p.what;
        const std::string english = Refusal(bevel, status);
        EXPECT_NE(english.find("the contact ratio would be"), std::string::npos) << p.what << ": " << english;
        EXPECT_NE(english.find("Take displacement coefficients nearer 0"), std::string::npos) << english;
        trm::SetUiLanguage(0x0419);
        const std::string russian = Refusal(bevel, status);
        trm::SetUiLanguage(0x0409);
        EXPECT_NE(russian.find("Возьмите коэффициенты смещения ближе к 0"), std::string::npos) << russian;
        EXPECT_NE(russian.find(std::string("был бы ") + p.ratio), std::string::npos) << russian;
        Set(bevel, kGeoX1, 0.0), Set(bevel, kGeoX2, 0.0);
        EXPECT_EQ(bevel->Calculate(0), S_OK) << p.what << ": " << Refusal(bevel, bevel->Calculate(0));
    }
    GearMeshFault shortContact{GearMeshFaultKind::ContactRatio, 0, 0.9};
    shortContact.shifts = ShiftAdvice::NearerZero;
    EXPECT_NE(Utf8(GearMeshFaultText(shortContact, GearMeshDoor::DesignInputs)).find("nearer 0"), std::string::npos);
}

// A straight ring of 70 to 81 mm on a cone of 89.44 mm passed with its tips below their pitch
// cones at the inner end, judged there only once a number stopped being finite, and 89.44 mm
// was said to point the pinion's teeth (-1000.71 mm) with advice on the shifts; a circular ring
// of 120 mm passed alike, and one past the cone apex cut by a form I head named the head. The
// inner end is judged as the outer one, and what fails there names the width, at every form,
// in Russian too; the ring edited narrower passes, and reads back as it passed.
TEST_F(MeshRule, AWideRingFailingAtItsInnerEndNamesTheWidth) {
    const struct {
        const char* what;
        double z1, z2, m, b, beta;
        int form;
        const char *named, *russian;
    } wide[] = {
        {"straight 20/40 at 70 mm", 20, 40, 4, 70, 0, 0,
         "ring width of 70 mm: at the inner end of so wide a ring the addendum of the teeth of the gear would be -0.0174",
         "при ширине венца 70 мм: на внутреннем торце такого широкого венца высота головки зубьев колеса была бы -0,0174"},
        {"straight 20/40 at 80 mm", 20, 40, 4, 80, 0, 0, "the addendum of the teeth of the pinion would be -0.1665",
         "высота головки зубьев шестерни была бы -0,1665"},
        {"straight 20/40 at 89.44 mm", 20, 40, 4, 89.44, 0, 0, "ring width of 89.44 mm: at the inner end",
         "при ширине венца 89,44 мм"},
        {"circular 12/40 at 120 mm", 12, 40, 3, 120, 35, 1, "the addendum of the teeth of the gear would be -0.0184",
         "высота головки зубьев колеса была бы -0,0184"},
        {"circular 12/40 form I at 145 mm", 12, 40, 3, 145, 35, 1, "ring width of 145 mm: at the inner end",
         "при ширине венца 145 мм"},
        {"circular 12/40 form I past the apex", 12, 40, 3, 160, 35, 1, "ring width of 160 mm: the outer cone distance is 156.472",
         "при ширине венца 160 мм"},
        {"circular 12/40 form III past the apex", 12, 40, 3, 160, 35, 4, "ring width of 160 mm: the outer cone distance is 156.472",
         "при ширине венца 160 мм"},
    };
    for (const auto& w : wide) {
        ITmGearCalculator* bevel = Bevel(w.z1, w.z2, w.m, w.b, 0.3, w.beta > 0 ? 3 : 0);
        if (w.beta > 0)
            Set(bevel, kGeoBetaN, w.beta * kDeg), Set(bevel, kGeoD0, 200.0), Set(bevel, kGeoCogForm, w.form);
        const HRESULT status = bevel->Calculate(0);
        ASSERT_EQ(status, TRM_E_CANNOT_MESH) << w.what;
        const std::string english = Refusal(bevel, status);
        EXPECT_NE(english.find(w.named), std::string::npos) << w.what << ": " << english;
        EXPECT_NE(english.find("Take a narrower ring."), std::string::npos) << english;
        EXPECT_EQ(english.find("cutter head"), std::string::npos) << english;
        trm::SetUiLanguage(0x0419);
        const std::string russian = Refusal(bevel, status);
        trm::SetUiLanguage(0x0409);
        EXPECT_NE(russian.find(w.russian), std::string::npos) << w.what << ": " << russian;
        Set(bevel, kGeoB, w.beta > 0 ? 23.0 : 25.0);
        ASSERT_EQ(bevel->Calculate(0), S_OK) << w.what << ": " << Refusal(bevel, bevel->Calculate(0));
        EXPECT_EQ(ReadBack(bevel)->Calculate(0), S_OK) << w.what;
    }
    // The widest straight ring that passes leaves both inner tips above their pitch cones.
    ITmGearCalculator* widest = Bevel(20, 40, 4, 60, 0.3, 0);
    ASSERT_EQ(widest->Calculate(0), S_OK);
    const BevelMesh mesh = BevelMeshValues(dynamic_cast<CTmBevelGearGeom*>(widest)->Values());
    for (int i = 0; i < 2; ++i)
        EXPECT_GT(mesh.height[i][1][0], 0) << i;
    EXPECT_GE(mesh.endContact[1], 1);
}

// An unshifted pair of stub teeth was advised shifts nearer 0: the advice names what the inputs
// have, the addendum coefficient where it is under 1 and the shifts only where one is not 0,
// straight and circular teeth alike, in Russian too; the standard addendum then passes. Shifts
// are advised only the way that raises the ratio: 9/19 shifted -0.2/+0.2 has 0.9635, unshifted
// 0.9518 and at -0.3/+0.3 more, so it is advised shifts further from 0.
TEST_F(MeshRule, AShortContactIsAdvisedWhatTheInputsHave) {
    const struct {
        const char* what;
        double z1, z2, m, b, x1, x2, ha, beta, head;
        const char *advice, *russian;
    } pairs[] = {
        {"straight 14/15 unshifted, h*a 0.6", 14, 15, 3, 7, 0, 0, 0.6, 0, 0, "Take a larger addendum coefficient or more teeth.",
         "Возьмите больший коэффициент высоты головки или больше зубьев."},
        {"circular 9/19 unshifted, h*a 0.6", 9, 19, 2, 3, 0, 0, 0.6, 45, 100, "Take a larger addendum coefficient or more teeth.",
         "Возьмите больший коэффициент высоты головки или больше зубьев."},
        {"straight 14/15 shifted -0.5, h*a 0.8", 14, 15, 3, 7, -0.5, -0.5, 0.8, 0,  0,
         "Take displacement coefficients nearer 0, a larger addendum coefficient or more teeth.",
         "Возьмите коэффициенты смещения ближе к 0, больший коэффициент высоты головки или больше зубьев."},
        {"circular 9/19 shifted -0.2/+0.2, h*a 0.6", 9, 19, 2, 3, -0.2, 0.2, 0.6, 45, 200,
         "Take displacement coefficients further from 0, a larger addendum coefficient or more teeth.",
         "Возьмите коэффициенты смещения дальше от 0, больший коэффициент высоты головки или больше зубьев."},
    };
    for (const auto& p : pairs) {
        ITmGearCalculator* bevel = Bevel(p.z1, p.z2, p.m, p.b, 0, p.beta > 0 ? 3 : 0);
        Set(bevel, kGeoX1, p.x1), Set(bevel, kGeoX2, p.x2), Set(bevel, kGeoHa, p.ha);
        if (p.beta > 0)
            Set(bevel, kGeoBetaN, p.beta * kDeg), Set(bevel, kGeoD0, p.head);
        const HRESULT status = bevel->Calculate(0);
        ASSERT_EQ(status, TRM_E_CANNOT_MESH) << p.what;
        const std::string english = Refusal(bevel, status);
        EXPECT_NE(english.find("the contact ratio would be"), std::string::npos) << p.what << ": " << english;
        EXPECT_NE(english.find(p.advice), std::string::npos) << p.what << ": " << english;
        trm::SetUiLanguage(0x0419);
        const std::string russian = Refusal(bevel, status);
        trm::SetUiLanguage(0x0409);
        EXPECT_NE(russian.find(p.russian), std::string::npos) << russian;
        Set(bevel, kGeoX1, 0.0), Set(bevel, kGeoX2, 0.0), Set(bevel, kGeoHa, 1.0);
        EXPECT_EQ(bevel->Calculate(0), S_OK) << p.what << ": " << Refusal(bevel, bevel->Calculate(0));
    }
    // Spur teeth have the standard addendum: unshifted, more teeth is what a pair can change;
    // at the design's inputs, the ratio or the torque.
    const GearMeshFault unshifted{GearMeshFaultKind::ContactRatio, 0, 0.9};
    EXPECT_NE(Utf8(GearMeshFaultText(unshifted)).find("under 1, so one pair of teeth leaves contact before the next pair enters it. Take more teeth."),
              std::string::npos);
    EXPECT_NE(Utf8(GearMeshFaultText(unshifted, GearMeshDoor::DesignInputs)).find("Change the ratio or the torque."),
              std::string::npos);
}

}  // namespace
}  // namespace involca::test
