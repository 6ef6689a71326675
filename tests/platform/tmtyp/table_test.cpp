// The drawing table entity through its three views, a template from the platform database,
// the table saved with its document; and the text converter composing cell texts.
#include <gtest/gtest.h>

#include <cstring>

#include "reload.h"
#include "tmtyp/drawcontext.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/stream.h"
#include "tmtyp/table.h"
#include "tmtyp/testfixture.h"
#include "tmtyp/textconverter.h"
#include "win/text.h"
#include "win/eventlog.h"

namespace {

// Exercises one table object through the interfaces it answers to: a value written through one
// view is read back through another, so the views have to share one state. TableTest makes a fresh
// table before each test and owns it by a single holder, from which the three view pointers are
// borrowed. The tests go from building and the event log over row changes, searching, templates
// and reloading to the drawn texts; the last one sends texts through the converter and back. Key
// turns a 64-bit pattern into the double that loadTemplate takes.
double Key(ULONGLONG bits) {
    double key = 0;
    std::memcpy(&key, &bits, sizeof key);
    return key;
}

// Gives back a borrowed view: the reference that QueryInterface added is dropped at once, so the
// pointer is good only while someone else holds the object. A refused interface comes back as
// null, which the callers assert on.
template <typename I>
I* Ask(ITmObject* object, REFIID iid) {
    void* answer = nullptr;
    if (FAILED(object->QueryInterface(iid, &answer)))
        return nullptr;
    object->Release();  // the test keeps the object alive through its holder
    return static_cast<I*>(answer);
}

class TableTest : public trm::test::DocumentTest {
protected:
    void SetUp() override {
        // The base set-up has to run before the object manager is asked for a table.
        DocumentTest::SetUp();
        m_object = gpTmObjManager->createObject(CLSID_TmTable);
        ASSERT_TRUE(m_object);
        m_table = Ask<ITmTable>(m_object.Get(), IID_ITmTable);
        m_geometry = Ask<ITmTableGeometry>(m_object.Get(), IID_ITmTableGeometry);
        m_drawing = Ask<ITmDrawEntity>(m_object.Get(), IID_ITmDrawEntity);
        ASSERT_TRUE(m_table && m_geometry && m_drawing);
    }

    // Three rows of four columns with "r,c" texts.
    void FillGrid() {
        // Both counts come before the texts, because a text for a cell outside the table is
        // refused with E_INVALIDARG.
        m_table->setRowCount(3);
        m_table->setColumnCount(4);
        for (INT row = 0; row < 3; ++row) {
            for (INT column = 0; column < 4; ++column) {
                TrmStringW text;
                text.Format(u"%d,%d", row, column);
                m_table->setCellText(row, column, text);
            }
        }
    }

    // Drops the status of getCellText, so a failed read does not stop a test by itself; the
    // comparison of the returned text has to show it.
    TrmStringW Text(INT row, INT column) {
        TrmStringW text;
        m_table->getCellText(row, column, text);
        return text;
    }

    // The one reference the fixture owns; the three raw pointers below are views of this same
    // object and dangle once it is let go.
    TComPtr<ITmObject> m_object;
    ITmTable* m_table = nullptr;
    ITmTableGeometry* m_geometry = nullptr;
    ITmDrawEntity* m_drawing = nullptr;
};

TEST_F(TableTest, GearTableBuildIsRecordedInOrderAndKeptPerCell) {
    // Emptied here so that the list compared below begins with setRowCount, whatever was logged
    // before.
    trm::ClearEvents();
    EXPECT_EQ(m_table->setRowCount(2), S_OK);
    EXPECT_EQ(m_table->setColumnCount(3), S_OK);
    EXPECT_EQ(m_table->setRowHeight(0, 10), S_OK);
    EXPECT_EQ(m_table->setColumnWidth(2, 35), S_OK);
    EXPECT_EQ(m_table->setCellText(1, 2, u"m\\S^n;"), S_OK);
    EXPECT_EQ(m_table->setCellLineWeight(1, 2, 50), S_OK);
    // The edges are flags and may be combined: left and bottom together are logged as 9, followed
    // by type 0 and weight 50.
    EXPECT_EQ(m_table->setCellBorder(1, 2, kCellEdgeLeft | kCellEdgeBottom, 0, 50), S_OK);
    EXPECT_EQ(m_table->setCellTextStyle(1, 2, u"Standard"), S_OK);
    EXPECT_EQ(m_table->setCellTextHeight(1, 2, 3.5), S_OK);
    EXPECT_EQ(m_table->setCellAlignment(1, 2, 4), S_OK);
    EXPECT_EQ(m_table->setCellFlag(0, 0, 1), S_OK);
    // The cell calls take row before column, but a merge is given as left, top, right, bottom:
    // this one joins columns 0 and 1 of row 0.
    EXPECT_EQ(m_table->mergeCells(0, 0, 1, 0), S_OK);
    // Two rows mean indices 0 and 1, so row 2 is refused.
    EXPECT_EQ(m_table->setCellText(2, 0, u"x"), E_INVALIDARG);
    // Columns 1-2 of rows 0-1 would share the cell at row 0, column 1 with the merge above.
    EXPECT_EQ(m_table->mergeCells(1, 0, 2, 1), E_INVALIDARG);  // overlaps the first merge
    EXPECT_EQ(m_table->mergeCells(0, 1, 3, 1), E_INVALIDARG);  // leaves the table

    // Fifteen entries for fifteen calls: the last three were refused and are logged all the same,
    // so the log tells what was asked and not what was changed.
    const std::vector<std::string> expected = {
        "setRowCount 2", "setColumnCount 3", "setRowHeight 0 10", "setColumnWidth 2 35", "setCellText 1 2 m\\S^n;",
        "setCellLineWeight 1 2 50", "setCellBorder 1 2 9 0 50", "setCellTextStyle 1 2 Standard",
        "setCellTextHeight 1 2 3.5", "setCellAlignment 1 2 4", "setCellFlag 0 0 1", "mergeCells 0 0 1 0",
        "setCellText 2 0 x", "mergeCells 1 0 2 1", "mergeCells 0 1 3 1",
    };
    EXPECT_EQ(trm::EventsOf("table"), expected);

    EXPECT_DOUBLE_EQ(m_table->getRowHeight(0), 10);
    EXPECT_DOUBLE_EQ(m_geometry->getColumnWidth(2), 35);
    EXPECT_EQ(m_geometry->getColumnCount(), 3);
    INT type = -1;
    INT weight = -1;
    // The answer tells whether that edge was set on the cell: bottom was part of the mask and
    // gives its weight, top was not and gives false.
    EXPECT_TRUE(m_table->getCellBorder(1, 2, kCellEdgeBottom, type, weight));
    EXPECT_EQ(weight, 50);
    EXPECT_FALSE(m_table->getCellBorder(1, 2, kCellEdgeTop, type, weight));
    TrmStringW style;
    EXPECT_EQ(m_geometry->getCellTextStyle(1, 2, style), S_OK);
    EXPECT_EQ(style, u"Standard");
    EXPECT_DOUBLE_EQ(m_geometry->getCellTextHeight(1, 2), 3.5);
    // No call in this test sets an oblique angle; -10 is what the table answers by itself for this
    // cell.
    EXPECT_DOUBLE_EQ(m_geometry->getCellOblique(1, 2), -10.0);
    INT left, top, right, bottom;
    // Asked by row and column, answered as left, top, right, bottom. Row 0, column 1 is the second
    // cell of the merge and yields the whole range; the unmerged cell at 1, 1 succeeds too and
    // yields just itself.
    EXPECT_EQ(m_table->getMergedRange(0, 1, left, top, right, bottom), S_OK);
    EXPECT_EQ((std::vector<INT>{left, top, right, bottom}), (std::vector<INT>{0, 0, 1, 0}));
    EXPECT_EQ(m_table->getMergedRange(1, 1, left, top, right, bottom), S_OK);
    EXPECT_EQ((std::vector<INT>{left, top, right, bottom}), (std::vector<INT>{1, 1, 1, 1}));
}

TEST_F(TableTest, DrawEntityViewGivesTheDocumentAndTheIdOnceAppended) {
    EXPECT_EQ(m_drawing->getDocument(), Document());
    EXPECT_TRUE(m_drawing->record.getId().IsNull());
    // Before the table is appended an update is no error, but it has nothing to update and says so
    // with S_FALSE.
    EXPECT_EQ(m_geometry->record.update(), S_FALSE);

    ASSERT_EQ(gpTmObjManager->appendObject(m_object.Get()), S_OK);
    EXPECT_FALSE(m_drawing->record.getId().IsNull());
    EXPECT_EQ(m_drawing->record.getId(), m_object->getWorkID());
    EXPECT_EQ(m_drawing->getDocument(), Document());
    // Read after appending, so that the difference covers just the two calls below; together they
    // may raise the counter by one.
    const int updates = gpTmObjManager->counters().updated;
    EXPECT_EQ(m_geometry->setInsertionPoint(0, 10, 20, 0), S_OK);
    EXPECT_EQ(m_geometry->record.update(), S_OK);
    EXPECT_EQ(gpTmObjManager->counters().updated, updates + 1);
    EXPECT_DOUBLE_EQ(m_table->getInsertionPoint().y, 20);
}

TEST_F(TableTest, RowsInsertCopyAndDeleteCarryMergesAlong) {
    FillGrid();
    ASSERT_EQ(m_table->mergeCells(0, 1, 1, 2), S_OK);  // columns 0-1 of rows 1-2

    // The new row takes index 1 and is empty. Old row 1 becomes row 2, and the merge moves from
    // rows 1-2 to rows 2-3.
    EXPECT_EQ(m_table->insertRow(1), 1);
    EXPECT_EQ(Text(1, 0), u"");
    EXPECT_EQ(Text(2, 0), u"1,0");
    INT left, top, right, bottom;
    m_table->getMergedRange(3, 1, left, top, right, bottom);
    EXPECT_EQ((std::vector<INT>{left, top, right, bottom}), (std::vector<INT>{0, 2, 1, 3}));

    m_table->setRowHeight(0, 12);
    // Source and copy now stand at rows 0 and 1 with the same texts, and the height of 12 is found
    // at row 0. The merge is pushed down once more, to rows 3-4.
    EXPECT_EQ(m_geometry->insertRowCopy(0), 0);
    EXPECT_EQ(Text(0, 3), u"0,3");
    EXPECT_EQ(Text(1, 3), u"0,3");
    EXPECT_DOUBLE_EQ(m_table->getRowHeight(0), 12);
    EXPECT_EQ(m_table->getRowCount(), 5);
    // Five rows have indices 0 to 4: position 6 lies past the end, and there is no row 5 to copy.
    // Both calls answer -1 in place of an index.
    EXPECT_EQ(m_table->insertRow(6), -1);
    EXPECT_EQ(m_geometry->insertRowCopy(5), -1);

    EXPECT_EQ(m_table->deleteRow(3), S_OK);  // a row of the merge: the merge goes
    // The former row 4 has moved up to 3. It answers with its own cell alone, so no one-row
    // remainder of the merge is left behind.
    m_table->getMergedRange(3, 1, left, top, right, bottom);
    EXPECT_EQ((std::vector<INT>{left, top, right, bottom}), (std::vector<INT>{1, 3, 1, 3}));
    EXPECT_EQ(m_table->deleteRow(4), E_INVALIDARG);
}

TEST_F(TableTest, FindsCellsContainingATextOneAfterAnother) {
    FillGrid();
    m_table->setCellText(2, 1, u"$END");
    // Row and column are both the place to go on from and the place found. They start at -1 to
    // take in the first cell and must not be changed between calls, or hits would be repeated or
    // skipped.
    INT row = -1;
    INT column = -1;
    std::vector<std::pair<INT, INT>> found;
    while (m_table->findText(u",3", row, column, 1) == S_OK)
        found.emplace_back(row, column);
    EXPECT_EQ(found, (std::vector<std::pair<INT, INT>>{{0, 3}, {1, 3}, {2, 3}}));
    // The search that found nothing more left the last hit in place.
    EXPECT_EQ(row, 2);
    // Started afresh, because the last hit at 2,3 lies behind the cell at 2,1 and the search does
    // not wrap round.
    row = column = -1;
    EXPECT_EQ(m_table->findText(u"$END", row, column, 1), S_OK);
    EXPECT_EQ(std::make_pair(row, column), std::make_pair(2, 1));
    EXPECT_EQ(m_table->findText(nullptr, row, column, 1), E_INVALIDARG);
}

TEST_F(TableTest, LoadsADrawingTableTemplateOfTheDatabase) {
    // The key goes over bit for bit; converting the integer to a double by value would give
    // another key.
    EXPECT_NE(m_table->loadTemplate(Key(0x42B1593E995E0C00)), 0);
    EXPECT_EQ(m_table->getRowCount(), 9);
    EXPECT_EQ(m_table->getColumnCount(), 7);
    EXPECT_DOUBLE_EQ(m_table->getColumnWidth(3), 70);
    EXPECT_DOUBLE_EQ(m_table->getRowHeight(0), 15);
    EXPECT_EQ(Text(1, 4), u"$HEADER_Name");
    EXPECT_EQ(Text(6, 4), u"$END");

    // A key that is no template leaves the table as it was.
    EXPECT_EQ(m_table->loadTemplate(Key(0x1234)), 0);
    EXPECT_EQ(m_table->getRowCount(), 9);
}

TEST_F(TableTest, TableTravelsWithItsDocument) {
    FillGrid();
    m_table->mergeCells(1, 1, 2, 1);
    m_table->setCellBorder(2, 3, kCellEdgeRight, 1, 25);
    m_geometry->setInsertionPoint(0, 5, 6, 0);
    EXPECT_EQ(m_table->setObjectProperty(u"Specification table template UID", TRMVariant(12.5), 0x4000), S_OK);
    EXPECT_EQ(m_table->setObjectProperty(u"Specification Sheet Number", TRMVariant(2), 0x4000), S_OK);
    // Setting an empty variant takes the property away, which the reloaded table confirms below.
    EXPECT_EQ(m_table->setObjectProperty(u"Specification Sheet Number", TRMVariant(), 0x4000), S_OK);  // removed
    EXPECT_EQ(m_table->setObjectProperty(nullptr, TRMVariant(1), 0x4000), E_INVALIDARG);
    // The table has to be in the document before the reload, since the copy is looked up there by
    // the same work id.
    ASSERT_EQ(gpTmObjManager->appendObject(m_object.Get()), S_OK);

    TComPtr<ITmDocument> loaded;
    ASSERT_EQ(ReloadDocument(Document(), loaded), S_OK);
    auto* copy = dynamic_cast<ITmTable*>(loaded->findObject(m_object->getWorkID()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getRowCount(), 3);
    TrmStringW text;
    copy->getCellText(2, 3, text);
    EXPECT_EQ(text, u"2,3");
    INT left, top, right, bottom;
    // Row 1, column 2 is the right half of the merge, so left is 1; had the merge been lost, the
    // cell would answer 2.
    copy->getMergedRange(1, 2, left, top, right, bottom);
    EXPECT_EQ(left, 1);
    INT type = 0;
    INT weight = 0;
    EXPECT_TRUE(copy->getCellBorder(2, 3, kCellEdgeRight, type, weight));
    EXPECT_EQ(type, 1);
    EXPECT_DOUBLE_EQ(copy->getInsertionPoint().x, 5);
    TRMVariant value;
    EXPECT_EQ(copy->getObjectProperty(u"Specification table template UID", value, 0x4000), S_OK);
    EXPECT_DOUBLE_EQ(value.ToDouble(), 12.5);
    // The variant still holds 12.5 from the read above: the refused read has to empty it as well.
    EXPECT_EQ(copy->getProperty(u"Specification Sheet Number", value), E_INVALIDARG);
    EXPECT_TRUE(value.IsEmpty());
}

// A cell text wider than its cell stays within it: on two lines where a blank breaks it so that
// both lines fit, else drawn smaller; a text that fits is drawn whole at its usual height.
TEST_F(TableTest, CellTextTooWideStaysWithinItsCell) {
    // The number of lines the first cell's text is drawn on, and whether it is drawn below its
    // usual height.
    const struct {
        const char16_t* text;
        size_t lines;
        bool smaller;
    } cases[] = {
        {u"Module", 1, false},
        {u"Thickness of tooth by arc of pitch circle", 2, false},
        {u"Толщина зуба по дуге делительной окружности", 2, false},
        {u"Thicknessoftoothbyarcofpitchcircleofthegear", 1, true},
        {u"Thickness of tooth by arc of pitch circle of the gear, in millimetres, as measured", 1, true},
    };
    // The table hangs from its insertion point: with scale s the first cell spans x from 100 to
    // 100 + 65s, the second goes on to 100 + 75s, and both span y from 50 - 7s to 50. Two lines of
    // 2.5 take 5 of the 7 units of height.
    m_table->setRowCount(1);
    m_table->setColumnCount(2);
    m_table->setColumnWidth(0, 65);
    m_table->setColumnWidth(1, 10);
    m_table->setRowHeight(0, 7);
    m_geometry->setInsertionPoint(0, 100, 50, 0);
    const double scale = m_geometry->getScale();
    // A second recorder, used for measuring only, so that it adds nothing to the items under test.
    ITmGraphics* measure = nullptr;
    ASSERT_EQ(trm::CreateRecordingGraphics(&measure), S_OK);
    for (const auto& c : cases) {
        for (INT column = 0; column < 2; ++column) {
            m_table->setCellTextHeight(0, column, 2.5);
            m_table->setCellAlignment(0, column, column == 0 ? 4 : 5);
        }
        m_table->setCellText(0, 0, c.text);
        m_table->setCellText(0, 1, u"s");
        // A new recorder for each case, so that drawn() holds the items of this one drawing.
        ITmGraphics* graphics = nullptr;
        ASSERT_EQ(trm::CreateRecordingGraphics(&graphics), S_OK);
        ASSERT_EQ(dynamic_cast<ITmEntity*>(m_table)->Draw(graphics), S_OK);
        std::vector<TmDrawnItem> texts;
        for (const TmDrawnItem& item : graphics->drawn()) {
            if (item.kind == kDrawnText)
                texts.push_back(item);
        }
        graphics->Release();
        // One more than the lines of the first cell, for the "s" of the second. That one is drawn
        // last, which the loop below relies on to choose the cell's bounds.
        ASSERT_EQ(texts.size(), c.lines + 1) << trm::ToUtf8(c.text);
        for (size_t i = 0; i < texts.size(); ++i) {
            const TmDrawnItem& item = texts[i];
            const bool symbol = i == texts.size() - 1;
            const double left = symbol ? 100 + 65 * scale : 100, right = left + (symbol ? 10 : 65) * scale;
            // Each text is measured at the height it was drawn with, numbers[0]; at the usual
            // height a text drawn smaller would seem to leave its cell.
            measure->setTextHeight(item.numbers[0]);
            const double width = measure->measureText(item.text.GetString(), 0);
            SCOPED_TRACE(trm::ToUtf8(c.text) + " / " + trm::ToUtf8(item.text.GetString()));
            // The drawn point is the lower left corner of the text: width is added to the right
            // and height upwards.
            EXPECT_GE(item.points[0].x, left);
            EXPECT_LE(item.points[0].x + width, right);
            EXPECT_GE(item.points[0].y, 50 - 7 * scale);
            EXPECT_LE(item.points[0].y + item.numbers[0], 50);
            // Checked both ways: a text that need not shrink keeps its height, and the
            // neighbouring "s" is never drawn smaller.
            EXPECT_EQ(item.numbers[0] < 2.5 * scale, !symbol && c.smaller);
        }
        // The first line stands above the second, and its foot clears the second line's top.
        if (c.lines == 2) {
            EXPECT_GT(texts[0].points[0].y, texts[1].points[0].y + texts[1].numbers[0]);
        }
    }
    measure->Release();
}

using TextConverterTest = trm::test::PlatformTest;

TEST_F(TextConverterTest, ComposesCellTextsAndReadsFormattedTextBackAsPlain) {
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmTextConverter);
    ASSERT_TRUE(object);
    auto* converter = Ask<ITmTextConverter>(object.Get(), IID_ITmTextConverter);
    ASSERT_NE(converter, nullptr);

    // A null subscript or upper skips that call, so a case may compose from the main text alone.
    struct Case {
        const char16_t* main;
        const char16_t* subscript;
        const char16_t* upper;
        const char16_t* lower;
        const char16_t* composed;
        const char16_t* plain;
    };
    // A subscript becomes a stack with nothing before the ^, a tolerance one with both parts. Read
    // back as plain, "sc" closes up while the tolerance parts are set apart by a blank. \U+ needs
    // four hex digits: 03B2 gives β, whereas 03G1 stays as written.
    const Case cases[] = {
        {u"s", u"c", nullptr, nullptr, u"s\\S^c;", u"sc"},
        {u"\\U+03B2", nullptr, nullptr, nullptr, u"\\U+03B2", u"β"},
        {u"2.5 ", nullptr, u"+0.1", u"-0.2", u"2.5 \\S+0.1^-0.2;", u"2.5 +0.1 -0.2"},
        {u"a\\\\b", nullptr, nullptr, nullptr, u"a\\\\b", u"a\\b"},
        {u"\\U+03G1", nullptr, nullptr, nullptr, u"\\U+03G1", u"\\U+03G1"},  // not an escape
    };
    for (const Case& each : cases) {
        // Starts a new text: the subscript of the first case is not found again in the second.
        converter->setText(each.main);
        if (each.subscript)
            converter->addSubscript(each.subscript);
        if (each.upper)
            converter->addTolerance(each.upper, each.lower, 0);
        TrmStringW text;
        converter->getText(text);
        EXPECT_EQ(text, each.composed);
        // The composed text goes back into the same converter, so the plain form is read from the
        // markup and not from the parts set above.
        converter->setFormattedText(text);
        converter->getPlainText(text);
        EXPECT_EQ(text, each.plain);
    }
    // A tolerance needs both its parts; the refused one leaves no trace in the text read below.
    EXPECT_EQ(converter->addTolerance(u"+1", nullptr, 0), E_INVALIDARG);
    converter->setText2(u"h");
    TrmStringW text;
    converter->getText(text);
    EXPECT_EQ(text, u"h");

    const std::vector<std::string> log = trm::EventsOf("textconv");
    // Stops the test before the indexing below if the log is too short.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "setText s");
    EXPECT_EQ(log[1], "addSubscript c");
    EXPECT_EQ(log.back(), "setText2 h");
}

}  // namespace
