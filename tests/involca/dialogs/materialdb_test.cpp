// The gear material database: the 18-column mapping of a record, the comment in pieces, exact
// look-ups, row indexes after appends and deletes, a closed manager, and changes that outlive
// the database file being closed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/gearmaterial.h"
#include "engine/gearmaterialmanager.h"
#include "involcatest.h"
#include "tmtyp/database.h"

namespace involca::test {
namespace {

// The sixteen digits are the bit pattern of a double, not its decimal value; the last test checks
// this same pattern.
constexpr LPCWSTR kTableIdText = u"42B1EA0DCFE18300";

// The numbers all differ, so two fields swapped on the way to the table or back cannot pass
// unnoticed.
GearMaterial Sample() {
    GearMaterial m;
    m.Quality = u"20ХН3А";
    m.H_0 = 59.5;
    m.H_K = 320;
    m.SIG_Flimb = 950;
    m.Y_g = 0.75;
    m.Y_d = 1.05;
    m.S_F = 1.55;
    m.SIG_FSt = 2800;
    m.SIG_T = 900;
    m.BM = 3;
    m.TT = 5;
    m.H_0U = 2;
    m.H_KU = 1;
    m.Comment = u"hardened";
    return m;
}

// One UTF-16 unit is repeated, so this makes only characters of the basic plane; count must not be
// negative.
std::u16string Repeat(char16_t letter, int count) {
    return std::u16string(static_cast<std::size_t>(count), letter);
}

// The manager and the table are each made on first use and owned by the fixture: tests use the
// pointers they get but do not release them.
class MaterialDatabase : public InvolcaTest {
protected:
    // The manager and the table are released before the base fixture takes down what they were
    // made from.
    void TearDown() override {
        Close();
        if (m_table)
            m_table->Release();
        m_table = nullptr;
        InvolcaTest::TearDown();
    }

    // Creates the manager without opening it, which the closed-manager test relies on. Later calls
    // return the same one until Close drops it.
    ITmGearMaterialManager* Manager() {
        if (!m_manager) {
            ITmObject* object = nullptr;
            EXPECT_EQ(CreateGearMaterialManager(&object), S_OK);
            m_manager = dynamic_cast<ITmGearMaterialManager*>(object);
        }
        return m_manager;
    }
    // Good for one call per manager, since a second Open fails; after Close it may be called again
    // and opens a new one.
    ITmGearMaterialManager* Opened() {
        EXPECT_EQ(Manager()->Open(), S_OK);
        return m_manager;
    }
    // Clearing the pointer makes a second call harmless, such as the one from TearDown, and lets
    // Manager create a fresh object.
    void Close() {
        if (m_manager)
            m_manager->Release();
        m_manager = nullptr;
    }
    // The material table itself, read past the manager.
    IDBTable* Table() {
        // The element and the database are released at once and only the table is kept. It stays
        // the table of the platform database that was current at the first call, even if another
        // is set later.
        if (!m_table) {
            ITmDatabase* database = trmPlatformDatabase();
            IDBElement* element = database->getElement(0, ParseTableId(kTableIdText), 0);
            m_table = element->getTable(0, 0, 0);
            element->Release();
            database->Release();
        }
        return m_table;
    }
    std::string Cell(INT row, LONG column) {
        TrmStringW text;
        Table()->getText(row, column, text);
        return Utf8(text);
    }

    ITmGearMaterialManager* m_manager = nullptr;
    IDBTable* m_table = nullptr;
};

TEST_F(MaterialDatabase, ARecordTakesTheEighteenColumnsAndReadsBackWhole) {
    ITmGearMaterialManager* manager = Opened();
    const INT seeded = manager->GetCount();
    EXPECT_EQ(seeded, 3);
    INT row = -1;
    ASSERT_EQ(manager->AppendRecord(Sample(), row), S_OK);
    EXPECT_EQ(row, seeded);

    // The table order is not the order of the fields in Sample: TT comes first, in column 1, and
    // BM, in column 9, stands before SIG_T.
    const double numbers[] = {5, 59.5, 320, 950, 0.75, 1.05, 1.55, 2800, 3, 900};  // columns 1 to 10
    for (LONG column = 1; column <= 10; ++column)
        EXPECT_EQ(Table()->getNumber(row, column), numbers[column - 1]) << column;
    // The texts frame the numbers: the grade is in column 0 and the comment starts in column 11.
    // One short piece leaves column 12 empty.
    EXPECT_EQ(Cell(row, 0), "20ХН3А");
    EXPECT_EQ(Cell(row, 11), "hardened");
    EXPECT_EQ(Cell(row, 12), "");
    EXPECT_EQ(Table()->getNumber(row, 16), 2);
    EXPECT_EQ(Table()->getNumber(row, 17), 1);

    // The way back through the manager. The doubles are compared exactly, so a value such as 1.05
    // must come back without rounding.
    GearMaterial back;
    ASSERT_EQ(manager->GetRecord(back, row), S_OK);
    const GearMaterial sample = Sample();
    EXPECT_TRUE(back.Quality == sample.Quality && back.Comment == sample.Comment);
    EXPECT_EQ(back.H_0, 59.5);
    EXPECT_EQ(back.Y_d, 1.05);
    EXPECT_EQ(back.SIG_T, 900);
    EXPECT_EQ(back.BM, 3);
    EXPECT_EQ(back.TT, 5);
    EXPECT_EQ(back.H_0U, 2);
    EXPECT_EQ(back.H_KU, 1);
}

// Comments go in pieces of 49 characters into columns 11 to 15; what is longer than five
// pieces is cut, never written over the unit columns that follow.
TEST_F(MaterialDatabase, CommentsAreKeptInPiecesOf49Characters) {
    ITmGearMaterialManager* manager = Opened();
    // The cases run in this order on the same row 0, which the last one needs: it follows a
    // comment that filled all five columns. A length of 50 gives 49 and 1, while 300 keeps 5 x 49
    // = 245 and loses 55.
    const struct {
        int length;
        int stored;
        const char* pieces;  // characters in columns 11 to 15
    } cases[] = {
        {49, 49, "49 0 0 0 0"}, {50, 50, "49 1 0 0 0"}, {245, 245, "49 49 49 49 49"}, {300, 245, "49 49 49 49 49"},
        {3, 3, "3 0 0 0 0"},  // after a longer one: the columns it no longer needs are emptied
    };
    for (const auto& c : cases) {
        GearMaterial material = Sample();
        material.Comment = Repeat(u'ж', c.length).c_str();
        ASSERT_EQ(manager->SetRecord(material, 0), S_OK);
        std::string pieces;
        for (LONG column = 11; column <= 15; ++column) {
            TrmStringW text;
            Table()->getText(0, column, text);
            pieces += (column > 11 ? " " : "") + std::to_string(text.GetLength());
        }
        EXPECT_EQ(pieces, c.pieces) << c.length;
        GearMaterial back;
        manager->GetRecord(back, 0);
        // GetLength counts UTF-16 units, which equal characters here because the repeated letter
        // takes one unit.
        EXPECT_EQ(back.Comment.GetLength(), c.stored) << c.length;
        // The unit codes sit in columns 16 and 17, right after the last piece, so a sixth piece
        // would show up here.
        EXPECT_EQ(back.H_0U, 2) << c.length;
        EXPECT_EQ(back.H_KU, 1) << c.length;
    }
}

// A character outside the basic plane (a formula's sigma, two UTF-16 units) where a piece ends
// goes whole into that piece: the commentary reads back as written, and the pieces and the
// length that fits are counted in characters.
TEST_F(MaterialDatabase, ACharacterOutsideTheBasicPlaneIsNeverCutInTwo) {
    ITmGearMaterialManager* manager = Opened();
    const std::u16string sigma = u"\U0001D70E";
    std::u16string allSigmas;
    // One more than the 245 characters that fit, so exactly one sigma, two units, must be dropped:
    // 492 units become 490.
    for (int i = 0; i < 246; ++i)
        allSigmas += sigma;
    // In the first case 48 letters and the sigma make 49 characters but 50 units, and "bcd" goes
    // to the next column. In the second the 245th character is the sigma, so the last piece has 50
    // units. In the third, 49 sigmas fill each column with 98 units.
    const struct {
        std::u16string comment;
        std::u16string back;
        const char* units;  // UTF-16 units in columns 11 to 15
    } cases[] = {
        {Repeat(u'a', 48) + sigma + u"bcd", Repeat(u'a', 48) + sigma + u"bcd", "50 3 0 0 0"},
        {Repeat(u'a', 244) + sigma, Repeat(u'a', 244) + sigma, "49 49 49 49 50"},
        {allSigmas, allSigmas.substr(0, 490), "98 98 98 98 98"},
    };
    for (const auto& c : cases) {
        GearMaterial material = Sample();
        material.Comment = c.comment.c_str();
        ASSERT_EQ(manager->SetRecord(material, 0), S_OK);
        std::string units;
        for (LONG column = 11; column <= 15; ++column) {
            TrmStringW text;
            Table()->getText(0, column, text);
            units += (column > 11 ? " " : "") + std::to_string(text.GetLength());
        }
        EXPECT_EQ(units, c.units) << c.back.size();
        GearMaterial back;
        manager->GetRecord(back, 0);
        EXPECT_TRUE(std::u16string(back.Comment.GetString()) == c.back) << Utf8(back.Comment);
        // The limit is counted in characters: the last comment has 490 units and still fits.
        EXPECT_LE(CommentCharacters(back.Comment), kMostMaterialComment);
    }
}

TEST_F(MaterialDatabase, FindRecordComparesEveryFieldButTheCommentExactly) {
    ITmGearMaterialManager* manager = Opened();
    INT row = -1;
    ASSERT_EQ(manager->AppendRecord(Sample(), row), S_OK);
    // Each change is applied to a fresh sample, so a case differs from the stored record in one
    // field at most. Moving 59.5 to the next double shows that numbers are compared without a
    // tolerance.
    const struct {
        const char* name;
        void (*change)(GearMaterial&);
        HRESULT found;
    } cases[] = {
        {"the same", [](GearMaterial&) {}, S_OK},
        {"another comment", [](GearMaterial& m) { m.Comment = u"other"; }, S_OK},
        {"hardness off by its last bit", [](GearMaterial& m) { m.H_0 = std::nextafter(m.H_0, 100.0); }, E_FAIL},
        {"grade in another case", [](GearMaterial& m) { m.Quality = u"20хн3а"; }, E_FAIL},
        {"another unit", [](GearMaterial& m) { m.H_KU = 0; }, E_FAIL},
    };
    for (const auto& c : cases) {
        GearMaterial wanted = Sample();
        c.change(wanted);
        INT index = -1;
        EXPECT_EQ(manager->FindRecord(index, wanted, 0), c.found) << c.name;
        // The index is checked only after a success; nothing is expected of it when the search
        // fails.
        if (c.found == S_OK) {
            EXPECT_EQ(index, row) << c.name;
        }
    }
    INT index = -1;
    // The last argument is the row the search starts from. Starting one past the match finds
    // nothing, as the search does not wrap round to the beginning, and a negative start is
    // refused.
    EXPECT_EQ(manager->FindRecord(index, Sample(), row + 1), E_FAIL);
    EXPECT_EQ(manager->FindRecord(index, Sample(), -1), E_FAIL);
}

TEST_F(MaterialDatabase, CodesReadBackTruncatedTowardZero) {
    ITmGearMaterialManager* manager = Opened();
    // Written straight into the table, since the manager's own records would not carry a fraction
    // here. Rounding would read 1.9 back as 2; truncation gives 1.
    Table()->setValue(0, 16, 1.9, nullptr);
    GearMaterial back;
    ASSERT_EQ(manager->GetRecord(back, 0), S_OK);
    EXPECT_EQ(back.H_0U, 1);
}

TEST_F(MaterialDatabase, RowsAreAppendedAtTheEndAndMoveUpWhenOneIsDeleted) {
    ITmGearMaterialManager* manager = Opened();
    for (int i = 0; i < 7; ++i) {
        GearMaterial material = Sample();
        // The number is added as a single character, which holds for i up to 9. The rows become
        // "steel 0" at 3 to "steel 6" at 9.
        material.Quality = std::u16string(u"steel ").append(1, static_cast<char16_t>(u'0' + i)).c_str();
        INT row = -1;
        ASSERT_EQ(manager->AppendRecord(material, row), S_OK);
        EXPECT_EQ(row, 3 + i);
    }
    ASSERT_EQ(manager->GetCount(), 10);
    ASSERT_EQ(manager->DeleteRecord(3), S_OK);
    EXPECT_EQ(manager->GetCount(), 9);
    // Deleting row 3 removed "steel 0" and moved the rest up by one, so row 3 now holds "steel 1"
    // and row 8 "steel 6": the number is the row less 2.
    for (INT row = 3; row < 9; ++row) {
        GearMaterial material;
        manager->GetRecord(material, row);
        EXPECT_EQ(Utf8(material.Quality), "steel " + std::to_string(row - 2)) << row;
    }
    GearMaterial material;
    // The indexes just outside the range at both ends; 9 was still a valid row before the delete.
    for (INT bad : {-1, 9}) {
        EXPECT_EQ(manager->GetRecord(material, bad), E_FAIL) << bad;
        EXPECT_EQ(manager->SetRecord(material, bad), E_FAIL) << bad;
        EXPECT_EQ(manager->DeleteRecord(bad), E_FAIL) << bad;
    }
    // The refused calls must not have added or removed a row.
    EXPECT_EQ(manager->GetCount(), 9);
}

// A row's key follows its steel while rows before it go, also when another session (here the
// table itself) deletes them; a deleted steel's key finds no row, not even the steel appended
// after it, which the table may give the same place and id.
TEST_F(MaterialDatabase, ARowKeyFollowsItsSteelAndDiesWithIt) {
    ITmGearMaterialManager* manager = Opened();
    GearMaterial added = Sample();
    INT last = -1;
    ASSERT_EQ(manager->AppendRecord(added, last), S_OK);
    // Keys are taken while the rows are at 2 and 3; everything below looks the steels up by these
    // old keys.
    const LONGLONG second = GearMaterialRowKey(manager, 2);
    const LONGLONG appended = GearMaterialRowKey(manager, last);
    EXPECT_NE(second, 0);
    EXPECT_NE(second, appended);
    // Zero is the key of no row: it is given for an index past the end, and the last check of the
    // test finds no row for it.
    EXPECT_EQ(GearMaterialRowKey(manager, last + 1), 0);
    ASSERT_TRUE(Table()->deleteRow(0));  // another session's delete
    // With row 0 gone, row 2 has become 1 and row 3 has become 2, although the manager did not
    // make the change itself.
    EXPECT_EQ(GearMaterialKeyRow(manager, second), 1);
    EXPECT_EQ(GearMaterialKeyRow(manager, appended), last - 1);
    ASSERT_EQ(manager->DeleteRecord(last - 1), S_OK);
    EXPECT_EQ(GearMaterialKeyRow(manager, appended), -1);
    INT again = -1;
    ASSERT_EQ(manager->AppendRecord(added, again), S_OK);
    // The new steel has equal fields and takes the very row the deleted one had, so neither
    // contents nor position may be what identifies a key.
    EXPECT_EQ(again, last - 1);
    EXPECT_EQ(GearMaterialKeyRow(manager, appended), -1);
    EXPECT_NE(GearMaterialRowKey(manager, again), appended);
    EXPECT_EQ(GearMaterialKeyRow(manager, 0), -1);
}

TEST_F(MaterialDatabase, AClosedManagerDoesNothing) {
    // Manager, not Opened: the object exists but has no table yet. Counting gives 0, while the
    // other calls report E_FAIL.
    ITmGearMaterialManager* manager = Manager();
    GearMaterial material;
    INT index = 0;
    EXPECT_EQ(manager->GetCount(), 0);
    EXPECT_EQ(manager->GetRecord(material, 0), E_FAIL);
    EXPECT_EQ(manager->SetRecord(material, 0), E_FAIL);
    EXPECT_EQ(manager->FindRecord(index, material, 0), E_FAIL);
    EXPECT_EQ(manager->ChooseRecord(index, nullptr), E_FAIL);
    EXPECT_EQ(manager->AppendRecord(material, index), E_FAIL);
    EXPECT_EQ(manager->DeleteRecord(0), E_FAIL);

    ASSERT_EQ(manager->Open(), S_OK);
    EXPECT_EQ(manager->Open(), E_FAIL);  // a manager opens once
    // Releasing the manager closes its table, which must be the last database event recorded.
    Close();
    EXPECT_EQ(EventsOf("database").back(), "table 100 close");

    // With no platform database set, the new manager that Manager creates after Close cannot open,
    // and it still counts 0 rows.
    trmSetPlatformDatabase(nullptr);
    EXPECT_EQ(Manager()->Open(), E_FAIL);
    EXPECT_EQ(Manager()->GetCount(), 0);
}

TEST_F(MaterialDatabase, AChangeOutlivesClosingAndReopeningTheDatabaseFile) {
    const std::u16string path = trm::FromUtf8(TempDir() + "/platform.db");
    // Both passes open the same file: the first changes it, the second only reads what was kept.
    for (int pass = 0; pass < 2; ++pass) {
        ITmDatabase* database = nullptr;
        ASSERT_EQ(trmOpenDatabase(path.c_str(), &database), S_OK);
        trmSetPlatformDatabase(database);
        // The test gives up its own reference here; from now on the database is reached as the
        // platform's.
        database->Release();
        ITmGearMaterialManager* manager = Opened();
        GearMaterial material;
        if (pass == 0) {
            INT row = -1;
            ASSERT_EQ(manager->AppendRecord(Sample(), row), S_OK);
            // The appended steel was row 3 and moves to row 2. The count stays 3 + 1 - 1 = 3,
            // which is what the second pass looks for.
            ASSERT_EQ(manager->DeleteRecord(0), S_OK);
        } else {
            ASSERT_EQ(manager->GetCount(), 3);
            ASSERT_EQ(manager->GetRecord(material, 2), S_OK);
            EXPECT_EQ(Utf8(material.Quality), "20ХН3А");
            EXPECT_EQ(Utf8(material.Comment), "hardened");
        }
        // The manager goes before the platform database is unset, so that its table is closed by
        // the time the next pass opens the file.
        Close();
        trmSetPlatformDatabase(nullptr);
    }
}

// Needs no fixture, as parsing touches no database.
TEST(MaterialTableId, ReadsTheHexadecimalBitsOrGivesTheUnsetNumber) {
    const double id = ParseTableId(kTableIdText);
    std::uint64_t bits = 0;
    // Copying the bytes shows the exact bit pattern; a cast would convert the value instead.
    std::memcpy(&bits, &id, sizeof bits);
    EXPECT_EQ(bits, 0x42B1EA0DCFE18300ull);
    // Null and text that is not hexadecimal both give the same fixed number, so a caller gets a
    // value and no error.
    EXPECT_EQ(ParseTableId(nullptr), -0.12345);
    EXPECT_EQ(ParseTableId(u"not hex"), -0.12345);
}

}  // namespace
}  // namespace involca::test
