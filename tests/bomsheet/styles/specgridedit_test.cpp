// Cell edits and record operations of the specification grid in the editor window: refused and
// shared positions, the main-performance question, value lists, Boolean clicks, insert, delete,
// cut, copy and paste, moves between partitions and the two per-record switches.
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "gridtest.h"
#include "specification/spcquantities.h"
#include "styles/ipcomboedit.h"
#include "tmtyp/context.h"
#include "tmtyp/kpx.h"
#include "win/text.h"
#include "win/window.h"

namespace bomsheet::test {
namespace {

// A text as the script quotes it: its own quotes escaped.
std::string Escaped(const std::string& text) {
    // Puts a backslash before each quote and each backslash, so that a refusal such as "1,5" is
    // refused can stand inside the quoted text of an answer step without ending it early.
    std::string quoted;
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted;
}

// SetUp runs again before each test, so a test may delete or renumber these records freely. Tests
// look rows up by their text with RowOf, because a row's number changes as headers open and
// records move.
class GridEditTest : public GridTest {
protected:
    // Parts (3) with Bolt at position 1, Nut and Washer sharing position 2; Standart parts (4)
    // with Screw.
    void SetUp() override {
        GridTest::SetUp();
        CSpecification* spec = Spec(kSpcTypeSimple);
        m_bolt = Record(spec, 3, u"Bolt", u"B-1", 1);
        m_nut = Record(spec, 3, u"Nut", u"", 2);
        m_washer = Record(spec, 3, u"Washer", u"", 2);
        m_screw = Record(spec, 4, u"Screw", u"S-9", -1);
    }
    // The texts and numbers are stored straight into the record, past the checks of a cell edit. A
    // position of -1 stands for no number, and a performance of -1 is what the choice "Base perf."
    // stores.
    INT Record(CSpecification* spec, INT partition, const char16_t* name, const char16_t* mark, INT position) {
        return Add(spec, {{kSpcFieldPartition, TRMVariant(partition)}, {kSpcFieldName, TRMVariant(name)},
                          {kSpcFieldMark, TRMVariant(mark)}, {kSpcFieldPosition, TRMVariant(position)},
                          {kSpcFieldPerformance, TRMVariant(-1)}});
    }
    static void OpenAll(CSpecificationTable& grid) {
        // Walks from the last row up: opening a header adds its rows below it, which shifts only
        // rows already visited. Walking down, the count taken at the start would be too small.
        for (int row = grid.GetItemCount() - 1; row >= 0; --row) {
            if (grid.GetItemImage(row) == kImageClosed)
                grid.RecordAction(row, -1, 107);
        }
    }
    // Reads the number stored in the record, not the text of the cell, so a test can tell a
    // refused edit from one that merely looks refused on screen.
    INT Position(INT id) { return Get(m_spec, id, kSpcFieldPosition).ToInt(); }

    INT m_bolt = -1, m_nut = -1, m_washer = -1, m_screw = -1;
    // Set only by the main-performance test, whose last step reads the leader's content back by
    // this id.
    TRMVariant m_leader;
};

// Three edits are tried: 0 is no valid position, 2 belongs to Nut and Washer, and 7 is free. An
// edit that brings up a message ends its step; the result is read in the step after the answer.
TEST_F(GridEditTest, PositionEditsAreRefusedOrMoveTheWholePosition) {
    Run({Check([&](CSpecificationTable& grid) {
             OpenAll(grid);
             Edit(grid, RowOf(grid, "Bolt"), kSpcFieldPosition, u"0");
         }),
         "answer \"Set positive position number\" ok",
         Check([&](CSpecificationTable& grid) {
             const int bolt = RowOf(grid, "Bolt");
             EXPECT_EQ(GridText(grid.GetItemText(bolt, grid.FindColumnByField(kSpcFieldPosition))), "1") << "the old number is back";
             Edit(grid, bolt, kSpcFieldPosition, u"2");
         }),
         "answer \"Record with such position number already exist\" ok",
         Check([&](CSpecificationTable& grid) {
             EXPECT_EQ(Position(m_bolt), 1);
             // No record holds 7, so no answer step follows. Only Nut is edited, yet Washer's cell
             // is read, because the two records share the number and must show the change
             // together.
             Edit(grid, RowOf(grid, "Nut"), kSpcFieldPosition, u"7");
             EXPECT_EQ(GridText(grid.GetItemText(RowOf(grid, "Washer"), grid.FindColumnByField(kSpcFieldPosition))), "7");
         })});
    EXPECT_EQ(Position(m_nut), 7);
    EXPECT_EQ(Position(m_washer), 7) << "a shared position moves as one";
}

// The Position cell takes positions from 1 on: -1 and 0 typed for a leader's record are refused
// in words that say so, in either language, never in the property grid's words that 0 takes the
// number off; the record keeps its number, and a number typed next is taken.
TEST_F(GridEditTest, APositionCellSaysWhatItTakes) {
    // The quotes in these messages are escaped twice: once for the C++ literal and once for the
    // script, which sees \"-1\" within its own quoted text and looks for "-1" in the message.
    const struct {
        LANGID language;
        const char* belowOne;  // the words for -1
        const char* zero;
    } languages[] = {
        {0x0409, "The position \\\"-1\\\" is refused: a position is a whole number from 1 to 2147483647",
         "Set positive position number"},
        {0x0419, "Номер позиции «-1» не принят: номер позиции — целое число от 1 до 2147483647",
         "Задайте положительный номер позиции"},
    };
    // One item for Bolt is enough to make it a leader's record. The leader's id is freshly
    // generated, and no leader object is put into the drawing.
    SpcRecordContent content;
    content.LeaderId = TRMVariant(trmWorkID().Generate());
    SpcLeaderItem item;
    item.RecordId = m_bolt;
    content.Items.Add(item);
    m_spec->SetRecordContent(content);
    // The number that must be taken in each pass: Bolt goes from 1 to 3 in the first and from 3 to
    // 4 in the second. Both avoid 2, which Nut and Washer hold, and each differs from the number
    // held before, so the change can be seen.
    INT typed = 3;
    for (const auto& language : languages) {
        SCOPED_TRACE(language.language);
        trm::SetUiLanguage(language.language);
        const auto type = [&](const char16_t* text) {
            // The text pointer is captured by value because the step runs later, inside Run, when
            // the parameter of this lambda no longer exists.
            return Check([&, text](CSpecificationTable& grid) {
                OpenAll(grid);
                Edit(grid, RowOf(grid, "Bolt"), kSpcFieldPosition, text);
            });
        };
        const INT before = Position(m_bolt);
        // Held in a named variable because the step keeps only the pointer from c_str(), which
        // must stay valid until Run has finished.
        const std::u16string next = typed == 3 ? u"3" : u"4";
        Run({type(u"-1"), std::string("answer \"") + language.belowOne + "\" ok", type(u"0"),
             std::string("answer \"") + language.zero + "\" ok",
             Check([&](CSpecificationTable&) { EXPECT_EQ(Position(m_bolt), before); }), type(next.c_str())});
        EXPECT_EQ(Position(m_bolt), typed++);
    }
    // Back to English, the language in which the other tests word the messages they answer; the
    // setting is not part of the fixture and would otherwise carry over.
    trm::SetUiLanguage(0x0409);
    for (const std::string& message : EventsOf("context")) {
        EXPECT_EQ(message.find("takes its number off"), std::string::npos) << message;
        EXPECT_EQ(message.find("снимает с неё номер"), std::string::npos) << message;
    }
}

// Text typed into a number's cell is refused with its reason and the old value stays; a number,
// also with a decimal comma, is taken.
TEST_F(GridEditTest, TextInANumbersCellIsRefusedAndTheOldValueStays) {
    m_spec->GetRecord(m_bolt)->SetField(kSpcFieldCount, TRMVariant(4));
    std::string shown;
    Run({Check([&](CSpecificationTable& grid) {
             OpenAll(grid);
             const int bolt = RowOf(grid, "Bolt");
             // Keeps the text as the cell formats it, so the comparison after the refusal does not
             // depend on how a count of 4 is written.
             shown = GridText(grid.GetItemText(bolt, grid.FindColumnByField(kSpcFieldCount)));
             Edit(grid, bolt, kSpcFieldCount, u"abc");
         }),
         "answer \"abc\" ok",
         Check([&](CSpecificationTable& grid) {
             const int bolt = RowOf(grid, "Bolt");
             EXPECT_EQ(GridText(grid.GetItemText(bolt, grid.FindColumnByField(kSpcFieldCount))), shown);
             EXPECT_EQ(Get(m_spec, m_bolt, kSpcFieldCount).ToDouble(), 4.0);
             Edit(grid, bolt, kSpcFieldCount, u"2,5");
         })});
    EXPECT_EQ(Get(m_spec, m_bolt, kSpcFieldCount).ToDouble(), 2.5);
}

// A count below 0, below a thousandth or past what a record holds, and a position that is not a whole number, are
// refused in words naming what was typed; the old value stays. A large count is shown in full.
TEST_F(GridEditTest, CountsAndPositionsOutOfRangeAreRefusedInWords) {
    m_spec->GetRecord(m_bolt)->SetField(kSpcFieldCount, TRMVariant(4));
    struct Case {
        INT field;
        const char16_t* typed;
        const char* message;
    };
    // Some entries give only a part of the message, but each holds the typed text. The values lie
    // on different sides of the limits: 0.0000001 is below 0.001, 99999999999 is above 2147483647,
    // and 2.5 is within the range of positions but not whole.
    const Case cases[] = {
        {kSpcFieldCount, u"-3", "The count must be 0 or a number from 0.001 to 2147483647: \\\"-3\\\" is refused"},
        {kSpcFieldCount, u"0.0000001", "0.001 to 2147483647: \\\"0.0000001\\\" is refused"},
        {kSpcFieldPosition, u"abc", "The position \\\"abc\\\" is refused: a position is a whole number from 1 to 2147483647"},
        {kSpcFieldCount, u"99999999999", "\\\"99999999999\\\" is refused"},
        {kSpcFieldPosition, u"2.5", "The position \\\"2.5\\\" is refused"},
        {kSpcFieldPosition, u"99999999999", "The position \\\"99999999999\\\" is refused"},
        {kSpcFieldPosition, u"-3", "The position \\\"-3\\\" is refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(trm::ToUtf8(c.typed));
        Run({Check([&](CSpecificationTable& grid) {
                 OpenAll(grid);
                 Edit(grid, RowOf(grid, "Bolt"), c.field, c.typed);
             }),
             std::string("answer \"") + c.message + "\" ok",
             Check([&](CSpecificationTable& grid) {
                 // The kept text depends on the edited column: 4 for the count set above, 1 for
                 // Bolt's position from SetUp.
                 const std::string kept = c.field == kSpcFieldCount ? "4" : "1";
                 EXPECT_EQ(GridText(grid.GetItemText(RowOf(grid, "Bolt"), grid.FindColumnByField(c.field))), kept);
             })});
        // Both fields are checked whichever one was edited, so a refused value that landed in the
        // other field would show up as well.
        EXPECT_EQ(Get(m_spec, m_bolt, kSpcFieldCount).ToDouble(), 4.0);
        EXPECT_EQ(Position(m_bolt), 1);
    }
    Run({Check([&](CSpecificationTable& grid) {
        OpenAll(grid);
        // Seven digits are enough to reveal a shortened number: formatted to six significant
        // digits, this count would appear as 1.23457e+06.
        Edit(grid, RowOf(grid, "Bolt"), kSpcFieldCount, u"1234567");
        EXPECT_EQ(GridText(grid.GetItemText(RowOf(grid, "Bolt"), grid.FindColumnByField(kSpcFieldCount))), "1234567");
    })});
    EXPECT_EQ(Get(m_spec, m_bolt, kSpcFieldCount).ToDouble(), 1234567.0);
}

// An Integer user field takes a whole number of 32 bits and nothing else, through the cell and
// through a pasted or imported text alike: what it refuses is said in the same words (naming the
// field and what was typed) and the old value stays; an empty text clears it.
TEST_F(GridEditTest, AnIntegerFieldTakesOnlyWholeNumbersOfItsRangeAtEveryDoor) {
    // GetStyle hands out a reference that has to be given back with Release once the column is set
    // up. The column is inserted and also marked as shown, so that the grid has a cell for field
    // 1001.
    ISpecificationStyle* style = m_spec->GetStyle();
    style->InsertColumn(99, 1001, u"Pieces", TRMVT_INT, 0);
    style->SetColumnShown(1001, kSpcInSpecification, 1);
    style->Release();
    constexpr INT kOld = 5;
    struct Case {
        const char16_t* typed;
        std::optional<INT> taken;  // nothing: refused; kCleared: the field is emptied
    };
    // A marker for an emptied field, equal to -2147483647. INT_MIN itself cannot serve, since it
    // is one of the values that must be taken; a case that expects exactly -2147483647 would be
    // mistaken for a cleared field.
    constexpr INT kCleared = INT_MIN + 1;
    // The cases sit on both sides of each rule: 2147483647 is taken and 2147483648 refused; 3,0 is
    // whole and gives 3, while 1,5 is not; 1e300 fits a double but no 32-bit integer, and 1e999
    // fits neither. Spaces around a number are ignored, and spaces alone count as empty.
    const Case cases[] = {
        {u"", kCleared}, {u"  ", kCleared}, {u"abc", {}}, {u"nan", {}}, {u"inf", {}}, {u"-inf", {}},
        {u"1e999", {}}, {u"1e300", {}}, {u"-1e300", {}}, {u"1e12", {}}, {u"-5e9", {}}, {u"1e-400", {}},
        {u"1,5", {}}, {u"99999999999", {}}, {u"2147483648", {}}, {u"-2147483649", {}},
        {u"2147483647", 2147483647}, {u"-2147483648", INT_MIN}, {u" 12 ", 12}, {u"3,0", 3},
    };
    auto check = [&](const Case& c) {
        TRMVariant value;
        const bool held = m_spec->GetRecord(m_bolt)->GetField(1001, value);
        // An empty optional never equals kCleared, so refused cases go to the other branch, where
        // value_or expects the old 5. A cleared field is recognised by GetField returning false,
        // not by a value of 0.
        if (c.taken == kCleared) {
            EXPECT_FALSE(held);
        } else {
            EXPECT_EQ(value.GetType(), TRMVT_INT);
            EXPECT_EQ(value.ToInt(), c.taken.value_or(kOld));
        }
        // Puts 5 back after each look, so that the second route, SetFieldText, also starts from
        // the old value and cannot pass on what the cell edit left behind.
        m_spec->GetRecord(m_bolt)->SetField(1001, TRMVariant(kOld));
    };
    // The steps of all cases are gathered first and then run in one window. Each step copies its
    // case, because it runs only after the loop has ended.
    std::vector<DialogStep> steps{Check([](CSpecificationTable& grid) { OpenAll(grid); })};
    for (const Case& c : cases) {
        // The expected words come from the reader itself, so the cell must show exactly what the
        // reader says. The two cleared cases carry a value in taken and therefore must have no
        // refusal.
        const TrmStringW refusal = ReadFieldValueText(TRMVT_INT, u"Pieces", c.typed).refusal;
        EXPECT_EQ(refusal.IsEmpty(), c.taken.has_value()) << trm::ToUtf8(c.typed);
        steps.push_back(Check([&, c](CSpecificationTable& grid) {
            m_spec->GetRecord(m_bolt)->SetField(1001, TRMVariant(kOld));
            Edit(grid, RowOf(grid, "Bolt"), 1001, c.typed);
        }));
        // Only a refused text brings up a message, so only then is there something to answer.
        // Escaped is needed because the refusal quotes the typed text.
        if (!c.taken)
            steps.push_back("answer \"" + Escaped(trm::ToUtf8(refusal.GetString())) + "\" ok");
        steps.push_back(Check([&, c](CSpecificationTable& grid) {
            SCOPED_TRACE("cell: " + trm::ToUtf8(c.typed));
            check(c);
            // The paste and the attribute import store a text through the same reader.
            EXPECT_EQ(grid.SetFieldText(m_spec, m_spec->GetRecord(m_bolt), 1001, c.typed), c.taken ? 1 : 0);
            SCOPED_TRACE("stored text: " + trm::ToUtf8(c.typed));
            check(c);
        }));
    }
    Run(steps);
    // The steps above only compare the cell with the reader; here the wording itself is fixed
    // once, so a changed sentence does not go unnoticed.
    EXPECT_EQ(trm::ToUtf8(ReadFieldValueText(TRMVT_INT, u"Pieces", u"1,5").refusal.GetString()),
              "The field \"Pieces\" takes a whole number from -2147483648 to 2147483647: \"1,5\" is refused, the cell "
              "keeps its value");
}

// A pasted record and a part taken from the PDM store bring values the Integer field may refuse
// (a text an older file left in it, a fraction among the store's attributes): each refusal is said
// in the words of the cell, the rest of the record is taken, and the record copied from keeps its
// stored text.
TEST_F(GridEditTest, PastedAndImportedValuesAnIntegerFieldRefusesAreSaidInWords) {
    ISpecificationStyle* style = m_spec->GetStyle();
    style->InsertColumn(99, 1001, u"Pieces", TRMVT_INT, 0);
    style->SetColumnShown(1001, kSpcInSpecification, 1);
    style->Release();
    // SetField stores the text as it is, without the reader's check, which is how a record comes
    // to hold "abc" in an Integer field.
    m_spec->GetRecord(m_bolt)->SetField(1001, TRMVariant(u"abc"));
    TmPdmSelection clamp;
    clamp.set(u"Clamp", u"C-1");
    // A fraction with a decimal comma: readable as a number, but not whole, so the Integer field
    // must refuse it while the rest of the part comes in.
    clamp.addAttribute(u"Pieces", u"1,5", u"Pieces");
    gpKpxGate->addPdmItem(clamp);
    auto refusal = [](const char16_t* typed) {
        return "answer \"" + Escaped(trm::ToUtf8(ReadFieldValueText(TRMVT_INT, u"Pieces", typed).refusal.GetString())) +
               "\" ok";
    };
    INT pasted = -1;
    Run({Check([&](CSpecificationTable& grid) {
             OpenAll(grid);
             grid.SelectItem(RowOf(grid, "Bolt"), 1);
             EXPECT_NE(GridText(grid.GetItemText(RowOf(grid, "Bolt"), grid.FindColumnByField(1001))).find("abc"),
                       std::string::npos);
             grid.OnCopyRecord();
             grid.OnPasteRecord();
             pasted = grid.GetInsertedRecord();
         }),
         refusal(u"abc"),
         Check([&](CSpecificationTable& grid) {
             grid.SelectItem(RowOf(grid, "Bolt"), 1);
             grid.OnSelectFromKpx();
         }),
         "menu 1", refusal(u"1,5")});
    ASSERT_GE(pasted, 0);
    TRMVariant value;
    EXPECT_EQ(Get(m_spec, pasted, kSpcFieldName).ToText(), TrmStringW(u"Bolt"));
    // The refused value leaves the copy without the field altogether, rather than with 0 or with
    // the text.
    EXPECT_FALSE(m_spec->GetRecord(pasted)->GetField(1001, value));
    EXPECT_EQ(Get(m_spec, m_bolt, 1001).ToText(), TrmStringW(u"abc"));
    int clamps = 0;
    // The id of the imported record is not known here, so all records are walked and matched by
    // name. GetNextRecord moves the position on, and the loop ends when it becomes null. The count
    // shows that the part came in exactly once.
    for (TrmPosition position = m_spec->GetFirstRecordPosition(); position;) {
        IRecord* record = nullptr;
        m_spec->GetNextRecord(position, record);
        if (record && record->GetField(kSpcFieldName, value) && value.ToText() == TrmStringW(u"Clamp")) {
            ++clamps;
            EXPECT_FALSE(record->GetField(1001, value));
        }
    }
    EXPECT_EQ(clamps, 1);
}

// Nut holds the main performance (-1) of position 2 and Washer execution 1. Washer is switched to
// the main one and answered with no, then given 05, which does not exist; Nut is given 01, which
// Washer already has; last, Washer is switched again with yes, and Nut is removed.
TEST_F(GridEditTest, SwitchingToTheMainPerformanceAsksFirst) {
    m_spec->InsertExecution(0, 1);
    m_spec->GetRecord(m_washer)->SetField(kSpcFieldPerformance, TRMVariant(1));
    // A leader (not in the drawing) shows both records of position 2.
    m_leader = TRMVariant(trmWorkID().Generate());
    SpcRecordContent content;
    content.LeaderId = m_leader;
    for (INT id : {m_nut, m_washer}) {
        SpcLeaderItem item;
        item.RecordId = id;
        content.Items.Add(item);
    }
    m_spec->SetRecordContent(content);
    ISpecificationStyle* style = m_spec->GetStyle();
    // A negative index means that the style has no such column yet. Inserting it only then avoids
    // a second column for the same field.
    if (style->FindColumn(kSpcFieldPerformance) < 0)
        style->InsertColumn(style->GetColumnCount(), kSpcFieldPerformance, u"Performance", TRMVT_INT, 0);
    style->SetColumnShown(kSpcFieldPerformance, kSpcInSpecification, 1);
    style->Release();
    Run({Check([&](CSpecificationTable& grid) {
             OpenAll(grid);
             // A failed ASSERT leaves only this lambda; the later steps of the script still run.
             ASSERT_GE(grid.FindColumnByField(kSpcFieldPerformance), 0);
             Edit(grid, RowOf(grid, "Washer"), kSpcFieldPerformance, u"Base perf.");
         }),
         "answer 37 no", Check([&](CSpecificationTable& grid) {
             EXPECT_NE(m_spec->GetRecord(m_nut), nullptr);
             EXPECT_EQ(Get(m_spec, m_washer, kSpcFieldPerformance).ToInt(), 1) << "No leaves the record as it was";
             Edit(grid, RowOf(grid, "Washer"), kSpcFieldPerformance, u"05");
         }),
         "answer 57759 ok", Check([&](CSpecificationTable& grid) {
             EXPECT_EQ(Get(m_spec, m_washer, kSpcFieldPerformance).ToInt(), 1) << "no execution 05";
             Edit(grid, RowOf(grid, "Nut"), kSpcFieldPerformance, u"01");
         }),
         "answer 57760 ok", Check([&](CSpecificationTable& grid) {
             EXPECT_EQ(Get(m_spec, m_nut, kSpcFieldPerformance).ToInt(), -1) << "position 2 has its 01 already";
             Edit(grid, RowOf(grid, "Washer"), kSpcFieldPerformance, u"Base perf.");
         }),
         "answer 37 yes", Check([&](CSpecificationTable&) {
             EXPECT_EQ(m_spec->GetRecord(m_nut), nullptr) << "the other performance of position 2 goes";
             EXPECT_EQ(Get(m_spec, m_washer, kSpcFieldPerformance).ToInt(), -1);
             SpcRecordContent content;
             ASSERT_TRUE(m_spec->GetRecordContent(m_leader, content));
             ASSERT_EQ(content.Items.GetSize(), 1) << "the leader's item of the removed record goes too";
             EXPECT_EQ(content.Items.ElementAt(0).RecordId, m_washer);
         })});
}

TEST_F(GridEditTest, NamesOutsideDocumentationAndEveryMarkJoinTheValueLists) {
    Run({Check([&](CSpecificationTable& grid) {
        OpenAll(grid);
        Edit(grid, RowOf(grid, "Bolt"), kSpcFieldName, u"Bolt M8");
        // The row is looked up by the new name, since the edit just before has already changed the
        // row's text.
        Edit(grid, RowOf(grid, "Bolt M8"), kSpcFieldMark, u"B-8");
        grid.SelectItem(RowOf(grid, "Documentation"), -1);
        const int row = grid.InsertNewRecord();
        // The result -2 means that a record was made but has no row, unlike -1, which a full
        // leader returns when no record is made at all.
        ASSERT_EQ(row, -2) << "a closed header takes the record without a row";
    })});
    TrmArray<TrmStringW> names;
    gpTmContext->readValueList(u"Specification", u"NameParts", names);
    ASSERT_EQ(names.GetSize(), 1);
    EXPECT_EQ(trm::ToUtf8(names.GetAt(0).GetString()), "Bolt M8");
    // The same array is used for both reads, so a size of 1 below also depends on the second read
    // replacing the names instead of adding to them.
    gpTmContext->readValueList(u"Specification", u"SymbolParts", names);
    // Only B-8, typed in a cell, is in the list. B-1 and S-9 were stored directly by SetUp and do
    // not join it.
    EXPECT_EQ(names.GetSize(), 1);
}

TEST_F(GridEditTest, DeleteAsksWithTheRecordsTextsAndEmptiesTheHeader) {
    // Has a partition but no position, mark or name, so the delete question would have no text to
    // show.
    const INT blank = m_spec->AddRecord(-1);
    m_spec->GetRecord(blank)->SetField(kSpcFieldPartition, TRMVariant(5));
    Run({Check([&](CSpecificationTable& grid) {
             OpenAll(grid);
             grid.SelectItem(RowOf(grid, "Bolt"), 1);
             grid.DeleteRecord();
         }),
         "answer \"Delete record pos. 1  (B-1,Bolt)?\" no",
         Check([&](CSpecificationTable& grid) {
             EXPECT_NE(m_spec->GetRecord(m_bolt), nullptr);
             // Screw has no position, so the question leaves out "pos." and keeps only the mark
             // and the name. It is also the only record of its partition, which makes the header's
             // image change to empty.
             grid.SelectItem(RowOf(grid, "Screw"), 1);
             grid.DeleteRecord();
         }),
         "answer \"Delete record  (S-9,Screw)?\" yes",
         Check([&](CSpecificationTable& grid) {
             EXPECT_EQ(m_spec->GetRecord(m_screw), nullptr);
             EXPECT_EQ(grid.GetItemImage(RowOf(grid, "Standart parts")), kImageEmpty);
             // The blank record has no text for RowOf to find, so it is reached as the first row
             // below its open header.
             grid.SelectItem(RowOf(grid, "Others") + 1, 1);
             grid.DeleteRecord();  // nothing to name: no question
             EXPECT_EQ(m_spec->GetRecord(blank), nullptr);
         })});
}

TEST_F(GridEditTest, CutAndPasteMovesTheRecordAndASecondCutDropsTheFirst) {
    Run({Check([&](CSpecificationTable& grid) {
        OpenAll(grid);
        grid.SelectItem(RowOf(grid, "Screw"), 1);
        grid.OnCutRecord();
        // A cut record is held as pending under its own id. A paste gives that record a new
        // partition and ends the pending state; without a paste, the next cut or the closing of
        // the window deletes it.
        EXPECT_EQ(grid.GetPendingCutRecord(), m_screw);
        grid.SelectItem(RowOf(grid, "Others"), 1);
        grid.OnPasteRecord();
        EXPECT_EQ(Get(m_spec, m_screw, kSpcFieldPartition).ToInt(), 5) << "the same record, now in Others";
        EXPECT_EQ(grid.GetPendingCutRecord(), -1);
        grid.SelectItem(RowOf(grid, "Bolt"), 1);
        grid.OnCutRecord();
        grid.SelectItem(RowOf(grid, "Nut"), 1);
        grid.OnCutRecord();
        EXPECT_EQ(m_spec->GetRecord(m_bolt), nullptr) << "the first cut went for good";
    })});
    EXPECT_EQ(m_spec->GetRecord(m_nut), nullptr) << "a cut never pasted goes with the window";
}

// Only columns of known fields carry over: Position stays behind, and the numbers of special
// columns never become fields.
TEST_F(GridEditTest, CopyAndPasteMakesANewRecordOfKnownFieldsOnly) {
    const INT before = m_spec->GetRecordCount();
    Run({Check([&](CSpecificationTable& grid) {
        OpenAll(grid);
        grid.SelectItem(RowOf(grid, "Bolt"), 1);
        grid.OnCopyRecord();
        grid.OnPasteRecord();
        ASSERT_GE(grid.GetInsertedRecord(), 0);
        IRecord* copy = m_spec->GetRecord(grid.GetInsertedRecord());
        TRMVariant value;
        EXPECT_TRUE(copy->GetField(kSpcFieldName, value));
        EXPECT_EQ(trm::ToUtf8(value.ToText().GetString()), "Bolt");
        // Bolt's own position is 1; the copy has none, so it does not silently join that position.
        EXPECT_EQ(Get(m_spec, grid.GetInsertedRecord(), kSpcFieldPosition).ToInt(), -1);
        // The cast to the concrete class gives access to the fields by index, so the loop can
        // check whatever the paste stored and not just the fields that the test knows of. Ids from
        // kGridHideColumn on belong to the grid's special columns.
        auto* fields = static_cast<CRecord*>(copy);
        for (INT i = 0; i < fields->GetFieldCount(); ++i)
            EXPECT_LT(fields->FieldAt(i).id, kGridHideColumn);
    })});
    EXPECT_EQ(m_spec->GetRecordCount(), before + 1);
}

TEST_F(GridEditTest, ChangePartitionMovesTheRecordAndTellsTheWindow) {
    Run({Check([&](CSpecificationTable& grid) {
        OpenAll(grid);
        grid.SelectItem(RowOf(grid, "Screw"), 1);
        // FindPartition turns the partition number 5 into its index, and the command is 33000 plus
        // that index, not plus the number itself.
        const INT others = m_spec->FindPartition(5);
        grid.ChangePartition(33000 + static_cast<UINT>(others));
        EXPECT_EQ(Get(m_spec, m_screw, kSpcFieldPartition).ToInt(), 5);
        EXPECT_EQ(RowOf(grid, "Screw"), -1) << "Others was closed: the record went in without its row";
        EXPECT_EQ(grid.GetItemImage(RowOf(grid, "Others")), kImageClosed);
        // Opening the header gives Screw a row again; until then RowOf returns -1 and the record
        // could not be selected for the move back.
        grid.RecordAction(RowOf(grid, "Others"), -1, 107);
        grid.SelectItem(RowOf(grid, "Screw"), 1);
        grid.ChangePartition(33000 + static_cast<UINT>(m_spec->FindPartition(3)));
        EXPECT_EQ(RowOf(grid, "Screw"), RowOf(grid, "Standart parts") - 1) << "to the end of the open Parts";
    })});
}

// As a person works: Ctrl+Enter on a closed header makes a record without a row, Enter opens the
// header, and Enter on a cell opens the editor that the grid chooses for the column (the value
// list of names, the text of marks) before anything is typed.
TEST_F(GridEditTest, TheKeyboardAddsARecordAndEditsItsCells) {
    INT added = -1;
    // The following steps address cells by number, so the place of Others is made certain first.
    // No header has been opened, and the record added under row 5 therefore appears at row 6 once
    // Others is open.
    Run({Check([&](CSpecificationTable& grid) { ASSERT_EQ(RowOf(grid, "Others"), 5); }),
         "cell 3004 5 5", "key ctrl+enter",
         Check([&](CSpecificationTable& grid) {
             added = grid.GetInsertedRecord();
             ASSERT_GE(added, 0);
             EXPECT_EQ(grid.GetItemImage(5), kImageClosed) << "the record waits under the closed header";
         }),
         "key enter", "cell 3004 6 5", "key enter", "key shift+p", "key i", "key n", "key enter",
         "cell 3004 6 4", "key enter", "key shift+p", "key 7", "key enter",
         Check([&](CSpecificationTable& grid) {
             // The item data of a record's row is the record's id, which proves that the keys were
             // typed into the added record and not into a neighbour.
             EXPECT_EQ(static_cast<INT>(grid.GetItemData(6)), added);
             EXPECT_EQ(GridText(grid.GetItemText(6, grid.FindColumnByField(kSpcFieldName))), "Pin");
         })});
    EXPECT_EQ(trm::ToUtf8(Get(m_spec, added, kSpcFieldName).ToText().GetString()), "Pin");
    EXPECT_EQ(trm::ToUtf8(Get(m_spec, added, kSpcFieldMark).ToText().GetString()), "P7");
    EXPECT_EQ(Get(m_spec, added, kSpcFieldPartition).ToInt(), 5);
}

// The reactor decides on a Name edit: asked with the record, the field and an empty list while
// the wait cursor shows; 0 opens the editor that keeps '#' sections, -1 leaves it to the grid,
// which offers the names' value list.
class NameCheckReactor : public ISpcDlgReactor {
public:
    // These four calls only satisfy the interface and do nothing; the test is about CheckNameEdit
    // alone.
    INT PickLeader(CSpecification*, INT, TRMVariant&, INT) override { return -1; }
    INT ShowRecordLeader(CSpecification*, IRecord*, TRMVariant&) override { return -1; }
    INT ApplyToDrawing(CSpecification*) override { return 0; }
    INT AddStandardParts(CSpecification*, const TRMVariant&) override { return -1; }
    INT CheckNameEdit(IRecord* record, INT fieldId, TrmArray<TrmStringW>& list) override {
        // Every call is appended, so a question asked twice makes the comparison with a single
        // expected entry fail. The size of the list is noted on arrival, before anything could be
        // put into it.
        asked.push_back({record ? record->GetId() : -1, fieldId, list.GetSize()});
        // The cursor has to be looked at during the call, because it is restored by the time the
        // test can check it.
        waitCursor = GetCursor() == LoadCursorW(nullptr, IDC_WAIT);
        return answer;
    }
    struct Question {
        INT record, field, listSize;
        bool operator==(const Question&) const = default;
    };
    std::vector<Question> asked;
    bool waitCursor = false;
    INT answer = -1;
};

TEST_F(GridEditTest, TheReactorDecidesOnANameEdit) {
    for (INT answer : {0, -1}) {
        NameCheckReactor reactor;
        reactor.answer = answer;
        Run({Check([&](CSpecificationTable& grid) {
            grid.SetReactor(&reactor);
            OpenAll(grid);
            const int column = grid.FindColumnByField(kSpcFieldName);
            // Editing may begin with either answer, so the result is nonzero both times; the
            // answer only decides which editor GetInPlaceEdit hands out, a CIPComboEdit for -1 and
            // another one for 0.
            EXPECT_NE(grid.BeforeEdit(RowOf(grid, "Bolt"), column), 0);
            CInPlaceEdit* editor = nullptr;
            grid.GetInPlaceEdit(column, editor);
            EXPECT_EQ(dynamic_cast<CIPComboEdit*>(editor) == nullptr, answer == 0) << answer;
            // The reactor is a local of this pass, so it is taken off the grid before it goes out
            // of scope.
            grid.SetReactor(nullptr);
        })});
        EXPECT_EQ(reactor.asked, (std::vector<NameCheckReactor::Question>{{m_bolt, kSpcFieldName, 0}}));
        EXPECT_TRUE(reactor.waitCursor);
        EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_WAIT)) << "the cursor is back";
    }
}

TEST_F(GridEditTest, NewSheetMarksTheSelectedHeader) {
    Run({Check([&](CSpecificationTable& grid) {
        const int parts = RowOf(grid, "Parts");
        grid.SelectItem(parts, 1);
        grid.SetNewSheet(true);
        // The mark is stored in the specification under the key that the header's row carries as
        // linked data, not under the row number. Setting and clearing are both read back through
        // that key.
        EXPECT_TRUE(m_spec->IsOpenedByKey(static_cast<INT>(grid.GetRecordLinkedData(parts))));
        grid.SetNewSheet(false);
        EXPECT_FALSE(m_spec->IsOpenedByKey(static_cast<INT>(grid.GetRecordLinkedData(parts))));
    })});
}

}  // namespace
}  // namespace bomsheet::test
