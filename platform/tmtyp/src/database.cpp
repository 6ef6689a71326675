// The platform database object: opening a file or memory database, seeding it from the
// project's SQL, look-ups, choices through the user driver, and the database of the platform.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "dbinternal.h"
#include "tmtyp/context.h"
#include "tmtyp/settings.h"
#include "tmtyp/stream.h"
#include "win/eventlog.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "win/replacefile.h"
#include "win/resource.h"
#include "win/text.h"
#include "win/userdriver.h"

namespace trm::db {

// The SQL of data/db, joined in file-name order at build time.
extern const char kSeedSql[];

namespace {

// "TRMD": marks a file as a platform database.
constexpr int kApplicationId = 0x54524D44;
// Version of the stored layout; a file of a later version is refused.
constexpr int kSchemaVersion = 1;

}  // namespace

void Log(const std::string& text) {
    LogEvent("database", text);
}

std::string KeyText(double key) {
    char text[32];
    std::snprintf(text, sizeof text, "%016" PRIX64, static_cast<std::uint64_t>(KeyBits(key)));
    return text;
}

// ---------------------------------------------------------------------------------------------
// Connection and statements

Connection::~Connection() {
    for (const auto& [sql, statement] : m_idle)
        sqlite3_finalize(statement);
    sqlite3_close_v2(m_handle);
}

bool Connection::Exec(const char* sql, std::string* error) {
    char* message = nullptr;
    const int result = sqlite3_exec(m_handle, sql, nullptr, nullptr, &message);
    if (result != SQLITE_OK && error)
        *error = message ? message : sqlite3_errstr(result);
    sqlite3_free(message);
    return result == SQLITE_OK;
}

sqlite3_stmt* Connection::Prepare(const char* sql) {
    Resume();
    const auto idle = m_idle.find(std::string_view(sql));
    if (idle != m_idle.end()) {
        sqlite3_stmt* statement = idle->second;
        m_idle.erase(idle);
        return statement;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_handle, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

// A text in use twice at once (a nested query) keeps one statement; the other goes.
void Connection::Release(sqlite3_stmt* statement) {
    if (!statement)
        return;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    const char* sql = sqlite3_sql(statement);
    if (!sql || !m_idle.emplace(sql, statement).second)
        sqlite3_finalize(statement);
}

Stmt::Stmt(const ConnectionPtr& connection, const char* sql) : m_connection(connection.get()) {
    m_stmt = m_connection->Prepare(sql);
    if (m_stmt)
        return;
    m_failed = true;
    Log(std::string("statement refused: ") + sqlite3_errmsg(m_connection->Handle()));
    // Compiling reads the file's layout: another session may hold it.
    m_connection->NoteRead(sqlite3_errcode(m_connection->Handle()));
}

Stmt::~Stmt() {
    m_connection->Release(m_stmt);
}

Stmt& Stmt::Bind(int index, LONGLONG value) {
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

Stmt& Stmt::BindDouble(int index, double value) {
    sqlite3_bind_double(m_stmt, index, value);
    return *this;
}

Stmt& Stmt::BindText(int index, LPCWSTR text) {
    static const WCHAR empty[] = u"";
    sqlite3_bind_text16(m_stmt, index, text ? text : empty, -1, SQLITE_TRANSIENT);
    return *this;
}

Stmt& Stmt::BindBlob(int index, const void* data, int size) {
    sqlite3_bind_blob(m_stmt, index, data, size, SQLITE_TRANSIENT);
    return *this;
}

Stmt& Stmt::BindNull(int index) {
    sqlite3_bind_null(m_stmt, index);
    return *this;
}

bool Stmt::Row() {
    if (!m_stmt)
        return false;
    const int result = sqlite3_step(m_stmt);
    m_failed = result != SQLITE_ROW && result != SQLITE_DONE;
    m_connection->NoteRead(m_failed ? result : SQLITE_OK);
    return result == SQLITE_ROW;
}

bool Stmt::Run() {
    if (!m_stmt)
        return false;
    int result = SQLITE_ROW;
    while (result == SQLITE_ROW)
        result = sqlite3_step(m_stmt);
    if (result != SQLITE_DONE) {
        m_connection->NoteFailure(result);
        Log(std::string("statement failed: ") + sqlite3_errmsg(m_connection->Handle()));
    }
    return result == SQLITE_DONE;
}

LONGLONG Stmt::Int(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

double Stmt::Double(int column) const {
    return sqlite3_column_double(m_stmt, column);
}

TrmStringW Stmt::Text(int column) const {
    const void* text = sqlite3_column_text16(m_stmt, column);
    const int bytes = sqlite3_column_bytes16(m_stmt, column);
    if (!text)
        return TrmStringW();
    return TrmStringW(static_cast<LPCWSTR>(text), bytes / static_cast<int>(sizeof(WCHAR)));
}

bool Stmt::IsNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

const void* Stmt::Blob(int column, int& size) const {
    const void* data = sqlite3_column_blob(m_stmt, column);
    size = sqlite3_column_bytes(m_stmt, column);
    return data;
}

// ---------------------------------------------------------------------------------------------
// Changes

namespace {

// A failure of the file rather than of what was written: the person must hear of it.
bool FileRefused(int code) {
    switch (code & 0xFF) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_IOERR:
        return true;
    default:
        return false;
    }
}

std::u16string RefusalReason(int code, bool russian) {
    switch (code & 0xFF) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return russian ? u"в неё нельзя записывать" : u"it cannot be written";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return russian ? u"другой сеанс занимал её дольше " + FromUtf8(std::to_string(kBusyWaitMs / 1000)) + u" секунд"
                       : u"another session kept it busy for more than " + FromUtf8(std::to_string(kBusyWaitMs / 1000)) +
                             u" seconds";
    case SQLITE_FULL:
        return russian ? u"диск заполнен" : u"the disk is full";
    default:
        return FromUtf8(sqlite3_errstr(code));
    }
}

std::string ReasonInRussian(const std::string& reason);

// Why a stand-in for a refused file takes no change.
std::u16string StandInReason(const Connection& connection, bool russian) {
    const std::string& refused = connection.RefusedFile();
    return russian ? u"она была отклонена при запуске сеанса (" + FromUtf8(ReasonInRussian(refused)) +
                         u"), и сеанс работает с исходной базой данных в памяти"
                   : u"it was refused when the session started (" + FromUtf8(refused) +
                         u"), and the session works on the seed database in memory";
}

// The person is told that a change was not stored, where and why.
void TellChangeRefused(const Connection& connection, int code) {
    const bool russian = PRIMARYLANGID(UiLanguage()) == LANG_RUSSIAN;
    const std::u16string where = FromUtf8(connection.Shown());
    const std::u16string reason =
        connection.RefusedFile().empty() ? RefusalReason(code, russian) : StandInReason(connection, russian);
    const std::u16string text = russian ? u"База данных " + where + u" не сохранила изменение: " + reason + u"."
                                        : u"The database " + where + u" did not store the change: " + reason + u".";
    Log("change refused: " + ToUtf8(text));
    if (gpTmContext)
        gpTmContext->showMessage(text.c_str(), MB_ICONWARNING);
}

}  // namespace

namespace {

// The person's commands begun in this process: a hold met in one is told again in the next.
unsigned gCommandsBegun = 0;

// The wait the files opened now take: kBusyWaitMs unless a test set another.
int gBusyWaitMs = kBusyWaitMs;
const bool gBusyWaitResetHooked = (trm::AddResetHook([] { gBusyWaitMs = kBusyWaitMs; }), true);

}  // namespace

void Connection::Resume() {
    if (m_heldOff && m_heldIn != gCommandsBegun) {
        m_heldOff = false;
        sqlite3_busy_timeout(m_handle, gBusyWaitMs);
    }
}

void Connection::NoteRead(int code) {
    const bool held = (code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED;
    if (code != SQLITE_OK && !held)
        return;
    if (!held) {
        if (std::exchange(m_heldOff, false))
            sqlite3_busy_timeout(m_handle, gBusyWaitMs);
        return;
    }
    if (!m_opened || m_heldOff)
        return;
    m_heldOff = true;
    m_heldIn = gCommandsBegun;
    sqlite3_busy_timeout(m_handle, 0);
    const bool russian = PRIMARYLANGID(UiLanguage()) == LANG_RUSSIAN;
    const std::u16string where = FromUtf8(m_shown);
    const std::u16string text = russian ? u"Базу данных " + where + u" не удалось прочитать: " +
                                              RefusalReason(code, true) + u"."
                                        : u"The database " + where + u" could not be read: " +
                                              RefusalReason(code, false) + u".";
    Log("read refused: " + ToUtf8(text));
    if (gpTmContext)
        gpTmContext->showMessage(text.c_str(), MB_ICONWARNING);
}

Change::Change(const ConnectionPtr& connection) : m_connection(connection.get()) {
    if (!sqlite3_get_autocommit(m_connection->Handle())) {
        m_begun = true;
        return;
    }
    m_outer = true;
    m_connection->TakeFailure();
    m_connection->Resume();
    const int began = m_connection->ReadOnly() ? SQLITE_READONLY
                                               : sqlite3_exec(m_connection->Handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    m_begun = began == SQLITE_OK;
    if (!m_begun)
        TellChangeRefused(*m_connection, began);
}

Change::~Change() {
    if (m_begun && m_outer && !m_ended)
        RollBack();
}

bool Change::Commit() {
    if (!m_begun || m_ended)
        return false;
    m_ended = true;
    if (!m_outer)
        return true;
    const int committed = sqlite3_exec(m_connection->Handle(), "COMMIT", nullptr, nullptr, nullptr);
    if (committed == SQLITE_OK)
        return true;
    m_connection->NoteFailure(committed);
    RollBack();
    return false;
}

// What went wrong inside is told when it was the file's doing: the change was refused, not
// mistaken.
void Change::RollBack() {
    m_ended = true;
    sqlite3_exec(m_connection->Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    if (const int failure = m_connection->TakeFailure(); FileRefused(failure))
        TellChangeRefused(*m_connection, failure);
}

namespace {

// ---------------------------------------------------------------------------------------------
// Pictures of the seed: trm_picture(width, height, colour) draws a catalogue pictogram (a
// grey frame round a disc of the colour on white) as the stored picture bytes: int32 width,
// int32 height, then the 0xAARRGGBB pixels, rows top down, little-endian.

DWORD PixelAt(int x, int y, int width, int height, DWORD colour) {
    if (x == 0 || y == 0 || x == width - 1 || y == height - 1)
        return 0xFF808080u;
    const double dx = x - (width - 1) / 2.0;
    const double dy = y - (height - 1) / 2.0;
    const double radius = (width < height ? width : height) / 3.0;
    return dx * dx + dy * dy <= radius * radius ? (0xFF000000u | colour) : 0xFFFFFFFFu;
}

void AppendLe32(std::vector<unsigned char>& bytes, DWORD value) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<unsigned char>(value >> shift));
}

void PictureFunction(sqlite3_context* context, int, sqlite3_value** args) {
    const int width = sqlite3_value_int(args[0]);
    const int height = sqlite3_value_int(args[1]);
    const DWORD colour = static_cast<DWORD>(sqlite3_value_int64(args[2])) & 0xFFFFFFu;
    if (width <= 0 || height <= 0 || width > 1024 || height > 1024)
        return sqlite3_result_null(context);
    std::vector<unsigned char> bytes;
    AppendLe32(bytes, static_cast<DWORD>(width));
    AppendLe32(bytes, static_cast<DWORD>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            AppendLe32(bytes, PixelAt(x, y, width, height, colour));
    }
    sqlite3_result_blob(context, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

void RegisterFunctions(sqlite3* handle) {
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_create_function(handle, "trm_picture", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            PictureFunction, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Opening

struct OpenFailure {
    HRESULT status;
    std::string reason;
};

int PragmaInt(const ConnectionPtr& connection, const char* sql, bool& ok) {
    Stmt query(connection, sql);
    ok = query.Row();
    return ok ? static_cast<int>(query.Int(0)) : 0;
}

// ---------------------------------------------------------------------------------------------
// The seed of a file. A file remembers the keys of every seed row it took (trm_seed_rows) and
// the seed it took them from (trm_seed): when the project's seed grows, the rows it gained are
// added, while the person's own rows, and the seed rows the person changed or deleted, stay.
// The person's tables and table rows take ids of their own range (kPersonIdsFirst on;
// trm_person_ids marks a file that keeps to it), so that a seed row never finds its id taken.
// A file written before that has its person's rows moved out of the seed's ids when it is
// opened, and a seed row one of them kept out is added then.

// The tables the seed fills, parents before children, and their keys as one text.
struct SeedTable {
    const char* name;
    const char* key;
};
constexpr SeedTable kSeedTables[] = {
    {"nodes", "quote(id)"},
    {"dbtables", "quote(id)"},
    {"dbcolumns", "quote(table_id) || ',' || quote(col)"},
    {"dbrows", "quote(id)"},
    {"dbcells", "quote(row_id) || ',' || quote(col)"},
    {"elements", "quote(id)"},
};

constexpr const char* kSeedBookkeeping =
    "CREATE TABLE IF NOT EXISTS trm_seed (id INTEGER PRIMARY KEY CHECK (id = 1), digest TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS trm_seed_rows (tbl TEXT NOT NULL, key TEXT NOT NULL, PRIMARY KEY (tbl, key));"
    "CREATE TABLE IF NOT EXISTS trm_person_ids (id INTEGER PRIMARY KEY CHECK (id = 1), first INTEGER NOT NULL);";

const std::string kPersonFirst = std::to_string(kPersonIdsFirst);

// The current seed, made beside a file to compare with what it took: a memory database that a
// second connection of this process can attach.
constexpr const char* kFreshSeed = "file:trmfreshseed?mode=memory&cache=shared";

// Tells one seed from another (FNV-1a of its text).
std::string SeedDigest() {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const char* c = kSeedSql; *c; ++c)
        hash = (hash ^ static_cast<unsigned char>(*c)) * 0x100000001B3ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIX64, hash);
    return text;
}

// With the write lock from the start: a second session's change waits rather than failing
// half-way.
bool RunInTransaction(const ConnectionPtr& connection, const std::string& sql, std::string& error) {
    if (!connection->Exec("BEGIN IMMEDIATE", &error))
        return false;
    if (connection->Exec(sql.c_str(), &error) && connection->Exec("COMMIT", &error))
        return true;
    connection->Exec("ROLLBACK");
    return false;
}

// The SQL that notes the rows of `schema` (main, or the attached fresh seed) as seed rows, and
// the file as one whose person's rows keep to their range.
std::string NoteSeedRows(const std::string& schema) {
    std::string sql = std::string(kSeedBookkeeping) + "INSERT OR REPLACE INTO trm_seed (id, digest) VALUES (1, '" +
                      SeedDigest() + "');" + "INSERT OR REPLACE INTO trm_person_ids (id, first) VALUES (1, " +
                      kPersonFirst + ");";
    for (const SeedTable& table : kSeedTables) {
        sql += "INSERT OR IGNORE INTO trm_seed_rows (tbl, key) SELECT '" + std::string(table.name) + "', " +
               table.key + " FROM " + schema + "." + table.name + ";";
    }
    return sql;
}

std::string SeedSql(bool file) {
    std::string sql = std::string(kSeedSql) + "PRAGMA application_id = " + std::to_string(kApplicationId) +
                      "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
    return file ? sql + NoteSeedRows("main") : sql;
}

// Memory running out is said as such by the session, not as a damaged file.
void ThrowIfNoMemory(int code) {
    if ((code & 0xFF) == SQLITE_NOMEM)
        throw std::bad_alloc();
}

enum class Seeding { Seeded, Found, Failed };

// Seeds an empty database. Two sessions may start on a new file at once: the one that gets the
// write lock second finds the seed there and leaves it.
Seeding SeedIfEmpty(const ConnectionPtr& connection, bool file, std::string& error) {
    if (!connection->Exec("BEGIN IMMEDIATE", &error))
        return Seeding::Failed;
    bool ok = false;
    const int tables = PragmaInt(connection, "SELECT count(*) FROM sqlite_schema", ok);
    if (!ok)
        error = sqlite3_errmsg(connection->Handle());
    const bool seeding = ok && tables == 0;
    if (ok && (!seeding || connection->Exec(SeedSql(file).c_str(), &error)) && connection->Exec("COMMIT", &error))
        return seeding ? Seeding::Seeded : Seeding::Found;
    const int code = sqlite3_errcode(connection->Handle());
    connection->Exec("ROLLBACK");
    ThrowIfNoMemory(code);
    return Seeding::Failed;
}

// The first column of the first row, read whole before the statement is let go; "no answer"
// when there is none.
TrmStringW FirstText(const ConnectionPtr& connection, const char* sql) {
    Stmt query(connection, sql);
    return query.Row() ? query.Text(0) : TrmStringW(u"no answer");
}

bool SeedIsCurrent(const ConnectionPtr& connection) {
    return FirstText(connection, "SELECT digest FROM trm_seed WHERE id = 1") == trm::FromUtf8(SeedDigest()).c_str() &&
           FirstText(connection, "SELECT first FROM trm_person_ids WHERE id = 1") == trm::FromUtf8(kPersonFirst).c_str();
}

// Moves the person's tables and table rows that hold ids among the seed's to the person's
// range, and forgets the seed keys noted for what the file held in their place, so that those
// seed rows are taken. A table row is the person's when the file never took it from a seed, or
// when the seed's row of its id lies in another table (rows never move between tables); a table
// is the person's when the file never took it, or when the seed has another of its id.
std::string MovePersonRows() {
    const auto noted = [](const std::string& table) {
        return "(SELECT key FROM main.trm_seed_rows WHERE tbl = '" + table + "')";
    };
    const auto moved = [](const std::string& table) {
        return "(SELECT old FROM temp.trm_moved WHERE tbl = '" + table + "')";
    };
    const auto newId = [](const std::string& table, const std::string& column) {
        return "(SELECT new FROM temp.trm_moved WHERE tbl = '" + table + "' AND old = " + column + ")";
    };
    // New ids follow the highest of the person's range, in the order of the old ones.
    const auto number = [](const std::string& table) {
        return "UPDATE temp.trm_moved SET new = (SELECT max(" + kPersonFirst + " - 1, coalesce(max(id), 0)) FROM main." +
               table + ") + (SELECT count(*) FROM temp.trm_moved m WHERE m.tbl = '" + table +
               "' AND m.old <= trm_moved.old) WHERE tbl = '" + table + "';";
    };
    const auto forget = [&](const std::string& table, const std::string& children) {
        return "DELETE FROM main.trm_seed_rows WHERE (tbl = '" + table + "' AND key IN (SELECT quote(old) FROM temp.trm_moved WHERE tbl = '" +
               table + "')) OR (tbl = '" + children + "' AND substr(key, 1, instr(key, ',') - 1) IN (SELECT quote(old) FROM temp.trm_moved WHERE tbl = '" +
               table + "'));";
    };
    const std::string below = " < " + kPersonFirst;
    return "CREATE TEMP TABLE IF NOT EXISTS trm_moved (tbl TEXT NOT NULL, old INTEGER NOT NULL, new INTEGER, "
           "PRIMARY KEY (tbl, old));"
           "DELETE FROM temp.trm_moved;"
           "INSERT INTO temp.trm_moved (tbl, old) SELECT 'dbtables', id FROM main.dbtables t WHERE id" + below +
           " AND (quote(id) NOT IN " + noted("dbtables") +
           " OR EXISTS (SELECT 1 FROM seed.dbtables s WHERE s.id = t.id AND s.name IS NOT t.name));"
           "INSERT INTO temp.trm_moved (tbl, old) SELECT 'dbrows', id FROM main.dbrows r WHERE id" + below +
           " AND (quote(id) NOT IN " + noted("dbrows") +
           " OR EXISTS (SELECT 1 FROM seed.dbrows s WHERE s.id = r.id AND s.table_id IS NOT r.table_id));" +
           number("dbtables") + number("dbrows") +
           // The person's rows of a moved table go with it; the seed's rows of its old id stay.
           "UPDATE main.dbrows SET table_id = " + newId("dbtables", "table_id") + " WHERE table_id IN " +
           moved("dbtables") + " AND (id >= " + kPersonFirst + " OR id IN " + moved("dbrows") + ");" +
           "UPDATE main.dbcolumns SET table_id = " + newId("dbtables", "table_id") + " WHERE table_id IN " +
           moved("dbtables") + ";" + "UPDATE main.elements SET table_id = " + newId("dbtables", "table_id") +
           " WHERE table_id IN " + moved("dbtables") + " AND quote(id) NOT IN " + noted("elements") + ";" +
           "UPDATE main.dbtables SET id = " + newId("dbtables", "id") + " WHERE id IN " + moved("dbtables") + ";" +
           "UPDATE main.dbcells SET row_id = " + newId("dbrows", "row_id") + " WHERE row_id IN " + moved("dbrows") +
           ";" + "UPDATE main.dbrows SET id = " + newId("dbrows", "id") + " WHERE id IN " + moved("dbrows") + ";" +
           forget("dbtables", "dbcolumns") + forget("dbrows", "dbcells");
}

// Brings the file's seed up to date: the current seed is made in an attached memory database,
// the person's rows that hold seed ids are moved out of them, and the seed's rows whose keys
// the file never took as seed rows go in.
bool TakeGrownSeed(const ConnectionPtr& connection, std::string& error) {
    if (SeedIsCurrent(connection))
        return true;
    sqlite3* handle = nullptr;
    const int opened =
        sqlite3_open_v2(kFreshSeed, &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr);
    const auto fresh = std::make_shared<Connection>(handle);
    if (opened != SQLITE_OK) {
        error = "the seed could not be made: " + std::string(sqlite3_errstr(opened));
        return false;
    }
    RegisterFunctions(handle);
    if (SeedIfEmpty(fresh, false, error) == Seeding::Failed)
        return false;
    std::string sql = std::string(kSeedBookkeeping) + MovePersonRows();
    for (const SeedTable& table : kSeedTables) {
        const std::string name = table.name;
        sql += "INSERT OR IGNORE INTO main." + name + " SELECT * FROM seed." + name + " WHERE " + table.key +
               " NOT IN (SELECT key FROM trm_seed_rows WHERE tbl = '" + name + "');";
    }
    sql += NoteSeedRows("seed");
    // A new seed row may hang under a seed row the person deleted: it is taken all the same.
    connection->Exec("PRAGMA foreign_keys = OFF");
    const std::string attach = "ATTACH DATABASE '" + std::string(kFreshSeed) + "' AS seed";
    const bool attached = connection->Exec(attach.c_str(), &error);
    const bool taken = attached && RunInTransaction(connection, sql, error);
    if (attached)
        connection->Exec("DETACH DATABASE seed");
    connection->Exec("PRAGMA foreign_keys = ON");
    return taken;
}

// Why the file could not be read: another session holding it past the wait is no damage.
OpenFailure ReadFailure(const ConnectionPtr& connection) {
    const int code = sqlite3_errcode(connection->Handle());
    ThrowIfNoMemory(code);
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return {STG_E_LOCKVIOLATION, "another session kept it busy for more than " + std::to_string(kBusyWaitMs / 1000) +
                                         " seconds"};
    return {STG_E_DOCFILECORRUPT, std::string("damaged or not a database: ") + sqlite3_errmsg(connection->Handle())};
}

// Checks an opened file (or seeds an empty one); a failure names the reason. A file opened
// only for reading is read as it is, its seed left as it was.
bool Prepare(const ConnectionPtr& connection, bool file, OpenFailure& failure) {
    connection->Exec("PRAGMA foreign_keys = ON");
    bool ok = false;
    const int tables = PragmaInt(connection, "SELECT count(*) FROM sqlite_schema", ok);
    if (!ok) {
        failure = ReadFailure(connection);
        return false;
    }
    std::string error;
    if (tables == 0) {
        const Seeding seeding = SeedIfEmpty(connection, file, error);
        if (seeding == Seeding::Seeded)
            return true;
        if (seeding == Seeding::Failed) {
            failure = {E_FAIL, "the seed could not be written: " + error};
            return false;
        }
    }
    const int application = PragmaInt(connection, "PRAGMA application_id", ok);
    const int version = PragmaInt(connection, "PRAGMA user_version", ok);
    if (application != kApplicationId) {
        failure = {STG_E_DOCFILECORRUPT, "not a platform database"};
        return false;
    }
    if (version > kSchemaVersion) {
        failure = {STG_E_OLDDLL, "written by a newer version (" + std::to_string(version) + ")"};
        return false;
    }
    // A file that lacks a table the platform keeps its data in is no database of this platform,
    // however it is marked: read as one, its lists would show empty rows.
    for (const SeedTable& table : kSeedTables) {
        Stmt present(connection, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?");
        if (present.BindText(1, trm::FromUtf8(table.name).c_str()).Row())
            continue;
        failure = {STG_E_DOCFILECORRUPT, std::string("not a platform database: it has no table ") + table.name};
        return false;
    }
    // The whole check: a quick one does not compare the indexes with their tables, and a file
    // whose index lies reads rows with empty cells. The seeded file takes about a millisecond.
    const TrmStringW verdict = FirstText(connection, "PRAGMA integrity_check(1)");
    if (verdict != u"ok") {
        failure = {STG_E_DOCFILECORRUPT, "damaged: " + trm::ToUtf8(verdict.GetString())};
        return false;
    }
    if (file && !connection->ReadOnly() && !TakeGrownSeed(connection, error)) {
        failure = {E_FAIL, "the project's newer seed could not be added: " + error};
        return false;
    }
    return true;
}

// A refusal's reason for a person of a Russian session: its words translated, SQLite's own detail
// after them as it stands.
std::string ReasonInRussian(const std::string& reason) {
    static constexpr std::pair<std::string_view, std::string_view> kWords[] = {
        {"cannot be opened", "не открывается"},
        {"damaged or not a database", "повреждена или не является базой данных"},
        {"damaged", "повреждена"},
        {"not a platform database: it has no table", "не является базой данных платформы: в ней нет таблицы"},
        {"not a platform database", "не является базой данных платформы"},
        {"written by a newer version", "записана более новой версией"},
        {"the seed could not be written", "в неё не удалось записать исходные данные"},
        {"the project's newer seed could not be added", "в неё не удалось добавить новые исходные данные проекта"},
    };
    if (reason.starts_with("another session kept it busy"))
        return "другой сеанс занимал её дольше " + std::to_string(kBusyWaitMs / 1000) + " секунд";
    for (const auto& [english, russian] : kWords) {
        if (reason.starts_with(english))
            return std::string(russian) + reason.substr(english.size());
    }
    return reason;
}

// The event log keeps the English text; the person reads the session's language.
HRESULT Refuse(const std::string& where, const OpenFailure& failure, TrmStringW* error, std::string* refused = nullptr) {
    const std::string text = "database " + where + " refused: " + failure.reason;
    Log(text);
    if (refused)
        *refused = failure.reason;
    const bool russian = PRIMARYLANGID(UiLanguage()) == LANG_RUSSIAN;
    if (error) {
        const std::string told = russian ? "база данных " + where + " отклонена: " + ReasonInRussian(failure.reason) : text;
        *error = TrmStringW(trm::FromUtf8(told).c_str());
    }
    return failure.status;
}

ITmDatabase* MakeDatabase(ConnectionPtr connection);

struct FileRemoved {
    std::string path;
    ~FileRemoved() { unlink(path.c_str()); }
};

// A new file is seeded beside its place and takes its name only whole: a start that fails on the
// way (memory running out, a full disk) leaves no empty or half-seeded file, and a file another
// session made meanwhile is kept and opened. True when there is a file to open, or a plain open
// is to name what is wrong with the place; false with the reason when the seed could not be
// written.
bool MadeWhole(const std::string& file, OpenFailure& failure) {
    struct stat info {};
    if (lstat(file.c_str(), &info) == 0 || errno != ENOENT)
        return true;
    FileReplacement whole;
    if (!whole.Begin(file))
        return true;
    std::string error;
    {
        // Whatever way the seeding ends, its connection is closed first and its journal goes.
        const FileRemoved journal{whole.Temporary() + "-journal"};
        sqlite3* handle = nullptr;
        const int opened = sqlite3_open_v2(whole.Temporary().c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr);
        const auto connection = std::make_shared<Connection>(handle);
        ThrowIfNoMemory(opened);
        if (opened != SQLITE_OK)
            return true;
        RegisterFunctions(handle);
        if (SeedIfEmpty(connection, true, error) == Seeding::Failed)
            whole.Fail(EIO);
    }
    if (whole.Failed() || (!whole.CommitNew() && whole.Error() != EEXIST)) {
        failure = {E_FAIL, "the seed could not be written: " + (error.empty() ? whole.Reason() : error)};
        return false;
    }
    return true;
}

// A file that cannot be written is opened only for reading, so that every change is refused
// at once and in words, rather than failing inside.
// `refused` takes the reason of a refusal in English.
HRESULT Open(const std::string& posixPath, const std::string& shown, ITmDatabase** database, TrmStringW* error,
             std::string* refused = nullptr) {
    if (!database)
        return E_POINTER;
    *database = nullptr;
    if (error)
        error->Empty();
    const bool memory = posixPath == ":memory:";
    // The folder takes the journal of every change: the folder of the file a link leads to.
    const std::string file = memory ? posixPath : FollowLinks(posixPath);
    const bool readOnly = !memory && (IsReadOnlyPath(file) ||
                                      IsReadOnlyPath(std::filesystem::path(file).parent_path().string()));
    OpenFailure failure{S_OK, {}};
    if (!memory && !readOnly && !MadeWhole(file, failure))
        return Refuse(shown, failure, error, refused);
    sqlite3* handle = nullptr;
    // URIs are understood so that a file can attach the fresh seed; a plain path stays a path.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_URI;
    const int result = sqlite3_open_v2(posixPath.c_str(), &handle, flags, nullptr);
    if (result != SQLITE_OK) {
        const std::string reason = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(result);
        sqlite3_close_v2(handle);
        ThrowIfNoMemory(result);
        return Refuse(shown, {STG_E_FILENOTFOUND, "cannot be opened: " + reason}, error, refused);
    }
    auto connection = std::make_shared<Connection>(handle);
    connection->Describe(shown, readOnly || sqlite3_db_readonly(handle, "main") == 1);
    sqlite3_busy_timeout(handle, gBusyWaitMs);
    RegisterFunctions(handle);
    if (!Prepare(connection, !memory, failure)) {
        ThrowIfNoMemory(sqlite3_errcode(handle));
        return Refuse(shown, failure, error, refused);
    }
    const bool onlyRead = connection->ReadOnly();
    connection->Opened();
    Log("open " + shown + (onlyRead ? " read-only" : ""));
    *database = MakeDatabase(std::move(connection));
    return onlyRead ? S_FALSE : S_OK;
}

// ---------------------------------------------------------------------------------------------
// The database object

class DbDatabase : public Counted<ITmDatabase, IDBBrowser> {
public:
    explicit DbDatabase(ConnectionPtr connection) : m_connection(std::move(connection)) {}

    IDBElement* getElement(LONG reserved, double key, DWORD flags) override;
    IDBElement* selectElement(PipeCommandStateBase& request) override;
    IDBElementList* chooseElements(PipeCommandStateBase& request) override;
    IDBElement* browseElements(IDBElement* start) override;
    ITmDbNode* openNode(LPCWSTR name) override;
    ITmDbNode* getNode(LONG id) override;
    IDBTable* getTable(LONG id) override;
    IDBElement* newElement() override;
    HRESULT copyElement(IDBElement* target, IDBElement* source, IDBTable* table) override;
    bool isElementValid(IDBElement* element) override;
    HRESULT setNodeId(IDBElement* element, LONG nodeId) override;
    HRESULT storeElement(IDBElement* element) override;
    HRESULT deleteElement(double key) override;
    HRESULT getName(double id, TrmStringW& name) override;
    HRESULT selectObjects(LONG kind, LONG option, TrmArray<double>& ids, TrmArray<TrmStringW>& names) override;
    ITmDbNode* getFolder(LPCWSTR name) override { return openNode(name); }
    bool isReadHeld() override { return m_connection && m_connection->ReadHeld(); }

    const ConnectionPtr& ConnectionOf() const { return m_connection; }

private:
    // Our own element of this database, or null.
    DbElement* Own(IDBElement* element);
    // The catalogue elements offered by a choice starting at `key` (0: all), at most `count`.
    std::vector<LONGLONG> Offer(double key, INT count);
    // The person picks one of `ids` from a menu; -1 when cancelled.
    LONGLONG Pick(const std::vector<LONGLONG>& ids);

    ConnectionPtr m_connection;
};

ITmDatabase* MakeDatabase(ConnectionPtr connection) {
    return new DbDatabase(std::move(connection));
}

void StandIn(ITmDatabase* database, std::string shown, std::string reason) {
    if (auto* own = dynamic_cast<DbDatabase*>(database))
        own->ConnectionOf()->StandIn(std::move(shown), std::move(reason));
}

DbElement* DbDatabase::Own(IDBElement* element) {
    auto* own = dynamic_cast<DbElement*>(element);
    return own && own->ConnectionOf() == m_connection ? own : nullptr;
}

IDBElement* DbDatabase::getElement(LONG, double key, DWORD flags) {
    IDBElement* element = MakeElement(m_connection, KeyBits(key));
    Log("getElement " + KeyText(key) + " " + std::to_string(flags) + (element ? "" : " none"));
    return element;
}

std::vector<LONGLONG> DbDatabase::Offer(double key, INT count) {
    ElementRecord start;
    const bool inFolder = key != 0 && LoadElement(m_connection, KeyBits(key), start) && start.nodeId != 0;
    Stmt query(m_connection, inFolder ? "SELECT id FROM elements WHERE node_id = ? ORDER BY position, rowid"
                                      : "SELECT e.id FROM elements e JOIN nodes n ON n.id = e.node_id "
                                        "ORDER BY n.id, e.position, e.rowid");
    if (inFolder)
        query.Bind(1, start.nodeId);
    std::vector<LONGLONG> ids;
    while (query.Row() && (count <= 0 || static_cast<INT>(ids.size()) < count))
        ids.push_back(query.Int(0));
    return ids;
}

LONGLONG DbDatabase::Pick(const std::vector<LONGLONG>& ids) {
    if (ids.empty())
        return -1;
    MenuWait menu;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        ElementRecord record;
        LoadElement(m_connection, ids[i], record);
        std::u16string text = record.texts[0].GetString();
        if (!record.texts[1].IsEmpty())
            text += u"\t" + std::u16string(record.texts[1].GetString());
        menu.items.push_back({static_cast<UINT>(i + 1), text});
    }
    const UINT chosen = GetUserDriver().PopupMenu(menu);
    if (chosen == 0 || chosen > ids.size())
        return -1;
    return ids[chosen - 1];
}

IDBElement* DbDatabase::selectElement(PipeCommandStateBase& request) {
    const LONGLONG id = Pick(Offer(request.key, request.count));
    Log("selectElement " + (id == -1 ? std::string("none") : KeyText(KeyValue(id))));
    return id == -1 ? nullptr : MakeElement(m_connection, id);
}

IDBElementList* DbDatabase::chooseElements(PipeCommandStateBase& request) {
    const LONGLONG id = Pick(Offer(request.key, request.count));
    Log("chooseElements " + (id == -1 ? std::string("none") : KeyText(KeyValue(id))));
    std::vector<LONGLONG> chosen;
    if (id != -1)
        chosen.push_back(id);
    return new DbElementList(m_connection, std::move(chosen));
}

IDBElement* DbDatabase::browseElements(IDBElement* start) {
    DbElement* own = Own(start);
    const LONGLONG id = Pick(Offer(own ? own->getKey() : 0.0, 0));
    Log("browseElements " + (id == -1 ? std::string("none") : KeyText(KeyValue(id))));
    return id == -1 ? nullptr : MakeElement(m_connection, id);
}

ITmDbNode* DbDatabase::openNode(LPCWSTR name) {
    Stmt query(m_connection, "SELECT id, name, caption FROM nodes WHERE parent IS NULL AND name = ? ORDER BY position, id");
    query.BindText(1, name);
    return MakeNode(m_connection, query);
}

ITmDbNode* DbDatabase::getNode(LONG id) {
    Stmt query(m_connection, "SELECT id, name, caption FROM nodes WHERE id = ?");
    query.Bind(1, id);
    return MakeNode(m_connection, query);
}

IDBTable* DbDatabase::getTable(LONG id) {
    return MakeTable(m_connection, id);
}

IDBElement* DbDatabase::newElement() {
    return new DbElement(m_connection, ElementRecord());
}

HRESULT DbDatabase::copyElement(IDBElement* target, IDBElement* source, IDBTable* table) {
    DbElement* to = Own(target);
    DbElement* from = Own(source);
    if (!to || !from || to->Record().stored)
        return E_INVALIDARG;
    ElementRecord& record = to->Record();
    const ElementRecord& original = from->Record();
    for (int i = 0; i < 3; ++i)
        record.texts[i] = original.texts[i];
    record.kind = original.kind;
    record.className = original.className;
    record.value = original.value;
    record.script = original.script;
    record.picture = original.picture;
    record.tableId = 0;
    if (table) {
        record.tableId = CopyTable(m_connection, table->getId());
        if (record.tableId == 0)
            return E_FAIL;
    }
    record.filled = true;
    Log("copyElement " + KeyText(from->getKey()));
    return S_OK;
}

bool DbDatabase::isElementValid(IDBElement* element) {
    DbElement* own = Own(element);
    return own && (own->Record().stored || own->Record().filled);
}

HRESULT DbDatabase::setNodeId(IDBElement* element, LONG nodeId) {
    DbElement* own = Own(element);
    if (!own)
        return E_INVALIDARG;
    own->Record().nodeId = nodeId;
    return S_OK;
}

HRESULT DbDatabase::storeElement(IDBElement* element) {
    DbElement* own = Own(element);
    return own ? own->commit() : E_INVALIDARG;
}

HRESULT DbDatabase::deleteElement(double key) {
    return DeleteElement(m_connection, KeyBits(key));
}

HRESULT DbDatabase::getName(double id, TrmStringW& name) {
    name.Empty();
    Stmt query(m_connection, "SELECT name FROM elements WHERE id = ?");
    if (!query.Bind(1, KeyBits(id)).Row())
        return E_FAIL;
    name = query.Text(0);
    return S_OK;
}

HRESULT DbDatabase::selectObjects(LONG kind, LONG option, TrmArray<double>& ids, TrmArray<TrmStringW>& names) {
    ids.RemoveAll();
    names.RemoveAll();
    Stmt query(m_connection, "SELECT id FROM elements WHERE kind = ? ORDER BY position, rowid");
    query.Bind(1, kind);
    std::vector<LONGLONG> offered;
    while (query.Row())
        offered.push_back(query.Int(0));
    const LONGLONG id = Pick(offered);
    Log("selectObjects " + std::to_string(kind) + " " + std::to_string(option) + " " +
        (id == -1 ? std::string("none") : KeyText(KeyValue(id))));
    if (id == -1)
        return S_FALSE;
    TrmStringW name;
    getName(KeyValue(id), name);
    ids.Add(KeyValue(id));
    names.Add(name);
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// The database of the platform

struct PlatformDatabase {
    ITmDatabase* database = nullptr;
    bool none = false;  // set to none on purpose
};

PlatformDatabase& ThePlatformDatabase() {
    static PlatformDatabase state;
    return state;
}

void ResetPlatformDatabase() {
    PlatformDatabase& state = ThePlatformDatabase();
    if (state.database)
        state.database->Release();
    state = PlatformDatabase();
}

const bool gResetHooked = (trm::AddResetHook(ResetPlatformDatabase), true);

}  // namespace
}  // namespace trm::db

void trm::SetDatabaseBusyWait(int milliseconds) {
    if (milliseconds > 0)
        trm::db::gBusyWaitMs = milliseconds;
}

void trmDatabaseCommandBegins() {
    ++trm::db::gCommandsBegun;
}

HRESULT trmOpenDatabase(LPCWSTR path, ITmDatabase** database, TrmStringW* error) {
    if (database)
        *database = nullptr;
    const std::u16string windowsPath = path ? path : u"";
    if (windowsPath.empty())
        return trm::db::Refuse("\"\"", {STG_E_FILENOTFOUND, "no file named"}, error);
    const std::string posixPath = trm::ToPosixPath(windowsPath);
    return trm::db::Open(posixPath, "\"" + posixPath + "\"", database, error);
}

std::string trmSettingsDatabasePath() {
    return trm::SettingsFolder() + "/" + kTrmSettingsDatabaseName;
}

HRESULT trmUseSettingsDatabase(TrmStringW* error) {
    trm::db::ResetPlatformDatabase();
    const std::string path = trmSettingsDatabasePath();
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    ITmDatabase* database = nullptr;
    std::string refused;
    const HRESULT status = trm::db::Open(path, "\"" + path + "\"", &database, error, &refused);
    if (FAILED(status)) {
        // The seed stands in, and a change the person makes is refused in words rather than kept
        // until the session ends and then lost.
        if (SUCCEEDED(trmOpenMemoryDatabase(&database))) {
            trm::db::StandIn(database, "\"" + path + "\"", refused);
            trmSetPlatformDatabase(database);
            database->Release();
        }
        return status;
    }
    trmSetPlatformDatabase(database);
    database->Release();
    return status;
}

HRESULT trmOpenMemoryDatabase(ITmDatabase** database, TrmStringW* error) {
    return trm::db::Open(":memory:", "in memory", database, error);
}

ITmDatabase* trmPlatformDatabase() {
    trm::db::PlatformDatabase& state = trm::db::ThePlatformDatabase();
    if (state.none)
        return nullptr;
    if (!state.database && FAILED(trmOpenMemoryDatabase(&state.database)))
        return nullptr;
    state.database->AddRef();
    return state.database;
}

void trmSetPlatformDatabase(ITmDatabase* database) {
    trm::db::PlatformDatabase& state = trm::db::ThePlatformDatabase();
    if (database)
        database->AddRef();
    if (state.database)
        state.database->Release();
    state.database = database;
    state.none = database == nullptr;
}
