// The ADO connection with the Excel driver as the bending-data export uses it: the driver
// list, the connection string, CREATE TABLE and INSERT, the workbook written at Close (read
// back with openpyxl), and the refusals of anything else; commands whose values are bound as
// parameters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "office/ado.h"
#include "office/odbcinst.h"
#include "office/office.h"
#include "readback.h"
#include "trmtest/fixture.h"
#include "win/files.h"
#include "win/text.h"

namespace {

namespace fs = std::filesystem;

// Tests here open a connection on an .xls name in the temporary folder, run statements through it
// and call Close, which writes the workbook beside that name as .xlsx. Results are then checked by
// reading that file back or by listing the folder. Calls that must fail go through Raised(), which
// hands back the error so that its code can be compared.
class AdoTest : public trm::test::PlatformTest {
protected:
    // The driver's connection string for a workbook of the temporary folder, as the export
    // builds it.
    std::u16string ConnectionString(const std::string& file) {
        const std::u16string path = trm::ToWindowsPath(TempDir() + "/" + file);
        // The path goes in twice, quoted after CREATE_DB and bare after DBQ. DBQ is the part that
        // cannot be left out: ConnectionMisuseIsReportedWithItsReason has a string without it
        // refused.
        return u"DRIVER={Microsoft Excel Driver (*.xls)};DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;CREATE_DB=\"" + path +
               u"\";DBQ=" + path;
    }

    // An error raised by Open is not caught here but passes to the caller, which the driver test
    // relies on when it wraps this helper in Raised().
    ADODB::_ConnectionPtr Open(const std::string& file) {
        ADODB::_ConnectionPtr connection;
        EXPECT_EQ(connection.CreateInstance(u"ADODB.Connection"), S_OK);
        connection->Open(ConnectionString(file).c_str(), u"Admin", u"", ADODB::adConnectUnspecified);
        return connection;
    }

    // Holds bare file names in a set, so a comparison does not depend on the order in which the
    // directory is listed, and a leftover file of whatever name makes it fail.
    std::set<fs::path> Files() const {
        std::set<fs::path> files;
        for (const auto& entry : fs::directory_iterator(TempDir()))
            files.insert(entry.path().filename());
        return files;
    }
};

// The error a call raises, with its four fields checked for being filled.
template <class Call>
_com_error Raised(Call call) {
    try {
        call();
    } catch (const _com_error& error) {
        // The source is the connection for every error checked here, including one raised by a
        // command's Execute.
        EXPECT_EQ(error.Source().View(), u"ADODB.Connection");
        EXPECT_GT(error.Description().length(), 0u);
        EXPECT_NE(error.ErrorMessage(), nullptr);
        return error;
    }
    // ADD_FAILURE is used because FAIL returns without a value and cannot stand in a function that
    // returns one. The S_OK result then also fails the caller's comparison with an error code.
    ADD_FAILURE() << "no error raised";
    return _com_error(S_OK);
}

TEST_F(AdoTest, DriverListNamesTheExcelDriverUnlessTakenAway) {
    WCHAR names[4002];
    WORD used = 0;
    ASSERT_TRUE(SQLGetInstalledDriversW(names, 4002, &used));
    // Building the string from the array stops at the first zero, so this compares only the first
    // name in the list.
    EXPECT_EQ(std::u16string(names), u"Microsoft Excel Driver (*.xls)");
    // The list ends with two zeros, one closing the last name and one closing the list, and the
    // count covers both. The driver's name has 30 characters, so alone in the list it gives a
    // count of 32, with zeros at 30 and 31.
    EXPECT_EQ(names[used - 1], u'\0');
    EXPECT_EQ(names[used - 2], u'\0');

    // With the driver gone the listing call still succeeds and gives an empty list; it is opening
    // a connection that fails.
    trm::SetExcelDriverInstalled(false);
    ASSERT_TRUE(SQLGetInstalledDriversW(names, 4002, &used));
    EXPECT_EQ(names[0], u'\0');
    const _com_error error = Raised([&] { Open("book.xls"); });
    EXPECT_EQ(error.Error(), E_FAIL);
}

TEST_F(AdoTest, TablesBecomeSheetsOfTheWorkbookAtClose) {
    ADODB::_ConnectionPtr connection = Open("BMD1A2B.xls");
    EXPECT_EQ(connection->GetState(), ADODB::adStateOpen);
    connection->Execute(u"CREATE TABLE [Bending Machine Data]([Point] TEXT,[X] TEXT,[Радиус] TEXT)", nullptr,
                        ADODB::adCmdText);
    // Column names fill row 1 of the sheet, so this row of single spaces becomes row 2 and the
    // next insert row 3. The spaces must survive as text: the line expected for A2 ends in two
    // spaces, a separator and the value.
    connection->Execute(u"INSERT INTO [Bending Machine Data]([Point],[X],[Радиус]) VALUES(' ',' ',' ')", nullptr,
                        ADODB::adCmdText);
    _variant_t affected;
    connection->Execute(u"INSERT INTO [Bending Machine Data]([Point],[X],[Радиус]) VALUES('1','100.000','28.500')",
                        &affected, ADODB::adCmdText);
    EXPECT_EQ(static_cast<LONG>(affected), 1);
    EXPECT_FALSE(fs::exists(TempDir() + "/BMD1A2B.xlsx"));  // written at Close
    connection->Close();
    EXPECT_EQ(connection->GetState(), ADODB::adStateClosed);

    // The name asked for never appears on disk; the extension turns from .xls into .xlsx.
    EXPECT_FALSE(fs::exists(TempDir() + "/BMD1A2B.xls"));
    const trm::test::ReadBack book = trm::test::ReadWorkbook(TempDir() + "/BMD1A2B.xlsx");
    ASSERT_TRUE(book.opened) << book.error;
    EXPECT_EQ(book.Starting("sheet "), std::set<std::string>{"sheet Bending Machine Data"});
    for (const char* line : {"cell Bending Machine Data!A1 s Point", "cell Bending Machine Data!C1 s Радиус",
                             "cell Bending Machine Data!A2 s  ", "cell Bending Machine Data!A3 s 1",
                             "cell Bending Machine Data!B3 s 100.000", "cell Bending Machine Data!C3 s 28.500"})
        EXPECT_TRUE(book.Has(line)) << line;
    EXPECT_EQ(Files(), std::set<fs::path>{"BMD1A2B.xlsx"});  // no temporary file left
}

TEST_F(AdoTest, StatementsOtherThanCreateTableAndInsertAreRefused) {
    ADODB::_ConnectionPtr connection = Open("refuse.xls");
    connection->Execute(u"CREATE TABLE [t]([a] TEXT)", nullptr, ADODB::adCmdText);
    // This row is the baseline: had a refused statement below taken effect, the sheets or cells
    // read back at the end would differ from this one table and row.
    connection->Execute(u"INSERT INTO [t]([a]) VALUES('kept')", nullptr, ADODB::adCmdText);
    // Besides other kinds of statement, the list holds near misses of the two accepted ones: a
    // second statement after a semicolon, a quote that ends 'O'Neil' after the O, a bracket that
    // closes [a]b] after the a, and a function call where a literal belongs.
    const char16_t* refused[] = {
        u"SELECT * FROM [t]",
        u"DELETE FROM [t]",
        u"UPDATE [t] SET [a]='x'",
        u"DROP TABLE [t]",
        u"ATTACH DATABASE 'other.db' AS other",
        u"PRAGMA writable_schema=1",
        u"CREATE TEMP TABLE [v]([a] TEXT)",
        u"CREATE TABLE [u] AS SELECT * FROM [t]",
        u"INSERT INTO [t]([a]) SELECT [a] FROM [t]",
        u"INSERT INTO [t]([a]) VALUES('one'); DROP TABLE [t]",
        u"INSERT INTO [t]([a]) VALUES('O'Neil')",
        u"CREATE TABLE [a]b]([x] TEXT)",
        u"INSERT INTO [t]([a]) VALUES(randomblob(1000000000))",
    };
    for (const char16_t* statement : refused) {
        SCOPED_TRACE(trm::ToUtf8(statement));
        const _com_error error = Raised([&] { connection->Execute(statement, nullptr, ADODB::adCmdText); });
        EXPECT_EQ(error.Error(), DB_E_ERRORSINCOMMAND);
    }
    // The refusals leave the connection open and usable, so Close still writes what was accepted
    // before them.
    connection->Close();
    const trm::test::ReadBack book = trm::test::ReadWorkbook(TempDir() + "/refuse.xlsx");
    ASSERT_TRUE(book.opened) << book.error;
    EXPECT_EQ(book.Starting("sheet "), std::set<std::string>{"sheet t"});
    EXPECT_EQ(book.Starting("cell "), (std::set<std::string>{"cell t!A1 s a", "cell t!A2 s kept"}));
}

TEST_F(AdoTest, ConnectionMisuseIsReportedWithItsReason) {
    ADODB::_ConnectionPtr connection;
    ASSERT_EQ(connection.CreateInstance(u"ADODB.Connection"), S_OK);
    // Raised() checks the source, description and message itself, so its result is dropped here.
    // The first two calls fail because nothing has been opened yet.
    Raised([&] { connection->Execute(u"CREATE TABLE [t]([a] TEXT)", nullptr, ADODB::adCmdText); });
    Raised([&] { connection->Close(); });
    Raised([&] { connection->Open(u"DRIVER={Microsoft Excel Driver (*.xls)};READONLY=FALSE", u"", u"", -1); });
    // A folder that does not exist is reported on opening, before there is anything to write.
    const std::u16string missingFolder = trm::ToWindowsPath(TempDir() + "/no/such/folder/a.xls");
    Raised([&] {
        connection->Open((u"DRIVER={Microsoft Excel Driver (*.xls)};DBQ=" + missingFolder).c_str(), u"", u"", -1);
    });
    Raised([&] { connection->Open(u"DRIVER={SQL Server};DBQ=a.xls", u"", u"", -1); });
    // None of the failed attempts to open may leave the connection half open.
    EXPECT_EQ(connection->GetState(), ADODB::adStateClosed);
}

TEST_F(AdoTest, FailedWriteLeavesTheOldFileAndNoTemporaryOne) {
    {
        // The inner block closes the stream, so the old text is on disk before the connection
        // comes to write over the same name.
        std::ofstream old(TempDir() + "/keep.xlsx");
        old << "old";
    }
    ADODB::_ConnectionPtr connection = Open("keep.xls");
    // A sheet name may not hold ':'; the driver finds that out only when it writes.
    connection->Execute(u"CREATE TABLE [a:b]([x] TEXT)", nullptr, ADODB::adCmdText);
    const _com_error error = Raised([&] { connection->Close(); });
    EXPECT_EQ(error.Error(), E_FAIL);
    std::ifstream kept(TempDir() + "/keep.xlsx");
    std::stringstream text;
    text << kept.rdbuf();
    EXPECT_EQ(text.str(), "old");
    // The exact listing shows that the failed write cleaned up after itself as well as sparing the
    // old file.
    EXPECT_EQ(Files(), std::set<fs::path>{"keep.xlsx"});
}

// A value reaches the table whole, as data: quotes, semicolons and a null neither end nor
// change the statement. Placeholders and parameters must agree in number.
TEST_F(AdoTest, CommandBindsItsParametersAsValues) {
    ADODB::_ConnectionPtr connection = Open("bound.xls");
    connection->Execute(u"CREATE TABLE [t]([a] TEXT,[b] TEXT,[c] TEXT)", nullptr, ADODB::adCmdText);
    ADODB::_CommandPtr command;
    ASSERT_EQ(command.CreateInstance(u"ADODB.Command"), S_OK);
    command->PutRefActiveConnection(connection);
    command->PutCommandText(u"INSERT INTO [t]([a],[b],[c]) VALUES(?,?,?)");
    // The length is given because the text would otherwise end at the zero: 6 letters, the zero
    // and 5 letters make 12.
    const std::u16string withNull(u"before\0after", 12);
    // Passing false makes the _bstr_t take over the allocated string instead of copying it, so it
    // must not be freed separately.
    const _bstr_t nullText(SysAllocStringLen(withNull.data(), static_cast<UINT>(withNull.size())), false);
    ADODB::ParametersPtr parameters = command->GetParameters();
    for (const _variant_t& value : {_variant_t(u"O'Brien'); DROP TABLE [t]; --"), _variant_t(u"a;b;'c"), _variant_t(nullText)})
        parameters->Append(command->CreateParameter(u"", ADODB::adVarWChar, ADODB::adParamInput, 0, value));
    EXPECT_EQ(parameters->GetCount(), 3);
    _variant_t affected;
    command->Execute(&affected, nullptr, ADODB::adCmdText);
    EXPECT_EQ(static_cast<LONG>(affected), 1);

    // The command keeps its three parameters when its text changes, so two placeholders no longer
    // agree with them. The refused insert adds no row, and the cells read back end at row 2.
    command->PutCommandText(u"INSERT INTO [t]([a],[b]) VALUES(?,?)");
    EXPECT_EQ(Raised([&] { command->Execute(nullptr, nullptr, ADODB::adCmdText); }).Error(), DB_E_ERRORSINCOMMAND);
    connection->Close();

    const trm::test::ReadBack book = trm::test::ReadWorkbook(TempDir() + "/bound.xlsx");
    ASSERT_TRUE(book.opened) << book.error;
    // A null travels as Excel's escape of a control character.
    EXPECT_EQ(book.Starting("cell t!"), (std::set<std::string>{"cell t!A1 s a", "cell t!B1 s b", "cell t!C1 s c",
                                                               "cell t!A2 s O'Brien'); DROP TABLE [t]; --",
                                                               "cell t!B2 s a;b;'c", "cell t!C2 s before_x0000_after"}));
}

}  // namespace
