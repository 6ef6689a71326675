// Gear tables in the drawing: the format every gear table shares as the table records it, the
// placement at the cursor (given up: the table goes again), and the spur gear table dialog's
// rows for each control method, its sides and its picture; the straight- and circular-tooth
// bevel tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "dialogs/dlgbevelctable.h"
#include "dialogs/dlgbevelstable.h"
#include "dialogs/dlgspurtable.h"
#include "dialogs/dlgservices.h"
#include "engine/gearformulas.h"
#include "dialogs/geartable.h"
#include "involcatest.h"
#include "resource.h"
#include "engine/spurvalues.h"
#include "tmtyp/document.h"
#include "tmtyp/drawcontext.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/stylemanager.h"
#include "tmtyp/table.h"
#include "trmtest/picturereference.h"
#include "win/eventlog.h"
#include "win/resource.h"

namespace involca::test {
namespace {

// Tests run the table builder, the cursor placement and three table dialogs against a fresh
// drawing, then read the finished table back cell by cell. This base fixture fixes the line
// weights and holds the table that the builder or a dialog hands out in m_table. The derived
// fixtures fill a calculator with known numbers in SetUp, queue dialog steps with PlayDialog or
// cursor answers with Script, and only then start the modal call that uses them. A test that
// builds several tables must release m_table and set it to null between them, because TearDown
// releases whatever is left there.
class GearTable : public InvolcaTest {
protected:
    void SetUp() override {
        InvolcaTest::SetUp();
        // Kind 1 is the thick line of weight 50 and kind 2 the thin one of weight 25. The border
        // checks below compare against these numbers, so changing them here means changing
        // ThickBottom and the expected setCellBorder events too.
        gpTmStyleManager->setLineKind(1, {3, 50});
        gpTmStyleManager->setLineKind(2, {4, 25});
        ASSERT_TRUE(gpTmDocManager->newDocument());
    }
    void TearDown() override {
        if (m_table)
            m_table->Release();
        InvolcaTest::TearDown();
    }

    // Gives the held object as a table without adding a reference for the caller. The result is
    // null when m_table is null or the query fails, and it may be used only while m_table still
    // holds the object.
    ITmTable* Table() {
        void* table = nullptr;
        if (m_table)
            m_table->QueryInterface(IID_ITmTable, &table);
        if (table)
            static_cast<ITmTable*>(table)->Release();  // the holder keeps the table
        return static_cast<ITmTable*>(table);
    }
    std::string Text(INT row, INT column) {
        TrmStringW text;
        Table()->getCellText(row, column, text);
        return Utf8(text);
    }
    // Looks at the middle column only, taking it as a sample of the whole row. The edge counts as
    // thick when the border can be read and its weight is that of line kind 1.
    bool ThickBottom(INT row) {
        INT type = 0, weight = 0;
        return Table()->getCellBorder(row, 1, kCellEdgeBottom, type, weight) && weight == 50;
    }

    ITmObject* m_table = nullptr;  // the holder the dialogs and the builder hand the table to
};

TEST_F(GearTable, CommonFormatIsRecordedBeforeAnyTextAndBlocksCloseThick) {
    GearTableBuilder builder;
    ASSERT_TRUE(builder.Create(nullptr));
    // Drops what Create recorded, so that the first event compared below is the first one Format
    // makes.
    trm::ClearEvents();
    builder.Format(9);
    const std::vector<std::string> events = trm::EventsOf("table");
    TrmStringW style;
    gpTmStyleManager->getStyleName(1, style);
    const std::string name = Utf8(style);
    // This pins the exact order of calls for the sizes and the start of row 0. A border event
    // carries row, column, edge bits, line type and weight. In cell 0 0 the bits 1 and 14 add up
    // to 15, as do 11 and 4 in cell 0 2, so each edge is set once: the thick line goes on bit 1 of
    // the first column and bit 4 of the last, and the middle cell is thin on all of 15.
    const std::vector<std::string> head = {
        "setColumnCount 3", "setRowCount 9", "setColumnWidth 0 65", "setColumnWidth 1 10", "setColumnWidth 2 35",
        "setRowHeight 0 7", "setCellAlignment 0 0 4", "setCellAlignment 0 1 5", "setCellAlignment 0 2 4",
        "setCellBorder 0 0 1 3 50", "setCellBorder 0 0 14 4 25", "setCellBorder 0 1 15 4 25",
        "setCellBorder 0 2 11 4 25", "setCellBorder 0 2 4 3 50", "setCellTextHeight 0 0 2.5",
        "setCellTextStyle 0 0 " + name, "setCellLineWeight 0 0 25",
    };
    // Must stop the test when there are too few events, since the next line steps head.size()
    // places from begin().
    ASSERT_GE(events.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + head.size()), head);
    const auto count = [&events](const std::string& prefix) {
        // rfind with position 0 can match only at the start of the string, which makes this a
        // prefix test.
        return std::count_if(events.begin(), events.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    };
    // One call for each cell: 9 rows by 3 columns give 27.
    EXPECT_EQ(count("setCellTextHeight"), 27);
    EXPECT_EQ(count("setRowHeight"), 9);
    // The space after the name matters: without it the prefix would also match setCellTextHeight
    // and setCellTextStyle, which Format does record.
    EXPECT_EQ(count("setCellText "), 0);

    // Rows 6 and 8 are the last rows of two blocks, so the thick line is expected below them and
    // not below row 7, which lies inside the second block.
    const INT ends[] = {6, 8};
    builder.CloseBlocks(ends, 2);
    builder.HandOver(m_table);
    ASSERT_TRUE(m_table);
    INT type = 0, weight = 0;
    EXPECT_TRUE(Table()->getCellBorder(0, 2, kCellEdgeTop, type, weight) && weight == 50);
    EXPECT_TRUE(ThickBottom(6));
    EXPECT_FALSE(ThickBottom(7));
    EXPECT_TRUE(ThickBottom(8));
}

TEST_F(GearTable, PlacementKeepsTheRightEdgeAtTheCursorAndEscapeRemovesTheTable) {
    EXPECT_EQ(InsertGearTable(nullptr), E_POINTER);
    for (const char* answer : {"pick 200,100,0", "esc"}) {
        SCOPED_TRACE(answer);
        GearTableBuilder builder;
        ASSERT_TRUE(builder.Create(nullptr));
        builder.Format(9);
        builder.HandOver(m_table);
        // The cursor first moves to a different point, so the position checked below has to come
        // from the pick and not from the last move.
        Script(std::string("move 150,80,0\n") + answer + "\n");
        const HRESULT placed = InsertGearTable(m_table);
        // The id is read while m_table still holds the object. After "esc" that reference remains
        // although the drawing has let the table go, so only a lookup by id shows the removal.
        const trmWorkID id = m_table->getWorkID();
        if (answer[0] == 'p') {
            EXPECT_EQ(placed, 0);
            const TmGePoint3d at = Table()->getInsertionPoint();
            // The insertion point is the left edge, while the cursor holds the right one. The
            // columns are 65 + 10 + 35 = 110 wide, so a pick at x = 200 puts the left edge at 90;
            // y is taken over as picked.
            EXPECT_DOUBLE_EQ(at.x, 200 - 110);
            EXPECT_DOUBLE_EQ(at.y, 100);
            EXPECT_NE(gpTmObjManager->getObject(id), nullptr);
        } else {
            EXPECT_NE(placed, 0);
            EXPECT_EQ(gpTmObjManager->getObject(id), nullptr);
        }
        m_table->Release();
        m_table = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------

class SpurTable : public GearTable {
protected:
    void SetUp() override {
        GearTable::SetUp();
        m_calc = Make(CreateSpurGearTest);
        // Keys are the calculator's value ids. Where a value exists for both sides, the two have
        // neighbouring ids with different numbers, such as 21 and 63 teeth under 230 and 231, so a
        // table that takes the wrong side fails. In the deviation pairs the higher id is written
        // first: 320, 373 and 372 become "3.47 \S-0.06^-0.12;".
        const std::pair<INT, double> values[] = {
            {232, 2.5}, {230, 21}, {231, 63}, {166, 0.2617994}, {176, 0.3}, {177, -0.3}, {69, 54.3}, {70, 163},
            {320, 3.47}, {373, -0.06}, {372, -0.12}, {322, 1.87}, {380, 19.4}, {383, -0.05}, {382, -0.1},
            {348, 19.41}, {377, -0.04}, {376, -0.09}, {367, 60.2}, {387, -0.07}, {386, -0.13}, {358, 4.5},
            {314, 3.93}, {315, 3.91}, {336, 1}, {337, 1}, {352, 1}, {353, 1}, {363, 1}, {364, 1},
        };
        for (auto [id, value] : values)
            Set(m_calc, id, TRMVariant(value));
        // Set apart from the list above because this value is text and the list holds doubles.
        Set(m_calc, 308, TRMVariant(u"7-8-9-Ab"));
    }
    // Shows the dialog for the pinion or the gear and returns its closing code. The steps must be
    // queued with PlayDialog beforehand, as DoModal comes back only once the dialog has closed.
    // The resource scope is declared first so that it outlives the dialog.
    INT Run(bool pinion) {
        InvolcaResourceScope resources;
        CdlgSpurTable dialog(m_table, m_calc, pinion, nullptr);
        return static_cast<INT>(dialog.DoModal());
    }

    ITmGearCalculator* m_calc = nullptr;
};

// Each method gives its own control rows; the rows, symbols and thick lines follow.
TEST_F(SpurTable, ControlMethodsGiveTheirRows) {
    // The row counts add up from 7 common rows, one or two control rows, the pitch diameter and,
    // where extra is set, the tooth thickness. The chord gives 7 + 2 + 1 + 1 = 11, the plain
    // common normal 7 + 1 + 1 = 9.
    const struct {
        int radio;
        bool extra;
        INT rows;
        std::vector<std::string> control;  // rows 7 (and 8): name, symbol, value
        INT lastControlRow;
    } cases[] = {
        {IDC_TS_CHORD_RADIO, true, 11,
         {"Constant tooth chord", "s\\S^c;", "3.47 \\S-0.06^-0.12;", "Height to constant chord", "h\\S^c;", "1.87"}, 8},
        {IDC_TS_MEAN_NORMAL_RADIO, true, 10, {"Average length of common normal", "W\\S^m;", "19.4 \\S-0.05^-0.1;"}, 7},
        {IDC_TS_NORMAL_RADIO, false, 9, {"Length of common normal", "W", "19.41 \\S-0.04^-0.09;"}, 7},
        {IDC_TS_ROLLERS_RADIO, false, 10,
         {"Face dimension by rollers", "M", "60.2 \\S-0.07^-0.13;", "Roller diameter", "D", "4.5"}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radio);
        std::vector<DialogStep> steps = {"click " + std::to_string(c.radio)};
        // Cases without the thickness row need this step before OK; their table then ends with the
        // pitch diameter.
        if (!c.extra)
            steps.push_back("cell 1699 0 3");
        steps.push_back("click ok");
        PlayDialog(IDD_SPUR_TABLE, steps);
        ASSERT_EQ(Run(true), IDOK);
        ASSERT_TRUE(m_table);
        ASSERT_EQ(Table()->getRowCount(), c.rows);
        // The flat list is read three texts to a row: entry 4 is row 7 + 4 / 3 = 8, column 4 % 3 =
        // 1, the symbol of the second control row.
        for (size_t i = 0; i < c.control.size(); ++i)
            EXPECT_EQ(Text(7 + static_cast<INT>(i / 3), static_cast<INT>(i % 3)), c.control[i]) << i;
        const INT pitch = c.lastControlRow + 1;
        EXPECT_EQ(Text(pitch, 0), "Pitch diameter");
        EXPECT_EQ(Text(pitch, 2), "54.3");
        EXPECT_EQ(Text(c.rows - 1, 0), c.extra ? "Thickness of tooth by arc of pitch circle" : "Pitch diameter");
        // The three blocks end at row 6, at the last control row and at the last row of the table.
        // Row 5, checked after the loop, shows that lines inside a block stay thin.
        for (INT row : {INT(6), c.lastControlRow, c.rows - 1})
            EXPECT_TRUE(ThickBottom(row)) << row;
        EXPECT_FALSE(ThickBottom(5));
        // The next case needs an empty holder, and setting it to null keeps TearDown from
        // releasing the same table twice.
        m_table->Release();
        m_table = nullptr;
    }
}

// The common rows from the analysis for each side: the gear's teeth and thickness, the helix
// angle in degrees, no direction chosen.
TEST_F(SpurTable, CommonRowsShowTheChosenSide) {
    PlayDialog(IDD_SPUR_TABLE, {
        [](HWND dialog) {
            // Run(false) asks for the gear, so the second value of each pair is expected, here and
            // in the table. The helix angle is stored in radians: 0.2617994 is shown as 15
            // degrees.
            EXPECT_EQ(ItemText(dialog, IDC_TS_TEETH), "63");
            EXPECT_EQ(ItemText(dialog, IDC_TS_BETA), "15");
            EXPECT_EQ(ItemText(dialog, IDC_TS_CONTOUR), "GOST 13755-81");
        },
        "click ok",
    });
    ASSERT_EQ(Run(false), IDOK);
    const std::vector<std::vector<std::string>> rows = {
        {"Pitch", "m", "2.5"},
        {"Number of teeth", "z", "63"},
        {"Tooth number of inclination", "\\U+03B2", "15"},
        {"Direction of tooth line", "-", ""},
        {"Normal initial contour", "-", "GOST 13755-81"},
        {"Coefficient of displacement", "x", "-0.3"},
        {"Degree of accuracy GOST 1643-81", "-", "7-8-9-Ab"},
    };
    for (INT row = 0; row < static_cast<INT>(rows.size()); ++row)
        for (INT column = 0; column < 3; ++column)
            EXPECT_EQ(Text(row, column), rows[row][column]) << row << "," << column;
    // No radio was clicked, and the default method takes two control rows: 7 and 8 are control, 9
    // is the pitch diameter and 10 the thickness. 3.91 is the gear's value; the pinion's would be
    // 3.93.
    EXPECT_EQ(Text(10, 2), "3.91");
    EXPECT_EQ(Text(10, 1), "");
}

// Methods the analysis cannot give show "-" and cannot be chosen; with none at all the rollers
// stay checked and their "-" values go into the table.
TEST_F(SpurTable, MissingMethodsShowADashAndTheRollersStayChecked) {
    // Clearing these three is enough to take the methods away from the pinion. Their neighbours
    // 337, 353 and 364 stay at 1 and do not bring them back.
    for (INT id : {336, 352, 363})
        Set(m_calc, id, TRMVariant(0.0));
    PlayDialog(IDD_SPUR_TABLE, {
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_TS_CHORD), "-");
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_TS_CHORD_RADIO)));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_TS_MEAN_NORMAL_RADIO)));
            EXPECT_EQ(SendMessageW(GetDlgItem(dialog, IDC_TS_ROLLERS_RADIO), BM_GETCHECK, 0, 0), BST_CHECKED);
        },
        "click ok",
    });
    ASSERT_EQ(Run(true), IDOK);
    EXPECT_EQ(Table()->getRowCount(), 11);
    // The value and both deviations each turn into a dash, but the stacked form around them stays.
    // The roller diameter in row 8 is a dash as well, although value 358 still holds 4.5.
    EXPECT_EQ(Text(7, 2), "- \\S-^-;");
    EXPECT_EQ(Text(8, 2), "-");
}

TEST_F(SpurTable, CancelBuildsNothing) {
    PlayDialog(IDD_SPUR_TABLE, {"click cancel"});
    EXPECT_EQ(Run(true), IDCANCEL);
    EXPECT_EQ(m_table, nullptr);
}

// The dialog in both languages, and the placed table drawn: its frame 110 wide in columns of
// 65, 10 and 35 and its rows 7 high.
TEST_F(SpurTable, DialogAndPlacedTablePictures) {
    Pictures(IDD_SPUR_TABLE, "spur_table", "click ok", IDOK, [this] { return Run(true); });
    Script("pick 200,100,0\n");
    // Uses the table that the accepted dialog runs above left in m_table, so the picture runs have
    // to come first and end with OK.
    ASSERT_EQ(InsertGearTable(m_table), 0);
    ITmGraphics* graphics = nullptr;
    ASSERT_EQ(trm::CreateRecordingGraphics(&graphics), S_OK);
    ASSERT_EQ(dynamic_cast<ITmEntity*>(m_table)->Draw(graphics), S_OK);
    std::vector<double> xs, ys;
    for (const TmDrawnItem& item : graphics->drawn()) {
        if (item.kind != kDrawnLine)
            continue;
        // Equal x at both ends means a vertical line, which gives a column edge; any other line is
        // taken as horizontal and gives a row edge.
        if (item.points[0].x == item.points[1].x)
            xs.push_back(item.points[0].x);
        else
            ys.push_back(item.points[0].y);
    }
    // unique removes only neighbouring duplicates, so the values must be sorted first. Edges drawn
    // more than once, or in several pieces, then count once.
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    // The left edge is 200 - 110 = 90, and adding 65, 10 and 35 in turn gives 155, 165 and 200.
    EXPECT_EQ(xs, (std::vector<double>{90, 155, 165, 200}));
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    // A table of 11 rows has 12 horizontal edges.
    EXPECT_EQ(ys.size(), 12u);
    EXPECT_DOUBLE_EQ(ys.back() - ys[ys.size() - 2], 7);
    // The table's picture is reviewed: its frame, rows and texts as a person sees them.
    trm::test::ExpectReferencePicture(trm::PaintDrawing(graphics->drawn()), TRM_EXAMPLES_DIR "/../../tests/involca/pictures",
                                      "spur_table");
    graphics->Release();
}

// ---------------------------------------------------------------------------------------------

class BevelSTable : public GearTable {
protected:
    void SetUp() override {
        GearTable::SetUp();
        m_calc = Make(CreateBevelGearGeom);
        // Ids 13 and 52 are overwritten by later tests to steer which methods are offered; the
        // values here let the constant chord table be built without clicking a radio.
        const std::pair<INT, double> values[] = {
            {304, 3}, {302, 18}, {303, 36}, {13, 0.2}, {14, -0.2}, {15, 0.03}, {16, -0.03}, {9, 0.5}, {10, 1.07},
            {300, 1.5707963267948966}, {4, 2.6}, {2, 12.34567}, {3, 50}, {5, 46.8}, {6, 93.6}, {30, 0.4}, {31, 1}, {21, 6.6},
            {38, 4.1}, {39, 4.0}, {62, -0.05}, {64, -0.06}, {63, -0.1}, {65, -0.11}, {40, 2.2}, {41, 1.8},
            {56, 3.5}, {57, 3.4}, {70, -0.04}, {72, -0.05}, {71, -0.09}, {73, -0.1}, {58, 1.9}, {59, 1.5},
            {48, 3.9}, {68, -0.07}, {69, -0.12}, {49, 2.5}, {210, 80}, {212, 70}, {52, 10}, {53, 10},
        };
        for (auto [id, value] : values)
            Set(m_calc, id, TRMVariant(value));
    }
    INT Run(bool pinion) {
        InvolcaResourceScope resources;
        CdlgBevelSTable dialog(m_table, m_calc, pinion, nullptr);
        return static_cast<INT>(dialog.DoModal());
    }
    static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

    ITmGearCalculator* m_calc = nullptr;
};

// The constant chord gives 19 rows: the general block to row 7, the check rows 8 and 9, the
// obligatory block from row 10 and the part number merged over rows 17 and 18. Values are
// rounded to thousandths, angles written in degrees, minutes and seconds.
TEST_F(BevelSTable, ConstantChordTableRowsAndBlocks) {
    PlayDialog(IDD_BEVEL_STABLE, {"set 1424 \"ABC.123\"", "click ok"});
    ASSERT_EQ(Run(true), IDOK);
    ASSERT_EQ(Table()->getRowCount(), 19);
    TrmStringW angle;
    FormatAngleDegMinSec(angle, 0.5, 0);
    // Worked out: 0.5 radians is 28.6479 degrees, 0.6479 of a degree is 38.873 minutes, and 0.873
    // of a minute is 52 seconds. The escape takes exactly four hex digits, so the 38 after it
    // stays text.
    EXPECT_EQ(Utf8(angle), "28\u00B038'52\"");
    // The 19 rows are 8 general, 2 check, 7 obligatory and 2 for the part number. The part number
    // text sits in column 1, the first column of its merged cell, which is why column 2 of row 17
    // reads empty.
    const std::vector<std::tuple<INT, std::string, std::string, std::string>> rows = {
        {0, "Outer tangent pitch", "m\\S^e;", "3"},
        {5, "Coefficient of tooth thickness change", "x\\S^\\U+03C4;", "0.03"},
        {6, "Angle of pitch cone", "\\U+03B4", Utf8(angle)},
        {8, "Constant tooth chord", "s\\S^ce;", "4.1 \\S-0.05^-0.1;"},
        {9, "Height to constant chord", "h\\S^ce;", "2.2"},
        {10, "Angle between axes of transmission", "\\U+03A3", "90\u00B0"},
        {12, "Outer cone distance", "R\\S^e;", "12.346"},
        {16, "Outer tooth height", "h\\S^e;", "6.6"},
        {17, "Part number of adjacent gear drawing", "ABC.123", ""},
    };
    for (const auto& [row, label, symbol, value] : rows) {
        EXPECT_EQ(Text(row, 0), label) << row;
        EXPECT_EQ(Text(row, 1), symbol) << row;
        EXPECT_EQ(Text(row, 2), value) << row;
    }
    INT left, top, right, bottom;
    // Cells are asked for by row and column, but the range comes back as left, top, right, bottom,
    // that is column before row. Asking at the far corner 18 2 shows that any covered cell leads
    // to the whole range: columns 1 to 2, rows 17 to 18.
    Table()->getMergedRange(18, 2, left, top, right, bottom);
    EXPECT_EQ((std::vector<INT>{left, top, right, bottom}), (std::vector<INT>{1, 17, 2, 18}));
    Table()->getMergedRange(18, 0, left, top, right, bottom);
    EXPECT_EQ((std::vector<INT>{left, top, right, bottom}), (std::vector<INT>{0, 17, 0, 18}));
    for (INT row : {7, 18})
        EXPECT_TRUE(ThickBottom(row)) << row;
    INT type = 0, weight = 0;
    // The border between the check rows and the obligatory block is tested from below, as the top
    // edge of row 10.
    EXPECT_TRUE(Table()->getCellBorder(10, 0, kCellEdgeTop, type, weight) && weight == 50);
    EXPECT_EQ(Table()->getCellFlag(8, 0), 0);
    EXPECT_EQ(Table()->getCellFlag(17, 1), 1);
}

// The methods offered by side: the pinion never the concentric circles, and without a measured
// section not that one either; its rows then carry no flag call. The gear of a pinion shifted
// above 0.4 stands on the concentric circle with every radio disabled, and its table still
// states the circle's chord and height with the diameter in the label.
TEST_F(BevelSTable, MethodsOfferedBySideAndTheConcentricCircleRows) {
    // 0.0005 is not quite zero, yet it has to count as no measured section for the pinion.
    Set(m_calc, 52, TRMVariant(0.0005));
    PlayDialog(IDD_BEVEL_STABLE, {
        [](HWND dialog) {
            EXPECT_TRUE(Enabled(dialog, IDC_BS_METHOD0));
            EXPECT_TRUE(Enabled(dialog, IDC_BS_METHOD1));
            EXPECT_FALSE(Enabled(dialog, IDC_BS_METHOD2));
            EXPECT_FALSE(Enabled(dialog, IDC_BS_METHOD3));
            EXPECT_FALSE(Enabled(dialog, IDC_BS_METHOD4));
            EXPECT_EQ(ItemText(dialog, IDC_BS_TOOTH_HEIGHT), "6.6");
        },
        "click cancel",
    });
    EXPECT_EQ(Run(true), IDCANCEL);

    // The shift is the pinion's, but it decides what the gear is offered: 0.45 lies above the
    // limit of 0.4. The dialog is therefore opened for the gear next.
    Set(m_calc, 13, TRMVariant(0.45));
    trm::ClearEvents();
    PlayDialog(IDD_BEVEL_STABLE, {
        [](HWND dialog) {
            for (int id : {IDC_BS_METHOD0, IDC_BS_METHOD1, IDC_BS_METHOD2, IDC_BS_METHOD3, IDC_BS_METHOD4})
                EXPECT_FALSE(Enabled(dialog, id)) << id;
            EXPECT_EQ(SendMessageW(GetDlgItem(dialog, IDC_BS_METHOD3), BM_GETCHECK, 0, 0), BST_CHECKED);
            EXPECT_EQ(ItemText(dialog, IDC_BS_TOOTH_HEIGHT), "6.6");
        },
        "click ok",
    });
    ASSERT_EQ(Run(false), IDOK);
    // The concentric circle also takes two check rows, so the total stays at 19 and the obligatory
    // block still begins at row 10.
    ASSERT_EQ(Table()->getRowCount(), 19);
    EXPECT_EQ(Text(8, 0), "Thickness of gear tooth by chord on concentric circle of diameter 80");
    EXPECT_EQ(Text(8, 2), "3.9 \\S-0.07^-0.12;");
    EXPECT_EQ(Text(9, 0), "Height to gear tooth chord on concentric circle of diameter 80");
    EXPECT_EQ(Text(9, 2), "2.5");
    EXPECT_EQ(Text(10, 0), "Angle between axes of transmission");
}

TEST_F(BevelSTable, DialogPicturesInEnglishAndRussian) {
    Pictures(IDD_BEVEL_STABLE, "bevel_stable", "click cancel", IDCANCEL, [this] { return Run(true); });
}

// ---------------------------------------------------------------------------------------------

class BevelCTable : public GearTable {
protected:
    void SetUp() override {
        GearTable::SetUp();
        m_calc = Make(CreateBevelGearGeom);
        // The calculator is the same kind as for the straight bevel table, but many figures sit
        // under other ids: the constant chord is 105 here and 38 there, the circle's diameter 211
        // and not 210. Ids do not carry over between kinds of calculator either: 336 is the
        // cutting head diameter 100 here, while the spur fixture stores 1 under it.
        const std::pair<INT, double> values[] = {
            {74, 2.5}, {302, 20}, {303, 40}, {319, 2}, {85, 0.610865}, {13, 0.2}, {14, -0.2}, {15, 0.03}, {16, -0.03},
            {9, 0.5}, {10, 1.07}, {336, 100}, {300, 1.5707963267948966}, {82, 3.2}, {2, 12.34567}, {3, 50}, {5, 46.8},
            {6, 93.6}, {30, 0.4}, {31, 1}, {103, 6.6}, {104, 5.5},
            {105, 4.1}, {106, 4.0}, {138, -0.05}, {140, -0.06}, {139, -0.1}, {141, -0.11}, {107, 2.2}, {108, 1.8},
            {56, 3.5}, {57, 3.4}, {70, -0.04}, {72, -0.05}, {71, -0.09}, {73, -0.1}, {58, 1.9}, {59, 1.5},
            {117, 3.9}, {144, -0.07}, {145, -0.12}, {118, 2.5}, {211, 150.5}, {212, 70}, {52, 10}, {53, 10},
        };
        for (auto [id, value] : values)
            Set(m_calc, id, TRMVariant(value));
    }
    INT Run(bool pinion) {
        InvolcaResourceScope resources;
        CdlgBevelCTable dialog(m_table, m_calc, pinion, nullptr);
        return static_cast<INT>(dialog.DoModal());
    }
    static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
    static bool Checked(HWND dialog, int id) {
        return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }

    ITmGearCalculator* m_calc = nullptr;
};

// The constant chord gives 23 rows: the general block to row 11 (the axial form and the
// direction as their lists show them), the check rows 12 and 13, the obligatory block from row
// 14 and the part number merged over rows 21 and 22; every label up to row 13 is flagged.
TEST_F(BevelCTable, ConstantChordTableRowsAndBlocks) {
    PlayDialog(IDD_BEVEL_CTABLE, {
        [](HWND dialog) { EXPECT_FALSE(Enabled(dialog, IDC_BC_AXIAL_FORM)); },
        "set 1762 \"ABC.123\"",
        "click ok",
    });
    ASSERT_EQ(Run(true), IDOK);
    ASSERT_EQ(Table()->getRowCount(), 23);
    TrmStringW beta;
    // The expected text comes from the formatter itself, so this test checks that the right angle
    // reaches row 4. The exact spelling of an angle is pinned in the straight bevel test.
    FormatAngleDegMinSec(beta, 0.610865, 0);
    const std::vector<std::tuple<INT, std::string, std::string, std::string>> rows = {
        {0, "Average normal pitch", "m\\S^n;", "2.5"},
        {2, "Type of tooth", "-", "Circular"},
        {3, "Axial form of tooth by GOST 19325-81", "-", "II"},
        {4, "Average angle of tooth inclination", "\\U+03B2\\S^n;", Utf8(beta)},
        {5, "Direction of tooth line", "-", "right"},
        {6, "Initial contour", "-", "GOST 16202-81"},
        {10, "Nominal diameter of tooth-cutting head", "d\\S^0;", "100"},
        {12, "Constant tooth chord", "s\\S^c;", "4.1 \\S-0.05^-0.1;"},
        {13, "Height to constant chord", "h\\S^c;", "2.2"},
        {14, "Angle between axes of transmission", "\\U+03A3", "90\u00B0"},
        {15, "Outer tangent pitch", "m\\S^te;", "3.2"},
        {16, "Outer cone distance", "R\\S^e;", "12.346"},
        {17, "Average cone distance", "R", "50"},
        {20, "Outer tooth height", "h\\S^e;", "6.6"},
        {21, "Part number of adjacent gear drawing", "ABC.123", ""},
    };
    for (const auto& [row, label, symbol, value] : rows) {
        EXPECT_EQ(Text(row, 0), label) << row;
        EXPECT_EQ(Text(row, 1), symbol) << row;
        EXPECT_EQ(Text(row, 2), value) << row;
    }
    INT left, top, right, bottom;
    Table()->getMergedRange(22, 2, left, top, right, bottom);
    EXPECT_EQ((std::vector<INT>{left, top, right, bottom}), (std::vector<INT>{1, 21, 2, 22}));
    for (INT row : {11, 22})
        EXPECT_TRUE(ThickBottom(row)) << row;
    INT type = 0, weight = 0;
    EXPECT_TRUE(Table()->getCellBorder(14, 0, kCellEdgeTop, type, weight) && weight == 50);
    for (INT row = 0; row <= 13; ++row)
        EXPECT_EQ(Table()->getCellFlag(row, 0), 0) << row;
    EXPECT_EQ(Table()->getCellFlag(21, 1), 1);
}

// The pinion is never offered the concentric circles, nor the measured section when its
// distance is within 0.001 of 0. The gear of a pinion shifted above 0.4 is offered only the
// circles and stands on the first, whose rows carry the diameter in their labels; at 0.4 the
// constant chord stands checked.
TEST_F(BevelCTable, MethodsOfferedBySide) {
    // Each case gives the side, the pinion's shift, the section distance, the methods offered and
    // the one checked. The pairs straddle the limits: 0.0005 and 0.002 around 0.001, 0.4 and 0.41
    // around 0.4. In the last case a zero section also takes away the second circle, METHOD4.
    const std::vector<std::tuple<bool, double, double, std::vector<int>, int>> cases = {
        {true, 0.2, 0.0005, {IDC_BC_METHOD0, IDC_BC_METHOD1}, IDC_BC_METHOD0},
        {true, 0.2, 0.002, {IDC_BC_METHOD0, IDC_BC_METHOD1, IDC_BC_METHOD2}, IDC_BC_METHOD0},
        {false, 0.4, 10, {IDC_BC_METHOD0, IDC_BC_METHOD1, IDC_BC_METHOD2, IDC_BC_METHOD3, IDC_BC_METHOD4}, IDC_BC_METHOD0},
        {false, 0.41, 10, {IDC_BC_METHOD3, IDC_BC_METHOD4}, IDC_BC_METHOD3},
        {false, 0.41, 0, {IDC_BC_METHOD3}, IDC_BC_METHOD3},
    };
    for (const auto& [pinion, shift, section, offered, checked] : cases) {
        Set(m_calc, 13, TRMVariant(shift));
        // Each side has its own section distance, 52 for the pinion and 53 for the gear, whereas
        // the shift in 13 is the pinion's in either case.
        Set(m_calc, pinion ? 52 : 53, TRMVariant(section));
        PlayDialog(IDD_BEVEL_CTABLE, {
            [&offered, &checked](HWND dialog) {
                for (int id : {IDC_BC_METHOD0, IDC_BC_METHOD1, IDC_BC_METHOD2, IDC_BC_METHOD3, IDC_BC_METHOD4}) {
                    const bool shown = std::find(offered.begin(), offered.end(), id) != offered.end();
                    EXPECT_EQ(Enabled(dialog, id), shown) << id;
                    EXPECT_EQ(Checked(dialog, id), id == checked) << id;
                }
            },
            "click cancel",
        });
        EXPECT_EQ(Run(pinion), IDCANCEL);
        EXPECT_EQ(m_table, nullptr);
    }

    // Relies on the last case above: the shift is still 0.41 and the gear's section 0, so the
    // first circle is already checked and OK alone builds its table. Adding a case at the end of
    // the list could change this result.
    PlayDialog(IDD_BEVEL_CTABLE, {"click ok"});
    ASSERT_EQ(Run(false), IDOK);
    ASSERT_EQ(Table()->getRowCount(), 23);
    EXPECT_EQ(Text(12, 0), "Thickness of gear tooth by chord on concentric circle of diameter 150.5");
    EXPECT_EQ(Text(12, 2), "3.9 \\S-0.07^-0.12;");
    EXPECT_EQ(Text(13, 0), "Height to gear tooth chord on concentric circle of diameter 150.5");
    EXPECT_EQ(Text(13, 2), "2.5");
    EXPECT_EQ(Text(14, 0), "Angle between axes of transmission");
}

TEST_F(BevelCTable, DialogPicturesInEnglishAndRussian) {
    // Pictured for the gear, while the straight bevel dialog is pictured for the pinion.
    // Cancelling leaves no table behind.
    Pictures(IDD_BEVEL_CTABLE, "bevel_ctable", "click cancel", IDCANCEL, [this] { return Run(false); });
}

}  // namespace
}  // namespace involca::test
