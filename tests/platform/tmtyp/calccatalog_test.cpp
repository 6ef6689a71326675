// The calculation catalogue starts a registered calculator on request: created by its class
// through the object manager, then run; failures of creation reach the caller. Analyses are
// calculators kept in the document, listed through class filters, run by the wizard and saved
// with the document.
#include <gtest/gtest.h>

#include <cstring>

#include "reload.h"
#include "tmtyp/calccatalog.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/stream.h"
#include "tmtyp/testfixture.h"
#include "win/eventlog.h"

namespace {

// Drives the analysis manager with a fake calculator that logs its calls and returns an answer set
// by the test. The fixture registers the classes first, then three catalogue entries: one that
// works, one whose class makes a plain object and one whose class is unknown. Analyses live in the
// active document and are found again by the id that addAnalysis hands back, so tests that reload
// or drop the document must also switch the active one. The event log and the calculator's answer
// are shared between tests, and SetUp resets both.
inline constexpr CLSID kTestCalculatorClass = trmMakeClassId(0x71, 0x0099);
inline constexpr CLSID kNotCalculatorClass = trmMakeClassId(0x72, 0x0099);
inline constexpr CLSID kUnknownClass = trmMakeClassId(0x73, 0x0099);
inline constexpr CLSID kOtherCalculatorClass = trmMakeClassId(0x74, 0x0099);

// Its whole content is one name, which parameter 1001 reads and writes, Run replaces with "run"
// and Load and Save stream. The name therefore tells which object came back and whether it was
// run.
class TestCalculator final : public ITmCalculator {
public:
    explicit TestCalculator(const CLSID& classId = kTestCalculatorClass) : m_class(classId) {
        // Makes the object answer for the calculator interface. A plain ITmObject lacks this entry
        // and is refused with E_NOINTERFACE.
        addInterface(IID_ITmCalculator, static_cast<ITmCalculator*>(this));
    }

    const CLSID* getClassID() override { return &m_class; }

    HRESULT Run(HWND parent) override {
        trm::LogEvent("testcalc", parent ? "Run with parent" : "Run");
        // Set whatever the answer is, so the name marks that Run happened, not that it succeeded.
        m_name = u"run";
        return gRunAnswer;
    }
    HRESULT Edit(HWND) override {
        trm::LogEvent("testcalc", "Edit");
        return S_OK;
    }
    HRESULT Load(ITrmStream* stream) override { return stream->readString(m_name); }
    HRESULT Save(ITrmStream* stream) override { return stream->writeString(m_name); }
    HRESULT SetParamByKey(const TRMVariant&, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT SetParam(const TRMVariant& value, INT id) override {
        if (id != 1001)
            return E_INVALIDARG;
        m_name = value.ToText();
        return S_OK;
    }
    HRESULT GetParamByKey(TRMVariant&, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT GetParam(TRMVariant& value, INT id) override {
        if (id != 1001)
            return E_INVALIDARG;
        value.SetText(m_name);
        return S_OK;
    }
    void GetReportValues(ITmReportDictionary** dictionary) override { *dictionary = nullptr; }
    bool IsAvailable() override { return true; }

    // Objects made here report kTestCalculatorClass even when this factory is registered under
    // another class id.
    static HRESULT Create(ITmObject** out) {
        *out = new TestCalculator;
        return S_OK;
    }

    // The sign bit is clear, so SUCCEEDED accepts this value although it is not S_OK. That shows
    // the manager hands the answer back unchanged rather than reducing it to S_OK.
    static inline HRESULT gRunAnswer = static_cast<HRESULT>(0x4BA04);

private:
    CLSID m_class;
    TrmStringW m_name;
};

HRESULT CreatePlainObject(ITmObject** out) {
    *out = new ITmObject;
    return S_OK;
}

// Copies the bit pattern into a double. A cast would convert the number instead and give different
// bits from those the log prints.
double IdOf(std::uint64_t bits) {
    double id = 0;
    std::memcpy(&id, &bits, sizeof id);
    return id;
}

class CalcCatalogTest : public trm::test::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        TestCalculator::gRunAnswer = static_cast<HRESULT>(0x4BA04);
        gpTmObjManager->registerClass(kTestCalculatorClass, &TestCalculator::Create, nullptr, -1, nullptr, 0);
        gpTmObjManager->registerClass(kNotCalculatorClass, &CreatePlainObject, nullptr, -1, nullptr, 0);
        // m_object keeps the manager alive; m_manager is only a plain pointer to the same object
        // and must not be released.
        m_object = gpTmObjManager->createObject(CLSID_TmAnalysisManager);
        m_manager = dynamic_cast<ITmAnalysisManager*>(m_object.Get());
        ASSERT_NE(m_manager, nullptr);
        m_manager->registerCalculator(u"Gears", u"Spur check", IdOf(0x52DDAFC1E7D12E47ull), kTestCalculatorClass);
        // With no name, this entry can be reached only by its id.
        m_manager->registerCalculator(nullptr, nullptr, IdOf(0x1111), kNotCalculatorClass);
        m_manager->registerCalculator(nullptr, u"Lost", IdOf(0x2222), kUnknownClass);
        // Comes last, so that events from the set-up don't appear in the logs the tests compare.
        trm::ClearEvents();
    }

    // A new calculator of the test class named `name`.
    TComPtr<ITmObject> NewCalculator(LPCWSTR name) {
        TComPtr<ITmObject> object = gpTmObjManager->createObject(kTestCalculatorClass);
        // The name goes in through parameter 1001, the same one NameOf reads.
        dynamic_cast<ITmCalculator*>(object.Get())->SetParam(TRMVariant(name), 1001);
        return object;
    }

    // Looks the analysis up in the active document and returns its calculator's name, or "none"
    // when the lookup fails. getAnalysis hands over a reference, which is released here.
    TrmStringW NameOf(const trmWorkID& id) {
        ITmCalculator* calculator = nullptr;
        if (FAILED(m_manager->getAnalysis(&calculator, id)))
            return u"none";
        TRMVariant name;
        calculator->GetParam(name, 1001);
        calculator->Release();
        return name.ToText();
    }

    TComPtr<ITmObject> m_object;
    ITmAnalysisManager* m_manager = nullptr;
};

TEST_F(CalcCatalogTest, RunsARegisteredCalculatorByNameOrIdAndHandsBackItsAnswer) {
    EXPECT_EQ(m_manager->runCalculator(u"Spur check", nullptr), static_cast<HRESULT>(0x4BA04));
    // The handle is never used as a window; the fake only checks that it is not null and logs "Run
    // with parent".
    EXPECT_EQ(trm::RunCalculatorByName(u"Spur check", reinterpret_cast<HWND>(1)), static_cast<HRESULT>(0x4BA04));
    EXPECT_EQ(m_manager->runCalculator(IdOf(0x52DDAFC1E7D12E47ull), nullptr), static_cast<HRESULT>(0x4BA04));

    // All three starts log the same id, including the two made by name, so a name is resolved to
    // its entry's id before the run is logged.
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
    // Entries that can't be found give E_INVALIDARG. The cases after them are found but fail
    // later: "Lost" at its unregistered class, 0x1111 at the missing calculator interface.
    EXPECT_EQ(m_manager->runCalculator(u"Bevel", nullptr), E_INVALIDARG);
    EXPECT_EQ(m_manager->runCalculator(static_cast<LPCWSTR>(nullptr), nullptr), E_INVALIDARG);
    EXPECT_EQ(m_manager->runCalculator(IdOf(0x3333), nullptr), E_INVALIDARG);
    EXPECT_EQ(m_manager->runCalculator(u"Lost", nullptr), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(m_manager->runCalculator(IdOf(0x1111), nullptr), E_NOINTERFACE);
    // Makes the next object creation fail, so an entry that normally starts now reports
    // E_OUTOFMEMORY.
    trm::FailNthObjectCreation(1);
    EXPECT_EQ(m_manager->runCalculator(u"Spur check", nullptr), E_OUTOFMEMORY);
    // None of the refusals got as far as running the calculator.
    EXPECT_TRUE(trm::EventsOf("testcalc").empty());
}

TEST_F(CalcCatalogTest, HandsOutACalculatorForTheCallerToDrive) {
    ITmCalculator* calculator = nullptr;
    // Creates the calculator without running it. The caller owns the reference and must release
    // it.
    ASSERT_EQ(m_manager->createCalculator(IdOf(0x52DDAFC1E7D12E47ull), &calculator), S_OK);
    ASSERT_NE(calculator, nullptr);
    EXPECT_TRUE(calculator->IsAvailable());
    calculator->Release();
    EXPECT_EQ(m_manager->createCalculator(IdOf(0x1111), &calculator), E_NOINTERFACE);
    // The pointer still held the released calculator's address before the failed call, so null
    // here shows that a failure clears the output.
    EXPECT_EQ(calculator, nullptr);
    EXPECT_EQ(m_manager->createCalculator(IdOf(0x1111), nullptr), E_POINTER);
}

TEST_F(CalcCatalogTest, AnalysesAreKeptInTheDocumentAndListedThroughTheFilters) {
    // The class now makes calculators, but they would still report kTestCalculatorClass. Filtering
    // on this id therefore matches neither analysis.
    gpTmObjManager->registerClass(kNotCalculatorClass, &TestCalculator::Create, nullptr, -1, nullptr, 0);
    TComPtr<ITmObject> first = NewCalculator(u"first");
    TComPtr<ITmObject> other = NewCalculator(u"other");
    trmWorkID firstId;
    trmWorkID otherId;
    // A null id asks for a new analysis, and the call writes the new id back.
    ASSERT_EQ(m_manager->addAnalysis(dynamic_cast<ITmCalculator*>(first.Get()), firstId), S_OK);
    ASSERT_EQ(m_manager->addAnalysis(dynamic_cast<ITmCalculator*>(other.Get()), otherId), S_OK);
    EXPECT_FALSE(firstId.IsNull());
    EXPECT_NE(firstId, otherId);

    trmWorkIDArray ids;
    EXPECT_EQ(m_manager->getAnalysisIds(ids), S_OK);
    EXPECT_EQ(ids.GetSize(), 2);  // no filter: every analysis
    m_manager->addClassFilter(kNotCalculatorClass, 1);
    m_manager->getAnalysisIds(ids);
    EXPECT_EQ(ids.GetSize(), 0);  // both are of the test class
    // Filters add up: the earlier one stays, and an analysis is listed if its class matches
    // either. The list keeps the order of adding, so "first" is at index 0.
    m_manager->addClassFilter(kTestCalculatorClass, 1);
    m_manager->getAnalysisIds(ids);
    ASSERT_EQ(ids.GetSize(), 2);
    EXPECT_EQ(NameOf(ids.ElementAt(0)), u"first");

    // Adding under an existing id replaces that analysis's calculator.
    TComPtr<ITmObject> replacement = NewCalculator(u"replaced");
    ASSERT_EQ(m_manager->addAnalysis(dynamic_cast<ITmCalculator*>(replacement.Get()), firstId), S_OK);
    EXPECT_EQ(NameOf(firstId), u"replaced");
    // A null id finds no analysis.
    EXPECT_EQ(NameOf(trmWorkID()), u"none");
    // A calculator of another class under that id is added beside it.
    gpTmObjManager->registerClass(
        kOtherCalculatorClass,
        [](ITmObject** out) {
            *out = new TestCalculator(kOtherCalculatorClass);
            return S_OK;
        },
        nullptr, -1, nullptr, 0);
    TComPtr<ITmObject> beside = gpTmObjManager->createObject(kOtherCalculatorClass);
    dynamic_cast<ITmCalculator*>(beside.Get())->SetParam(TRMVariant(u"beside"), 1001);
    // Passed as a copy because addAnalysis overwrites the id when it adds beside, and firstId is
    // still needed for the checks below.
    trmWorkID besideId = firstId;
    ASSERT_EQ(m_manager->addAnalysis(dynamic_cast<ITmCalculator*>(beside.Get()), besideId), S_OK);
    EXPECT_NE(besideId, firstId);
    EXPECT_EQ(NameOf(firstId), u"replaced");
    EXPECT_EQ(NameOf(besideId), u"beside");

    // The analyses are saved with the document and come back with their calculators.
    TComPtr<ITmDocument> loaded;
    ASSERT_EQ(ReloadDocument(Document(), loaded), S_OK);
    // Lookups go to the active document, so the reloaded copy must be made active before its
    // analyses can be read.
    gpTmDocManager->setActiveDocument(loaded.Get());
    EXPECT_EQ(NameOf(firstId), u"replaced");
    EXPECT_EQ(NameOf(otherId), u"other");

    gpTmDocManager->setActiveDocument(nullptr);
    trmWorkID none;
    // With no active document there is nowhere to keep an analysis.
    EXPECT_EQ(m_manager->addAnalysis(dynamic_cast<ITmCalculator*>(first.Get()), none), E_FAIL);
}

TEST_F(CalcCatalogTest, WizardEditsAnAnalysisOrAddsTheNewOneThePersonFinished) {
    trmWorkID id;
    // An empty filter list lets getAnalysisIds show everything, but it gives the wizard nothing to
    // create.
    EXPECT_EQ(m_manager->runWizard(id, nullptr), E_FAIL);  // no class to offer
    m_manager->addClassFilter(kTestCalculatorClass, 1);

    // Any answer from Run other than S_OK counts as not finished: the new calculator is dropped,
    // the id stays null and the caller gets the answer.
    EXPECT_EQ(m_manager->runWizard(id, nullptr), static_cast<HRESULT>(0x4BA04));  // not finished
    EXPECT_TRUE(id.IsNull());
    TestCalculator::gRunAnswer = S_OK;
    ASSERT_EQ(m_manager->runWizard(id, nullptr), S_OK);
    ASSERT_FALSE(id.IsNull());
    // The stored analysis is the very object that was run, since only Run sets this name.
    EXPECT_EQ(NameOf(id), u"run");

    const trmWorkID kept = id;
    // The id now names an analysis, so the wizard calls Edit on it and adds nothing.
    EXPECT_EQ(m_manager->runWizard(id, nullptr), S_OK);
    EXPECT_EQ(id, kept);
    // The first wizard call, without a class, reached no calculator and so left no event.
    EXPECT_EQ(trm::EventsOf("testcalc"), (std::vector<std::string>{"Run", "Run", "Edit"}));
}

TEST_F(CalcCatalogTest, ReportDictionaryKeepsTheFirstOrderAndShowsItsLines) {
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmReportDictionary);
    auto* report = dynamic_cast<ITmReportDictionary*>(object.Get());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->showReport(nullptr, 0, 0), S_FALSE);  // nothing to show
    report->setValue(u"trm_z1", u"20");
    report->setValue(u"trm_m", u"2.5");
    // Setting a known key again replaces its text but keeps its place: the count stays 2 and index
    // 0 now reads "21".
    report->setValue(u"trm_z1", u"21");
    ASSERT_EQ(report->getCount(), 2);
    TrmStringW key;
    TrmStringW text;
    report->getAt(0, key, text);
    EXPECT_EQ(key, u"trm_z1");
    EXPECT_EQ(text, u"21");

    // The answer has to be scripted before the report is shown. It names a line in the form of
    // key, colon and text.
    Script("answer \"trm_m: 2.5\" ok");
    EXPECT_EQ(report->showReport(nullptr, 0, 0), S_OK);
    // The first number logged is the count of entries: 0 for the empty report, then 2.
    EXPECT_EQ(trm::EventsOf("calccatalog"), (std::vector<std::string>{"showReport 0 0 0", "showReport 2 0 0"}));
}

}  // namespace
