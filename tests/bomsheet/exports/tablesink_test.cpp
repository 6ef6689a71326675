// The drawing-table sink over the template fixtures of the seed database: the END and REPEAT
// markers, values, headings and markup, execution numbers, sheets and their properties, the
// update of an earlier export, the list of execution sheets and a picture of a filled sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>

#include "bomsheettest.h"
#include "startup.h"
#include "specification/stylestorage.h"
#include "exports/tablesink.h"
#include "tmtyp/context.h"
#include "tmtyp/drawcontext.h"
#include "tmtyp/format.h"
#include "tmtyp/drawingpicture.h"
#include "tmtyp/notificator.h"
#include "tmtyp/stylemanager.h"
#include "tmtyp/table.h"
#include "trmtest/picturereference.h"
#include "win/dialog.h"
#include "win/resource.h"
#include "win/text.h"

namespace bomsheet::test {
namespace {

constexpr ULONGLONG kFirstForm = 0x42B1593E995E0C00;
constexpr ULONGLONG kNextForm = 0x42B1593E995E0D00;
constexpr ULONGLONG kShortForm = 0x42B1593E995E0E00;
constexpr ULONGLONG kGrowingForm = 0x42B1593E995E0F00;
constexpr ULONGLONG kExecutionForm = 0x42B1593E995E1000;

const trmWorkID kSpecId(0x1234, 0x5678);

std::string Cell(ITmTable* table, INT row, INT column) {
    TrmStringW text;
    table->getCellText(row, column, text);
    return trm::ToUtf8(text.GetString());
}

class TableSinkTest : public SpecTest {
protected:
    TRMTableSpcExport* Sink(ULONGLONG first, ULONGLONG next = 0, INT update = 0) {
        m_settings.Clear();
        m_settings.firstSheetTemplateId = static_cast<LONGLONG>(first);
        m_settings.nextSheetTemplateId = static_cast<LONGLONG>(next);
        m_settings.updateExportedSheets = update;
        auto* sink = new TRMTableSpcExport(kSpecId, 0);
        sink->SetTableSettings(&m_settings, u"");
        m_sinks.push_back(sink);
        return sink;
    }
    void TearDown() override {
        for (TRMTableSpcExport* sink : m_sinks)
            sink->Release();
        SpecTest::TearDown();
    }
    static void Lines(TRMTableSpcExport* sink, INT count, const char* prefix = "Line ") {
        for (INT i = 1; i <= count; ++i) {
            const std::u16string name = trm::FromUtf8(prefix + std::to_string(i));
            sink->SetCell(u"Name", u"Name", name.c_str(), 4);
            sink->NextLine();
        }
    }
    // A stored style "Plant" whose export settings name `first` for every sheet.
    void StorePlantStyle(ULONGLONG first) {
        ISpecificationStyle* style = NewSpec(kSpcTypeSimple)->GetStyle();
        SpcTableExportSettings stored;
        stored.firstSheetTemplateId = static_cast<LONGLONG>(first);
        BYTE bytes[SpcTableExportSettings::kSize];
        stored.ToBytes(bytes);
        style->SetDataBlock(kSpcBlockTableExport, bytes, SpcTableExportSettings::kSize);
        style->SetName(u"Plant");
        EXPECT_TRUE(SaveStyle(u"Plant", style));
        style->Release();
    }
    static std::vector<trmWorkID> TableIds() {
        trmWorkIDArray ids;
        gpTmObjManager->getObjectsByClass(DocViewRequest(24, CLSID_TmTable), ids);
        return std::vector<trmWorkID>(ids.GetData(), ids.GetData() + ids.GetSize());
    }

    SpcTableExportSettings m_settings;
    std::vector<TRMTableSpcExport*> m_sinks;
};

TEST_F(TableSinkTest, EndMarkerLimitsTheSheetAndFurtherLinesTakeANewOne) {
    TRMTableSpcExport* sink = Sink(kShortForm);
    ASSERT_EQ(sink->BeginExport(u"", u"", 0, nullptr), 0);
    INT line = 0, last = 0;
    sink->GetLinePosition(&line, &last);
    EXPECT_EQ(last, 4);
    sink->SetTitleField(u"Name", u"Name", u"Pump");
    EXPECT_EQ(sink->AddHeaderLine(u"Parts", nullptr, nullptr), 0);
    sink->SetCell(u"Position", u"", u"1", -1);
    sink->SetCell(u"Note", u"", u"M|12|1,5|x", -1);
    // A data column needs its HEADER_ marker: a key the template lacks finds no cell.
    EXPECT_EQ(sink->SetCell(u"Mass", u"", u"2", -1), -1);
    EXPECT_EQ(sink->GetFitLength(u"Mass", u"", u"2"), 100000);
    Lines(sink, 4);
    EXPECT_EQ(sink->GetSheetCount(), 2);
    ASSERT_EQ(sink->EndExport(), 0);

    ITmTable* first = sink->GetSheetTable(0);
    ITmTable* second = sink->GetSheetTable(1);
    EXPECT_EQ(Cell(first, 1, 1), "\\LParts\\l");
    EXPECT_EQ(first->getCellAlignment(1, 1), 5);
    EXPECT_EQ(Cell(first, 2, 0), "1");
    EXPECT_EQ(Cell(first, 2, 3), "M\\S12^1,5;x");
    EXPECT_EQ(Cell(first, 2, 1), "Line 1");
    EXPECT_EQ(first->getCellAlignment(2, 1), 4);
    EXPECT_EQ(Cell(first, 4, 1), "Line 3");
    EXPECT_EQ(Cell(second, 1, 1), "Line 4");
    // Title block, sheet numbers and count; markers left without values are cleared.
    EXPECT_EQ(Cell(first, 7, 1), "Pump");
    EXPECT_EQ(Cell(second, 7, 1), "Pump");
    EXPECT_EQ(Cell(first, 7, 0), "1");
    EXPECT_EQ(Cell(second, 7, 0), "2");
    EXPECT_EQ(Cell(first, 7, 2), "2");
    EXPECT_EQ(Cell(first, 5, 1), "");
    EXPECT_EQ(Cell(second, 1, 0), "");

    TRMVariant value;
    second->getObjectProperty(u"Specification Sheet Number", value, kTableAccess);
    EXPECT_EQ(value.ToInt(), 2);
    second->getObjectProperty(u"Specification object ID", value, kTableAccess);
    EXPECT_TRUE(value.ToWorkID() == kSpecId);
    first->getObjectProperty(u"Specification table template UID", value, kTableAccess);
    EXPECT_EQ(value.ToDouble(), std::bit_cast<double>(kShortForm));
    first->getObjectProperty(u"Table was exported from specification", value, kTableAccess);
    EXPECT_EQ(value.GetType(), TRMVT_BOOL);
    EXPECT_EQ(TableIds().size(), 2u);
}

TEST_F(TableSinkTest, RepeatRowGrowsOneSheet) {
    TRMTableSpcExport* sink = Sink(kGrowingForm);
    ASSERT_EQ(sink->BeginExport(u"", u"", 0, nullptr), 0);
    Lines(sink, 40);
    ASSERT_EQ(sink->EndExport(), 0);
    EXPECT_EQ(sink->GetSheetCount(), 1);
    ITmTable* table = sink->GetSheetTable(0);
    // Heading row, 40 lines, the stamp row: the repeat row itself is gone.
    ASSERT_EQ(table->getRowCount(), 42);
    EXPECT_EQ(Cell(table, 40, 1), "Line 40");
    EXPECT_DOUBLE_EQ(table->getRowHeight(40), 8);
    EXPECT_EQ(Cell(table, 41, 0), "");
}

// A table that grows has no page to finish when the second group of ten executions begins.
TEST_F(TableSinkTest, GroupTypeBExportIntoAGrowingTableEnds) {
    CSpecification* spec = NewSpec(kSpcTypeGroupB);
    for (INT count = spec->GetExecutionCount(); count > 0; --count)
        spec->RemoveExecution(0);
    for (INT number = 0; number < 12; ++number) {
        spec->InsertExecution(number, number);
        Add(spec, {{kSpcFieldPartition, TRMVariant(3)}, {kSpcFieldPosition, TRMVariant(number + 1)},
                   {kSpcFieldName, TRMVariant(u"Plate")}, {kSpcFieldPerformance, TRMVariant(number)},
                   {kSpcFieldCount, TRMVariant(1.0)}});
    }
    TRMTableSpcExport* sink = Sink(kGrowingForm);
    ASSERT_TRUE(spec->ExportTo(sink));
    EXPECT_EQ(sink->GetSheetCount(), 1);
    ITmTable* table = sink->GetSheetTable(0);
    bool second = false;
    for (INT row = 0; row < table->getRowCount(); ++row)
        second = second || Cell(table, row, 0) == "12";
    EXPECT_TRUE(second) << "the second group's item is written";
}

TEST_F(TableSinkTest, ExecutionNumbersAboveTheirColumns) {
    struct Case {
        INT group, largest;
        std::vector<std::string> numbers;
    } cases[] = {
        {1, 14, {"10", "11", "12", "13", "14", "", "", "", "", ""}},
        {0, 12, {"-", "01", "02", "03", "04", "05", "06", "07", "08", "09"}},
    };
    for (const Case& c : cases) {
        TRMTableSpcExport* sink = Sink(kExecutionForm);
        sink->SetExecutionGroup(nullptr, c.group);
        sink->SetMaxExecution(c.largest);
        ASSERT_EQ(sink->BeginExport(u"", u"", 0, nullptr), 0);
        sink->SetCell(u"03", u"03", u"2", -1);
        sink->NextLine();
        ASSERT_EQ(sink->EndExport(), 0);
        ITmTable* table = sink->GetSheetTable(0);
        for (INT i = 0; i < 10; ++i)
            EXPECT_EQ(Cell(table, 1, 1 + i), c.numbers[static_cast<size_t>(i)]) << c.group << " " << i;
        EXPECT_EQ(Cell(table, 2, 4), "2");
    }
}

TEST_F(TableSinkTest, ExecutionSheetListNamesTheSheetsOfEachGroup) {
    // Groups 1 and 2 begin on sheets 1 and 2; group 2 runs to the end.
    struct Case {
        INT sheets;
        const char* second;
    } cases[] = {{3, "20...29 - see sheets 2, 3"}, {4, "20...29 - see sheets 2, 3, 4"}, {5, "20...29 - see sheets 2...5"}};
    for (const Case& c : cases) {
        TRMTableSpcExport* sink = Sink(kExecutionForm);
        sink->SetMaxExecution(29);
        SpcStyleSettings settings;
        settings.SkipFirstAndLastLines = 0;
        sink->SetExecutionGroup(&settings, 1);
        ASSERT_EQ(sink->BeginExport(u"", u"", 0, nullptr), 0);
        Lines(sink, 4);
        sink->SetExecutionGroup(&settings, 2);
        Lines(sink, 4 * (c.sheets - 1) - 1);
        ASSERT_EQ(sink->EndExport(), 0);
        ASSERT_EQ(sink->GetSheetCount(), c.sheets);
        ITmTable* first = sink->GetSheetTable(0);
        EXPECT_EQ(Cell(first, 2, 11), "Performances");
        EXPECT_EQ(Cell(first, 2, 12), "10...19 - see sheet 1");
        EXPECT_EQ(Cell(first, 3, 12), c.second) << c.sheets;
    }
}

// A growing first sheet is made anew on update: the new table stands where the old one stood
// and takes its integer attribute; every new table has the line weight of the main lines.
TEST_F(TableSinkTest, AReplacingTableTakesTheOldOnesPlaceAndAttribute) {
    gpTmStyleManager->setLineKind(1, TmLineKind{0, 50});
    TRMTableSpcExport* sink = Sink(kGrowingForm, 0, 1);
    ASSERT_EQ(sink->BeginExport(u"", u"", 0, nullptr), 0);
    Lines(sink, 3);
    ASSERT_EQ(sink->EndExport(), 0);
    ITmTable* old = sink->GetSheetTable(0);
    EXPECT_EQ(old->getEntityLineWeight(), 50);
    old->setEntityAttributes(true, 7);
    TmGePoint3d corner, upper;
    old->getExtents(corner, upper);

    ASSERT_EQ(sink->BeginExport(u"", u"", 0, nullptr), 0);
    Lines(sink, 2, "Again ");
    ASSERT_EQ(sink->EndExport(), 0);
    ASSERT_EQ(TableIds().size(), 1u) << "the old sheet was erased";
    ITmTable* table = sink->GetSheetTable(0);
    EXPECT_EQ(Cell(table, 1, 1), "Again 1");
    bool flag = true;
    INT value = 0;
    table->getEntityAttributes(flag, value);
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(flag) << "the flag is only recorded";
    EXPECT_EQ(table->getEntityLineWeight(), 50);
    TmGePoint3d lower;
    table->getExtents(lower, upper);
    EXPECT_DOUBLE_EQ(lower.x, corner.x);
    EXPECT_DOUBLE_EQ(lower.y, corner.y);
}

// With the drafting-style flags word the sheets are placed together when the export ends.
TEST_F(TableSinkTest, DeferredPlacementPlacesEverySheetAtTheEnd) {
    trm::SetFlagsWord(0x400000);
    TRMTableSpcExport* sink = Sink(kShortForm);
    ASSERT_EQ(sink->BeginExport(u"", u"", 0, nullptr), 0);
    Lines(sink, 9);
    ASSERT_EQ(sink->GetSheetCount(), 3);
    TRMVariant placed;
    for (INT i = 0; i < 3; ++i) {
        sink->GetSheetTable(i)->getObjectProperty(u"Specification Sheet Number", placed, kTableAccess);
        EXPECT_TRUE(placed.IsEmpty()) << "sheet " << i << " waits for the end";
    }
    ASSERT_EQ(sink->EndExport(), 0);
    for (INT i = 0; i < 3; ++i) {
        sink->GetSheetTable(i)->getObjectProperty(u"Specification Sheet Number", placed, kTableAccess);
        EXPECT_EQ(placed.ToInt(), i + 1);
    }
    trm::SetFlagsWord(0);
}

TEST_F(TableSinkTest, UpdateReusesSheetsWhileTheirTemplatesStay) {
    // The next-sheets template left at 0 means the first one: the old sheets are kept.
    TRMTableSpcExport* sink = Sink(kShortForm, 0, 1);
    ASSERT_EQ(sink->BeginExport(u"", u"", 0, nullptr), 0);
    Lines(sink, 6);
    ASSERT_EQ(sink->EndExport(), 0);
    const std::vector<trmWorkID> before = TableIds();
    ASSERT_EQ(before.size(), 2u);
    for (INT i = 0; i < 2; ++i) {
        ITmTableGeometry* geometry = nullptr;
        sink->GetSheetTable(i)->QueryInterface(IID_ITmTableGeometry, reinterpret_cast<void**>(&geometry));
        geometry->setInsertionPoint(0, 100.0 * (i + 1), 50, 0);
        geometry->Release();
    }

    ASSERT_EQ(sink->BeginExport(u"", u"", 0, nullptr), 0);
    Lines(sink, 5, "Again ");
    ASSERT_EQ(sink->EndExport(), 0);
    EXPECT_EQ(TableIds(), before);
    ITmTable* second = sink->GetSheetTable(1);
    EXPECT_EQ(Cell(second, 1, 1), "Again 5");
    EXPECT_EQ(Cell(second, 2, 1), "");  // the old "Line 6" was emptied
    EXPECT_DOUBLE_EQ(second->getInsertionPoint().x, 200.0);

    // Another next-sheets template: every old sheet is erased and new ones are made.
    m_settings.nextSheetTemplateId = static_cast<LONGLONG>(kNextForm);
    sink->SetTableSettings(&m_settings, u"");
    ASSERT_EQ(sink->BeginExport(u"", u"", 0, nullptr), 0);
    Lines(sink, 6);
    ASSERT_EQ(sink->EndExport(), 0);
    const std::vector<trmWorkID> after = TableIds();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_TRUE(std::find(after.begin(), after.end(), before[0]) == after.end());
    EXPECT_EQ(sink->GetRecreateTables(), 1);

    // Fewer sheets: the surplus old sheet goes.
    sink->SetRecreateTables(0);
    ASSERT_EQ(sink->BeginExport(u"", u"", 0, nullptr), 0);
    Lines(sink, 2);
    ASSERT_EQ(sink->EndExport(), 0);
    EXPECT_EQ(TableIds(), std::vector<trmWorkID>{after[0]});
}

// The seeded templates write their header row in English: a session speaks its own language
// there as in the rest of the export.
TEST_F(TableSinkTest, HeaderRowInTheSessionsLanguage) {
    const std::map<LANGID, std::vector<std::string>> expected = {
        // The 6 mm columns take the short forms of their captions.
        {0x0409, {"Fmt", "Zn", "Pos.", "Designation", "Name", "Qty.", "Note"}},
        {0x0419, {"Фмт", "Зн", "Поз.", "Обозначение", "Наименование", "Кол.", "Примечание"}}};
    for (const auto& [language, captions] : expected) {
        SCOPED_TRACE(language);
        trm::SetUiLanguage(language);
        TRMTableSpcExport* sink = Sink(kFirstForm);
        ASSERT_EQ(sink->BeginExport(u"", u"", 0, nullptr), 0);
        Lines(sink, 1);
        ASSERT_EQ(sink->EndExport(), 0);
        std::vector<std::string> header;
        for (INT column = 0; column < 7; ++column)
            header.push_back(Cell(sink->GetSheetTable(0), 0, column));
        EXPECT_EQ(header, captions);
    }
    trm::SetUiLanguage(0x0409);
}

// The seed's sheets in both languages: every text drawn stays inside its column (the captions
// of the 6, 6 and 8 mm columns too), and the sheet number and the number of sheets stand under
// their own captions, not in the Qty and Note columns of a line.
TEST_F(TableSinkTest, SeedSheetsKeepTheirTextsInsideTheirColumns) {
    const std::map<LANGID, std::pair<std::string, std::string>> sheetCaptions = {{0x0409, {"Sheet", "Sheets"}},
                                                                                {0x0419, {"Лист", "Листов"}}};
    for (const auto& [language, captions] : sheetCaptions) {
        SCOPED_TRACE(language);
        trm::SetUiLanguage(language);
        TRMTableSpcExport* sink = Sink(kFirstForm, kNextForm);
        ASSERT_EQ(sink->BeginExport(u"", u"", 0, nullptr), 0);
        sink->SetTitleField(u"Mark", u"Designation", u"АБВГ.123456.001");
        // Large counts and positions are drawn smaller inside their columns, every digit kept.
        for (const char16_t* number : {u"2147483647", u"1234567"}) {
            sink->SetCell(u"Position", u"Pos.", number, kSpcAlignTemplate);
            sink->SetCell(u"Count", u"Qty.", number, kSpcAlignTemplate);
            sink->NextLine();
        }
        Lines(sink, 6);
        ASSERT_EQ(sink->EndExport(), 0);
        ASSERT_EQ(sink->GetSheetCount(), 2);
        std::string numbers;
        for (INT row = 0; row < sink->GetSheetTable(0)->getRowCount(); ++row)
            numbers += Cell(sink->GetSheetTable(0), row, 2) + "/" + Cell(sink->GetSheetTable(0), row, 5) + "\n";
        EXPECT_NE(numbers.find("2147483647/2147483647\n1234567/1234567\n"), std::string::npos) << numbers;
        for (INT sheet = 0; sheet < 2; ++sheet) {
            SCOPED_TRACE(sheet);
            ITmTable* table = sink->GetSheetTable(sheet);
            ITmTableGeometry* geometry = nullptr;
            table->QueryInterface(IID_ITmTableGeometry, reinterpret_cast<void**>(&geometry));
            ASSERT_NE(geometry, nullptr);
            const double scale = geometry->getScale();
            geometry->Release();
            std::vector<double> edges{table->getInsertionPoint().x};
            for (INT column = 0; column < table->getColumnCount(); ++column)
                edges.push_back(edges.back() + table->getColumnWidth(column) * scale);
            ITmGraphics* graphics = nullptr;
            trm::CreateRecordingGraphics(&graphics);
            table->Draw(graphics);
            INT texts = 0;
            for (const TmDrawnItem& item : graphics->drawn()) {
                if (item.kind != kDrawnText)
                    continue;
                ++texts;
                graphics->setTextHeight(item.numbers[0]);
                const double left = item.points[0].x;
                const double right = left + graphics->measureText(item.text.GetString(), 0);
                const auto column = std::upper_bound(edges.begin(), edges.end(), left + 1e-9) - 1;
                ASSERT_TRUE(column != edges.end() && column + 1 != edges.end()) << trm::ToUtf8(item.text.GetString());
                EXPECT_GE(left, *column - 1e-9) << trm::ToUtf8(item.text.GetString());
                EXPECT_LE(right, *(column + 1) + 1e-9) << trm::ToUtf8(item.text.GetString());
            }
            graphics->Release();
            EXPECT_GT(texts, 8);
            // The sheet number: the last row's Note column on later sheets, Qty on the first.
            const INT last = table->getRowCount() - 1;
            const INT numberColumn = sheet == 0 ? 5 : 6;
            EXPECT_EQ(Cell(table, last, numberColumn), std::to_string(sheet + 1));
            EXPECT_EQ(Cell(table, last - 1, numberColumn), captions.first);
            if (sheet == 0) {
                EXPECT_EQ(Cell(table, last, 6), "2");
                EXPECT_EQ(Cell(table, last - 1, 6), captions.second);
            }
        }
    }
    trm::SetUiLanguage(0x0409);
}

TEST_F(TableSinkTest, NameWalkEndsAtTheLastRowOfTheTable) {
    // A data column on the last row leaves no rows below it: the lines stop at the table's end.
    TComPtr<ITmObject> holder = gpTmObjManager->createObject(CLSID_TmTable);
    ITmTable* table = nullptr;
    holder->QueryInterface(IID_ITmTable, reinterpret_cast<void**>(&table));
    table->Release();
    table->setRowCount(3);
    table->setColumnCount(2);
    table->setCellText(2, 0, u"$HEADER_Position");
    table->setCellText(2, 1, u"$HEADER_Name");
    TRMTableSpcExport* sink = Sink(kShortForm);
    sink->ScanTemplate(table, true, nullptr, false);
    INT line = 0, last = 0;
    sink->GetLinePosition(&line, &last);
    EXPECT_EQ(last, 1);
}

// What the linked files give as formatted text comes back as markup when it holds a stacked part.
TEST_F(TableSinkTest, FormattedTextBackToMarkup) {
    struct Case {
        const char16_t* markup;
        bool stacked;
        const char* back;
    } cases[] = {
        {u"Bolt|M12|60|", true, "Bolt|M12|60"},
        {u"|H7|f6|", true, "|H7|f6"},
        {u"Ra|3|2|.5", true, "Ra|3|2"},
        {u"Bolt||60|", false, ""},
        {u"Plain text", false, ""},
    };
    for (const Case& c : cases) {
        TrmStringW markup;
        EXPECT_EQ(FormattedTextToMarkup(MarkupToFormattedText(c.markup), markup), c.stacked) << trm::ToUtf8(c.markup);
        if (c.stacked) {
            EXPECT_EQ(trm::ToUtf8(markup.GetString()), c.back) << trm::ToUtf8(c.markup);
        }
    }
    TrmStringW markup;
    EXPECT_FALSE(FormattedTextToMarkup(nullptr, markup));
}

// The hidden edit that builds formatted texts lives as long as the library: unloading destroys
// it, and the next text makes a new one.
TEST_F(TableSinkTest, TheHiddenFormattedTextEditGoesWhenTheLibraryUnloads) {
    constexpr int kHiddenEditId = 0xFFFF;
    ReleaseFormattedTextEdit();  // one made by an earlier test in this process has lost its window
    const HWND main = gpTmContext->getMainWindow();
    const TrmStringW formatted = MarkupToFormattedText(u"Bolt|M12|60|");
    ASSERT_NE(GetDlgItem(main, kHiddenEditId), nullptr);
    BomsheetUnInit();
    EXPECT_EQ(GetDlgItem(main, kHiddenEditId), nullptr);
    EXPECT_EQ(MarkupToFormattedText(u"Bolt|M12|60|"), formatted);
    EXPECT_NE(GetDlgItem(main, kHiddenEditId), nullptr);
}

// A template the database lacks: the export says so in the notification list and takes the
// templates of the stored style of its name; without such a style the sheet is not made.
TEST_F(TableSinkTest, AMissingTemplateFallsBackToTheStoredStyleOfTheSameName) {
    StorePlantStyle(kFirstForm);

    TRMTableSpcExport* sink = Sink(0x1234);
    sink->SetTableSettings(&m_settings, u"Plant");
    ASSERT_EQ(sink->BeginExport(u"", u"", 0, nullptr), 0);
    ASSERT_EQ(sink->GetSheetCount(), 1);
    EXPECT_EQ(sink->SetCell(u"Name", u"Name", u"Plate", 4), 0) << "the stored style's form has a Name column";
    const std::vector<TmNotificationLine>& lines = gpTmNotificator->lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 1);
    EXPECT_EQ(trm::ToUtf8(trm::View(lines[0].text)), "Missing export table. Try to use default..");

    TRMTableSpcExport* unnamed = Sink(0x1234);
    unnamed->SetTableSettings(&m_settings, u"Nowhere");
    Script("answer 57697 ok\n");
    EXPECT_EQ(unnamed->BeginExport(u"", u"", 0, nullptr), -1);
}

// The stored style's templates serve the later sheets as well, and each table records the
// template it was made from: a later update compares that id and makes its sheets anew.
TEST_F(TableSinkTest, TheFallbackServesEverySheetAndIsWhatTheTableRecords) {
    StorePlantStyle(kShortForm);

    TRMTableSpcExport* sink = Sink(0x1234, 0x1235, 1);
    sink->SetTableSettings(&m_settings, u"Plant");
    ASSERT_EQ(sink->BeginExport(u"", u"", 0, nullptr), 0);
    Lines(sink, 6, "Old ");
    ASSERT_EQ(sink->EndExport(), 0);
    ASSERT_EQ(sink->GetSheetCount(), 2);
    EXPECT_EQ(Cell(sink->GetSheetTable(1), 1, 1), "Old 5") << "the second sheet keeps its lines";
    TRMVariant recorded;
    sink->GetSheetTable(1)->getObjectProperty(u"Specification table template UID", recorded, kTableAccess);
    EXPECT_EQ(recorded.ToDouble(), std::bit_cast<double>(kShortForm));

    TRMTableSpcExport* update = Sink(0x1234, 0x1235, 1);
    update->SetTableSettings(&m_settings, u"Plant");
    ASSERT_EQ(update->BeginExport(u"", u"", 0, nullptr), 0);
    Lines(update, 2, "New ");
    ASSERT_EQ(update->EndExport(), 0);
    EXPECT_EQ(Cell(update->GetSheetTable(0), 1, 1), "New 1");
    for (const trmWorkID& id : TableIds()) {
        ITmTable* table = nullptr;
        gpTmObjManager->getObject(id)->QueryInterface(IID_ITmTable, reinterpret_cast<void**>(&table));
        ASSERT_TRUE(table);
        for (INT row = 1; row <= 4; ++row)
            EXPECT_EQ(Cell(table, row, 1).rfind("Old", 0), std::string::npos) << "no stale line stays";
        table->Release();
    }
}

TEST_F(TableSinkTest, MissingTemplatesAndThePictureOfAFilledSheet) {
    Script("answer 57696 ok\n");
    EXPECT_EQ(Sink(0)->BeginExport(u"", u"", 0, nullptr), -1);
    Script("answer 57697 ok\n");
    EXPECT_EQ(Sink(0x1234)->BeginExport(u"", u"", 0, nullptr), -1);

    TRMTableSpcExport* sink = Sink(kFirstForm);
    ASSERT_EQ(sink->BeginExport(u"", u"", 0, nullptr), 0);
    sink->SetTitleField(u"Mark", u"Designation", u"АБВГ.123456.001");
    sink->SetTitleField(u"Name", u"Name", u"Pump");
    sink->AddHeaderLine(u"Детали", nullptr, nullptr);
    sink->SetCell(u"Position", u"", u"1", -1);
    sink->SetCell(u"Mark", u"", u"АБВГ.123456.002", -1);
    sink->SetCell(u"Count", u"", u"2", -1);
    Lines(sink, 1, "Корпус ");
    ASSERT_EQ(sink->EndExport(), 0);
    // The placed sheet's picture is reviewed: its frame, title block and filled rows.
    const trm::DrawingPicture sheet = trm::PaintDocumentPicture(Document());
    EXPECT_EQ(sheet.view, TmPictureView::Sheet);
    trm::test::ExpectReferencePicture(sheet.image, TRM_EXAMPLES_DIR "/../../tests/bomsheet/pictures", "spec_sheet");

    // The heading shows as its text, underlined, in its own row; no formatting codes are drawn.
    ITmGraphics* graphics = nullptr;
    trm::CreateRecordingGraphics(&graphics);
    sink->GetSheetTable(0)->Draw(graphics);
    const TmDrawnItem* heading = nullptr;
    for (const TmDrawnItem& item : graphics->drawn()) {
        EXPECT_EQ(trm::ToUtf8(item.text.GetString()).find('\\'), std::string::npos) << trm::ToUtf8(item.text.GetString());
        if (item.kind == kDrawnText && item.text == u"Детали")
            heading = &item;
    }
    ASSERT_NE(heading, nullptr);
    const TmDrawnItem* underline = &heading[1];
    EXPECT_EQ(underline->kind, kDrawnLine);
    EXPECT_LT(underline->points[0].y, heading->points[0].y);
    EXPECT_GT(underline->points[1].x - underline->points[0].x, 0.5 * heading->numbers[0] * 6);
    graphics->Release();
}

TEST_F(TableSinkTest, StackedMarkupIsDrawnAsTwoSmallerLines) {
    TRMTableSpcExport* sink = Sink(kFirstForm);
    ASSERT_EQ(sink->BeginExport(u"", u"", 0, nullptr), 0);
    sink->SetCell(u"Name", u"Name", u"M|12|1,5|x", 4);
    ITmGraphics* graphics = nullptr;
    trm::CreateRecordingGraphics(&graphics);
    sink->GetSheetTable(0)->Draw(graphics);
    std::map<std::string, TmDrawnItem> texts;
    for (const TmDrawnItem& item : graphics->drawn()) {
        if (item.kind == kDrawnText)
            texts[trm::ToUtf8(item.text.GetString())] = item;
    }
    graphics->Release();
    ASSERT_TRUE(texts.count("M") && texts.count("12") && texts.count("1,5") && texts.count("x"));
    EXPECT_LT(texts["12"].numbers[0], texts["M"].numbers[0]);
    EXPECT_GT(texts["12"].points[0].y, texts["1,5"].points[0].y);
    EXPECT_DOUBLE_EQ(texts["12"].points[0].x, texts["1,5"].points[0].x);
    EXPECT_GT(texts["12"].points[0].x, texts["M"].points[0].x);
    EXPECT_GT(texts["x"].points[0].x, texts["1,5"].points[0].x);
}

TEST_F(TableSinkTest, CellsWithoutATextAreMeasuredWithTheDraftingFont) {
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmTable);
    TComQIPtr<ITmTable> table(static_cast<IUnknown*>(object.Get()));
    ASSERT_TRUE(table);
    table->setRowCount(1);
    table->setColumnCount(3);
    const double widths[] = {5, 40, 80};
    INT capacities[3] = {};
    TRMTableSpcExport* sink = Sink(kFirstForm);
    for (INT column = 0; column < 3; ++column) {
        table->setColumnWidth(column, widths[column]);
        table->setCellTextHeight(0, column, 3.5);
        capacities[column] = sink->MeasureCellCapacity(TemplateCell{u"HEADER_Name", table, 0, column, 100000}, nullptr);
    }
    EXPECT_EQ(capacities[0], 2) << "three letters already fill the cell";
    EXPECT_GT(capacities[1], 5);
    EXPECT_LT(capacities[1], 40);
    EXPECT_NEAR(capacities[2], 2 * capacities[1], 2) << "twice the width holds about twice the letters";
}

// ---------------------------------------------------------------------------------------------
// Sheets placed where the person shows

class SheetPlacementTest : public TableSinkTest {
protected:
    TRMTableSpcExport* PlacingSink() {
        TRMTableSpcExport* sink = Sink(kShortForm);
        m_settings.placeByRectangle = 1;
        sink->SetTableSettings(&m_settings, u"");
        return sink;
    }
    static TmGePoint3d Corner(ITmTable* table, bool top) {
        TmGePoint3d lower, upper;
        table->getExtents(lower, upper);
        return TmGePoint3d(lower.x, top ? upper.y : lower.y, 0);
    }
    static double RecordedHeight(ITmTable* table) {
        TRMVariant value;
        table->getObjectProperty(u"Specification Sheet Height", value, kTableAccess);
        return value.ToDouble();
    }
};

TEST_F(SheetPlacementTest, ColumnAreasOfTheMainFormatTakeTheSheets) {
    // An A3 sheet has two columns: the first above the title block at the right edge, the
    // second, the last, left of it over the frame's height.
    trm::AddFormat(Document(), u"A3", 1, u"A3", TmGePoint3d(1000, 0, 0));
    const struct {
        const char* script;
        INT mode;
        double firstHeight;
    } cases[] = {
        // Auto: the requirements editor leaves the whole area free.
        {"keyword Auto\n", 0, 232},
        {"keyword TopPoint\npick 0,250,0\npick 0,200,0\n", 2, 190},
        {"pick 1300,200,0\npick 0,200,0\n", 2, 140},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.script);
        Script(each.script);
        TRMTableSpcExport* sink = PlacingSink();
        ASSERT_EQ(sink->BeginExport(u"", u"", 0, nullptr), 0);
        EXPECT_EQ(sink->GetPlacementMode(), each.mode);
        EXPECT_DOUBLE_EQ(sink->GetSheetHeightLimit(), each.firstHeight);
        Lines(sink, 6);
        ASSERT_EQ(sink->EndExport(), 0);
        ASSERT_EQ(sink->GetSheetCount(), 2);
        EXPECT_EQ(Corner(sink->GetSheetTable(0), false), TmGePoint3d(1230, 60, 0));
        EXPECT_EQ(Corner(sink->GetSheetTable(1), false), TmGePoint3d(1045, 5, 0));
        EXPECT_DOUBLE_EQ(RecordedHeight(sink->GetSheetTable(0)), each.firstHeight);
        EXPECT_DOUBLE_EQ(RecordedHeight(sink->GetSheetTable(1)), 10000000.0) << "the last column has no limit";
        for (INT i = 0; i < 2; ++i)
            gpTmObjManager->removeObject(sink->GetSheetTable(i)->getWorkID());
    }
}

// An A4 sheet has one column area: the sheets after it stand beside the format, with "Auto" at
// once, with a top point where the person picks each or, on Enter, beside it; no two sheets
// cover each other.
TEST_F(SheetPlacementTest, SheetsPastTheFormatsColumnsStandApart) {
    trm::AddFormat(Document(), u"A4", 1, u"A4", TmGePoint3d());
    const struct {
        const char* script;
        double thirdLeft;  // where the third sheet's left edge stands
    } cases[] = {
        {"keyword Auto\n", -1},
        {"keyword TopPoint\npick 0,250,0\nenter\npick 900,100,0\nenter\n", 900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        Script(c.script);
        TRMTableSpcExport* sink = PlacingSink();
        ASSERT_EQ(sink->BeginExport(u"", u"", 0, nullptr), 0);
        Lines(sink, 12);
        ASSERT_EQ(sink->EndExport(), 0);
        EXPECT_TRUE(Driver().PlayedOut());
        ASSERT_GE(sink->GetSheetCount(), 3);
        std::vector<std::pair<TmGePoint3d, TmGePoint3d>> boxes;
        for (INT i = 0; i < sink->GetSheetCount(); ++i) {
            TmGePoint3d lower, upper;
            sink->GetSheetTable(i)->getExtents(lower, upper);
            boxes.emplace_back(lower, upper);
        }
        for (size_t i = 0; i < boxes.size(); ++i) {
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const bool apart = boxes[i].second.x <= boxes[j].first.x || boxes[j].second.x <= boxes[i].first.x ||
                                   boxes[i].second.y <= boxes[j].first.y || boxes[j].second.y <= boxes[i].first.y;
                EXPECT_TRUE(apart) << "sheets " << i + 1 << " and " << j + 1 << " cover each other";
            }
        }
        EXPECT_GT(boxes[1].first.x, 210) << "the second sheet stands right of the A4 format";
        EXPECT_DOUBLE_EQ(boxes[1].second.y, 292) << "level with the top of the format's column";
        if (c.thirdLeft >= 0) {
            EXPECT_DOUBLE_EQ(boxes[2].first.x, c.thirdLeft) << "where the person picked";
        }
        for (INT i = 0; i < sink->GetSheetCount(); ++i)
            gpTmObjManager->removeObject(sink->GetSheetTable(i)->getWorkID());
    }
}

// Escape at a later sheet's place keeps the sheets placed before it; the sheets left out are said
// in the notification list, and the sheet count the table shows is theirs.
TEST_F(SheetPlacementTest, EscapeAtALaterSheetKeepsTheSheetsPlaced) {
    Script("pick 10,200,0\npick 100,150,0\npick 300,200,0\npick 400,150,0\nesc\n");
    TRMTableSpcExport* sink = PlacingSink();
    ASSERT_EQ(sink->BeginExport(u"", u"", 0, nullptr), 0);
    Lines(sink, 12);
    EXPECT_EQ(sink->EndExport(), kSpcExportOk);
    EXPECT_TRUE(Driver().PlayedOut());
    ASSERT_EQ(sink->GetSheetCount(), 2);
    EXPECT_EQ(TableIds().size(), 2u) << "no sheet without a place is left in the drawing";
    EXPECT_EQ(Corner(sink->GetSheetTable(0), true), TmGePoint3d(10, 200, 0));
    EXPECT_EQ(Corner(sink->GetSheetTable(1), true), TmGePoint3d(300, 200, 0));
    const std::vector<TmNotificationLine>& lines = gpTmNotificator->lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(trm::ToUtf8(trm::View(lines[0].text)).find("from sheet 3 on are left out"), std::string::npos);
}

TEST_F(SheetPlacementTest, SheetsThePersonPlacesDoNotCoverEachOther) {
    TRMTableSpcExport* sink = Sink(kShortForm);
    ASSERT_EQ(sink->BeginExport(u"", u"", 0, nullptr), 0);
    Lines(sink, 6);
    ASSERT_EQ(sink->EndExport(), 0);
    ASSERT_EQ(sink->GetSheetCount(), 2);
    TmGePoint3d lower0, upper0, lower1, upper1;
    sink->GetSheetTable(0)->getExtents(lower0, upper0);
    sink->GetSheetTable(1)->getExtents(lower1, upper1);
    EXPECT_GE(lower1.x, upper0.x) << "the second sheet stands right of the first";
}

TEST_F(SheetPlacementTest, RectangleWithoutAFormatAndACancelledQuestion) {
    Script("pick 10,200,0\npick 100,150,0\n");
    TRMTableSpcExport* sink = PlacingSink();
    ASSERT_EQ(sink->BeginExport(u"", u"", 0, nullptr), 0);
    EXPECT_EQ(sink->GetPlacementMode(), 1);
    Lines(sink, 2);
    ASSERT_EQ(sink->EndExport(), 0);
    EXPECT_EQ(Corner(sink->GetSheetTable(0), true), TmGePoint3d(10, 200, 0)) << "top left on the first corner";
    EXPECT_DOUBLE_EQ(RecordedHeight(sink->GetSheetTable(0)), 50);

    trm::AddFormat(Document(), u"A4", 1, u"A4", TmGePoint3d());
    Script("esc\n");
    TRMTableSpcExport* cancelled = PlacingSink();
    // Escape at the first sheet's place cancels the export: no half-made sheet is left.
    EXPECT_EQ(cancelled->BeginExport(u"", u"", 0, nullptr), kSpcExportCancelled);
}

}  // namespace
}  // namespace bomsheet::test
