/*
 * Stands in for Bomsheet.dll inside the test program by registering a table of exports under that
 * module name. Styles, records and the main format come from the library's own functions, while
 * the two dialog exports forward to replaceable global hooks, so a test decides what the user
 * would have answered. The fixture builds specifications on top of this and keeps each one it
 * makes in a list, which teardown releases.
 */
#include "bomsheettest.h"

#include "specification/mainformat.h"
#include "specification/stylestorage.h"
#include "win/module.h"
#include "win/resource.h"

extern "C" const trm::ResourceTable* TrmModuleResources();

namespace bomsheet::test {

std::function<INT(CSpecification*, SpcEditorParams*, ISpcDlgReactor*)> gEditBomsheet;
std::function<BOOL(CSpecification*, INT*, INT*)> gSelectPositionRecord;

namespace {

int gAnchor;

ISpecificationStyle* CreateSpcStyleForTest() { return NewSpcStyle(); }
ISpecificationStyle* LoadStyleForTest(LPCWSTR name) { return LoadStoredStyle(name); }
CRecord* CreateSpcRecordForTest() { return NewSpcRecord(); }
INT EditBomsheetForTest(CSpecification* specification, SpcEditorParams* params, ISpcDlgReactor* reactor) {
    return gEditBomsheet ? gEditBomsheet(specification, params, reactor) : 0;
}

ITmFormat* GetMainFormatForTest() {
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
    return document ? GetMainFormat(document, nullptr) : nullptr;
}

BOOL SelectPositionRecordForTest(CSpecification* specification, INT* record, INT* performance) {
    return gSelectPositionRecord ? gSelectPositionRecord(specification, record, performance) : FALSE;
}

}  // namespace

void RegisterBomsheetModule() {
    // The static's initializer runs once per process, so every test's SetUp may call this without
    // registering the module again.
    static const bool registered = [] {
        trm::RegisterPlatformModule(u"Bomsheet.dll", &gAnchor,
                                    {{"CreateSpcStyle", 0, reinterpret_cast<void*>(&CreateSpcStyleForTest)},
                                     {"LoadStyle", 0, reinterpret_cast<void*>(&LoadStyleForTest)},
                                     {"CreateSpcRecord", 0, reinterpret_cast<void*>(&CreateSpcRecordForTest)},
                                     {"EditBomsheet", 0, reinterpret_cast<void*>(&EditBomsheetForTest)},
                                     {"SelectPositionRecordFromDlg", 0, reinterpret_cast<void*>(&SelectPositionRecordForTest)},
                                     {"GetMainFormat", 0, reinterpret_cast<void*>(&GetMainFormatForTest)}});
        trm::RegisterModuleResources(u"Bomsheet.dll", TrmModuleResources());
        return true;
    }();
    (void)registered;
}

CSpecification* SpecTest::NewSpec(INT type) {
    auto* spec = new CSpecification;
    // A failed expectation does not return, so the specification still reaches the list and is
    // released at teardown.
    EXPECT_EQ(spec->CreateDefaultStyle(type), 1);
    m_specs.push_back(spec);
    return spec;
}

INT SpecTest::Add(CSpecification* spec, std::initializer_list<std::pair<INT, TRMVariant>> fields) {
    const INT id = spec->AddRecord(-1);
    for (const auto& [field, value] : fields)
        spec->GetRecord(id)->SetField(field, value);
    return id;
}

TRMVariant SpecTest::Get(CSpecification* spec, INT id, INT field) {
    TRMVariant value;
    spec->GetRecord(id)->GetField(field, value);
    return value;
}

// The hooks are globals: one left set would answer in the next test with captures that may be
// gone. The specifications go before the base fixture tears down.
void SpecTest::TearDown() {
    gEditBomsheet = nullptr;
    gSelectPositionRecord = nullptr;
    for (CSpecification* spec : m_specs)
        spec->Release();
    DocumentTest::TearDown();
}

}  // namespace bomsheet::test
