// The route display settings reloaded from the default parameters, the numbered file names of
// bend sub-assemblies (taken names, names that exist but cannot be opened, document paths that
// name no folder, sub-folders that climb out).
#include <filesystem>
#include <fstream>

#include "fittings/fitsettings.h"
#include "pipe/pipe_test_support.h"
#include "route/pipeoptions.h"
#include "tmtyp/defparams.h"
#include "win/files.h"

namespace {

namespace fs = std::filesystem;

class RouteSettingsTest : public pipetest::PipeTest {
protected:
    void SetUp() override {
        PipeTest::SetUp();
        m_saved = gRouteDisplay;
        m_savedOptions = gPipeOptions;
    }
    void TearDown() override {
        gRouteDisplay = m_saved;
        gPipeOptions = m_savedOptions;
        PipeTest::TearDown();
    }

    // Puts the active document into the test's folder and names the sub-assembly folder.
    void PlaceDocument(const char16_t* subFolder) {
        Document()->setPath(TrmStringW(trm::ToWindowsPath(TempDir() + "/doc.tmd").c_str()));
        gpTmDefParamManager->setValue(kSubAssemblyFolderParam, TRMVariant(TrmStringW(subFolder)));
    }

    RouteDisplaySettings m_saved;
    PipeOptions m_savedOptions;
};

TEST_F(RouteSettingsTest, ReloadReportsChangesOfTheTwelveOnly) {
    for (INT i = 0; i < kRouteDisplayCount; ++i)
        gRouteDisplay.values[i] = 7;
    gpTmDefParamManager->setValue(16012, TRMVariant(0x123456));
    gpTmDefParamManager->setValue(kOptRouteTextHeight, TRMVariant(7));
    EXPECT_TRUE(ReloadRouteSettings());
    EXPECT_EQ(gRouteDisplay.Get(16012), 0x123456);
    EXPECT_EQ(gRouteDisplay.Get(16010), 7);  // unreadable: kept
    EXPECT_FALSE(ReloadRouteSettings());

    gpTmDefParamManager->setValue(kOptRouteLengthStep, TRMVariant(5.0));
    gpTmDefParamManager->setValue(kOptRouteLengthStepOn, TRMVariant(true));
    EXPECT_FALSE(ReloadRouteSettings());
    EXPECT_EQ(gPipeOptions.routeLengthStep, 5.0);
    EXPECT_TRUE(gPipeOptions.routeLengthStepOn);
}

TEST_F(RouteSettingsTest, NumberedFileNameSkipsTakenAndUnopenableNames) {
    PlaceDocument(u"Bends");
    TrmStringW name = u"stale";
    ASSERT_TRUE(MakeNumberedFileName(u"bend", u"dwg", name));
    EXPECT_EQ(name, u"bend_001.dwg");
    const fs::path folder = fs::path(TempDir()) / "Bends";
    EXPECT_TRUE(fs::is_directory(folder));

    std::ofstream(folder / "bend_001.dwg") << "taken";
    ASSERT_TRUE(MakeNumberedFileName(u"bend", u"dwg", name));
    EXPECT_EQ(name, u"bend_002.dwg");
    // A name that exists but cannot be opened is not free: its content would be lost.
    fs::create_directory(folder / "bend_002.dwg");
    ASSERT_TRUE(MakeNumberedFileName(u"bend", u"dwg", name));
    EXPECT_EQ(name, u"bend_003.dwg");
}

TEST_F(RouteSettingsTest, NumberedFileNameRefusesPathsOutsideTheDocumentFolder) {
    TrmStringW name = u"stale";
    EXPECT_FALSE(MakeNumberedFileName(u"bend", u"dwg", name));  // never saved
    EXPECT_TRUE(name.IsEmpty());

    // A path that names no folder is not taken as one.
    Document()->setPath(u"doc.tmd");
    gpTmDefParamManager->setValue(kSubAssemblyFolderParam, TRMVariant(TrmStringW(u"Bends")));
    EXPECT_FALSE(MakeNumberedFileName(u"bend", u"dwg", name));
    EXPECT_FALSE(fs::exists("doc.tmd"));

    for (const char16_t* subFolder : {u"..", u"..\\outside", u"a/../../b"}) {
        PlaceDocument(subFolder);
        EXPECT_FALSE(MakeNumberedFileName(u"bend", u"dwg", name));
    }
    EXPECT_FALSE(fs::exists(fs::path(TempDir()).parent_path() / "outside"));
}

}  // namespace
