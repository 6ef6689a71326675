// "ADODB.Connection" with the Excel ODBC driver: the connection string, a private in-memory
// SQLite database that runs only CREATE TABLE and INSERT, and the workbook written at Close.
#include "office/ado.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "comobject.h"
#include "office/odbcinst.h"
#include "servers.h"
#include "win/files.h"
#include "win/strings.h"
#include "win/text.h"
#include "workbook.h"

namespace trm::office {

// The installed drivers, each name terminated.
constexpr char16_t kDriverList[] = u"Microsoft Excel Driver (*.xls)\0";

namespace {

// The source given with errors raised on the connection; a command that calls Run reports Run's
// failures under this name too.
constexpr std::u16string_view kSource = u"ADODB.Connection";

// Folds the ASCII letters a to z only and leaves every other character as it is. Keys and the
// READONLY value pass through it, so "ReadOnly=true" and "READONLY=TRUE" read alike.
std::u16string Upper(std::u16string text) {
    for (char16_t& c : text)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 0x20);
    return text;
}

// "KEY=value;..." with values in braces or quotes kept whole; keys in upper case.
std::map<std::u16string, std::u16string> ParseConnectionString(std::u16string_view text) {
    // "Driver={a;b};DBQ=C:\x.xls" gives DRIVER = a;b and DBQ = C:\x.xls. A key given twice keeps
    // its last value, and parsing stops at the first remainder that has no equals sign.
    std::map<std::u16string, std::u16string> pairs;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t equals = text.find(u'=', at);
        if (equals == std::u16string_view::npos)
            break;
        std::u16string key = Upper(std::u16string(text.substr(at, equals - at)));
        std::size_t end = equals + 1;
        const char16_t open = end < text.size() ? text[end] : u'\0';
        // Only a brace closes with a different character; a quote closes with itself.
        const char16_t close = open == u'{' ? u'}' : open;
        if (open == u'{' || open == u'"' || open == u'\'')
            end = std::min(text.find(close, end + 1), text.size());
        // The search for the semicolon starts at the closing mark, so one inside braces or quotes
        // stays part of the value. The last pair may have no semicolon: find then answers npos,
        // which min turns into the end of the text.
        end = std::min(text.find(u';', end), text.size());
        std::u16string value(text.substr(equals + 1, end - equals - 1));
        // The enclosing marks are dropped here, so raw_Open searches and reports the bare driver
        // name.
        if (value.size() >= 2 && (value.front() == u'{' || value.front() == u'"' || value.front() == u'\''))
            value = value.substr(1, value.size() - 2);
        pairs[key] = value;
        at = end + 1;
    }
    return pairs;
}

// The workbook's POSIX path, with the extension of what is written in it.
std::string WorkbookPath(std::u16string_view dbq) {
    // "pipes.xls" becomes "pipes.xlsx", "pipes.XLSX" stays as it is and "pipes" becomes
    // "pipes.xlsx". The lowered copy serves the comparison only; the path returned keeps its own
    // case.
    std::string path = ToPosixPath(dbq);
    std::string lower = path;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.ends_with(".xls"))
        return path + "x";
    return lower.ends_with(".xlsx") ? path : path + ".xlsx";
}

// Only the steps of CREATE TABLE and INSERT ... VALUES pass; SQLite's own schema writes of a
// CREATE TABLE come through as writes of the schema table.
int Authorize(void*, int action, const char* first, const char*, const char*, const char*) {
    // SQLite asks this for each action while it compiles a statement, and one denial makes
    // sqlite3_prepare_v2 fail with SQLITE_AUTH, which Refuse puts into words. INSERT ... SELECT,
    // for example, also asks for SQLITE_SELECT and so ends in the default case.
    switch (action) {
    case SQLITE_CREATE_TABLE:
    case SQLITE_INSERT: return SQLITE_OK;
    case SQLITE_UPDATE:
    // For both actions `first` is the table's name. An UPDATE or a read of a user's own table is
    // therefore denied, while the schema bookkeeping of CREATE TABLE goes through.
    case SQLITE_READ: return first && std::strcmp(first, "sqlite_master") == 0 ? SQLITE_OK : SQLITE_DENY;
    default: return SQLITE_DENY;
    }
}

// `tail` is where SQLite stopped compiling, just past the first statement. "INSERT ...; " passes,
// while a second statement after the semicolon makes Run refuse the whole text before anything is
// executed.
bool OnlyBlanksAfter(const char* tail) {
    for (; *tail; ++tail) {
        if (*tail != ' ' && *tail != '\t' && *tail != '\r' && *tail != '\n' && *tail != ';')
            return false;
    }
    return true;
}

// A parameter's value bound to placeholder `index` (from 1) as it is: a text whole, past any
// quote, semicolon or null it holds. False for a kind the driver does not take.
bool BindValue(sqlite3_stmt* statement, int index, const VARIANT& value) {
    // The VARIANT's own kind decides how the value is bound; the data type named when the
    // parameter was created plays no part.
    switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL: return sqlite3_bind_null(statement, index) == SQLITE_OK;
    case VT_I4: return sqlite3_bind_int(statement, index, value.lVal) == SQLITE_OK;
    case VT_R8: return sqlite3_bind_double(statement, index, value.dblVal) == SQLITE_OK;
    case VT_BSTR: {
        // The length comes from the BSTR and not from a terminator, so an embedded null does not
        // cut the text. A null BSTR has length 0 and is bound as an empty text, not as NULL.
        const std::string text = ToUtf8(std::u16string_view(value.bstrVal ? value.bstrVal : u"", SysStringLen(value.bstrVal)));
        // SQLITE_TRANSIENT makes SQLite take its own copy. It is needed because `text` is gone
        // when this case ends, before Run steps the statement.
        return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
    }
    default: return false;
    }
}

// Owns one prepared statement and finalizes it on every way out of a function. sqlite3_close
// refuses to close a connection that still has statements, so each of these must be gone before
// raw_Close gets there.
class Statement {
public:
    ~Statement() { sqlite3_finalize(m_statement); }
    // The address for sqlite3_prepare_v2 to fill. Use it once per object: a second prepare would
    // overwrite the first statement without finalizing it.
    sqlite3_stmt** Slot() { return &m_statement; }
    sqlite3_stmt* Get() const { return m_statement; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// An open connection is one with a non-null m_database. raw_Open creates the database and
// remembers the workbook's path, Run fills the tables, and raw_Close turns each table into a sheet
// and writes the file.
class AdoConnection final : public ComObject<ADODB::_Connection> {
public:
    // Closing the database here writes no workbook: rows reach the file only through raw_Close.
    ~AdoConnection() override { sqlite3_close(m_database); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        return Answer(iid == IID_IUnknown || iid == ADODB::_Connection::iid, object);
    }

    // The user, password and options are ignored. The checks run before OpenDatabase, so a refused
    // connection string leaves the connection closed and it can be opened again with another one.
    HRESULT raw_Open(BSTR connectionString, BSTR, BSTR, LONG) override {
        if (m_database)
            return Fail(E_FAIL, kSource, u"The connection is already open.");
        auto pairs = ParseConnectionString(View(connectionString));
        // operator[] adds an empty value for a missing key, so an absent DRIVER fails the search
        // below. The reference stays good through the later lookups because inserting into a
        // std::map does not move its elements.
        const std::u16string& driver = pairs[u"DRIVER"];
        if (driver.find(u"Excel") == std::u16string::npos || !ExcelDriverInstalled())
            return Fail(E_FAIL, kSource, u"The ODBC driver \"" + driver + u"\" is not installed.");
        if (pairs[u"DBQ"].empty())
            return Fail(E_FAIL, kSource, u"The connection string names no workbook (DBQ).");
        const std::string path = WorkbookPath(pairs[u"DBQ"]);
        std::error_code error;
        // Checked now because the file itself is written only at Close, when the rows would
        // already have been gathered for nothing. The error_code form answers false instead of
        // throwing.
        if (!std::filesystem::is_directory(std::filesystem::path(path).parent_path(), error))
            return Fail(E_FAIL, kSource, u"The folder of the workbook \"" + FromUtf8(path) + u"\" does not exist.");
        // A missing READONLY counts as writable; only TRUE, in any case, or 1 is refused.
        if (Upper(pairs[u"READONLY"]) == u"TRUE" || Upper(pairs[u"READONLY"]) == u"1")
            return Fail(E_FAIL, kSource, u"The workbook can only be written: open it with READONLY=FALSE.");
        return OpenDatabase(path);
    }

    // The statements let through return no rows, so the recordset is always null. No values are
    // passed on, so a text with placeholders is refused by the count check in Run.
    HRESULT raw_Execute(BSTR commandText, VARIANT* recordsAffected, LONG, ADODB::_Recordset** result) override {
        if (result)
            *result = nullptr;
        return Run(View(commandText), {}, recordsAffected);
    }

    // One statement, its placeholders bound to `values` in order.
    HRESULT Run(std::u16string_view text, const std::vector<_variant_t>& values, VARIANT* recordsAffected) {
        if (!m_database)
            return Fail(E_FAIL, kSource, u"The connection is closed.");
        const std::string sql = ToUtf8(text);
        Statement statement;
        const char* tail = nullptr;
        // A text of blanks or comments compiles without an error but yields no statement, so the
        // null check has to stand beside the result code.
        if (sqlite3_prepare_v2(m_database, sql.c_str(), -1, statement.Slot(), &tail) != SQLITE_OK || !statement.Get())
            return Refuse(sql);
        if (!OnlyBlanksAfter(tail))
            return Fail(DB_E_ERRORSINCOMMAND, kSource, u"Only one statement can be run at a time: " + FromUtf8(sql));
        // SQLite would treat an unbound placeholder as NULL and insert it silently, so the counts
        // must agree. Two placeholders with three values are refused, and so are three
        // placeholders with two.
        if (sqlite3_bind_parameter_count(statement.Get()) != static_cast<int>(values.size()))
            return Fail(DB_E_ERRORSINCOMMAND, kSource,
                        u"The statement's placeholders and the parameters given differ in number: " + FromUtf8(sql));
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Placeholders count from 1 and the vector from 0: values[0] goes to placeholder 1.
            if (!BindValue(statement.Get(), static_cast<int>(i + 1), values[i]))
                return Fail(DB_E_ERRORSINCOMMAND, kSource, u"A parameter holds a value the driver does not take.");
        }
        // One step runs an INSERT or CREATE TABLE to its end, so anything but SQLITE_DONE is a
        // failure, such as a broken constraint.
        if (sqlite3_step(statement.Get()) != SQLITE_DONE)
            return Refuse(sql);
        if (recordsAffected) {
            VariantInit(recordsAffected);
            recordsAffected->vt = VT_I4;
            recordsAffected->lVal = sqlite3_changes(m_database);
        }
        return S_OK;
    }

    // The connection is closed whatever the outcome. When reading back or writing fails, the
    // tables are already gone, so a second Close reports that the connection is not open and the
    // work must start again from Open.
    HRESULT raw_Close() override {
        if (!m_database)
            return Fail(E_FAIL, kSource, u"The connection is not open.");
        Workbook workbook;
        // The tables must be read before sqlite3_close, which discards the in-memory database. The
        // statements used for it end inside CollectTables, so nothing holds the database open.
        const bool collected = CollectTables(workbook);
        sqlite3_close(m_database);
        m_database = nullptr;
        // This wording stands when CollectTables failed; otherwise WriteWorkbook is given the
        // string for its own reason.
        std::u16string reason = u"The tables cannot be read back.";
        if (!collected || !WriteWorkbook(workbook, m_path, reason))
            return Fail(E_FAIL, kSource, reason);
        return S_OK;
    }

    HRESULT get_State(LONG* state) override {
        if (!state)
            return E_POINTER;
        *state = m_database ? ADODB::adStateOpen : ADODB::adStateClosed;
        return S_OK;
    }

private:
    HRESULT OpenDatabase(const std::string& path) {
        if (sqlite3_open_v2(":memory:", &m_database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK) {
            // SQLite can hand back a handle even when opening fails, and it must be closed.
            // Setting m_database to null keeps the connection counted as closed.
            sqlite3_close(m_database);
            m_database = nullptr;
            return Fail(E_OUTOFMEMORY, kSource, u"The driver cannot start.");
        }
        // With no attached databases allowed, a statement cannot reach a database file on disk;
        // the authorizer, set before any caller's statement runs, denies ATTACH as well.
        sqlite3_limit(m_database, SQLITE_LIMIT_ATTACHED, 0);
        sqlite3_set_authorizer(m_database, Authorize, nullptr);
        m_path = path;
        return S_OK;
    }

    // Reads the latest error of the connection, so call it straight after the failing SQLite call:
    // another call in between could replace the code and the message.
    HRESULT Refuse(const std::string& sql) {
        const bool forbidden = sqlite3_errcode(m_database) == SQLITE_AUTH;
        const std::u16string why = forbidden ? u"only CREATE TABLE and INSERT ... VALUES can be run on a workbook"
                                             : FromUtf8(sqlite3_errmsg(m_database));
        return Fail(DB_E_ERRORSINCOMMAND, kSource, u"The statement is refused (" + why + u"): " + FromUtf8(sql));
    }

    // Reading the tables back is the driver's own work: the authorizer is taken off first.
    bool CollectTables(Workbook& workbook) {
        // Authorize would deny the SELECTs below. It is not put back, which holds only because
        // raw_Close closes the database right afterwards.
        sqlite3_set_authorizer(m_database, nullptr, nullptr);
        Statement tables;
        // In the schema table the rowid follows the order of creation, so the first table created
        // becomes the first sheet.
        if (sqlite3_prepare_v2(m_database, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid", -1,
                               tables.Slot(), nullptr) != SQLITE_OK)
            return false;
        while (sqlite3_step(tables.Get()) == SQLITE_ROW) {
            const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(tables.Get(), 0));
            // The sheet joins the workbook first and is filled in place. A failure leaves it half
            // filled, and raw_Close then writes nothing.
            if (!CollectRows(name, *workbook.sheets.emplace_back(std::make_shared<Sheet>())))
                return false;
        }
        return true;
    }

    bool CollectRows(const std::string& table, Sheet& sheet) {
        sheet.name = FromUtf8(table);
        // The name goes into the SQL as a quoted identifier with its inner quotes doubled: the
        // table a"b is selected from as "a""b". Names with blanks or keywords work for the same
        // reason.
        std::string quoted = "\"";
        for (char c : table)
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        Statement rows;
        if (sqlite3_prepare_v2(m_database, ("SELECT * FROM " + quoted + "\" ORDER BY rowid").c_str(), -1, rows.Slot(),
                               nullptr) != SQLITE_OK)
            return false;
        const int columns = sqlite3_column_count(rows.Get());
        // Row 1 holds the column names, also for a table without rows. SQLite counts columns from
        // 0 and the sheet from 1, hence column + 1.
        for (int column = 0; column < columns; ++column)
            SetText(sheet.At(1, column + 1), sqlite3_column_name(rows.Get(), column));
        // The rows follow in the order of their rowid, from row 2 on.
        for (LONG row = 2; sqlite3_step(rows.Get()) == SQLITE_ROW; ++row) {
            for (int column = 0; column < columns; ++column) {
                // A NULL gives a null pointer and its cell is not touched. Other values arrive as
                // SQLite's text form, so the number 1.5 is stored as the text "1.5".
                // sqlite3_column_bytes comes after sqlite3_column_text because it then counts the
                // bytes of that converted text.
                if (const auto* text = sqlite3_column_text(rows.Get(), column))
                    SetText(sheet.At(row, column + 1),
                            std::string_view(reinterpret_cast<const char*>(text),
                                             static_cast<std::size_t>(sqlite3_column_bytes(rows.Get(), column))));
            }
        }
        return true;
    }

    // A bound text may hold nulls: it is taken by its length.
    static void SetText(Cell& cell, std::string_view text) {
        cell.kind = Cell::Kind::Text;
        cell.text = FromUtf8(text);
    }

    sqlite3* m_database = nullptr;
    std::string m_path;
};

constexpr std::u16string_view kCommandSource = u"ADODB.Command";

// Holds one value for a placeholder. The parameter reaches a statement only once it is appended to
// the command's collection, and its value is read at each Execute.
class AdoParameter final : public ComObject<ADODB::_Parameter> {
public:
    explicit AdoParameter(const VARIANT& value) : m_value(value) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        return Answer(iid == IID_IUnknown || iid == ADODB::_Parameter::iid, object);
    }

    HRESULT get_Value(VARIANT* value) override {
        if (!value)
            return E_POINTER;
        // VariantCopy clears its target before it copies, so a slot the caller never initialized
        // must first be made a valid empty VARIANT.
        VariantInit(value);
        return VariantCopy(value, &m_value);
    }

    HRESULT put_Value(VARIANT value) override {
        m_value = value;
        return S_OK;
    }

    const _variant_t& Value() const { return m_value; }

private:
    _variant_t m_value;
};

class AdoParameters final : public ComObject<ADODB::Parameters> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        return Answer(iid == IID_IUnknown || iid == ADODB::Parameters::iid, object);
    }

    HRESULT raw_Append(IDispatch* object) override {
        // A null pointer and an object of another class both fail the cast. Values relies on this
        // check for its static_cast.
        auto* parameter = dynamic_cast<AdoParameter*>(object);
        if (!parameter)
            return Fail(E_INVALIDARG, kCommandSource, u"Only a parameter the command made can be appended.");
        // The order of appending is the order of the placeholders: the first parameter appended
        // fills the first question mark.
        m_parameters.emplace_back(parameter);
        return S_OK;
    }

    HRESULT get_Count(LONG* count) override {
        if (!count)
            return E_POINTER;
        *count = static_cast<LONG>(m_parameters.size());
        return S_OK;
    }

    // The values as they are now: a parameter may change after it was appended.
    std::vector<_variant_t> Values() const {
        std::vector<_variant_t> values;
        for (const ADODB::_ParameterPtr& parameter : m_parameters)
            values.push_back(static_cast<const AdoParameter*>(parameter.GetInterfacePtr())->Value());
        return values;
    }

private:
    std::vector<ADODB::_ParameterPtr> m_parameters;
};

// Gathers a text, a connection and parameters, and hands them to AdoConnection::Run at Execute.
// Nothing is compiled or checked against the database before that.
class AdoCommand final : public ComObject<ADODB::_Command> {
public:
    // A new object starts with one reference and the smart pointer adds its own, making two. The
    // Release drops the first, so the collection lives exactly as long as its holders.
    AdoCommand() : m_parameters(new AdoParameters()) { m_parameters->Release(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        return Answer(iid == IID_IUnknown || iid == ADODB::_Command::iid, object);
    }

    HRESULT putref_ActiveConnection(ADODB::_Connection* connection) override {
        // Any connection is accepted here, null included; raw_Execute finds out whether it belongs
        // to this driver.
        m_connection = connection;
        return S_OK;
    }

    HRESULT put_CommandText(BSTR text) override {
        m_text = View(text);
        return S_OK;
    }

    HRESULT get_Parameters(ADODB::Parameters** parameters) override {
        if (!parameters)
            return E_POINTER;
        // The caller gets a reference of its own to the command's one collection, so parameters
        // appended through any such pointer add up.
        m_parameters->AddRef();
        *parameters = m_parameters.GetInterfacePtr();
        return S_OK;
    }

    // The name, type and size are ignored. The new parameter's first reference passes to the
    // caller, who still has to append it.
    HRESULT raw_CreateParameter(BSTR, ADODB::DataTypeEnum, ADODB::ParameterDirectionEnum direction, LONG, VARIANT value,
                                ADODB::_Parameter** parameter) override {
        if (!parameter)
            return E_POINTER;
        *parameter = nullptr;
        if (direction != ADODB::adParamInput)
            return Fail(E_INVALIDARG, kCommandSource, u"The driver takes input parameters only.");
        *parameter = new AdoParameter(value);
        return S_OK;
    }

    HRESULT raw_Execute(VARIANT* recordsAffected, VARIANT* parameters, LONG, ADODB::_Recordset** result) override {
        if (result)
            *result = nullptr;
        // Values come only from the Parameters collection; an argument given here is refused
        // rather than ignored.
        if (parameters && parameters->vt != VT_EMPTY)
            return Fail(E_INVALIDARG, kCommandSource, u"Give the values as the command's parameters.");
        auto* connection = dynamic_cast<AdoConnection*>(m_connection.GetInterfacePtr());
        if (!connection)
            return Fail(E_FAIL, kCommandSource, u"The command has no connection of this driver.");
        // The values are collected anew on each call, so a caller can run one command many times,
        // changing only its parameters between the calls.
        return connection->Run(m_text, static_cast<AdoParameters*>(m_parameters.GetInterfacePtr())->Values(),
                               recordsAffected);
    }

private:
    ADODB::_ConnectionPtr m_connection;
    std::u16string m_text;
    ADODB::ParametersPtr m_parameters;
};

}  // namespace

HRESULT CreateAdoCommand(REFIID iid, void** object) {
    auto* command = new AdoCommand();
    // QueryInterface adds the caller's reference and Release drops the one from creation, so the
    // count goes 1, 2, 1. For an unknown interface it goes from 1 to 0, which deletes the object,
    // and the caller gets null.
    const HRESULT hr = command->QueryInterface(iid, object);
    command->Release();
    return hr;
}

HRESULT CreateAdoConnection(REFIID iid, void** object) {
    auto* connection = new AdoConnection();
    const HRESULT hr = connection->QueryInterface(iid, object);
    connection->Release();
    return hr;
}

}  // namespace trm::office

BOOL SQLGetInstalledDriversW(LPWSTR buffer, WORD size, WORD* used) {
    if (!buffer || size == 0)
        return FALSE;
    std::u16string_view list;
    // The array ends with the name's own terminator and the literal's; subtracting 1 leaves out
    // the latter. The name has 30 characters, so the list is 31 long and the closing empty name
    // makes 32. A buffer of 31 gets an empty list, with 1 in `*used`.
    if (trm::ExcelDriverInstalled())
        list = std::u16string_view(trm::office::kDriverList, std::size(trm::office::kDriverList) - 1);
    // Whole names only, with room for the empty name that ends the list.
    if (list.size() + 1 > size)
        list = {};
    std::copy(list.begin(), list.end(), buffer);
    buffer[list.size()] = u'\0';
    if (used)
        *used = static_cast<WORD>(list.size() + 1);
    return TRUE;
}

namespace ADODB {

namespace {

// Turns a failing HRESULT into a _com_error. Success codes pass, S_FALSE among them, so the
// wrappers below return only after a call that did not fail.
void Check(HRESULT hr, IUnknown* object) {
    if (FAILED(hr))
        _com_issue_errorex(hr, object, _Connection::iid);
}

}  // namespace

HRESULT _Connection::Open(const _bstr_t& connectionString, const _bstr_t& user, const _bstr_t& password, LONG options) {
    const HRESULT hr = raw_Open(connectionString.GetBSTR(), user.GetBSTR(), password.GetBSTR(), options);
    Check(hr, this);
    return hr;
}

_RecordsetPtr _Connection::Execute(const _bstr_t& commandText, VARIANT* recordsAffected, LONG options) {
    // Stays null with this driver, whose raw_Execute clears it and makes no recordset.
    _RecordsetPtr result;
    Check(raw_Execute(commandText.GetBSTR(), recordsAffected, options, &result), this);
    return result;
}

HRESULT _Connection::Close() {
    const HRESULT hr = raw_Close();
    Check(hr, this);
    return hr;
}

LONG _Connection::GetState() {
    LONG state = adStateClosed;
    Check(get_State(&state), this);
    return state;
}

void Parameters::Append(IDispatch* object) {
    Check(raw_Append(object), this);
}

LONG Parameters::GetCount() {
    LONG count = 0;
    Check(get_Count(&count), this);
    return count;
}

void _Command::PutRefActiveConnection(_Connection* connection) {
    Check(putref_ActiveConnection(connection), this);
}

void _Command::PutCommandText(const _bstr_t& text) {
    Check(put_CommandText(text.GetBSTR()), this);
}

ParametersPtr _Command::GetParameters() {
    ParametersPtr parameters;
    Check(get_Parameters(&parameters), this);
    return parameters;
}

_ParameterPtr _Command::CreateParameter(const _bstr_t& name, DataTypeEnum type, ParameterDirectionEnum direction,
                                        LONG size, const _variant_t& value) {
    _ParameterPtr parameter;
    Check(raw_CreateParameter(name.GetBSTR(), type, direction, size, value, &parameter), this);
    return parameter;
}

_RecordsetPtr _Command::Execute(VARIANT* recordsAffected, VARIANT* parameters, LONG options) {
    _RecordsetPtr result;
    Check(raw_Execute(recordsAffected, parameters, options, &result), this);
    return result;
}

}  // namespace ADODB
