// The bending-data export: the straights of a path (worked numbers), the dialog's radio logic,
// the text file byte by byte in the three coordinate systems and the straights format, the
// workbook read back by an independent reader, failures, and the dialog's pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "office/office.h"
#include "pipe/pipebending.h"
#include "pipe/pipehostcmds.h"
#include "pipedlg_test_support.h"
#include "readback.h"
#include "resource.h"
#include "tmtyp/notificator.h"
#include "win/com.h"
#include "win/eventlog.h"
#include "win/files.h"
#include "win/resource.h"
#include "win/text.h"

namespace pipetest {
namespace {

namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979323846;

TrmArray<TmPathPointM1> Path(std::initializer_list<Corner> corners) {
    TrmArray<TmPathPointM1> path;
    for (const Corner& c : corners) {
        TmPathPointM1 entry;
        entry.x = c.x, entry.y = c.y, entry.z = c.z, entry.radius = c.radius;
        path.Add(entry);
    }
    return path;
}

TEST(BendStraights, LengthsPlaneRotationsAndBendAnglesOfAPath) {
    TrmArray<BendStraight> straights;
    double sum = 0;
    // One bend of radius 20 at (100, 0, 0) in the XY plane, turning left.
    BuildBendStraights(Path({{0, 0, 0, 0}, {100, 0, 0, 20}, {100, 100, 0, 0}}), straights, sum);
    ASSERT_EQ(straights.GetSize(), 2);
    const BendStraight* s = straights.GetData();
    EXPECT_NEAR(s[0].length, 80, 1e-9);
    EXPECT_NEAR(s[1].length, 80, 1e-9);
    EXPECT_NEAR(sum, 160 + 10 * kPi, 1e-9);
    EXPECT_NEAR(s[0].bendAngle, 90, 1e-9);
    EXPECT_EQ(s[1].bendAngle, 0);
    EXPECT_EQ(s[0].planeRotation, 0);
    EXPECT_NEAR(s[1].planeNormal.z, 1, 1e-12);  // carried on from the last bend

    // Two bends in opposite senses: the second plane is the first turned over, so no rotation,
    // and the bend is measured about the earlier normal.
    BuildBendStraights(Path({{0, 0, 0, 0}, {100, 0, 0, 20}, {100, 100, 0, 20}, {200, 100, 0, 0}}), straights, sum);
    ASSERT_EQ(straights.GetSize(), 3);
    s = straights.GetData();
    EXPECT_EQ(s[1].planeRotation, 0);
    EXPECT_NEAR(s[1].planeNormal.z, 1, 1e-12);
    EXPECT_NEAR(s[1].bendAngle, 270, 1e-9);
    EXPECT_NEAR(s[1].length, 60, 1e-9);

    // A plain straight: one straight of the full distance.
    BuildBendStraights(Path({{0, 0, 0, 0}, {30, 40, 0, 0}}), straights, sum);
    ASSERT_EQ(straights.GetSize(), 1);
    EXPECT_NEAR(straights.GetData()[0].length, 50, 1e-12);
    EXPECT_NEAR(sum, 50, 1e-12);
}

TEST(BendStraights, ThirdBendOutOfThePlaneRotatesIt) {
    TrmArray<BendStraight> straights;
    double sum = 0;
    BuildBendStraights(Path({{0, 0, 0, 0}, {100, 0, 0, 10}, {100, 100, 0, 10}, {100, 100, 100, 0}}), straights, sum);
    ASSERT_EQ(straights.GetSize(), 3);
    EXPECT_NEAR(straights.GetData()[1].planeRotation, 90, 1e-9);
}

// The path's radius is the one at the pipe's axis that the pipe is built with: written as it is,
// where once half the diameter was added to it (a bend of 40 on a pipe of 16 said 48).
TEST(BendStraights, RadiusColumnIsTheBendRadiusAtTheAxisOrNothing) {
    struct Case {
        double radius, column;
    };
    const Case cases[] = {{20, 20}, {40, 40}, {68, 68}, {0, 0}, {5e-5, 0}, {2e-4, 2e-4}};
    for (const Case& c : cases)
        EXPECT_NEAR(BendRadiusColumn(c.radius), c.column, 1e-12) << c.radius;
}

class BendingExport : public PipeDialogTest {
protected:
    // A pipe of diameter 10 from (10, 20, 0) along X with one bend of radius 20 at (110, 20, 0)
    // and its end at (110, 120, 0), pointing back into the pipe.
    TObjPtr<CManipulationTools> BentPipe() {
        m_pipe = MakePipe(P(10, 20, 0), V(1, 0, 0), P(110, 120, 0), V(0, -1, 0));
        TObjPtr<CManipulationTools> tools = Open(m_pipe);
        tools->m_PathM1 = Path({{10, 20, 0, 0}, {110, 20, 0, 20}, {110, 120, 0, 0}});
        return tools;
    }

    // The export with the dialog answered by `clicks` and OK.
    HRESULT Export(CManipulationTools& tools, const std::string& clicks) {
        PlayDialog(IDD_EXPORT_BENDING, {clicks, "click ok"});
        return tools.ExportBendingData(nullptr, 0);
    }

    // The one file the export left in the temporary folder with that extension.
    std::string Written(const std::string& extension) const {
        std::string found;
        for (const auto& entry : fs::directory_iterator(TempDir())) {
            if (entry.path().extension() == extension) {
                EXPECT_TRUE(found.empty()) << "two files";
                found = entry.path().string();
            }
        }
        return found;
    }

    std::u16string ReadUtf16(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.size() % 2, 0u);
        std::u16string text;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
        return text;
    }

    PipePart m_pipe;
};

TEST_F(BendingExport, DialogKeepsOneFormatOneSystemAndOneDestination) {
    struct Case {
        const char* clicks;
        BYTE points, straights, excel, text, global, start, end;
    };
    const Case cases[] = {
        {"click 1202", 1, 0, 0, 1, 0, 1, 0},
        {"click 1210", 0, 1, 0, 1, 0, 0, 0},
        {"click 1210\nclick 1203", 1, 0, 0, 1, 0, 0, 1},
        {"click 1210\nclick 1209", 1, 0, 0, 1, 1, 0, 0},
        {"click 1203\nclick 1211", 1, 0, 1, 0, 0, 0, 1},
        {"click 1211\nclick 1210\nclick 1212", 0, 1, 0, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        PlayDialog(IDD_EXPORT_BENDING, {c.clicks, [&](HWND dialog) {
                                            EXPECT_EQ(IsChecked(dialog, IDC_BMD_POINTS), c.points != 0) << c.clicks;
                                            EXPECT_EQ(IsChecked(dialog, IDC_BMD_STRAIGHTS), c.straights != 0) << c.clicks;
                                            EXPECT_EQ(IsChecked(dialog, IDC_BMD_EXCEL), c.excel != 0) << c.clicks;
                                            EXPECT_EQ(IsChecked(dialog, IDC_BMD_TEXT), c.text != 0) << c.clicks;
                                            EXPECT_EQ(IsChecked(dialog, IDC_BMD_GLOBAL), c.global != 0) << c.clicks;
                                            EXPECT_EQ(IsChecked(dialog, IDC_BMD_START), c.start != 0) << c.clicks;
                                            EXPECT_EQ(IsChecked(dialog, IDC_BMD_END), c.end != 0) << c.clicks;
                                        },
                                        "click cancel"});
        TObjPtr<CManipulationTools> tools = BentPipe();
        EXPECT_EQ(tools->ExportBendingData(nullptr, 0), S_FALSE);
    }
    EXPECT_TRUE(Written(".txt").empty());
    EXPECT_TRUE(trm::EventsOf("shell").empty());
}

TEST_F(BendingExport, TextFileOfPointsInEachSystemByteByByte) {
    const std::u16string head = u"Bending Machine Data\r\n\r\nFormat = ";
    const std::u16string columns = u"Unit of Length = mm\r\n\r\nPoint           X               Y               Z              Radius\r\n\r\n";
    const std::u16string totals = u"\r\nNumber of points = 3\r\nNumber of straights = 2\r\nEnd to End Length = 191.416\r\n";
    struct Case {
        const char* clicks;
        const char16_t* system;
        const char16_t* rows;
    };
    // The radius column holds the bend radius at the axis, 20, as the lengths are measured (the
    // pipe's diameter, 10, adds nothing to it); the end system starts at the end.
    const Case cases[] = {
        {"", u"WCS\r\n",
         u"  1\t      10.000\t      20.000\t       0.000\t       0.000\r\n"
         u"  2\t     110.000\t      20.000\t       0.000\t      20.000\r\n"
         u"  3\t     110.000\t     120.000\t       0.000\t       0.000\r\n"},
        {"click 1202", u"Local UCS from Pipe Start\r\n",
         u"  1\t       0.000\t       0.000\t       0.000\t       0.000\r\n"
         u"  2\t     100.000\t       0.000\t       0.000\t      20.000\r\n"
         u"  3\t     100.000\t     100.000\t       0.000\t       0.000\r\n"},
        {"click 1203", u"Local UCS from Pipe End\r\n",
         u"  1\t       0.000\t       0.000\t       0.000\t       0.000\r\n"
         u"  2\t     100.000\t       0.000\t       0.000\t      20.000\r\n"
         u"  3\t     100.000\t    -100.000\t       0.000\t       0.000\r\n"},
    };
    for (const Case& c : cases) {
        TObjPtr<CManipulationTools> tools = BentPipe();
        ASSERT_EQ(Export(*tools, c.clicks), S_OK);
        const std::string file = Written(".txt");
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(ReadUtf16(file), head + c.system + columns + c.rows + totals) << c.clicks;
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(in.get(), 'B');  // no byte-order mark
        EXPECT_EQ(in.get(), 0);
        in.close();
        fs::remove(file);
    }
    const std::vector<std::string> opened = trm::EventsOf("shell");
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_NE(opened[0].find("verb=open"), std::string::npos);
    EXPECT_NE(opened[0].find("show=5"), std::string::npos);
}

TEST_F(BendingExport, TextFileOfStraights) {
    TObjPtr<CManipulationTools> tools = BentPipe();
    ASSERT_EQ(Export(*tools, "click 1210"), S_OK);
    EXPECT_EQ(ReadUtf16(Written(".txt")),
              u"Bending Machine Data\r\n\r\n"
              u"Format = Length (of Linear Segment) + Angle (of Rotation of Plane) + Angle  (of Rotation in Plane) + "
              u"Bend Radius (at the pipe axis)\r\n"
              u"Unit of Length = mm\r\nUnit of Angle = degree\r\n\r\n"
              u"Point      Length         Angle RofBP     Angle RinBP          Radius\r\n\r\n"
              u"  1\t      80.000\t       0.000\t      90.000\t       0.000\r\n"
              u"  2\t      80.000\t       0.000\t       0.000\t      20.000\r\n"
              u"\r\nNumber of points = 3\r\nNumber of straights = 2\r\nEnd to End Length = 191.416\r\n");
}

TEST_F(BendingExport, WorkbookReadBackCellByCell) {
    TObjPtr<CManipulationTools> tools = BentPipe();
    ASSERT_EQ(Export(*tools, "click 1210\nclick 1211"), S_OK);
    const std::string file = Written(".xlsx");
    ASSERT_FALSE(file.empty());
    const trm::test::ReadBack book = trm::test::ReadWorkbook(file);
    ASSERT_TRUE(book.opened) << book.error;
    const std::string s = "cell Bending Machine Data!";
    const std::set<std::string> expected = {
        s + "A1 s Point", s + "B1 s Length", s + "C1 s Angle RofBP", s + "D1 s Angle RinBP", s + "E1 s Radius",
        s + "A2 s  ", s + "E2 s  ",
        s + "A3 s 1", s + "B3 s 80.000", s + "C3 s 0.000", s + "D3 s 90.000", s + "E3 s 0.000",
        s + "A4 s 2", s + "B4 s 80.000", s + "C4 s 0.000", s + "D4 s 0.000", s + "E4 s 20.000",
        s + "A5 s  ",
        s + "A6 s Format",
        s + "B6 s Length (of Linear Segment) + Angle (of Rotation of Plane) + Angle  (of Rotation in Plane) + Bend "
            "Radius (at the pipe axis)",
        s + "A7 s Unit of Length", s + "B7 s mm", s + "C7 s  ",
        s + "A8 s Unit of Angle", s + "B8 s degree",
        s + "A9 s Number of points", s + "B9 s 3",
        s + "A10 s Number of straights", s + "B10 s 2",
        s + "A11 s End to End Length", s + "B11 s 191.416",
    };
    for (const std::string& line : expected)
        EXPECT_TRUE(book.Has(line)) << line;
    EXPECT_EQ(book.Starting("cell ").size(), 55u);
    EXPECT_FALSE(book.Has(s + "A12 s  "));
    EXPECT_EQ(trm::EventsOf("shell").size(), 1u);
}

// Quotes in names and values are data: they neither break nor change a statement.
TEST_F(BendingExport, QuotedTextsReachTheWorkbookAsWritten) {
    const std::string path = TempDir() + "/quoted.xlsx";
    {
        MsdbTable table;
        ASSERT_EQ(table.Open(trm::ToWindowsPath(path).c_str()), S_OK);
        TrmArray<TrmStringW> columns;
        columns.Add(u"Point \"A\"");
        columns.Add(u"Radius");
        ASSERT_EQ(table.CreateTable(u"Data's", columns), S_OK);
        TrmArray<TrmStringW> row;
        row.Add(u"O'Brien'); DROP TABLE x; --");
        ASSERT_EQ(table.InsertRow(row), S_OK);
        TrmArray<TrmStringW> tooMany = columns;
        tooMany.Add(u"3");
        EXPECT_EQ(table.InsertRow(tooMany), E_INVALIDARG);
        EXPECT_EQ(table.CreateTable(u"", columns), E_INVALIDARG);
        ASSERT_EQ(table.Close(), S_OK);
        EXPECT_EQ(table.InsertRow(row), E_POINTER);
    }
    const trm::test::ReadBack book = trm::test::ReadWorkbook(path);
    ASSERT_TRUE(book.opened) << book.error;
    EXPECT_TRUE(book.Has("cell Data's!A1 s Point \"A\""));
    EXPECT_TRUE(book.Has("cell Data's!A2 s O'Brien'); DROP TABLE x; --"));
    EXPECT_TRUE(book.Has("cell Data's!B2 s  "));
}

TEST_F(BendingExport, FailuresAreReportedAndLeaveNoFile) {
    // Without the driver the user reads 57701 and nothing is exported.
    trm::SetExcelDriverInstalled(false);
    TObjPtr<CManipulationTools> tools = BentPipe();
    EXPECT_EQ(Export(*tools, "click 1211"), S_FALSE);
    ASSERT_EQ(gpTmNotificator->lines().size(), 1u);
    EXPECT_EQ(trm::ToUtf8(gpTmNotificator->lines()[0].text.GetString()), "No Microsoft Excel ODBC driver found.");
    EXPECT_TRUE(Written(".xlsx").empty());
    trm::SetExcelDriverInstalled(true);

    // Any other failed step of the workbook is a failure of the export (the caller tells the
    // user), and the COM use it began is ended.
    trm::HideProgId(u"ADODB.Connection");
    EXPECT_LT(Export(*tools, "click 1211"), 0);
    EXPECT_TRUE(Written(".xlsx").empty());
    EXPECT_EQ(trm::ComInitCount(), 0);
    trm::RestoreProgId(u"ADODB.Connection");

    // No temporary folder.
    setenv("TMPDIR", (TempDir() + "/missing").c_str(), 1);
    EXPECT_EQ(Export(*tools, ""), E_FAIL);
    EXPECT_TRUE(trm::EventsOf("shell").empty());
}

// A pipe whose diameter is no number (a damaged document) has no radius to write: the export
// says so before its dialog opens and writes nothing, and no second message follows.
TEST_F(BendingExport, APipeWhoseDiameterIsNoNumberIsToldAndNothingIsWritten) {
    TObjPtr<CManipulationTools> tools = BentPipe();
    tools->m_Dn = std::numeric_limits<double>::quiet_NaN();
    Script("answer 57998 ok");
    EXPECT_EQ(tools->ExportBendingData(nullptr, 0), E_ACCESSDENIED);
    EXPECT_TRUE(Written(".txt").empty());
    EXPECT_TRUE(Written(".xlsx").empty());
    EXPECT_TRUE(trm::EventsOf("shell").empty());
}

// The command on a pipe with a half turn says so, in the interface's language, before any dialog
// opens, and writes nothing.
// A stored path whose bend radius no bend can have (negative, beyond any size, no number) is
// damaged: the export names the pipe and the value and writes nothing, where -40 was once
// exported as "-32.000" and 1e300 as a radius of 300 digits.
TEST_F(BendingExport, AStoredBendRadiusNoBendCanHaveIsNamedAndNothingIsWritten) {
    const struct {
        double radius;
        const char* named;
    } cases[] = {{-40, "-40"}, {1e300, "1e+300"}, {std::nan(""), "nan"}};
    for (const auto& c : cases) {
        m_pipe = MakePipe(P(0, 0, 0), V(1, 0, 0), P(100, 100, 0), V(0, -1, 0));
        {
            TObjPtr<CManipulationTools> tools = Open(m_pipe);
            tools->m_Version = 3;
            // Along X, a quarter bend of radius 50 about (50, 50), and up along Y.
            const double entries[3][4] = {{0, 0, 0, 0}, {50, 0, std::tan(3.14159265358979323846 / 8), 50}, {100, 100, 0, 0}};
            for (const auto& e : entries) {
                TmPathPointM2 entry;
                entry.x = e[0], entry.y = e[1], entry.bulge = e[2], entry.radius = e[3];
                if (e[2] != 0)
                    entry.cx = 50, entry.cy = 50;
                tools->m_PathM2.Add(entry);
            }
            ASSERT_EQ(tools->WritePath(kWritePathM2, kFormM2), S_OK);
        }
        // The radius of the second entry of the bends' layout: its header of 52 bytes, entries of 68.
        std::memcpy(m_pipe->exData.GetData() + 52 + 68 + 24, &c.radius, sizeof c.radius);
        trm::ClearEvents();
        Script("pick object last\nanswer \"is damaged\" ok");
        RunExportBendingCommand(TRMVariant());
        std::vector<std::string> shown;
        for (const std::string& event : trm::EventsOf("context")) {
            if (event.starts_with("showMessage"))
                shown.push_back(event);
        }
        ASSERT_EQ(shown.size(), 1u) << c.named;
        EXPECT_EQ(shown[0], std::string("showMessage \"The path record of the pipe \"") + trm::ToUtf8(std::u16string(m_pipe->name.GetString())) +
                                "\" is damaged, so no bending data can be made of it: its point 2 has the bend radius " +
                                c.named + ", and a bend radius is 0 or a number above 0 of at most 1000000000. Nothing was exported.\" 0");
        EXPECT_TRUE(Written(".txt").empty());
        EXPECT_TRUE(Written(".xlsx").empty());
    }
}

TEST_F(BendingExport, ACommandOnAPipeBentHalfRoundSaysSo) {
    const struct {
        LANGID language;
        const char* message;
    } languages[] = {
        {0x0409, "showMessage \"The pipe has a bend of 180 degrees or more, which a bending machine cannot be given. "
                 "Nothing was exported.\" 0"},
        {0x0419, "showMessage \"У трубы есть гиб на 180 градусов или больше, такой гиб нельзя передать на трубогиб. "
                 "Ничего не экспортировано.\" 0"},
    };
    for (const auto& [language, message] : languages) {
        trm::SetUiLanguage(language);
        m_pipe = MakePipe(P(0, 0, 0), V(1, 0, 0), P(0, 100, 0), V(1, 0, 0));
        {
            TObjPtr<CManipulationTools> tools = Open(m_pipe);
            tools->m_Version = 3;
            // Along X, a half turn of radius 50 about (100, 50), and back along X.
            const double entries[4][4] = {{0, 0, 0, 0}, {100, 0, 1, 50}, {100, 100, 0, 0}, {0, 100, 0, 0}};
            for (const auto& e : entries) {
                TmPathPointM2 entry;
                entry.x = e[0], entry.y = e[1], entry.bulge = e[2], entry.radius = e[3];
                if (e[2] != 0)
                    entry.cx = 100, entry.cy = 50;
                tools->m_PathM2.Add(entry);
            }
            ASSERT_EQ(tools->WritePath(kWritePathM2, kFormM2), S_OK);
        }
        trm::ClearEvents();
        Script("pick object last\nanswer 57997 ok");
        RunExportBendingCommand(TRMVariant());
        std::vector<std::string> shown;
        for (const std::string& event : trm::EventsOf("context")) {
            if (event.starts_with("showMessage"))
                shown.push_back(event);
        }
        EXPECT_EQ(shown, std::vector<std::string>{message});
        EXPECT_TRUE(Written(".txt").empty());
        EXPECT_TRUE(Written(".xlsx").empty());
    }
    trm::SetUiLanguage(0x0409);
}

TEST_F(BendingExport, DialogShowsInEnglishAndRussian) {
    const struct {
        LANGID language;
        const char* name;
        const char* caption;
    } languages[] = {{0x0409, "bending_en", "Bending Machine Data"}, {0x0419, "bending_ru", "Данные для трубогиба"}};
    for (const auto& l : languages) {
        trm::SetUiLanguage(l.language);
        PlayDialog(IDD_EXPORT_BENDING, {[&](HWND dialog) {
                                            WCHAR caption[128] = {};
                                            GetWindowTextW(dialog, caption, 128);
                                            EXPECT_EQ(trm::ToUtf8(caption), l.caption);
                                            EXPECT_TRUE(IsChecked(dialog, IDC_BMD_POINTS));
                                            EXPECT_TRUE(IsChecked(dialog, IDC_BMD_GLOBAL));
                                            EXPECT_TRUE(IsChecked(dialog, IDC_BMD_TEXT));
                                            ExpectPicture(dialog, l.name);
                                        },
                                        "click cancel"});
        TObjPtr<CManipulationTools> tools = BentPipe();
        EXPECT_EQ(tools->ExportBendingData(nullptr, 0), S_FALSE);
    }
}

}  // namespace
}  // namespace pipetest
