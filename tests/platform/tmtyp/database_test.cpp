// The platform database: look-ups of the seed, keys by their bit pattern, folders, tables,
// choices through the user driver, copying and storing elements, files kept and refused.
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "tmtyp/database.h"
#include "tmtyp/stream.h"
#include "trmtest/fixture.h"
#include "trmtypes.h"
#include "win/msgbox.h"
#include "win/resource.h"
#include "win/text.h"

namespace {

// A key is a double used as a 64-bit id. The bit cast keeps every bit, where a numeric conversion
// would change them: 0x42B1591D383E0300 is the key 19074439986691.0.
double Key(ULONGLONG bits) {
    return std::bit_cast<double>(bits);
}

// Comparing keys as integers tells apart what == on doubles would not, such as 0.0 and -0.0, and
// makes a failure print the whole pattern.
ULONGLONG Bits(double key) {
    return std::bit_cast<ULONGLONG>(key);
}

// Turns the text into a string object, so that comparisons look at the characters and not at
// pointers.
std::u16string U16(const TrmStringW& text) {
    return text.GetString();
}

constexpr ULONGLONG kMaterials = 0x42B1EA0DCFE18300;
constexpr ULONGLONG kStyles = 0x4EB7C0045C6353C2;
constexpr ULONGLONG kWeldTube = 0x52645C4596D2EF80;
// The id column of the file holds the same 64 bits as an integer, so this constant comes back as a
// literal in the SQL of the older seed test.
constexpr ULONGLONG kStandardBends = 0x49B23509CB5DFBA9;
// The seed keeps two tubes in this folder; the counts in the tests that list it or store into it
// build on that.
constexpr LONG kWeldPipesFolder = 41;

class DatabaseTest : public trm::test::PlatformTest {
protected:
    // Every test gets a memory database of its own, so edits made by one are not seen by another.
    // Opening it also writes the first "database" line of the log. Attach takes over the reference
    // the call returned.
    void SetUp() override {
        PlatformTest::SetUp();
        ITmDatabase* database = nullptr;
        ASSERT_EQ(trmOpenMemoryDatabase(&database), S_OK);
        m_db.Attach(database);
    }

    // Wraps the owned pointer that getElement returns. The result is empty when no element has the
    // key, so callers check Get() before they use it.
    TObjPtr<IDBElement> Element(double key, DWORD flags = kDbLoadFull) {
        TObjPtr<IDBElement> element;
        element.Attach(m_db->getElement(0, key, flags));
        return element;
    }

    TrmStringW Name(IDBElement* element) {
        TrmStringW name;
        element->getName(name);
        return name;
    }

    std::string Path(const char* name) const { return TempDir() + "/" + name; }

    // The database file, opened (null when refused).
    static TObjPtr<ITmDatabase> OpenFile(const std::string& path) {
        ITmDatabase* raw = nullptr;
        // An EXPECT, since an ASSERT cannot be used in a function that returns a value. A
        // read-only file opens with S_FALSE and would fail here, so tests of such files call
        // trmOpenDatabase themselves.
        EXPECT_EQ(trmOpenDatabase(trm::FromUtf8(path).c_str(), &raw), S_OK);
        TObjPtr<ITmDatabase> file;
        file.Attach(raw);
        return file;
    }

    // A copy of the weld tube stored under the name; its key (0 when it was not stored).
    static double StoreTubeCopy(ITmDatabase* database, LPCWSTR name) {
        // The order matters: a new element is empty and cannot be stored until copyElement has
        // filled it, and its key exists only after storeElement. The null table leaves the copy
        // without a size table.
        TObjPtr<IDBElement> source, copy;
        source.Attach(database->getElement(0, Key(kWeldTube), 0));
        copy.Attach(database->newElement());
        if (FAILED(database->copyElement(copy, source, nullptr)) || FAILED(copy->setName(name)) ||
            FAILED(database->storeElement(copy)))
            return 0;
        return copy->getKey();
    }

    // The name of the element of the key; none when there is no such element.
    static std::optional<std::u16string> NameOf(ITmDatabase* database, double key) {
        // An absent element and one with an empty name stay apart this way. A file that cannot be
        // read for the moment gives nullopt as well, which the test of the kept file uses.
        TObjPtr<IDBElement> element;
        element.Attach(database->getElement(0, key, 0));
        if (!element)
            return std::nullopt;
        TrmStringW name;
        element->getName(name);
        return U16(name);
    }

    TObjPtr<ITmDatabase> m_db;
};

// ---------------------------------------------------------------------------------------------
// Elements by key

TEST_F(DatabaseTest, SeedHoldsTheElementsThePartsNameByKey) {
    struct Case {
        double key;
        const char16_t* name;
        const char16_t* designation;
    };
    const Case cases[] = {
        {1.6420054383302003e+42, u"Nipple", u"GOST 16040-70"},
        {1.6578281372883e+61, u"Nipple", u"GOST 16042-70"},
        {1.6578188693363e+20, u"Nipple", u"GOST 16041-70"},
        {1.6578341988950999e+112, u"Nipple", u"GOST 16043-70"},
        {1.6385816687428e+89, u"Ring", u"GOST 16048-70"},
        {1.640291279096e+50, u"Sleeve Nut", u"GOST 16046-70"},
        {1.6419869840023e+46, u"Sleeve Nut", u"GOST 16047-70"},
        {19074439986691.0, u"Nipple", u"GOST 16039-70"},
        {19073422918121.0, u"Sleeve Nut", u"GOST 16045-70"},
        {19540205924362.0, u"Pipe with external cone", u"GOST 8734-75"},
        {5.06694148459e+65, u"Expanded tube", u"GOST 8734-75"},
        {8.667547593518002e+108, u"Pipe", u""},
        {8.100574677677002e+88, u"Tube", u"GOST 8732-78"},
        {7.630394967170001e+104, u"Bend section", u""},
        {Key(kMaterials), u"Gear materials", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(trm::ToUtf8(c.name));
        TObjPtr<IDBElement> element = Element(c.key);
        ASSERT_TRUE(element.Get());
        // Compared bit for bit, so each decimal literal above must have enough digits to round to
        // exactly the stored key.
        EXPECT_EQ(Bits(element->getKey()), Bits(c.key));
        EXPECT_EQ(U16(Name(element)), c.name);
        TrmStringW designation;
        element->getText(1, designation);
        EXPECT_EQ(U16(designation), c.designation);
    }
}

TEST_F(DatabaseTest, KeysMatchByTheirBitPatternOnly) {
    const double nipple = 19074439986691.0;
    EXPECT_TRUE(Element(nipple, 0).Get());
    // One step in the bit pattern is the nearest other double, here 1/256 away. A look-up with any
    // tolerance would find the nipple for these two keys.
    EXPECT_FALSE(Element(Key(Bits(nipple) + 1)).Get());
    EXPECT_FALSE(Element(Key(Bits(nipple) - 1)).Get());
    // Zero of either sign belongs to no element, which lets StoreTubeCopy use 0 for a failure.
    EXPECT_FALSE(Element(0.0).Get());
    EXPECT_FALSE(Element(-0.0).Get());
    EXPECT_FALSE(Element(-0.12345).Get());
    const auto lookups = EventsOf("database");
    ASSERT_FALSE(lookups.empty());
    // A look-up is logged with the key's bits in hex, followed by the flags, here the 0 given to
    // Element.
    EXPECT_EQ(lookups[1], "getElement 42B1591D383E0300 0") << "after the open of the fixture";
}

TEST_F(DatabaseTest, PartElementsCarryScriptsAndPictures) {
    TObjPtr<ITmDbNode> folder;
    folder.Attach(m_db->getNode(13));
    ASSERT_TRUE(folder.Get());
    TObjPtr<IDBElementList> list;
    // An empty filter lets every element of the folder through; null does the same in the folder
    // test further down.
    list.Attach(folder->getElements(u""));
    ASSERT_EQ(list->getCount(), 1);
    TObjPtr<IDBElement> node;
    node.Attach(list->getAt(0));
    TrmStringW script;
    node->getScript(script);
    // The space after "WP1" and "WP4" keeps a longer name such as WP10 from matching.
    for (const char16_t* statement : {u"text strTheName 4ExtCone", u"workpoint WP1 ", u"workpoint WP4 ",
                                      u"number rLE1 20", u"number rLE4 20"})
        EXPECT_NE(U16(script).find(statement), std::u16string::npos) << trm::ToUtf8(statement);

    VxImage picture;
    ASSERT_EQ(node->getPicture(picture), S_OK);
    ASSERT_EQ(picture.width(), 32);
    ASSERT_EQ(picture.height(), 32);
    EXPECT_EQ(picture.pixels().GetAt(0), 0xFF808080u);
    // Pixels lie row after row, so 16 * 32 + 16 = 528 is row 16, column 16, the middle of the
    // picture. Its colour differs from the corner's, so a picture of one colour would fail.
    EXPECT_EQ(picture.pixels().GetAt(16 * 32 + 16), 0xFFCC3366u);
}

TEST_F(DatabaseTest, StandardBendsAreChildrenWithImages) {
    TObjPtr<IDBElement> bends = Element(Key(kStandardBends));
    ASSERT_TRUE(bends.Get());
    TObjPtr<IDBElementList> children;
    children.Attach(bends->getChildList(-1, 0));
    ASSERT_EQ(children->getCount(), 4);
    const char16_t* names[] = {u"std90x2", u"std90x3", u"std45x2", u"std60x3"};
    for (LONG i = 0; i < 4; ++i) {
        TObjPtr<IDBElement> child;
        child.Attach(children->getAt(i));
        EXPECT_EQ(U16(Name(child)), names[i]);
        VxImage image;
        child->getPicture(image);
        EXPECT_EQ(image.width(), 48);
    }
    // An index past either end gives null, not an error code, so loops over a list have to stay
    // within getCount.
    EXPECT_EQ(children->getAt(4), nullptr);
    EXPECT_EQ(children->getAt(-1), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Folders

TEST_F(DatabaseTest, CatalogueFoldersByNameIndexAndId) {
    TObjPtr<ITmDbNode> system;
    system.Attach(m_db->openNode(u"TRM System"));
    ASSERT_TRUE(system.Get());
    // Folder names are matched with their case.
    EXPECT_EQ(m_db->openNode(u"trm system"), nullptr);
    TObjPtr<ITmDbNode> table;
    table.Attach(system->getChild(u"Pipe_Route_Fittings_References"));
    ASSERT_TRUE(table.Get());
    ASSERT_EQ(table->getChildCount(), 10);
    const char16_t* captions[] = {u"External cone", u"Internal cone",       u"Expanded joint", u"Weld joint",
                                  u"Cutting ring",  u"Cylinder thread",     u"Clamp and stop ring",
                                  u"Ball nipple",   u"Conic nipple",        u"Choke-face joint"};
    // The children do not come in the numeric order of their names: "9" stands sixth, before "6".
    // An index is therefore no substitute for the name.
    const char16_t* names[] = {u"1", u"2", u"3", u"4", u"5", u"9", u"6", u"7", u"8", u"10"};
    for (LONG i = 0; i < 10; ++i) {
        TObjPtr<ITmDbNode> type;
        type.Attach(table->getChildAt(i));
        TrmStringW name, caption;
        type->getName(name);
        type->getCaption(caption);
        EXPECT_EQ(U16(name), names[i]);
        EXPECT_EQ(U16(caption), captions[i]);
        TObjPtr<ITmDbNode> byId;
        byId.Attach(m_db->getNode(type->getId()));
        ASSERT_TRUE(byId.Get());
        byId->getCaption(caption);
        EXPECT_EQ(U16(caption), captions[i]);
    }
    EXPECT_EQ(table->getChildAt(10), nullptr);
    EXPECT_EQ(m_db->getNode(9999), nullptr);

    // The browser view of the same object finds the same folder.
    TObjPtr<IDBBrowser> browser;
    // Assigned and not attached: m_db.Get() hands out no reference, so attaching it would later
    // release one that m_db still owns.
    browser = m_db.Get();
    ASSERT_TRUE(browser.Get());
    TObjPtr<ITmDbNode> folder;
    folder.Attach(browser->getFolder(u"TRM System"));
    ASSERT_TRUE(folder.Get());
    EXPECT_EQ(folder->getId(), system->getId());
    TObjPtr<IDBElement> nipple;
    nipple.Attach(browser->getElement(0, 19074439986691.0, 0));
    EXPECT_TRUE(nipple.Get());
}

TEST_F(DatabaseTest, FolderElementsAndFilter) {
    TObjPtr<ITmDbNode> nipples;
    nipples.Attach(m_db->getNode(23));
    TObjPtr<IDBElementList> all;
    all.Attach(nipples->getElements(nullptr));
    ASSERT_EQ(all->getCount(), 4);
    TObjPtr<IDBElement> first;
    first.Attach(all->getAt(0));
    EXPECT_EQ(Bits(first->getKey()), 0x48B2D96B9840AFC7u);
    EXPECT_EQ(first->getNodeId(), 23);
    // A folder's list makes no new elements. The child list of an element does, as the style
    // records show.
    EXPECT_EQ(all->newChild(), nullptr);

    TObjPtr<ITmDbNode> nuts;
    nuts.Attach(m_db->getNode(24));
    TObjPtr<IDBElementList> filtered;
    // The filter looks for a piece of the name and heeds case: "Nut" finds both sleeve nuts, while
    // "nut" finds none.
    filtered.Attach(nuts->getElements(u"Nut"));
    EXPECT_EQ(filtered->getCount(), 2);
    filtered.Attach(nuts->getElements(u"nut"));
    EXPECT_EQ(filtered->getCount(), 0);
}

TEST_F(DatabaseTest, FolderNameIsStoredByUpdate) {
    TObjPtr<ITmDbNode> row;
    row.Attach(m_db->getNode(40));
    // The new name stays in this one object until update writes it. Another object for the folder
    // shows the stored name, so it is fetched again after the update.
    ASSERT_EQ(row->setName(u"12"), S_OK);
    TObjPtr<ITmDbNode> again;
    again.Attach(m_db->getNode(40));
    TrmStringW name;
    again->getName(name);
    EXPECT_EQ(U16(name), u"4") << "not written before update";
    ASSERT_EQ(row->update(), S_OK);
    again.Attach(m_db->getNode(40));
    again->getName(name);
    EXPECT_EQ(U16(name), u"12");
}

// ---------------------------------------------------------------------------------------------
// Tables

TEST_F(DatabaseTest, MaterialTableReadsAndEditsRows) {
    TObjPtr<IDBElement> element = Element(Key(kMaterials), 4096);
    TObjPtr<IDBTable> table;
    table.Attach(element->getTable(0, 0, 0));
    ASSERT_TRUE(table.Get());
    ASSERT_TRUE(table->isValid());
    EXPECT_EQ(table->open(0, 0, 0), S_OK);
    ASSERT_EQ(table->getRowCount(), 3);
    EXPECT_EQ(table->getColumnCount(), 18);
    TrmStringW text;
    ASSERT_EQ(table->getText(0, 0, text), S_OK);
    EXPECT_EQ(U16(text), u"12Х2Н4ВА");
    EXPECT_EQ(table->getNumber(0, 2), 58.0);
    EXPECT_EQ(table->getNumber(0, 5), 0.75);
    EXPECT_EQ(table->getNumber(1, 1), 6.0);
    EXPECT_EQ(table->getNumber(2, 16), 1.0);
    table->getText(1, 7, text);
    EXPECT_EQ(U16(text), u"1.7") << "a number reads as its shortest text";

    // A number column takes the number, a text column the text.
    ASSERT_EQ(table->setValue(1, 2, 1.9, u"ignored"), S_OK);
    ASSERT_EQ(table->setValue(1, 11, 0, u"first piece"), S_OK);
    EXPECT_EQ(table->getNumber(1, 2), 1.9);
    table->getText(1, 11, text);
    EXPECT_EQ(U16(text), u"first piece");

    ASSERT_TRUE(table->appendRow());
    ASSERT_EQ(table->getRowCount(), 4);
    // A cell that was never given a value reads as 0.0 through getNumber and as empty text through
    // getText, without an error.
    EXPECT_EQ(table->getNumber(3, 2), 0.0);
    table->getText(3, 0, text);
    EXPECT_TRUE(text.IsEmpty());
    ASSERT_EQ(table->setValue(3, 0, 0, u"45"), S_OK);

    // Deleting a row moves the later ones up.
    ASSERT_TRUE(table->deleteRow(0));
    // Four rows less one. "40Х" moves from index 1 to 0 and "45" from 3 to 2, so an index held
    // from before the deletion now means another row.
    ASSERT_EQ(table->getRowCount(), 3);
    table->getText(0, 0, text);
    EXPECT_EQ(U16(text), u"40Х");
    table->getText(2, 0, text);
    EXPECT_EQ(U16(text), u"45");
    EXPECT_EQ(table->close(), S_OK);

    const auto log = EventsOf("database");
    // Gives the index of a log line, or log.size() when the line is absent; the last comparison
    // checks the close line against that value.
    auto at = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
    EXPECT_LT(at("table 100 open 0 0 0"), at("table 100 append row"));
    EXPECT_LT(at("table 100 delete row 0"), at("table 100 close"));
    EXPECT_LT(at("table 100 close"), static_cast<long>(log.size()));
}

TEST_F(DatabaseTest, TableRefusesPositionsOutsideIt) {
    TObjPtr<IDBTable> table;
    table.Attach(m_db->getTable(100));
    ASSERT_TRUE(table.Get());
    TrmStringW text;
    struct Case {
        LONG row, column;
    };
    // The table has 3 rows and 18 columns, so 3 and 18 are the first positions past its ends, and
    // -1 the first before them.
    for (const Case c : {Case{-1, 0}, Case{3, 0}, Case{0, 18}, Case{0, -1}}) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        EXPECT_EQ(table->setValue(c.row, c.column, 1, u"x"), E_INVALIDARG);
        EXPECT_EQ(table->getText(c.row, c.column, text), E_INVALIDARG);
        // getNumber has no status to return, so a bad position looks like a cell holding zero. A
        // caller that must tell them apart has to check the range or use getText.
        EXPECT_EQ(table->getNumber(c.row, c.column), 0.0);
    }
    EXPECT_FALSE(table->deleteRow(3));
    EXPECT_FALSE(table->deleteRow(-1));
    EXPECT_EQ(table->getRowCount(), 3);
    // No table has the id 0, which is also what getTableId gives for an element without a table.
    // An unknown id gives null in the same way.
    EXPECT_EQ(m_db->getTable(0), nullptr);
    EXPECT_EQ(m_db->getTable(4242), nullptr);
}

TEST_F(DatabaseTest, SizeTablesByColumnName) {
    TObjPtr<IDBElement> tube = Element(8.100574677677002e+88, 0);
    TObjPtr<IDBTable> sizes;
    sizes.Attach(tube->getTable(0, 0, 0));
    ASSERT_TRUE(sizes.Get());
    EXPECT_TRUE(sizes->hasSizeRows());
    TrmArray<TrmStringW> names;
    sizes->getColumnNames(names);
    ASSERT_EQ(names.GetSize(), 4);
    EXPECT_EQ(U16(names.GetAt(0)), u"B");
    EXPECT_EQ(U16(names.GetAt(3)), u"Passage");
    // Column names are matched with their case: "s" is column 1 and "S" is not found. A missing
    // column gives -1.
    EXPECT_EQ(sizes->getColumnIndex(u"s"), 1);
    EXPECT_EQ(sizes->getColumnIndex(u"Dn"), -1);
    EXPECT_EQ(sizes->getColumnIndex(u"S"), -1);
    // The weld tube's sizes: 25 x 2.5, 32, 38, 57 and 25 x 3 (a wall change of the same bore).
    ASSERT_EQ(sizes->getRowCount(), 5);
    EXPECT_EQ(sizes->getNumber(2, 0), 38.0);
    // A missing "line" column would give -1, and getNumber at column -1 is 0.0, so the 2.0 proves
    // that the column exists too.
    EXPECT_EQ(sizes->getNumber(3, sizes->getColumnIndex(u"line")), 2.0);

    TObjPtr<ITmDbNode> bends;
    bends.Attach(m_db->getNode(42));
    TObjPtr<IDBElementList> list;
    list.Attach(bends->getElements(u""));
    TObjPtr<IDBElement> bend;
    bend.Attach(list->getAt(0));
    sizes.Attach(bend->getTable(0, 0, 0));
    const LONG ug = sizes->getColumnIndex(u"Ug");
    ASSERT_EQ(ug, 2);
    EXPECT_EQ(sizes->getNumber(1, ug), 45.0);
}

TEST_F(DatabaseTest, TableEditsRaiseTheElementStamp) {
    TObjPtr<IDBElement> before = Element(Key(kWeldTube));
    TObjPtr<IDBTable> sizes;
    sizes.Attach(before->getTable(0, 0, 0));
    ASSERT_EQ(sizes->setValue(0, 0, 26.0, nullptr), S_OK);
    // Read anew after the edit, while `before` keeps the stamp it was read with. A changed cell
    // thus counts as a change of the element that owns the table.
    TObjPtr<IDBElement> after = Element(Key(kWeldTube));
    EXPECT_GT(after->getStamp(), before->getStamp());
}

// ---------------------------------------------------------------------------------------------
// Stored objects

TEST_F(DatabaseTest, StyleRecordsAreChildrenOfTheStylesObject) {
    TObjPtr<IDBElement> styles = Element(Key(kStyles), 4096);
    ASSERT_TRUE(styles.Get());
    TObjPtr<IDBElementList> children;
    children.Attach(styles->getChildList(-1, 0));
    // DataStorage, Header and the default template of new specifications.
    ASSERT_EQ(children->getCount(), 3);
    // Stops before the third child, the template, whose class name is not compared with its name.
    for (LONG i = 0; i < 2; ++i) {
        TObjPtr<IDBElement> child;
        child.Attach(children->getAt(i));
        TrmStringW className;
        child->getClassName(className);
        EXPECT_EQ(U16(className), U16(Name(child)));
    }

    TObjPtr<IDBElement> record;
    // The new child is an object in memory. It enters the database with its first commit, and a
    // later commit of the same object rewrites it with a higher stamp.
    record.Attach(children->newChild());
    ASSERT_TRUE(record.Get());
    record->setName(u"Group type A");
    record->setKind(0x10000);
    record->setValueText(u"TMSTREAM:0102");
    ASSERT_EQ(record->commit(), S_OK);
    const ULONGLONG stamp = record->getStamp();
    record->setValueText(u"TMSTREAM:0304");
    ASSERT_EQ(record->commit(), S_OK);
    EXPECT_GT(record->getStamp(), stamp);

    children.Attach(styles->getChildList(-1, 0));
    // One more than before, although there were two commits: the second changed the stored record
    // and added none.
    ASSERT_EQ(children->getCount(), 4);
    TObjPtr<IDBElement> stored;
    stored.Attach(children->getAt(3));
    TrmStringW value;
    stored->getValueText(value);
    EXPECT_EQ(U16(Name(stored)), u"Group type A");
    EXPECT_EQ(stored->getKind(), 0x10000);
    EXPECT_EQ(U16(value), u"TMSTREAM:0304");

    ASSERT_EQ(stored->erase(), S_OK);
    children.Attach(styles->getChildList(-1, 0));
    EXPECT_EQ(children->getCount(), 3);
    // The object outlives its record, and erasing it again fails because there is nothing left to
    // erase.
    EXPECT_EQ(stored->erase(), E_FAIL);
}

TEST_F(DatabaseTest, OutsideTextIsStoredVerbatim) {
    // The texts hold quotes, statement ends, comment marks, pattern signs and letters outside
    // Latin. Pasted into a statement they would end its string or change its meaning, so they have
    // to travel as values.
    const char16_t* texts[] = {
        u"O'Brien's \"style\"; DROP TABLE elements; --",
        u"'); DELETE FROM nodes; SELECT ('",
        u"% _ \\ ? ; ' \" ` Ω 设计",
    };
    TObjPtr<IDBElement> styles = Element(Key(kStyles));
    TObjPtr<IDBTable> materials;
    materials.Attach(m_db->getTable(100));
    for (const char16_t* text : texts) {
        SCOPED_TRACE(trm::ToUtf8(text));
        TObjPtr<IDBElementList> children;
        children.Attach(styles->getChildList(-1, 0));
        TObjPtr<IDBElement> record;
        record.Attach(children->newChild());
        record->setName(text);
        record->setValueText(text);
        ASSERT_EQ(record->commit(), S_OK);
        ASSERT_EQ(materials->setValue(0, 0, 0, text), S_OK);

        TObjPtr<IDBElement> back = Element(record->getKey());
        TrmStringW value, cell;
        back->getValueText(value);
        materials->getText(0, 0, cell);
        EXPECT_EQ(U16(Name(back)), text);
        EXPECT_EQ(U16(value), text);
        EXPECT_EQ(U16(cell), text);
        TrmStringW name;
        EXPECT_EQ(m_db->getName(record->getKey(), name), S_OK);
        EXPECT_EQ(U16(name), text);
    }
    // The folders are still there, so the statements spelled out in the texts did not run.
    TObjPtr<ITmDbNode> system;
    system.Attach(m_db->openNode(u"TRM System"));
    EXPECT_TRUE(system.Get());
    TObjPtr<ITmDbNode> nuts;
    nuts.Attach(m_db->getNode(24));
    TObjPtr<IDBElementList> none;
    // A filter goes through the same path as stored text: this one matches no name and breaks no
    // query.
    none.Attach(nuts->getElements(texts[1]));
    EXPECT_EQ(none->getCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// Choices through the user driver

TEST_F(DatabaseTest, SelectionOffersTheCatalogueAndGivesTheChosenElement) {
    std::vector<std::u16string> offered;
    // The handler plays the person: it is given the menu when the chooser opens and returns the id
    // of the item picked. Each item shows the name, a tab and the designation.
    Driver().OnPopupMenu([&](const trm::MenuWait& menu) {
        for (const auto& item : menu.items)
            offered.push_back(item.text);
        return menu.items[1].id;
    });
    PipeCommandStateBase request;
    request.mode = 1;
    // The most items the menu may offer. 400 leaves room for the 15 or more expected here, and the
    // 3 used below cuts the list short.
    request.count = 400;
    TObjPtr<IDBElement> chosen;
    chosen.Attach(m_db->selectElement(request));
    ASSERT_TRUE(chosen.Get());
    ASSERT_GE(offered.size(), 15u);
    EXPECT_EQ(offered[0], u"Pipe with external cone\tGOST 8734-75");
    EXPECT_EQ(U16(Name(chosen)), u"2ExtCone");

    request.count = 3;
    // Returning 0 picks no item, and selectElement then gives null. Only the number of items
    // matters here, so the texts are left empty.
    Driver().OnPopupMenu([&](const trm::MenuWait& menu) {
        offered.assign(menu.items.size(), u"");
        return 0u;
    });
    EXPECT_EQ(m_db->selectElement(request), nullptr) << "cancelled";
    EXPECT_EQ(offered.size(), 3u) << "at most the request's count";
}

TEST_F(DatabaseTest, ChooserStartsAtTheFolderOfTheRequestKey) {
    TObjPtr<IDBElement> tube = Element(Key(kWeldTube));
    PipeCommandStateBase request;
    // Puts the element's key into the request, and the chooser opens at the folder holding that
    // key. That is why two tubes are offered and not the whole catalogue.
    ASSERT_EQ(tube->fillRequest(request), S_OK);
    EXPECT_EQ(Bits(request.key), kWeldTube);
    std::size_t offered = 0;
    Driver().OnPopupMenu([&](const trm::MenuWait& menu) {
        offered = menu.items.size();
        return menu.items[0].id;
    });
    TObjPtr<IDBElementList> chosen;
    chosen.Attach(m_db->chooseElements(request));
    EXPECT_EQ(offered, 2u) << "the weld pipes folder holds two tubes";
    ASSERT_EQ(chosen->getCount(), 1);
    TObjPtr<IDBElement> first;
    first.Attach(chosen->getAt(0));
    EXPECT_EQ(Bits(first->getKey()), kWeldTube);

    Script("menu cancel");
    // A cancelled chooser gives an empty list here, where selectElement gives null.
    chosen.Attach(m_db->chooseElements(request));
    EXPECT_EQ(chosen->getCount(), 0);
}

// The weld-joint parts a PDMS import chooses, each in its category folder of connection type 4.
TEST_F(DatabaseTest, WeldJointPartsOfTheImportAreInTheirCategories) {
    struct Case {
        ULONGLONG key;
        const char16_t* category;
        const char16_t* type;
    };
    const Case cases[] = {
        {0x52315BBAD8F3CE21, u"1", u"Tube"}, {0x486FB624B7B2817D, u"3", u"Tee"}, {0x4EDF451ACF6A545A, u"26", u"Bend"}};
    for (const Case& c : cases) {
        TObjPtr<IDBElement> element = Element(Key(c.key));
        ASSERT_TRUE(element.Get()) << std::hex << c.key;
        TObjPtr<ITmDbNode> folder;
        // The folder is reached from the element's own node id, so the check covers where the part
        // is stored and not just that it exists.
        folder.Attach(m_db->getNode(element->getNodeId()));
        TrmStringW name;
        folder->getName(name);
        EXPECT_EQ(U16(name), c.category);
        TrmStringW script;
        element->getScript(script);
        EXPECT_NE(U16(script).find(std::u16string(u"strTheType ") + c.type), std::u16string::npos);
        TObjPtr<IDBTable> sizes;
        sizes.Attach(element->getTable(0, 0, 0));
        ASSERT_TRUE(sizes.Get());
        // All three parts have 57 in column B of their first size row. A part without that column
        // would read as 0.0.
        EXPECT_EQ(sizes->getNumber(0, sizes->getColumnIndex(u"B")), 57.0);
    }
    // The tee's category is new to the weld joint.
    TObjPtr<ITmDbNode> tees;
    tees.Attach(m_db->getNode(43));
    ASSERT_TRUE(tees.Get());
    TrmStringW caption;
    tees->getCaption(caption);
    EXPECT_EQ(U16(caption), u"Tees");
}

TEST_F(DatabaseTest, BrowserOpensAtTheStartElementsFolder) {
    TObjPtr<IDBElement> start = Element(1.6420054383302003e+42);
    Script("menu \"Nipple\"");
    TObjPtr<IDBElement> picked;
    picked.Attach(m_db->browseElements(start));
    ASSERT_TRUE(picked.Get());
    EXPECT_EQ(picked->getNodeId(), 23);

    // This line chooses by number, where the script above chose by the item's text.
    Script("menu 4");
    picked.Attach(m_db->browseElements(start));
    EXPECT_EQ(Bits(picked->getKey()), 0x573B92FDCF07DA68u);
}

TEST_F(DatabaseTest, TemplateSelectionGivesIdAndName) {
    Script("menu \"Specification, next sheets\"");
    TrmArray<double> ids;
    TrmArray<TrmStringW> names;
    // The two arrays run side by side: the name at an index belongs to the id at the same index.
    ASSERT_EQ(m_db->selectObjects(kDbKindTableTemplate, 1, ids, names), S_OK);
    ASSERT_EQ(ids.GetSize(), 1);
    EXPECT_EQ(U16(names.GetAt(0)), u"Specification, next sheets");
    TrmStringW name;
    ASSERT_EQ(m_db->getName(ids.GetAt(0), name), S_OK);
    EXPECT_EQ(name, names.GetAt(0));

    TObjPtr<IDBElement> element = Element(ids.GetAt(0));
    TObjPtr<IDBTable> cells;
    cells.Attach(element->getTable(0, 0, 0));
    TrmStringW text;
    cells->getText(1, 4, text);
    EXPECT_EQ(U16(text), u"$HEADER_Name");
    EXPECT_EQ(cells->getColumnWidth(3), 70.0);
    EXPECT_EQ(cells->getRowHeight(0), 15.0);

    Script("menu cancel");
    // Cancelling gives S_FALSE, which SUCCEEDED accepts, so a caller has to look at the status or
    // at the array sizes. The ids of the earlier choice are removed.
    EXPECT_EQ(m_db->selectObjects(kDbKindTableTemplate, 1, ids, names), S_FALSE);
    EXPECT_EQ(ids.GetSize(), 0);
    // The failing call also empties the text, which still held the template's name from before.
    EXPECT_EQ(m_db->getName(0.0, name), E_FAIL);
    EXPECT_TRUE(name.IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// Copying, storing and deleting elements

TEST_F(DatabaseTest, CopyIntoAFolderStoreAndDelete) {
    TObjPtr<IDBElement> source = Element(Key(kWeldTube));
    TObjPtr<IDBTable> sourceTable;
    sourceTable.Attach(m_db->getTable(source->getTableId()));
    ASSERT_TRUE(sourceTable.Get());

    TObjPtr<IDBElement> copy;
    copy.Attach(m_db->newElement());
    // A new element has no content yet, and both the validity check and the store refuse it until
    // copyElement has filled it.
    EXPECT_FALSE(m_db->isElementValid(copy));
    EXPECT_EQ(m_db->storeElement(copy), E_INVALIDARG);
    ASSERT_EQ(m_db->copyElement(copy, source, sourceTable), S_OK);
    EXPECT_TRUE(m_db->isElementValid(copy));
    // Any folder id is accepted at this point; whether the folder exists is checked by
    // storeElement.
    ASSERT_EQ(m_db->setNodeId(copy, 9999), S_OK);
    EXPECT_EQ(m_db->storeElement(copy), E_INVALIDARG) << "no such folder";
    ASSERT_EQ(m_db->setNodeId(copy, kWeldPipesFolder), S_OK);
    ASSERT_EQ(m_db->storeElement(copy), S_OK);

    // The key is given by the store. It must be neither zero nor the source's key, or the copy
    // would stand in for the original.
    const double key = copy->getKey();
    EXPECT_NE(Bits(key), 0u);
    EXPECT_NE(Bits(key), kWeldTube);
    TObjPtr<IDBElement> stored = Element(key);
    ASSERT_TRUE(stored.Get());
    EXPECT_EQ(U16(Name(stored)), u"Tube");
    EXPECT_EQ(stored->getNodeId(), kWeldPipesFolder);
    TrmStringW script, original;
    stored->getScript(script);
    source->getScript(original);
    EXPECT_EQ(script, original);

    // The copy has a table of its own.
    TObjPtr<IDBTable> copiedTable;
    copiedTable.Attach(stored->getTable(0, 0, 0));
    ASSERT_TRUE(copiedTable.Get());
    EXPECT_NE(copiedTable->getId(), sourceTable->getId());
    EXPECT_EQ(copiedTable->getRowCount(), 5);
    // Written through the copy's table, while the source's first cell keeps its 25. Shared rows
    // would show 99 in both.
    copiedTable->setValue(0, 0, 99.0, nullptr);
    EXPECT_EQ(sourceTable->getNumber(0, 0), 25.0);

    TObjPtr<ITmDbNode> folder;
    folder.Attach(m_db->getNode(kWeldPipesFolder));
    TObjPtr<IDBElementList> elements;
    elements.Attach(folder->getElements(u""));
    EXPECT_EQ(elements->getCount(), 3) << "two tubes and the copy";

    ASSERT_EQ(m_db->deleteElement(key), S_OK);
    EXPECT_FALSE(Element(key).Get());
    // The table object outlives its table, and isValid is how a holder finds out that the table is
    // gone.
    EXPECT_FALSE(copiedTable->isValid()) << "its table went with it";
    EXPECT_TRUE(sourceTable->isValid());
    EXPECT_EQ(m_db->deleteElement(key), E_FAIL);

    // A second copy gets another fresh key.
    TObjPtr<IDBElement> again;
    again.Attach(m_db->newElement());
    // With no source table given, the copy has no sizes, so its table id stays 0.
    m_db->copyElement(again, source, nullptr);
    // commit stores a new element and gives it a key, as storeElement does.
    ASSERT_EQ(again->commit(), S_OK);
    EXPECT_EQ(again->getTableId(), 0);
    EXPECT_NE(Bits(again->getKey()), 0u);
    // By now the element is stored, and copyElement refuses it as a target, so a stored element is
    // not overwritten by a copy.
    EXPECT_EQ(m_db->copyElement(again, source, nullptr), E_INVALIDARG) << "only into a new element";
}

// ---------------------------------------------------------------------------------------------
// Files

TEST_F(DatabaseTest, FileKeepsStoresAndErasuresAcrossReopening) {
    const std::string path = Path("platform.db");
    // Kept outside the block, because the closing brace releases the first session and the second
    // must find the element by this key in the file.
    double key = 0;
    {
        TObjPtr<ITmDatabase> file = OpenFile(path);
        ASSERT_TRUE(file.Get());
        key = StoreTubeCopy(file, u"Tube; 'kept'");
        ASSERT_NE(key, 0);
        TObjPtr<IDBElement> header;
        header.Attach(file->getElement(0, Key(0x42B1593E995E0B00), 0));
        // This element comes from the seed. Opening the file again must not bring it back.
        ASSERT_EQ(header->erase(), S_OK);
    }
    TObjPtr<ITmDatabase> reopened = OpenFile(path);
    ASSERT_TRUE(reopened.Get());
    EXPECT_EQ(NameOf(reopened, key), u"Tube; 'kept'");
    EXPECT_EQ(NameOf(reopened, Key(0x42B1593E995E0B00)), std::nullopt);
}

TEST_F(DatabaseTest, FilesThatCannotServeAreRefused) {
    const std::string garbage = Path("garbage.db");
    // The unnamed stream closes at the end of the statement, so all 4096 bytes are on disk before
    // the file is opened below.
    std::ofstream(garbage, std::ios::binary) << std::string(4096, 'x');

    const std::string foreign = Path("foreign.db");
    const std::string newer = Path("newer.db");
    {
        sqlite3* handle = nullptr;
        ASSERT_EQ(sqlite3_open(foreign.c_str(), &handle), SQLITE_OK);
        // Makes a sound SQLite file that holds none of the platform's tables.
        sqlite3_exec(handle, "CREATE TABLE t (x)", nullptr, nullptr, nullptr);
        sqlite3_close(handle);
        ITmDatabase* raw = nullptr;
        // Opening a path that does not exist yet creates the file from the seed. The Release
        // closes it, so that SQLite can change it directly afterwards.
        ASSERT_EQ(trmOpenDatabase(trm::FromUtf8(newer).c_str(), &raw), S_OK);
        raw->Release();
        ASSERT_EQ(sqlite3_open(newer.c_str(), &handle), SQLITE_OK);
        // The schema version lies above the one this program knows, so the file counts as made by
        // a newer program and not as damaged.
        sqlite3_exec(handle, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
        sqlite3_close(handle);
    }
    // Marked as ours, but the table of the cells of its tables is gone: its lists would read empty.
    const std::string cellless = Path("cellless.db");
    {
        ITmDatabase* raw = nullptr;
        ASSERT_EQ(trmOpenDatabase(trm::FromUtf8(cellless).c_str(), &raw), S_OK);
        raw->Release();
        sqlite3* handle = nullptr;
        ASSERT_EQ(sqlite3_open(cellless.c_str(), &handle), SQLITE_OK);
        // Foreign keys are switched off on this connection so that the drop is not held up by
        // references between the tables.
        EXPECT_EQ(sqlite3_exec(handle, "PRAGMA foreign_keys = OFF; DROP TABLE dbcells", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(handle);
    }
    const std::string truncated = Path("truncated.db");
    {
        ITmDatabase* raw = nullptr;
        ASSERT_EQ(trmOpenDatabase(trm::FromUtf8(truncated).c_str(), &raw), S_OK);
        raw->Release();
        // The first half still begins with a sound SQLite header, so the loss shows only when more
        // than the start of the file is examined.
        std::filesystem::resize_file(truncated, std::filesystem::file_size(truncated) / 2);
    }

    struct Case {
        std::string path;
        HRESULT status;
    };
    // A missing folder, a path that is a folder and an empty path all count as not found. Contents
    // that cannot serve count as corrupt, and only the newer version has a status of its own.
    const Case cases[] = {
        {TempDir() + "/no/such/folder/platform.db", STG_E_FILENOTFOUND},
        {TempDir(), STG_E_FILENOTFOUND},
        {garbage, STG_E_DOCFILECORRUPT},
        {foreign, STG_E_DOCFILECORRUPT},
        {cellless, STG_E_DOCFILECORRUPT},
        {truncated, STG_E_DOCFILECORRUPT},
        {newer, STG_E_OLDDLL},
        {"", STG_E_FILENOTFOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Starts from a pointer that is not null, so the check below proves that a refusal sets it
        // to null. It is not dereferenced.
        ITmDatabase* database = reinterpret_cast<ITmDatabase*>(1);
        TrmStringW error;
        EXPECT_EQ(trmOpenDatabase(trm::FromUtf8(c.path).c_str(), &database, &error), c.status);
        EXPECT_EQ(database, nullptr);
        EXPECT_FALSE(error.IsEmpty());
    }
    EXPECT_EQ(std::filesystem::file_size(garbage), 4096u) << "a refused file is left as it was";
    const auto log = EventsOf("database");
    const auto refusals = std::count_if(log.begin(), log.end(), [](const std::string& line) {
        return line.starts_with("database ") && line.find(" refused: ") != std::string::npos;
    });
    // One line for each of the eight cases. The log was read before the extra open below, which
    // would add a ninth.
    EXPECT_EQ(refusals, 8);
    TrmStringW error;
    ITmDatabase* database = nullptr;
    trmOpenDatabase(trm::FromUtf8(cellless).c_str(), &database, &error);
    EXPECT_EQ(trm::ToUtf8(error.GetString()),
              "database \"" + cellless + "\" refused: not a platform database: it has no table dbcells");
}

// One byte of an index changed: a quick check passes it, and its rows then read empty cells.
TEST_F(DatabaseTest, AFileWhoseIndexDisagreesWithItsTableIsRefusedByName) {
    const std::string path = Path("damaged.db");
    // The test works on a copy, so the resource file stays as it is even if the open should write.
    // The size taken next shows that the copy is left alone too.
    std::filesystem::copy_file(TRM_TEST_RESOURCES "/database-damaged-index-1byte.db", path);
    const auto size = std::filesystem::file_size(path);
    ITmDatabase* database = nullptr;
    TrmStringW error;
    EXPECT_EQ(trmOpenDatabase(trm::FromUtf8(path).c_str(), &database, &error), STG_E_DOCFILECORRUPT);
    EXPECT_EQ(database, nullptr);
    const std::string text = trm::ToUtf8(error.GetString());
    EXPECT_TRUE(text.starts_with("database \"" + path + "\" refused: damaged: ")) << text;
    EXPECT_EQ(std::filesystem::file_size(path), size);

    // A Russian session's person reads it in Russian.
    trm::SetUiLanguage(MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA));
    EXPECT_EQ(trmOpenDatabase(trm::FromUtf8(path).c_str(), &database, &error), STG_E_DOCFILECORRUPT);
    const std::string russian = trm::ToUtf8(error.GetString());
    EXPECT_TRUE(russian.starts_with("база данных \"" + path + "\" отклонена: повреждена: ")) << russian;
}

// Direct SQL on a file, as another program (or an older version of this one) leaves it.
void ExecOn(const std::string& path, const char* sql) {
    // Runs one or more statements over a connection of its own. A failed ASSERT leaves only this
    // function and the calling test goes on. The message is null on success, which sqlite3_free
    // accepts.
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &handle), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(handle, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(handle);
}

// A file made from an older seed gets the rows the seed gained; the person's own rows, and the
// seed rows the person changed or deleted, stay as the person left them.
TEST_F(DatabaseTest, AFileOfAnOlderSeedGainsTheNewSeedRowsAndKeepsThePersons) {
    const std::string path = Path("older.db");
    double own = 0;
    {
        TObjPtr<ITmDatabase> file = OpenFile(path);
        ASSERT_TRUE(file.Get());
        own = StoreTubeCopy(file, u"The person's tube");
        ASSERT_NE(own, 0);
        TObjPtr<IDBElement> tube;
        tube.Attach(file->getElement(0, Key(kWeldTube), 0));
        // The rename and the deletion touch two rows that came from the seed, so the later open
        // can be seen to respect both kinds of change.
        tube->setName(u"Renamed by the person");
        ASSERT_EQ(tube->commit(), S_OK);
        ASSERT_EQ(file->deleteElement(Key(0x42B1593E995E0B00)), S_OK);
    }
    // The seed the file took lacked the standard bends.
    ExecOn(path,
           "DELETE FROM elements WHERE id = 0x49B23509CB5DFBA9;"
           "DELETE FROM trm_seed_rows WHERE tbl = 'elements' AND key = quote(0x49B23509CB5DFBA9);"
           "UPDATE trm_seed SET digest = 'an older seed';");
    {
        TObjPtr<ITmDatabase> file = OpenFile(path);
        ASSERT_TRUE(file.Get());
        EXPECT_NE(NameOf(file, Key(kStandardBends)), std::nullopt) << "the seed's new row is added";
        EXPECT_EQ(NameOf(file, own), u"The person's tube");
        EXPECT_EQ(NameOf(file, Key(kWeldTube)), u"Renamed by the person");
        EXPECT_EQ(NameOf(file, Key(0x42B1593E995E0B00)), std::nullopt) << "a seed row the person deleted stays deleted";
        // Deleted after the file took it from the seed. This time its note stays, so the next open
        // leaves it out.
        ASSERT_EQ(file->deleteElement(Key(kStandardBends)), S_OK);
    }
    TObjPtr<ITmDatabase> file = OpenFile(path);
    ASSERT_TRUE(file.Get());
    EXPECT_EQ(NameOf(file, Key(kStandardBends)), std::nullopt) << "taken once, the row is the person's to delete";
}

// The first column of the first row of `sql` on the file, as a number; -1 for none.
LONGLONG QueryOn(const std::string& path, const char* sql) {
    // A connection of its own, opened for reading, so a query cannot change the file. A failed
    // open or a wrong statement gives -1 as well, so a check for 0 does not pass by accident.
    sqlite3* handle = nullptr;
    sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* query = nullptr;
    LONGLONG value = -1;
    if (sqlite3_prepare_v2(handle, sql, -1, &query, nullptr) == SQLITE_OK && sqlite3_step(query) == SQLITE_ROW)
        value = sqlite3_column_int64(query, 0);
    sqlite3_finalize(query);
    sqlite3_close(handle);
    return value;
}

// Reads the file whole and unconverted, for comparing contents byte by byte. A file that cannot be
// opened gives an empty vector.
std::vector<char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// The seed's own ids stay below those the person's rows take, and its element keys out of the
// range of new elements' keys: a newer seed's rows can never find their ids taken.
TEST_F(DatabaseTest, TheSeedKeepsOutOfTheIdsOfThePersonsRows) {
    const std::string path = Path("seed.db");
    // The temporary pointer is released at the end of this statement, so the file is made and
    // closed before the queries run.
    ASSERT_TRUE(OpenFile(path).Get());
    for (const char* sql : {"SELECT max(id) FROM nodes", "SELECT max(id) FROM dbtables", "SELECT max(id) FROM dbrows"}) {
        SCOPED_TRACE(sql);
        const LONGLONG highest = QueryOn(path, sql);
        EXPECT_GT(highest, 0);
        // Ids from 1000000000 upwards are for the person's rows.
        EXPECT_LT(highest, 1000000000);
    }
    // New elements take keys from 2.0e13 up to 3.0e13. The bit patterns of positive doubles sort
    // like the numbers, so a range of keys becomes a plain range of integer ids.
    const std::string freshKeys = "SELECT count(*) FROM elements WHERE id >= " + std::to_string(Bits(2.0e13)) +
                                  " AND id < " + std::to_string(Bits(3.0e13));
    EXPECT_EQ(QueryOn(path, freshKeys.c_str()), 0);
}

// A steel the person added took the seed's next free row id before the person's rows had ids of
// their own; the newer seed's row of that id (the executions table's seventh row) was then kept
// out. Opening the file moves the person's row out of the seed's ids, steel and cells whole, and
// adds the seed's row: whether the file has taken the newer seed already or not.
TEST_F(DatabaseTest, APersonsRowThatTookASeedIdMakesWayForTheSeedsRow) {
    // Rebuilds the clash: the seed's row 21207 and its cells go, trm_person_ids is emptied, and a
    // steel of table 100 takes the freed id with a text in column 0 and 52.0 in column 2.
    constexpr const char* kOlderSeed =
        "DELETE FROM dbcells WHERE row_id = 21207; DELETE FROM dbrows WHERE id = 21207;"
        "DELETE FROM trm_person_ids;"
        "INSERT INTO dbrows (id, table_id) VALUES (21207, 100);"
        "INSERT INTO dbcells (row_id, col, value) VALUES (21207, 0, 'Steel of the person'), (21207, 2, 52.0);";
    struct Case {
        const char* name;
        const char* sql;
    };
    // The first case also removes the notes of the seed row and of its cells, whose keys begin
    // with "21207,", and changes the digest. The second leaves them, so the file says that the
    // seed's row was already taken.
    const Case cases[] = {
        {"the newer seed not yet taken",
         "DELETE FROM trm_seed_rows WHERE (tbl = 'dbrows' AND key = '21207') OR (tbl = 'dbcells' AND key LIKE '21207,%');"
         "UPDATE trm_seed SET digest = 'an older seed';"},
        {"the newer seed taken, its row kept out", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("grown.db");
        // Both cases use the same path. The file of the first was closed when its turn of the loop
        // ended, and removing it makes the next open start from the seed.
        std::filesystem::remove(path);
        ASSERT_TRUE(OpenFile(path).Get());
        ExecOn(path, (std::string(kOlderSeed) + c.sql).c_str());
        TObjPtr<ITmDatabase> file = OpenFile(path);
        ASSERT_TRUE(file.Get());
        // Table 212 has its seventh row back, and the next check finds the seed's cell under the
        // disputed id.
        EXPECT_EQ(QueryOn(path, "SELECT count(*) FROM dbrows WHERE table_id = 212"), 7);
        EXPECT_EQ(QueryOn(path, "SELECT count(*) FROM dbcells WHERE row_id = 21207 AND value = '$STAMP_SheetNum'"), 1);
        TObjPtr<IDBElement> materials;
        materials.Attach(file->getElement(0, Key(kMaterials), 0));
        TObjPtr<IDBTable> steels;
        steels.Attach(materials->getTable(0, 0, 0));
        // The seed's three steels and the person's one, which now stands last, at index 3.
        ASSERT_EQ(steels->getRowCount(), 4);
        TrmStringW grade;
        steels->getText(3, 0, grade);
        EXPECT_EQ(grade, u"Steel of the person");
        EXPECT_EQ(steels->getNumber(3, 2), 52.0);
        EXPECT_GE(QueryOn(path, "SELECT max(id) FROM dbrows WHERE table_id = 100"), 1000000000);
        // A steel added now takes an id of the person's range.
        ASSERT_TRUE(steels->appendRow());
        // The moved row and the one just appended. The query uses a second connection, so it sees
        // the new row only because the append is already in the file.
        EXPECT_EQ(QueryOn(path, "SELECT count(*) FROM dbrows WHERE table_id = 100 AND id >= 1000000000"), 2);
    }
}

// The gear steels' table of a session's database.
TObjPtr<IDBTable> SteelTable(ITmDatabase* database) {
    // The element is let go on return; the table it gave stays usable without it.
    TObjPtr<IDBElement> element;
    element.Attach(database->getElement(0, Key(kMaterials), 0));
    TObjPtr<IDBTable> table;
    table.Attach(element->getTable(0, 0, 0));
    return table;
}

// A row's key stays with its row while another session on the same file deletes rows before it,
// and finds no row once its own row is gone; a key of another table's row is none of this one's.
TEST_F(DatabaseTest, ARowKeyFollowsItsRowAcrossSessions) {
    const std::string path = Path("keys.db");
    // Two databases open on one file act as two sessions, each with its own table object for the
    // same rows.
    TObjPtr<ITmDatabase> mine = OpenFile(path), other = OpenFile(path);
    TObjPtr<IDBTable> table = SteelTable(mine.Get()), theirs = SteelTable(other.Get());
    const LONGLONG last = table->getRowKey(2);
    EXPECT_NE(last, 0);
    // No row has the key 0, so getRowKey returns it for an index outside the table. findRowKey
    // uses -1 for "none", since 0 is the index of the first row.
    EXPECT_EQ(table->getRowKey(3), 0);
    EXPECT_EQ(table->getRowKey(-1), 0);
    EXPECT_EQ(table->findRowKey(table->getRowKey(0)), 0);
    ASSERT_TRUE(theirs->deleteRow(0));
    // The row stood at index 2 of three. The other session's first deletion moves it to 1, and its
    // second, deleteRow(1), removes the row itself.
    EXPECT_EQ(table->findRowKey(last), 1);
    ASSERT_TRUE(theirs->deleteRow(1));
    EXPECT_EQ(table->findRowKey(last), -1);
    EXPECT_EQ(table->findRowKey(0), -1);
    TObjPtr<IDBElement> tube = Element(Key(kWeldTube), 4096);
    TObjPtr<IDBTable> sizes;
    sizes.Attach(tube->getTable(0, 0, 0));
    ASSERT_TRUE(sizes.Get());
    // Rows of all tables take their ids from one set, so finding a row has to compare its table as
    // well as its id.
    EXPECT_EQ(table->findRowKey(sizes->getRowKey(0)), -1);
}

// Two sessions append a row each, one just after the other: each finds its own new row by the key
// of the row it appended, although only the later one is the table's last row.
TEST_F(DatabaseTest, ARowAppendedIsFoundByItsKeyWhileAnotherSessionAppendsToo) {
    const std::string path = Path("appends.db");
    TObjPtr<ITmDatabase> mine = OpenFile(path), other = OpenFile(path);
    TObjPtr<IDBTable> table = SteelTable(mine.Get()), theirs = SteelTable(other.Get());
    // Before this object has appended a row there is no key to give, and the answer is 0.
    EXPECT_EQ(table->getAppendedRowKey(), 0);
    const LONG before = table->getRowCount();
    ASSERT_TRUE(table->appendRow());
    ASSERT_TRUE(theirs->appendRow());
    ASSERT_EQ(table->getRowCount(), before + 2);
    // With `before` rows at the start, the first append sits at index `before` and the other
    // session's at `before` + 1. Taking the last row for one's own would be wrong for the first
    // session.
    EXPECT_EQ(table->findRowKey(table->getAppendedRowKey()), before);
    EXPECT_EQ(table->findRowKey(theirs->getAppendedRowKey()), before + 1);
}

// A file that cannot be written is read as it is; every change is refused, the person told
// where and why, and the file keeps its bytes. The permission bits are read, so the superuser's
// session is refused too.
TEST_F(DatabaseTest, AReadOnlyFileIsReadAndEveryChangeRefusedInWords) {
    const std::string path = Path("readonly.db");
    ASSERT_TRUE(OpenFile(path).Get());
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const std::vector<char> before = FileBytes(path);
    ITmDatabase* raw = nullptr;
    // S_FALSE means opened, but for reading only. SUCCEEDED accepts it, so a caller that intends
    // to write has to compare with S_OK.
    ASSERT_EQ(trmOpenDatabase(trm::FromUtf8(path).c_str(), &raw), S_FALSE);
    TObjPtr<ITmDatabase> file;
    file.Attach(raw);
    EXPECT_NE(NameOf(file, Key(kWeldTube)), std::nullopt) << "it is read";
    TObjPtr<IDBElement> materials;
    materials.Attach(file->getElement(0, Key(kMaterials), 0));
    TObjPtr<IDBTable> steels;
    steels.Attach(materials->getTable(0, 0, 0));
    std::vector<std::u16string> told;
    const auto tell = [&] {
        Driver().OnMessageBox([&](const trm::MessageBoxWait& wait) {
            told.push_back(wait.text);
            return IDOK;
        });
    };
    struct Change {
        const char* name;
        std::function<bool()> refused;
    };
    // Calls report a refusal in different ways: a zero key, E_FAIL or false. Each lambda turns its
    // own into true so that the loop can treat them alike.
    const Change changes[] = {
        {"a new element", [&] { return StoreTubeCopy(file, u"New") == 0; }},
        {"a deletion", [&] { return file->deleteElement(Key(kWeldTube)) == E_FAIL; }},
        {"a new table row", [&] { return !steels->appendRow(); }},
        {"a cell", [&] { return steels->setValue(0, 0, 0, u"Changed") == E_FAIL; }},
    };
    const std::u16string where = u"\"" + trm::FromUtf8(path) + u"\"";
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        told.clear();
        tell();
        EXPECT_TRUE(change.refused());
        // Compared with a list of one: a refused change brings one message, not several and not
        // none.
        EXPECT_EQ(told, std::vector<std::u16string>{u"The database " + where + u" did not store the change: it cannot be written."});
    }
    trm::SetUiLanguage(MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA));
    told.clear();
    tell();
    EXPECT_FALSE(steels->appendRow());
    EXPECT_EQ(told, std::vector<std::u16string>{u"База данных " + where + u" не сохранила изменение: в неё нельзя записывать."});
    EXPECT_TRUE(FileBytes(path) == before) << "the file keeps its bytes";
}

// A database reached through a link is the file the link leads to, and that file's folder takes
// the journal of a change: a link kept in a folder that cannot be written leaves the file
// writable, and a link to a file in such a folder opens it read-only.
TEST_F(DatabaseTest, ALinkedFileIsAsWritableAsTheFileItLeadsTo) {
    const std::string shared = Path("shared");
    const std::string links = Path("links");
    std::filesystem::create_directory(shared);
    std::filesystem::create_directory(links);
    ASSERT_TRUE(OpenFile(shared + "/platform.db").Get());
    std::filesystem::create_symlink(shared + "/platform.db", links + "/platform.db");
    const std::u16string link = trm::FromUtf8(links + "/platform.db");
    ITmDatabase* raw = nullptr;
    ASSERT_EQ(chmod(links.c_str(), 0555), 0);
    // The status is kept and checked after the permissions are restored. An ASSERT between the two
    // chmod calls would leave the test with the folder still locked.
    const HRESULT writable = trmOpenDatabase(link.c_str(), &raw);
    chmod(links.c_str(), 0755);
    ASSERT_EQ(writable, S_OK);
    {
        TObjPtr<ITmDatabase> file;
        file.Attach(raw);
        EXPECT_NE(StoreTubeCopy(file, u"Through the link"), 0);
    }
    // The file itself can still be written, but SQLite keeps its rollback journal beside the file
    // and cannot create it in this folder, so the database opens for reading only.
    ASSERT_EQ(chmod(shared.c_str(), 0555), 0);
    const HRESULT readOnly = trmOpenDatabase(link.c_str(), &raw);
    chmod(shared.c_str(), 0755);
    EXPECT_EQ(readOnly, S_FALSE);
    // S_FALSE also hands out a database, and nothing else owns this pointer.
    if (SUCCEEDED(readOnly))
        raw->Release();
}

// Another session's change holds the file for a moment: a change waits for it and is stored,
// and a session that starts meanwhile waits too, rather than calling the file damaged.
TEST_F(DatabaseTest, AFileAnotherSessionHoldsForAMomentIsWaitedFor) {
    const std::string path = Path("shared.db");
    ASSERT_TRUE(OpenFile(path).Get());
    TObjPtr<ITmDatabase> file = OpenFile(path);
    ASSERT_TRUE(file.Get());
    // BEGIN IMMEDIATE keeps other writers out but lets readers in, so it is tried against a store.
    // BEGIN EXCLUSIVE keeps readers out too, so it is tried against an open.
    for (const char* hold : {"BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"}) {
        SCOPED_TRACE(hold);
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, hold, nullptr, nullptr, nullptr), SQLITE_OK);
        // Changes no value, but makes the held transaction one that really writes.
        ASSERT_EQ(sqlite3_exec(other, "UPDATE nodes SET caption = caption", nullptr, nullptr, nullptr), SQLITE_OK);
        // The lock is let go from a second thread after 300 ms, because this thread is blocked in
        // the waiting call by then. It leaves `other` alone until the join.
        std::thread release([other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        });
        if (std::string(hold) == "BEGIN IMMEDIATE") {
            EXPECT_NE(StoreTubeCopy(file, u"Stored after the wait"), 0);
        } else {
            ITmDatabase* opened = nullptr;
            EXPECT_EQ(trmOpenDatabase(trm::FromUtf8(path).c_str(), &opened), S_OK);
            if (opened)
                opened->Release();
        }
        // Joined before the close, as the thread still uses the connection for its COMMIT.
        release.join();
        sqlite3_close(other);
    }
}

// Another session holds the file past the wait: a session that starts is refused naming the file
// and why, and an open one reads nothing, says so once, and does not wait again for each read
// while the file stays held; once it is let go, reads work again and wait as before.
TEST_F(DatabaseTest, AFileAnotherSessionKeepsIsRefusedInWordsAfterTheWait) {
    // A shorter wait than the product's, still long past the moment a hold of the test lasts.
    constexpr auto kWait = std::chrono::milliseconds(2000);
    // Set before the file is opened. Two seconds keep the test short and are still well above the
    // 300 ms hold used at its end.
    trm::SetDatabaseBusyWait(static_cast<int>(kWait.count()));
    const std::string path = Path("kept.db");
    TObjPtr<ITmDatabase> file = OpenFile(path);
    ASSERT_TRUE(file.Get());
    ASSERT_NE(NameOf(file, Key(kWeldTube)), std::nullopt);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // This thread also ends the hold, further down, so nothing can free the file while the calls
    // between are waiting.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string busy = "another session kept it busy for more than 5 seconds";

    ITmDatabase* opened = nullptr;
    TrmStringW error;
    EXPECT_EQ(trmOpenDatabase(trm::FromUtf8(path).c_str(), &opened, &error), STG_E_LOCKVIOLATION);
    EXPECT_EQ(trm::ToUtf8(error.GetString()), "database \"" + path + "\" refused: " + busy);

    std::vector<std::u16string> told;
    Driver().OnMessageBox([&](const trm::MessageBoxWait& wait) {
        told.push_back(wait.text);
        return IDOK;
    });
    const auto start = std::chrono::steady_clock::now();
    // The first read waits the full time and gives up. The next two find the file still held and
    // return at once, even for another key.
    EXPECT_EQ(NameOf(file, Key(kWeldTube)), std::nullopt);
    EXPECT_EQ(NameOf(file, Key(kWeldTube)), std::nullopt);
    EXPECT_EQ(NameOf(file, Key(kMaterials)), std::nullopt);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, kWait) << "the read waits before it gives up";
    // The limit is 2000 * 8 / 5 = 3200 ms, above one wait of 2000 and below the 4000 that two
    // would take.
    EXPECT_LT(waited, kWait * 8 / 5) << "one wait, not one for each read";
    EXPECT_EQ(told, std::vector<std::u16string>{u"The database \"" + trm::FromUtf8(path) + u"\" could not be read: " +
                                                trm::FromUtf8(busy) + u"."});

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    // The first read that succeeds ends the state in which reads give up at once.
    EXPECT_NE(NameOf(file, Key(kWeldTube)), std::nullopt);
    // Held for a moment again: the read waits for it, as it did before the file was kept.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    });
    // Succeeds only if the read waits again, as the lock is held for another 300 ms. Giving up at
    // once would return nullopt.
    EXPECT_NE(NameOf(file, Key(kWeldTube)), std::nullopt);
    release.join();
    sqlite3_close(other);
    // The later reads succeeded, so the one message of the long hold remains the only one.
    EXPECT_EQ(told.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// The database of the platform

// trmhost's database: a file of the settings folder, made from the seed once and kept; a file
// that cannot serve is left as it is and the platform keeps the seed in memory.
TEST_F(DatabaseTest, TheSettingsDatabaseIsKeptAndADamagedOneLeftAlone) {
    const std::string path = TempDir() + "/platform.db";
    // The settings folder of a test is its temporary folder, so the person's own settings are not
    // touched.
    EXPECT_EQ(trmSettingsDatabasePath(), path);
    double key = 0;
    for (int session = 0; session < 2; ++session) {
        // The reset ends the previous session. The first round stores a tube and the second finds
        // it by its key, which can only have come through the file.
        trm::ResetPlatform();
        ASSERT_EQ(trmUseSettingsDatabase(), S_OK);
        TObjPtr<ITmDatabase> database;
        database.Attach(trmPlatformDatabase());
        ASSERT_TRUE(database.Get());
        if (session == 0)
            key = StoreTubeCopy(database, u"Kept");
        else
            EXPECT_EQ(NameOf(database, key), u"Kept");
    }
    // Makes the platform let go of its database before the file is overwritten with the damaged
    // one.
    trm::ResetPlatform();
    std::filesystem::copy_file(TRM_TEST_RESOURCES "/database-damaged-index-1byte.db", path,
                               std::filesystem::copy_options::overwrite_existing);
    TrmStringW error;
    EXPECT_EQ(trmUseSettingsDatabase(&error), STG_E_DOCFILECORRUPT);
    EXPECT_NE(trm::ToUtf8(error.GetString()).find(path), std::string::npos) << trm::ToUtf8(error.GetString());
    TObjPtr<ITmDatabase> seed;
    seed.Attach(trmPlatformDatabase());
    ASSERT_TRUE(seed.Get());
    EXPECT_NE(NameOf(seed, Key(kWeldTube)), std::nullopt);
    std::ifstream copy(path, std::ios::binary);
    std::ifstream original(TRM_TEST_RESOURCES "/database-damaged-index-1byte.db", std::ios::binary);
    // Given an end for both ranges, std::equal also fails when the lengths differ, so this
    // compares the whole files.
    EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(copy), {}, std::istreambuf_iterator<char>(original), {}));
}

TEST_F(DatabaseTest, PlatformDatabaseIsFreshAfterEachResetAndCanBeRemoved) {
    TObjPtr<ITmDatabase> first;
    first.Attach(trmPlatformDatabase());
    ASSERT_TRUE(first.Get());
    TObjPtr<ITmDatabase> same;
    same.Attach(trmPlatformDatabase());
    // Until a reset, every request gives the same object, so a change made through one pointer is
    // seen through the other.
    EXPECT_EQ(first.Get(), same.Get());
    ASSERT_EQ(first->deleteElement(19074439986691.0), S_OK);

    trm::ResetPlatform();
    TObjPtr<ITmDatabase> fresh;
    fresh.Attach(trmPlatformDatabase());
    ASSERT_TRUE(fresh.Get());
    // `first` still holds its reference, so the old object is alive and the new one cannot have
    // been given its address.
    EXPECT_NE(fresh.Get(), first.Get());
    TObjPtr<IDBElement> nipple;
    nipple.Attach(fresh->getElement(0, 19074439986691.0, 0x1000));
    EXPECT_TRUE(nipple.Get());

    // Null removes the database, and asking for it afterwards gives null; no fresh one is made as
    // after a reset.
    trmSetPlatformDatabase(nullptr);
    EXPECT_EQ(trmPlatformDatabase(), nullptr);
    trmSetPlatformDatabase(m_db.Get());
    TObjPtr<ITmDatabase> set;
    set.Attach(trmPlatformDatabase());
    EXPECT_EQ(set.Get(), m_db.Get());
}

}  // namespace
