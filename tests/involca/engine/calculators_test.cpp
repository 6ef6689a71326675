// The four calculators through their interface: catalogues, values and aliases, the analysis
// stream and its refusals, display values, default runs, restarts and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "engine/bevelgearcalc.h"
#include "engine/bevelgeargeom.h"
#include "engine/gearformulas.h"
#include "engine/gearparams.h"
#include "engine/spurgearcalc.h"
#include "engine/spurgeartest.h"
#include "involcatest.h"
#include "tmtyp/stream.h"
#include "utb/memtracker.h"
#include "win/resource.h"

namespace involca::test {
namespace {

// Runs the bevel and spur calculators through ITmGearCalculator, setting values by id or key,
// calculating, and reading back numbers, display texts, id lists and reports. Calculate(0) runs
// the whole chain, while another id restarts from an edited result and keeps what came before it.
// Tests plant marker values to tell recomputed results from kept ones, and compare whole
// calculators through Snapshot. Where the interface does not reach, the concrete spur class gives
// its value table, which is copied before the searches are run on altered limits.
constexpr double kPi = std::numbers::pi;

struct Factory {
    const char* name;
    HRESULT (*make)(ITmObject**);
    CLSID classId;
    // The catalogue's row count. The round trip expects just as many stored ids, so each row has
    // to be saved.
    INT rows;
};

const Factory kFactories[] = {
    {"bevel strength", CreateBevelGearCalc, CLSID_TmBevelGearCalc, 245},
    {"bevel geometry", CreateBevelGearGeom, CLSID_TmBevelGearGeom, 244},
    {"spur design", CreateSpurGearCalc, CLSID_TmSpurGearCalc, 232},
    {"spur check", CreateSpurGearTest, CLSID_TmSpurGearTest, 278},
};

using Calculators = InvolcaTest;

// Returns the stream with its creation reference. Callers put it straight into a TComPtr's p,
// which takes that reference over without adding one.
ITrmStream* NewStream() {
    ITrmStream* stream = nullptr;
    EXPECT_EQ(trmCreateStream(&stream, 0), S_OK);
    return stream;
}

// Every stored value as text, in catalogue order.
std::vector<std::string> Snapshot(ITmGearCalculator* calculator) {
    TrmArray<INT> ids;
    calculator->GetParamIds(ids, kGearParamsStored);
    std::vector<std::string> values;
    for (INT i = 0; i < ids.GetSize(); ++i) {
        TRMVariant value;
        calculator->GetParam(value, ids.GetAt(i));
        // The type is part of the text, so a value that comes back with the same digits but
        // another type still counts as changed.
        values.push_back(std::to_string(ids.GetAt(i)) + "=" + std::to_string(value.GetType()) + ":" +
                         Utf8(value.ToText()));
    }
    return values;
}

TEST_F(Calculators, CataloguesHaveUniqueIdsKeysAndMutualPartners) {
    const struct {
        const GearParamDef* rows;
        INT count;
        INT expected;
    } kCatalogues[] = {{BevelGearCalcParams, kBevelGearCalcParamsCount, 245},
                       {BevelGearGeomParams, kBevelGearGeomParamsCount, 244},
                       {SpurGearCalcParams, kSpurGearCalcParamsCount, 232},
                       {SpurGearTestParams, kSpurGearTestParamsCount, 278}};
    for (const auto& catalogue : kCatalogues) {
        EXPECT_EQ(catalogue.count, catalogue.expected);
        // Created anew for each catalogue: ids and keys must be unique within one catalogue, but
        // may recur in another.
        std::set<INT> ids;
        std::set<std::string> keys;
        for (INT i = 0; i < catalogue.count; ++i) {
            const GearParamDef& row = catalogue.rows[i];
            EXPECT_TRUE(ids.insert(row.id).second) << row.id;
            const std::string key = trm::ToUtf8(row.key);
            EXPECT_TRUE(keys.insert(key).second) << key;
            // rfind with position 0 looks at the start of the key alone, so this is a prefix test.
            EXPECT_EQ(key.rfind("trm_", 0), 0u) << key;
            EXPECT_FALSE(LoadResourceText(row.description).IsEmpty()) << key;
            if (row.partner == 0)
                continue;
            // The partner has to exist in the same catalogue and point back: if 13 names 14, then
            // 14 must name 13.
            const GearParamDef* partner = nullptr;
            for (INT j = 0; j < catalogue.count; ++j) {
                if (catalogue.rows[j].id == row.partner)
                    partner = &catalogue.rows[j];
            }
            ASSERT_NE(partner, nullptr) << key;
            EXPECT_EQ(partner->partner, row.id) << key;
        }
        EXPECT_EQ(catalogue.rows[catalogue.count - 1].id == kParamParentId || catalogue.rows[catalogue.count - 1].id == kParamComment, true);
    }
}

TEST_F(Calculators, CatalogueRowsAsDocumented) {
    const struct {
        HRESULT (*make)(ITmObject**);
        INT id;
        const char* key;
        INT image;
        INT partner;
        const char* description;
    } kRows[] = {
        {CreateBevelGearGeom, 13, "trm_x1", 175, 14, "Coefficients of displacement of initial contour"},
        {CreateBevelGearGeom, 200, "trm_x_n1", 143, 201, "Coefficients of displacement of initial contour"},
        {CreateBevelGearGeom, 62, "trm_s7_ce1_max", 0, 0, "Allowable deflections of outer constant chord of pinion tooth"},
        {CreateBevelGearGeom, 1010, "trm_ParentID", 0, 0, "-"},
        {CreateBevelGearCalc, 52, "trm_m_te_f", 127, 0, "(Intermediate) Outer face pitch"},
        {CreateBevelGearCalc, 69, "trm_z2", 34, 68, "Numbers of teeth"},
        {CreateBevelGearCalc, 330, "trm_H_02_i", 0, 329, "-= Description is not defined =-"},
        {CreateSpurGearCalc, 221, "trm_n_R1_f", 105, 0,
         "(Intermediate) rotation frequency of pinion by functioning by opposite side of tooth"},
        {CreateSpurGearCalc, 202, "trm_Quality2_i", 0, 189, "Steel sort"},
        {CreateSpurGearTest, 372, "trm_s_c1_min", 0, 373, nullptr},
        {CreateSpurGearTest, 349, "trm_W2", 0, 348, "Length of common normal"},
        {CreateSpurGearTest, 354, "trm_D1_f", 0, 369, "(Intermediate) Roller diameter"},
    };
    for (const auto& row : kRows) {
        ITmGearCalculator* calculator = Make(row.make);
        // -1 is no expected answer, so an output left unwritten is noticed.
        INT image = -1;
        EXPECT_TRUE(calculator->GetSymbolImage(image, row.id));
        EXPECT_EQ(image, row.image) << row.key;
        INT partner = -1;
        // A row without a partner answers false and still sets the output to 0.
        EXPECT_EQ(calculator->GetPairId(row.id, partner), row.partner != 0);
        EXPECT_EQ(partner, row.partner) << row.key;
        TRMVariant byKey;
        TRMVariant byId;
        // Access by key and by id must agree in the status as well as in the value.
        EXPECT_EQ(calculator->GetParamByKey(byKey, trm::FromUtf8(row.key).c_str()), calculator->GetParam(byId, row.id));
        EXPECT_EQ(byKey, byId) << row.key;
        if (row.description) {
            TrmStringW text;
            EXPECT_TRUE(calculator->GetParamDescription(text, row.id));
            EXPECT_EQ(Utf8(text), row.description);
        }
    }
}

TEST_F(Calculators, AliasPairsShareOneValue) {
    const struct {
        HRESULT (*make)(ITmObject**);
        INT set;
        INT read;
    } kPairs[] = {{CreateBevelGearGeom, 200, 13}, {CreateBevelGearGeom, 14, 201}, {CreateBevelGearCalc, 52, 51},
                  {CreateBevelGearCalc, 53, 57},  {CreateBevelGearCalc, 85, 83},  {CreateBevelGearCalc, 84, 86}};
    // Writes through one id and reads through the other, in both directions for the geometry: 200
    // to 13 and 14 to 201.
    for (const auto& pair : kPairs) {
        ITmGearCalculator* calculator = Make(pair.make);
        Set(calculator, pair.set, 3.5);
        EXPECT_EQ(Number(calculator, pair.read), 3.5) << pair.set;
    }
}

TEST_F(Calculators, RowQueriesAndKeysRefuseWhatTheCatalogueLacks) {
    ITmGearCalculator* calculator = Make(CreateSpurGearCalc);
    // Preset to 7 before each refused query to show that a refusal also resets the output to 0.
    INT out = 7;
    EXPECT_FALSE(calculator->GetPairId(1, out));  // a row without partner
    EXPECT_EQ(out, 0);
    out = 7;
    EXPECT_FALSE(calculator->GetPairId(999, out));
    EXPECT_EQ(out, 0);
    out = 7;
    EXPECT_FALSE(calculator->GetSymbolImage(out, 999));
    EXPECT_EQ(out, 0);
    TrmStringW text;
    EXPECT_FALSE(calculator->GetParamDescription(text, 999));
    // The query answers false but still fills in a text that can be shown.
    EXPECT_EQ(Utf8(text), "Unknown parameter");
    TRMVariant value(1.0);
    // Keys are matched exactly: another case or a trailing space is enough for a refusal.
    EXPECT_EQ(calculator->SetParamByKey(value, u"TRM_U_I"), E_INVALIDARG);
    EXPECT_EQ(calculator->GetParamByKey(value, u"trm_u "), E_INVALIDARG);
    // An unknown id gives S_FALSE where an unknown key gives E_INVALIDARG, so testing for a
    // negative status does not notice a refused id.
    EXPECT_EQ(calculator->SetParam(value, 999), S_FALSE);
    EXPECT_EQ(calculator->SetParam(value, kParamStringType), S_FALSE);
    TrmArray<INT> ids;
    // The entry put in beforehand must survive: an unknown category leaves the array alone.
    ids.Add(5);
    EXPECT_FALSE(calculator->GetParamIds(ids, 1005));
    EXPECT_EQ(ids.GetSize(), 1);
}

TEST_F(Calculators, QueryInterfaceAnswersTheFamilyOnly) {
    for (const Factory& factory : kFactories) {
        ITmGearCalculator* calculator = Make(factory.make);
        EXPECT_EQ(*calculator->getClassID(), factory.classId);
        for (const IID& iid : {factory.classId, IID_ITmGearCalculator, IID_ITmCalculator, IID_ITmObject, IID_IUnknown}) {
            void* part = nullptr;
            ASSERT_EQ(calculator->QueryInterface(iid, &part), S_OK) << factory.name;
            // Each successful query hands out a reference; the count of 1 at the end shows that
            // they balance.
            static_cast<IUnknown*>(part)->Release();
        }
        // Chooses a sibling class, taking care that it is not the calculator's own.
        const CLSID other = factory.classId == CLSID_TmSpurGearTest ? CLSID_TmSpurGearCalc : CLSID_TmSpurGearTest;
        // Starts as a non-null pointer, so the refusal has to clear it.
        void* part = reinterpret_cast<void*>(1);
        EXPECT_EQ(calculator->QueryInterface(other, &part), E_NOINTERFACE);
        EXPECT_EQ(part, nullptr);
        EXPECT_EQ(calculator->refCount(), 1);
    }
}

TEST_F(Calculators, ErrorTexts) {
    ITmGearCalculator* design = Make(CreateSpurGearCalc);
    ITmGearCalculator* geometry = Make(CreateBevelGearGeom);
    const struct {
        ITmGearCalculator* calculator;
        HRESULT status;
        const char* text;
    } kCases[] = {
        {geometry, TRM_E_NEWER_VERSION, "Analysis was created in new version and can not be read."},
        {geometry, E_INVALIDARG, "Incorrect data."},
        {geometry, E_FAIL, "Error. Check rightness of initial data. If error will be repeated apply to developer"},
        {geometry, TRM_E_NO_HELIX_ANGLE, "Error. Check rightness of initial data. If error will be repeated apply to developer"},
        {design, TRM_E_NO_HELIX_ANGLE,
         "Calculation error. It is impossible to find angle of teeth inclination according to initial data."},
        {design, TRM_E_TOOTH_SUM_CHANGE, "It is not recommended to correct summary number of teeth more than on to 2."},
        {design, TRM_E_SHIFT_SUM_KEPT, "Summary coefficient of displacement of initial operating contour must be kept constant."},
        {design, TRM_E_NO_TOOTH_SUM, "Calculation error. It is impossible to find angle gearing according to initial data."},
        {design, E_INVALIDARG, "Incorrect data."},
    };
    for (const auto& c : kCases) {
        TrmStringW text;
        EXPECT_TRUE(c.calculator->GetErrorText(text, c.status));
        EXPECT_EQ(Utf8(text), c.text);
    }
    // 0x0419 is Russian and 0x0409 English. The setting is not tied to a calculator, so it is
    // switched back before the test goes on.
    trm::SetUiLanguage(0x0419);
    TrmStringW russian;
    EXPECT_TRUE(geometry->GetErrorText(russian, E_INVALIDARG));
    EXPECT_EQ(Utf8(russian), "Неверные данные.");
    EXPECT_EQ(Display(geometry, kGeoFinishing), "Односторонний");
    trm::SetUiLanguage(0x0409);
    for (HRESULT success : {S_OK, S_FALSE}) {
        // Success codes have no error text: the answer is false and the old content is cleared.
        TrmStringW text(u"x");
        EXPECT_FALSE(design->GetErrorText(text, success));
        EXPECT_TRUE(text.IsEmpty());
    }
}

// ---------------------------------------------------------------------------------------------
// The analysis stream

TEST_F(Calculators, SaveAndLoadGiveBackEveryStoredValue) {
    for (const Factory& factory : kFactories) {
        ITmGearCalculator* original = Make(factory.make);
        Set(original, kParamName, TRMVariant(u"Gear pair 7"));
        // Calculating first puts real results into the stream, not just defaults.
        ASSERT_EQ(original->Calculate(0), S_OK) << factory.name;
        TComPtr<ITrmStream> stream;
        stream.p = NewStream();
        ASSERT_EQ(original->Save(stream.p), S_OK);
        ITmGearCalculator* copy = Make(factory.make);
        // Saving leaves the position at the end, so the stream has to be rewound before loading.
        stream->seek(0, kTrmSeekStart);
        ASSERT_EQ(copy->Load(stream.p), S_OK) << factory.name;
        EXPECT_EQ(Snapshot(copy), Snapshot(original)) << factory.name;
        TrmArray<INT> ids;
        original->GetParamIds(ids, kGearParamsStored);
        EXPECT_EQ(ids.GetSize(), factory.rows);
    }
}

// Every write is checked: the save answers the first refused write, whichever it is.
TEST_F(Calculators, SaveAnswersTheFirstRefusedWrite) {
    ITmGearCalculator* calculator = Make(CreateSpurGearCalc);
    // The first numbers fall on the start of the stream. With 232 rows, each writing an id and a
    // value, number 100 falls well inside the pairs.
    for (const int failing : {1, 2, 3, 4, 100}) {
        TComPtr<ITrmStream> stream;
        stream.p = NewStream();
        trm::FailNthStreamWrite(failing);
        EXPECT_EQ(calculator->Save(stream.p), STG_E_WRITEFAULT) << failing;
        // Disarms the fault, so it cannot hit the stream of the next round.
        trm::FailNthStreamWrite(0);
    }
}

TEST_F(Calculators, LoadRefusesNewerVersionsAndDamagedStreamsKeepingTheValues) {
    ITmGearCalculator* source = Make(CreateBevelGearGeom);
    // Differs from the target's default, so values taken over from a damaged copy would show in
    // the snapshot.
    Set(source, kGeoZ1, 17.0);
    TComPtr<ITrmStream> saved;
    saved.p = NewStream();
    source->Save(saved.p);
    ULONGLONG size = 0;
    saved->getSize(size);

    ITmGearCalculator* target = Make(CreateBevelGearGeom);
    const std::vector<std::string> before = Snapshot(target);

    // Written by a newer major version.
    TComPtr<ITrmStream> newer;
    newer.p = NewStream();
    // The layout the loader expects: the version, the number of pairs, then an id and its value
    // for each pair. Here the pair is sound and the version alone causes the refusal.
    newer->writeVersion(2, 0);
    newer->writeInt(1);
    newer->writeInt(kGeoZ1);
    newer->writeVariant(TRMVariant(99.0));
    newer->endWrite();
    newer->seek(0, kTrmSeekStart);
    EXPECT_EQ(target->Load(newer.p), TRM_E_NEWER_VERSION);
    EXPECT_EQ(Snapshot(target), before);

    // Cut short in the middle of the pairs, and cut right after the header.
    for (ULONGLONG keep : {size - 5, ULONGLONG(12)}) {
        TComPtr<ITrmStream> cut;
        cut.p = NewStream();
        saved->copyTo(cut.p);
        cut->setSize(keep);
        cut->seek(0, kTrmSeekStart);
        EXPECT_LT(target->Load(cut.p), 0) << keep;
        EXPECT_EQ(Snapshot(target), before) << keep;
    }

    // A count far beyond the data.
    TComPtr<ITrmStream> corrupt;
    corrupt.p = NewStream();
    corrupt->writeVersion(1, 1);
    // Announces 0x7FFFFFFF pairs but supplies one. The load has to fail, and the 99 it could read
    // must not stay behind.
    corrupt->writeInt(0x7FFFFFFF);
    corrupt->writeInt(kGeoZ1);
    corrupt->writeVariant(TRMVariant(99.0));
    corrupt->endWrite();
    corrupt->seek(0, kTrmSeekStart);
    EXPECT_LT(target->Load(corrupt.p), 0);
    EXPECT_EQ(Snapshot(target), before);
}

TEST_F(Calculators, LoadTakesVersionZeroAndSkipsUnknownIds) {
    ITmGearCalculator* target = Make(CreateBevelGearGeom);
    TComPtr<ITrmStream> stream;
    stream.p = NewStream();
    stream->writeVersion(0, 0);
    // Three pairs, of which just the last is taken. The value of the unknown id 999 still has to
    // be read past, or the following ids would be misread.
    stream->writeInt(3);
    stream->writeInt(999);
    stream->writeVariant(TRMVariant(1.0));
    stream->writeInt(kParamStringType);
    stream->writeVariant(TRMVariant(u"changed"));
    stream->writeInt(kGeoZ2);
    stream->writeVariant(TRMVariant(77.0));
    stream->endWrite();
    stream->seek(0, kTrmSeekStart);
    EXPECT_EQ(target->Load(stream.p), S_OK);
    EXPECT_EQ(Number(target, kGeoZ2), 77.0);
    // The analysis type is fixed by the class; the text in the stream does not replace it.
    EXPECT_EQ(Display(target, kParamStringType), "One-stage bevel gear transmission geometric analysis");
}

// ---------------------------------------------------------------------------------------------
// Default runs and display

TEST_F(Calculators, EveryCalculatorRunsFromItsDefaultsToFiniteResults) {
    for (const Factory& factory : kFactories) {
        ITmGearCalculator* calculator = Make(factory.make);
        ASSERT_EQ(calculator->Calculate(0), S_OK) << factory.name;
        // A run stamps the version, which is displayed with two decimals.
        EXPECT_EQ(Number(calculator, kParamVersion), 4.0);
        EXPECT_EQ(Display(calculator, kParamVersion), "4.00");
        TrmArray<INT> results;
        ASSERT_TRUE(calculator->GetParamIds(results, kGearParamsResults));
        // Keeps the loop below from passing on an almost empty list.
        EXPECT_GT(results.GetSize(), 50);
        for (INT i = 0; i < results.GetSize(); ++i) {
            TRMVariant value;
            EXPECT_EQ(calculator->GetParam(value, results.GetAt(i)), S_OK);
            // Texts, flags and whole numbers also occur among the results and have no finiteness
            // to check.
            if (value.GetType() == TRMVT_DOUBLE) {
                EXPECT_TRUE(std::isfinite(value.ToDouble())) << factory.name << " " << results.GetAt(i);
            }
        }
    }
}

// Exhausted memory at any allocation of a run ends the run with E_FAIL instead of leaving it
// through an exception.
TEST_F(Calculators, ExhaustedMemoryEndsARunWithFailure) {
    TrmMemTracker& memory = TrmMemTracker::Instance();
    for (const Factory& factory : kFactories) {
        ITmGearCalculator* calculator = Make(factory.make);
        HRESULT status = E_FAIL;
        int failing = 1;
        // Refuses the first allocation, then the second and so on, until a run needs fewer than
        // that and succeeds. The same calculator is used throughout, so a failed run must leave it
        // usable; 1000 bounds the loop.
        for (; failing < 1000 && status != S_OK; ++failing) {
            memory.FailNthAllocation(failing);
            status = calculator->Calculate(0);
            // Cleared before the checks, which may allocate memory themselves.
            memory.ClearFaults();
            EXPECT_TRUE(status == E_FAIL || status == S_OK) << factory.name << " " << failing;
        }
        EXPECT_EQ(status, S_OK) << factory.name;
        // The counter moves on once more after the successful run: success at the first try would
        // leave 2, so more than 2 proves at least one refused allocation.
        EXPECT_GT(failing, 2) << factory.name;
    }
}

// Worked independently from the calculators' defaults: the main results of a bevel strength
// run and a spur design run, and the first strength steps of a spur check run (carburized
// 58 HRC on both gears: sigma_Hlim = 23 HRC; n1 = 400 1/min; N_Hlim capped at 1.2e8).
TEST_F(Calculators, DefaultRunsGiveTheWorkedResults) {
    // A tolerance of 0 asks for the exact number, as for tooth counts and rounded sizes. The
    // products spell out the working: 23 · 58 = 1334 and 60 · 400 · 10000 = 2.4e8.
    const struct {
        const char* name;
        HRESULT (*make)(ITmObject**);
        INT id;
        double expected, tolerance;
    } cases[] = {
        {"bevel sigma_Hlim1", CreateBevelGearCalc, 3, 1118, 0.5},
        {"bevel sigma_Hlim2", CreateBevelGearCalc, 4, 560, 0.5},
        {"bevel d_e1'", CreateBevelGearCalc, 43, 130.01, 0.005},
        {"bevel b", CreateBevelGearCalc, 50, 41, 0},
        {"bevel z1", CreateBevelGearCalc, 68, 52, 0},
        {"bevel z2", CreateBevelGearCalc, 69, 104, 0},
        {"spur z1", CreateSpurGearCalc, 54, 22, 0},
        {"spur z2", CreateSpurGearCalc, 55, 44, 0},
        {"spur m", CreateSpurGearCalc, 41, 2.5, 0},
        {"spur a_w", CreateSpurGearCalc, 45, 85, 0},
        {"spur x1", CreateSpurGearCalc, 49, 1.104, 1e-9},
        {"check sigma_Hlim1", CreateSpurGearTest, 3, 23 * 58, 1e-9},
        {"check sigma_Hlim2", CreateSpurGearTest, 4, 23 * 58, 1e-9},
        {"check N_K1", CreateSpurGearTest, 5, 60 * 400 * 10000, 1e-3},
        {"check N_K2", CreateSpurGearTest, 6, 60 * 200 * 10000, 1e-3},
        {"check N_Hlim1", CreateSpurGearTest, 7, 1.2e8, 1e-3},
    };
    for (const auto& c : cases) {
        ITmGearCalculator* calculator = Make(c.make);
        ASSERT_EQ(calculator->Calculate(0), S_OK) << c.name;
        EXPECT_NEAR(Number(calculator, c.id), c.expected, c.tolerance) << c.name;
    }
}

TEST_F(Calculators, BevelGeometryDefaultsAndCategories) {
    ITmGearCalculator* calculator = Make(CreateBevelGearGeom);
    EXPECT_EQ(Display(calculator, kGeoSum), "90");
    EXPECT_EQ(Display(calculator, kGeoAlpha), "20");
    EXPECT_EQ(Display(calculator, kGeoAcc), "9-B");
    EXPECT_EQ(Display(calculator, kGeoFinishing), "One-side");
    EXPECT_EQ(Display(calculator, kGeoCogForm), "I");
    EXPECT_EQ(Display(calculator, kGeoGearType), "Straight-teeth");
    EXPECT_EQ(Display(calculator, kGeoMte), "-");
    TRMVariant value;
    // Reading this id succeeds with the undefined value, while writing it is refused with S_FALSE.
    EXPECT_EQ(calculator->GetParam(value, 500), S_OK);
    EXPECT_EQ(value.ToDouble(), TRMCLC_UNDEFINED);
    EXPECT_EQ(calculator->SetParam(value, 500), S_FALSE);
    EXPECT_EQ(calculator->SetParam(TRMVariant(u"abc"), kGeoAcc), S_FALSE);
    EXPECT_FALSE(calculator->CanRecalculateFrom(3));

    TrmArray<INT> ids;
    // The return value does not tell whether ids were added: this category gives false and
    // nothing, the next one false and 212 ids.
    EXPECT_FALSE(calculator->GetParamIds(ids, kGearParamsInputs));
    EXPECT_EQ(ids.GetSize(), 0);
    EXPECT_FALSE(calculator->GetParamIds(ids, kGearParamsResetOnRun));
    EXPECT_EQ(ids.GetSize(), 212);
    ids.RemoveAll();
    EXPECT_TRUE(calculator->GetParamIds(ids, kGearParamsStored));
    EXPECT_EQ(ids.GetAt(ids.GetSize() - 1), kParamParentId);

    ASSERT_EQ(calculator->Calculate(0), S_OK);
    ids.RemoveAll();
    calculator->GetParamIds(ids, kGearParamsResults);
    EXPECT_EQ(ids.GetAt(ids.GetSize() - 1), 49);
    EXPECT_EQ(Display(calculator, 54), "-");

    // No pinion teeth: the run is refused before it can divide by them.
    Set(calculator, kGeoZ1, 0.0);
    EXPECT_EQ(calculator->Calculate(0), E_INVALIDARG);
}

TEST_F(Calculators, BevelGeometryReportsModuleVariants) {
    ITmGearCalculator* calculator = Make(CreateBevelGearGeom);
    // Type 3 selects circular teeth, the kind for which the report tells the two module variants
    // apart.
    Set(calculator, kGeoGearType, 3);
    // Shifts that leave the pinion's teeth a tip at the outer end; rotary finishing, as the
    // default saw setting of two-side finishing leaves the gear's teeth none.
    Set(calculator, kGeoX1, 0.1);
    Set(calculator, kGeoX2, -0.1);
    Set(calculator, kGeoFinishing, 2);
    ASSERT_EQ(calculator->Calculate(0), S_OK);
    ITmReportDictionary* report = nullptr;
    // The caller gets a reference and releases it before the same variable takes the next report.
    calculator->GetReportValues(&report);
    ASSERT_NE(report, nullptr);
    TrmStringW text;
    // The normal module is the given one, so the "(m_n)" keys carry the numbers and the "(m_te)"
    // keys show a dash.
    report->getValue(u"trm_R_e(m_te)", text);
    EXPECT_EQ(Utf8(text), "-");
    report->getValue(u"trm_R_e(m_n)", text);
    EXPECT_EQ(Utf8(text), Utf8(FormatDouble(Number(calculator, 2))));
    report->getValue(u"trm_SUM_i_DMS", text);
    EXPECT_EQ(Utf8(text), "90°");
    report->getValue(u"trm_Acc_i", text);
    EXPECT_EQ(Utf8(text), "9-B");
    report->Release();

    // The outer module given: its values go under "(m_te)"; one-side finishing needs no saw setting.
    Set(calculator, kGeoMn, TRMCLC_UNDEFINED);
    Set(calculator, kGeoMte, 3.5);
    Set(calculator, kGeoFinishing, 0);
    ASSERT_EQ(calculator->Calculate(0), S_OK);
    calculator->GetReportValues(&report);
    ASSERT_NE(report, nullptr);
    report->getValue(u"trm_R_e(m_te)", text);
    EXPECT_EQ(Utf8(text), Utf8(FormatDouble(Number(calculator, 2))));
    report->getValue(u"trm_m_n(m_n)", text);
    EXPECT_EQ(Utf8(text), "-");
    report->getValue(u"trm_W2_Test", text);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(Display(calculator, 82), "-");
    report->Release();
}

TEST_F(Calculators, BevelStrengthDefaultsRestartsAndDisplay) {
    ITmGearCalculator* calculator = Make(CreateBevelGearCalc);
    ASSERT_EQ(calculator->Calculate(0), S_OK);
    // Values that a default run does not work out hold either 0 or the undefined mark, depending
    // on the id. Id 2 holds 0 and is still displayed as a dash.
    for (INT id : {2, 7, 8, 19, 20, 32, 33, 82})
        EXPECT_EQ(Number(calculator, id), 0.0) << id;
    for (INT id : {54, 55, 56, 99, 114})
        EXPECT_EQ(Number(calculator, id), TRMCLC_UNDEFINED) << id;
    EXPECT_EQ(Display(calculator, 36), "20");
    EXPECT_EQ(Display(calculator, 315), "3");
    EXPECT_EQ(Display(calculator, 2), "-");
    // Display values of angles are in degrees and stored ones in radians: 20 becomes about 0.349.
    EXPECT_TRUE(calculator->SetDisplayValue(TRMVariant(20.0), 36));
    EXPECT_DOUBLE_EQ(Number(calculator, 36), 20 * kPi / 180);

    TrmArray<INT> results;
    calculator->GetParamIds(results, kGearParamsResults);
    // The comparison covers the order too, with 67 before 66 and 69 before 68. Skipped ids such as
    // 2, 7 and 8 are missing, and so are second names such as 52, which shares its value with 51.
    std::vector<INT> expected = {1};
    for (auto [first, last] : {std::pair{3, 6}, {9, 18}, {21, 31}, {34, 51}})
        for (INT id = first; id <= last; ++id)
            expected.push_back(id);
    expected.push_back(53);
    for (INT id = 58; id <= 65; ++id)
        expected.push_back(id);
    for (INT id : {67, 66, 69, 68})
        expected.push_back(id);
    for (auto [first, last] : {std::pair{70, 77}, {78, 84}, {87, 90}, {92, 98}, {115, 181}})
        for (INT id = first; id <= last; ++id)
            expected.push_back(id);
    EXPECT_EQ(std::vector<INT>(results.GetData(), results.GetData() + results.GetSize()), expected);

    const double z1 = Number(calculator, 68);
    // Restarting from the edited id keeps the 40 and runs what follows.
    Set(calculator, 50, 40.0);
    ASSERT_EQ(calculator->Calculate(50), S_OK);
    EXPECT_EQ(Number(calculator, 50), 40.0);
    EXPECT_NE(Number(calculator, 51), 0.0);
    const double m = Number(calculator, 51);
    // A marker: if any step computing 51 ran, the 99 would be gone. The old version is set for the
    // same reason, as it must be renewed without a step.
    Set(calculator, 51, 99.0);
    Set(calculator, kParamVersion, 1.0);
    ASSERT_EQ(calculator->Calculate(61), S_OK);  // no step: only the check
    EXPECT_EQ(Number(calculator, 51), 99.0);
    EXPECT_EQ(Number(calculator, kParamVersion), 4.0);
    EXPECT_NE(m, 99.0);
    EXPECT_GE(z1, 12.0);
    EXPECT_TRUE(calculator->CanRecalculateFrom(50));
    // Calculate accepts 61 all the same; this query tells whether a restart there would recompute
    // anything.
    EXPECT_FALSE(calculator->CanRecalculateFrom(61));
}

TEST_F(Calculators, BevelStrengthToothNumbersAndReport) {
    ITmGearCalculator* calculator = Make(CreateBevelGearCalc);
    ASSERT_EQ(calculator->Calculate(0), S_OK);
    // A pinion design below the minimum takes the minimum rounded down, never fewer than 12.
    Set(calculator, 59, 5.0);
    ASSERT_EQ(calculator->Calculate(59), S_OK);
    const double minimum = Number(calculator, 60);
    EXPECT_EQ(Display(calculator, 61), "not executed");
    EXPECT_EQ(Number(calculator, 62), std::max(std::floor(minimum), 12.0));
    // 18 teeth need no check of the gear's minimum.
    Set(calculator, 62, 18.0);
    ASSERT_EQ(calculator->Calculate(62), S_OK);
    EXPECT_EQ(Display(calculator, 65), "not required");
    EXPECT_EQ(Display(calculator, 64), "not limited");
    EXPECT_EQ(Display(calculator, 66), "-");

    // Set without another run: the report judges the stored ratio at the time it is asked for.
    Set(calculator, 58, 10.5);
    ITmReportDictionary* report = nullptr;
    calculator->GetReportValues(&report);
    ASSERT_NE(report, nullptr);
    TrmStringW text;
    report->getValue(u"trm_K_bm_test", text);
    EXPECT_EQ(Utf8(text), "Ratio of gear ring width to pitch exceeds recommended maximum.\n");
    report->getValue(u"trm_GearType_i", text);
    EXPECT_EQ(Utf8(text), "Straight-teeth");
    report->getValue(u"trm_Scheme_i", text);
    EXPECT_EQ(Utf8(text), "3");
    report->Release();

    // Reverse load below 0.6 of the torque leaves the reverse factor at 1.
    Set(calculator, 323, true);
    Set(calculator, 308, 100.0);
    ASSERT_EQ(calculator->Calculate(0), S_OK);
    EXPECT_EQ(Number(calculator, 153), 1.0);
    // With reversing switched on, 2 is worked out and displayed as a value instead of a dash.
    EXPECT_NE(Display(calculator, 2), "-");
}

TEST_F(Calculators, SpurDesignSizingRestartsAndEditChecks) {
    ITmGearCalculator* calculator = Make(CreateSpurGearCalc);
    ASSERT_EQ(calculator->Calculate(0), S_OK);
    EXPECT_EQ(Number(calculator, 52), 0.0);  // straight teeth
    EXPECT_EQ(Number(calculator, 66), 0.0);
    // The centre distance is a multiple of 5, 85 for the defaults, and the teeth add up to the
    // sum: 22 + 44 = 66.
    EXPECT_EQ(std::fmod(Number(calculator, 45), 5.0), 0.0);
    EXPECT_EQ(Number(calculator, 54) + Number(calculator, 55), Number(calculator, 47));
    EXPECT_EQ(Display(calculator, kSpScheme), "9");
    EXPECT_EQ(Display(calculator, 43), "-");
    EXPECT_EQ(Display(calculator, 224), "-");
    const double x = Number(calculator, 49);
    // The shift has three decimals. 1.104 has no exact binary form, so the scaled value is
    // compared with a small tolerance.
    EXPECT_NEAR(std::round(x * 1000), x * 1000, 1e-6);

    // A face width changed in the results is taken from b2.
    Set(calculator, 68, 30.0);
    ASSERT_EQ(calculator->Calculate(67), S_OK);
    EXPECT_EQ(Number(calculator, 64), 30.0);

    const double zSum = Number(calculator, 47);
    // From a sum of 66, 68 is still accepted and 68.5 is not: a change of exactly 2 is within the
    // limit.
    EXPECT_EQ(calculator->CheckParamChange(47, TRMVariant(zSum + 2), TRMVariant()), S_OK);
    EXPECT_EQ(calculator->CheckParamChange(47, TRMVariant(zSum + 2.5), TRMVariant()), TRM_E_TOOTH_SUM_CHANGE);
    // The third argument is the partner's new value, and the sum alone is judged: 1 + 65 keeps 66
    // and passes, 1 + 66 does not.
    EXPECT_EQ(calculator->CheckParamChange(54, TRMVariant(1.0), TRMVariant(zSum - 1)), S_OK);
    EXPECT_EQ(calculator->CheckParamChange(54, TRMVariant(1.0), TRMVariant(zSum)), TRM_E_TOOTH_SUM_KEPT);
    // The two shifts may move against each other as long as they add up to the value in 51.
    EXPECT_EQ(calculator->CheckParamChange(49, TRMVariant(0.5), TRMVariant(Number(calculator, 51) - 0.5)), S_OK);
    EXPECT_EQ(calculator->CheckParamChange(49, TRMVariant(1), TRMVariant(0.0)), TRM_E_SHIFT_SUM_KEPT);

    // A restart from the tooth sum with straight teeth keeps the centre distance.
    const double aw = Number(calculator, 45);
    // 65 teeth instead of 66 have to fit into the same 85, since the restart begins after the
    // distance was chosen.
    Set(calculator, 47, zSum - 1);
    ASSERT_EQ(calculator->Calculate(47), S_OK);
    EXPECT_EQ(Number(calculator, 45), aw);
    EXPECT_EQ(Number(calculator, 54) + Number(calculator, 55), zSum - 1);

    Set(calculator, kParamVersion, 1.0);
    const double sigma = Number(calculator, 107);
    // Starting at 2 leaves the stress in 107 as it was, but still renews the version.
    EXPECT_EQ(calculator->Calculate(2), S_OK);
    EXPECT_EQ(Number(calculator, kParamVersion), 4.0);
    EXPECT_EQ(Number(calculator, 107), sigma);
}

TEST_F(Calculators, SpurDesignHelicalFitsTheHelixAngle) {
    ITmGearCalculator* calculator = Make(CreateSpurGearCalc);
    Set(calculator, kSpGearType, 1);
    ASSERT_EQ(calculator->Calculate(0), S_OK);
    const double beta = Number(calculator, 52);
    EXPECT_GT(beta, 8 * kPi / 180);
    EXPECT_LT(beta, 40 * kPi / 180);
    // Feeds the fitted helix angle back into the distance formula; it must give the distance in 45
    // again. The angle is a by-product and is not compared.
    double angle = 0;
    double distance = 0;
    CTmSpurGearCalc::CalcCentreDistance(angle, distance, Number(calculator, 51), Number(calculator, 47), beta,
                                        Number(calculator, 41), Number(calculator, 220));
    EXPECT_NEAR(distance, Number(calculator, 45), 1e-6);
    EXPECT_NE(Display(calculator, 43), "-");
}

TEST_F(Calculators, SpurDesignRefusesInputWithoutSolutionInBoundedTime) {
    ITmGearCalculator* calculator = Make(CreateSpurGearCalc);
    // A zero ratio leaves nothing to size from, and 1e30 is beyond what the size search can
    // satisfy. The test has no time limit of its own, so a search that did not end would hang
    // here.
    Set(calculator, kSpU, 0.0);
    EXPECT_LT(calculator->Calculate(0), 0);
    ITmGearCalculator* helical = Make(CreateSpurGearCalc);
    Set(helical, kSpGearType, 1);
    Set(helical, kSpT2, 1e30);
    EXPECT_LT(helical->Calculate(0), 0);
}

TEST_F(Calculators, SpurCheckWorkedDefaults) {
    ITmGearCalculator* calculator = Make(CreateSpurGearTest);
    EXPECT_EQ(Display(calculator, kSpScheme), "9");
    EXPECT_EQ(Display(calculator, kSpBeta), "15");
    EXPECT_EQ(Display(calculator, kSpAccuracy), "7-B");
    ASSERT_EQ(calculator->Calculate(0), S_OK);
    EXPECT_DOUBLE_EQ(Number(calculator, 59), 2.0);
    EXPECT_DOUBLE_EQ(Number(calculator, 60), 400.0);
    EXPECT_DOUBLE_EQ(Number(calculator, 61), 300.0);
    // 63 / cos 15° is about 65.22; the load below it is 1200000 / 126.67, about 9473.7.
    EXPECT_DOUBLE_EQ(Number(calculator, 69), 3 * 21 / std::cos(15 * kPi / 180));
    EXPECT_DOUBLE_EQ(Number(calculator, 84), 2000 * 600 / (2 * 95 * 2 / 3.0));
    EXPECT_EQ(Number(calculator, 311), TRMCLC_UNDEFINED);  // straight: no axial pitch
    EXPECT_EQ(Display(calculator, 311), "-");
    EXPECT_DOUBLE_EQ(Number(calculator, 355), 5.176);
    // These results are rounded to thousandths.
    for (INT id : {320, 321, 322, 333, 386, 387, 388, 389}) {
        const double v = Number(calculator, id);
        EXPECT_NEAR(std::round(v * 1000), v * 1000, 1e-6) << id;
    }
    TrmArray<INT> results;
    calculator->GetParamIds(results, kGearParamsResults);
    EXPECT_EQ(results.GetSize(), 193);
    // Reversing adds 8 ids to the list at once, without a new run, because the list follows the
    // current inputs.
    Set(calculator, kSpReversing, true);
    results.RemoveAll();
    calculator->GetParamIds(results, kGearParamsResults);
    EXPECT_EQ(results.GetSize(), 201);
    TrmArray<INT> inputs;
    // Answers true with an empty list, unlike the bevel geometry calculator, which answers false.
    EXPECT_TRUE(calculator->GetParamIds(inputs, kGearParamsInputs));
    EXPECT_EQ(inputs.GetSize(), 0);
    EXPECT_TRUE(calculator->SetDisplayValue(TRMVariant(20.0), 220));
    EXPECT_EQ(Number(calculator, 220), 0.3490658503988659);
    // Three degrees may be given separately, or one for all as in the default 7-B; two are
    // refused.
    EXPECT_EQ(calculator->SetParam(TRMVariant(u"7-8-9-Ab"), kSpAccuracy), S_OK);
    EXPECT_EQ(Display(calculator, kSpAccuracy), "7-8-9-Ab");
    EXPECT_EQ(calculator->SetParam(TRMVariant(u"7-8"), kSpAccuracy), S_FALSE);
}

TEST_F(Calculators, SpurCheckRollerDimensionOfOddAndEvenTeeth) {
    ITmGearCalculator* calculator = Make(CreateSpurGearTest);
    ASSERT_EQ(calculator->Calculate(0), S_OK);
    // A reference into the calculator's own table, valid as long as the calculator lives and is
    // not calculated anew.
    const auto& g = dynamic_cast<CTmSpurGearTest*>(calculator)->Values();
    // The flags tell whether the search found a roller; without one the dimension has no meaning
    // and is not compared.
    if (g.Flag(363)) {
        // With 21 teeth no two gaps lie exactly opposite, so the distance between the rollers
        // shrinks by cos(π / (2 · 21)), about 0.9972. The even-toothed gear below needs no such
        // factor.
        EXPECT_DOUBLE_EQ(g[367], g[358] + g[365] * std::cos(kPi / 42));
    }
    if (g.Flag(364)) {
        EXPECT_DOUBLE_EQ(g[368], g[371] + g[366]);
    }
    // Without at least one roller found, neither formula above would have been checked.
    EXPECT_TRUE(g.Flag(363) || g.Flag(364));
}

// The warning on surface hardening of a small module said "%g мм" and a literal "3.5 мм" in
// Russian: its numbers follow the session's words, the English text as it was.
TEST_F(Calculators, TheHardeningWarningSaysItsModuleInTheSessionsWords) {
    ITmGearCalculator* calculator = Make(CreateSpurGearTest);
    ASSERT_EQ(calculator->Calculate(0), S_OK);
    // A copy, so the changed inputs do not reach the calculator.
    SpurValues g = dynamic_cast<CTmSpurGearTest*>(calculator)->Values();
    g[kSpSweep] = 1;
    g[kSpTT] = kTtHfHardening;
    // 2.5 lies below the 3.5 named in the text and brings the warning; 3.5 itself, tried at the
    // end, no longer does.
    const std::string english = Utf8(SpurHardeningWarning(g, 2.5));
    EXPECT_NE(english.find("Pitch of designed gears is 2.5 mm."), std::string::npos) << english;
    EXPECT_NE(english.find("value of pitch to 3.5 mm"), std::string::npos) << english;
    trm::SetUiLanguage(0x0419);
    const std::string russian = Utf8(SpurHardeningWarning(g, 2.5));
    trm::SetUiLanguage(0x0409);
    // The Russian text writes the numbers with a decimal comma.
    EXPECT_NE(russian.find("Модуль спроектированных колёс равен 2,5 мм."), std::string::npos) << russian;
    EXPECT_NE(russian.find("не менее чем до 3,5 мм"), std::string::npos) << russian;
    EXPECT_TRUE(SpurHardeningWarning(g, 3.5).IsEmpty());
}

TEST_F(Calculators, SpurCheckSearchesAndTheirFailures) {
    ITmGearCalculator* calculator = Make(CreateSpurGearTest);
    ASSERT_EQ(calculator->Calculate(0), S_OK);
    // The searches below work on copies of this table, so each case starts from the same finished
    // run.
    SpurValues g = dynamic_cast<CTmSpurGearTest*>(calculator)->Values();
    ASSERT_TRUE(g.Flag(352));
    // The measured normal must touch the flanks strictly between the lower and the upper active
    // points.
    EXPECT_GT(g[344], g[318]);
    EXPECT_LT(g[344], g[316]);

    // An active profile no span can reach: the pinion's normal becomes undefined, the gear's 0.
    SpurValues none = g;
    none[318] = none[316] = 0;  // lower active point not below the top one
    none[319] = none[317] = 0;
    // The second argument chooses the wheel: 0 works on the flag 352 and the value 348, 1 on 353
    // and 349.
    SpurCommonNormalSearch(none, 0);
    SpurCommonNormalSearch(none, 1);
    EXPECT_FALSE(none.Flag(352));
    EXPECT_FALSE(none.Flag(353));
    EXPECT_EQ(none[348], TRMCLC_UNDEFINED);
    EXPECT_EQ(none[349], 0.0);

    // No roller between two neighbours: the flag is false and the dimension keeps its value.
    SpurValues rollers = g;
    // Equal limits leave no room for a contact point, and 12.5 is a marker that a failed search
    // must not overwrite.
    rollers[318] = rollers[316] = g[361];
    rollers[367] = 12.5;
    SpurRollerSearch(rollers, 0);
    EXPECT_FALSE(rollers.Flag(363));
    EXPECT_EQ(rollers[367], 12.5);

    // A roller found after moving up the table.
    SpurValues up = g;
    // Puts the lower limit just above the contact of the roller found before, so that roller no
    // longer fits and a larger one has to be tried.
    up[318] = g[361] + 0.01;
    SpurRollerSearch(up, 0);
    if (up.Flag(363)) {
        EXPECT_GT(up[358], g[358]);
    }
}

TEST_F(Calculators, SpurCheckRestartEntries) {
    ITmGearCalculator* calculator = Make(CreateSpurGearTest);
    ASSERT_EQ(calculator->Calculate(0), S_OK);
    const std::vector<std::string> full = Snapshot(calculator);

    // An edited W1 limit: only the mean-normal limits of the pinion are set again.
    Set(calculator, 376, -1.0);
    // A marker that the restart must replace, while the edited -1 in 376 has to stay.
    Set(calculator, 383, 5.0);
    ASSERT_EQ(calculator->Calculate(376), S_OK);
    EXPECT_EQ(Number(calculator, 376), -1.0);
    EXPECT_NE(Number(calculator, 383), 5.0);

    // An edited M1 limit: only the gear's roller limits follow.
    Set(calculator, 387, 7.0);
    // A marker on the pinion's side, which a restart at 387 must leave alone.
    Set(calculator, 365, 3.0);
    ASSERT_EQ(calculator->Calculate(387), S_OK);
    EXPECT_EQ(Number(calculator, 387), 7.0);
    EXPECT_EQ(Number(calculator, 365), 3.0);

    // An edited accuracy degree: forces onwards, not the full grade.
    const std::string fullGrade = Display(calculator, kSpFullAcc);
    EXPECT_EQ(fullGrade, "9-7-7-B");  // the kinematic degree follows the low speed
    // The restart uses the edited degree for the forces, giving 1 in 108, but the full grade was
    // settled earlier in the chain and keeps its text.
    Set(calculator, 83, 7.0);
    ASSERT_EQ(calculator->Calculate(83), S_OK);
    EXPECT_EQ(Number(calculator, 108), 1.0);
    EXPECT_EQ(Display(calculator, kSpFullAcc), fullGrade);

    // An input id runs no step; a pinion of no teeth is refused all the same.
    Set(calculator, kSpZ1, 0.0);
    EXPECT_EQ(calculator->Calculate(kSpZ1), TRM_E_CANNOT_MESH);
    EXPECT_EQ(calculator->Calculate(0), TRM_E_CANNOT_MESH);
    EXPECT_NE(Snapshot(calculator), full);
}

}  // namespace
}  // namespace involca::test
