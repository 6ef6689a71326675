// Tables of the platform database: numbered columns (numeric or text) and rows by position.
#include <charconv>

#include "dbinternal.h"

namespace trm::db {
namespace {

// Answers questions about one table with a fresh query each time, so that two objects on the same
// table see each other's edits. Callers name rows by position, and RowId turns a position into the
// row's id, which the cell reads and the edits use. An edit opens a Change, writes, and ends in
// TouchAndCommit, which raises the stamps of the elements using the table and stores both
// together; an earlier return rolls the edit back. MakeTable hands out objects for tables that
// exist, and CopyTable duplicates one with its contents.
class DbTable : public Counted<IDBTable> {
public:
    DbTable(ConnectionPtr connection, LONG id) : m_connection(std::move(connection)), m_id(id) {}

    bool isValid() override;
    HRESULT open(LONG a, LONG b, LONG c) override;
    HRESULT close() override;
    LONG getId() override { return m_id; }
    LONG getRowCount() override;
    LONG getColumnCount() override;
    bool hasSizeRows() override { return getRowCount() > 0; }
    HRESULT getColumnNames(TrmArray<TrmStringW>& names) override;
    LONG getColumnIndex(LPCWSTR name) override;
    double getColumnWidth(LONG column) override;
    double getRowHeight(LONG row) override;
    double getNumber(LONG row, LONG column) override;
    HRESULT getText(LONG row, LONG column, TrmStringW& text) override;
    HRESULT setValue(LONG row, LONG column, double number, LPCWSTR text) override;
    bool appendRow() override;
    LONGLONG getAppendedRowKey() override { return m_appended; }
    bool deleteRow(LONG row) override;
    LONGLONG getRowKey(LONG row) override;
    LONG findRowKey(LONGLONG key) override;

private:
    // The id of the row at `row`; false outside the table.
    bool RowId(LONG row, LONGLONG& id);
    // The type of column `column` ('N' or 'T'); 0 outside the table.
    char ColumnType(LONG column);
    bool TouchAndCommit(Change& change);
    bool TakeAppendedId();

    ConnectionPtr m_connection;
    LONG m_id;
    // Zero until a row is appended through this object; rows appended through another object do
    // not show here.
    LONGLONG m_appended = 0;
};

bool DbTable::isValid() {
    Stmt query(m_connection, "SELECT 1 FROM dbtables WHERE id = ?");
    return query.Bind(1, m_id).Row();
}

// Opening and closing hold no resource: the three values go to the log and nowhere else, and the
// other methods work without a call to open.
HRESULT DbTable::open(LONG a, LONG b, LONG c) {
    Log("table " + std::to_string(m_id) + " open " + std::to_string(a) + " " + std::to_string(b) + " " +
        std::to_string(c));
    return S_OK;
}

HRESULT DbTable::close() {
    Log("table " + std::to_string(m_id) + " close");
    return S_OK;
}

LONG DbTable::getRowCount() {
    Stmt query(m_connection, "SELECT count(*) FROM dbrows WHERE table_id = ?");
    return query.Bind(1, m_id).Row() ? static_cast<LONG>(query.Int(0)) : 0;
}

LONG DbTable::getColumnCount() {
    Stmt query(m_connection, "SELECT count(*) FROM dbcolumns WHERE table_id = ?");
    return query.Bind(1, m_id).Row() ? static_cast<LONG>(query.Int(0)) : 0;
}

HRESULT DbTable::getColumnNames(TrmArray<TrmStringW>& names) {
    // Emptied first, so that names from an earlier call do not stay in front. The names then
    // follow the column numbers.
    names.RemoveAll();
    Stmt query(m_connection, "SELECT name FROM dbcolumns WHERE table_id = ? ORDER BY col");
    query.Bind(1, m_id);
    while (query.Row())
        names.Add(query.Text(0));
    return S_OK;
}

LONG DbTable::getColumnIndex(LPCWSTR name) {
    Stmt query(m_connection, "SELECT col FROM dbcolumns WHERE table_id = ? AND name = ? ORDER BY col");
    query.Bind(1, m_id).BindText(2, name);
    // When two columns share a name the lowest number wins; -1 means there is no such column.
    return query.Row() ? static_cast<LONG>(query.Int(0)) : -1;
}

double DbTable::getColumnWidth(LONG column) {
    Stmt query(m_connection, "SELECT width FROM dbcolumns WHERE table_id = ? AND col = ?");
    return query.Bind(1, m_id).Bind(2, column).Row() ? query.Double(0) : 0;
}

double DbTable::getRowHeight(LONG row) {
    LONGLONG rowId = 0;
    // The position is turned into an id first, since heights and cells are stored by row id. A
    // position outside the table gives height 0.
    if (!RowId(row, rowId))
        return 0;
    Stmt query(m_connection, "SELECT height FROM dbrows WHERE id = ?");
    return query.Bind(1, rowId).Row() ? query.Double(0) : 0;
}

bool DbTable::RowId(LONG row, LONGLONG& id) {
    if (row < 0)
        return false;
    // Positions count from zero in the order of ids: with rows 5, 9 and 12, position 1 skips one
    // row and gives 9. After row 5 is deleted the same position gives 12, so a position must not
    // be kept across edits; getRowKey gives a lasting handle.
    Stmt query(m_connection, "SELECT id FROM dbrows WHERE table_id = ? ORDER BY id LIMIT 1 OFFSET ?");
    if (!query.Bind(1, m_id).Bind(2, row).Row())
        return false;
    id = query.Int(0);
    return true;
}

char DbTable::ColumnType(LONG column) {
    Stmt query(m_connection, "SELECT type FROM dbcolumns WHERE table_id = ? AND col = ?");
    if (!query.Bind(1, m_id).Bind(2, column).Row())
        return 0;
    const TrmStringW type = query.Text(0);
    // Any type other than N counts as text, which leaves 0 to mean that the column is not there.
    return type == u"N" ? 'N' : 'T';
}

double DbTable::getNumber(LONG row, LONG column) {
    LONGLONG rowId = 0;
    if (!RowId(row, rowId))
        return 0;
    Stmt query(m_connection, "SELECT value FROM dbcells WHERE row_id = ? AND col = ?");
    // A cell never filled reads as 0, just as a missing row does, so a caller who must tell these
    // from a stored zero has to use getText.
    return query.Bind(1, rowId).Bind(2, column).Row() ? query.Double(0) : 0;
}

// The shortest text that reads back as the same double.
static TrmStringW NumberText(double value) {
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308,
    // so the conversion cannot run out of room and its error code needs no check.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    TrmStringW text;
    // The characters written are plain ASCII, so each can be widened by itself.
    for (const char* c = buffer; c != result.ptr; ++c)
        text += static_cast<WCHAR>(*c);
    return text;
}

HRESULT DbTable::getText(LONG row, LONG column, TrmStringW& text) {
    text.Empty();
    LONGLONG rowId = 0;
    // A wrong position or column is an error, while an empty cell of a valid one is S_OK with
    // empty text.
    if (!RowId(row, rowId) || !ColumnType(column))
        return E_INVALIDARG;
    Stmt query(m_connection, "SELECT value, typeof(value) FROM dbcells WHERE row_id = ? AND col = ?");
    if (!query.Bind(1, rowId).Bind(2, column).Row() || query.IsNull(0))
        return S_OK;
    const TrmStringW type = query.Text(1);
    // The type of the stored value decides here, not the type of the column. A stored number 2.0
    // becomes "2" and 0.1 becomes "0.1".
    text = type == u"text" ? query.Text(0) : NumberText(query.Double(0));
    return S_OK;
}

// The change of the table's elements' stamps that goes with every edit, then the edit stored.
bool DbTable::TouchAndCommit(Change& change) {
    // The stamps are raised inside the caller's change, before the commit, so that no edit is
    // stored with the old stamp. A table that no element uses changes no row here, which still
    // counts as success.
    return Stmt(m_connection, "UPDATE elements SET stamp = stamp + 1 WHERE table_id = ?").Bind(1, m_id).Run() &&
           change.Commit();
}

HRESULT DbTable::setValue(LONG row, LONG column, double number, LPCWSTR text) {
    // Begun before the position is looked up: under the write lock no other session can remove or
    // add rows between finding the id and writing to it.
    Change change(m_connection);
    if (!change.Begun())
        return E_FAIL;
    LONGLONG rowId = 0;
    const char type = ColumnType(column);
    if (!RowId(row, rowId) || !type)
        return E_INVALIDARG;
    // One statement serves both an empty cell and a filled one, whose old value is replaced.
    Stmt write(m_connection, "INSERT OR REPLACE INTO dbcells (row_id, col, value) VALUES (?, ?, ?)");
    write.Bind(1, rowId).Bind(2, column);
    // The column's type picks which of the two arguments is stored; the other is ignored.
    if (type == 'N')
        write.BindDouble(3, number);
    else
        write.BindText(3, text);
    return write.Run() && TouchAndCommit(change) ? S_OK : E_FAIL;
}

bool DbTable::appendRow() {
    Change change(m_connection);
    if (!change.Begun() || !isValid())
        return false;
    // The id is taken across the rows of all tables, not just this one. With 420 as the largest id
    // so far, the larger of 1000000000 and 421 is 1000000000, and the next row gets 1000000001.
    // With no rows at all, coalesce turns the null maximum into 0 and the result is the same first
    // id.
    Stmt insert(m_connection, "INSERT INTO dbrows (id, table_id) VALUES ((SELECT max(?1, coalesce(max(id), 0) + 1) FROM dbrows), ?2)");
    if (!insert.Bind(1, kPersonIdsFirst).Bind(2, m_id).Run())
        return false;
    // The id is read before the commit, while the lock still keeps other sessions from adding a
    // larger one.
    if (!TakeAppendedId() || !TouchAndCommit(change))
        return false;
    Log("table " + std::to_string(m_id) + " append row");
    return true;
}

// Called within the change that inserted the row: it holds the file's write lock, so the largest
// id is that row's.
bool DbTable::TakeAppendedId() {
    Stmt inserted(m_connection, "SELECT max(id) FROM dbrows");
    if (!inserted.Row())
        return false;
    m_appended = inserted.Int(0);
    return true;
}

bool DbTable::deleteRow(LONG row) {
    // As in setValue, the lock comes before the look-up; otherwise the position could mean another
    // row by the time of the delete.
    Change change(m_connection);
    LONGLONG rowId = 0;
    if (!change.Begun() || !RowId(row, rowId))
        return false;
    if (!Stmt(m_connection, "DELETE FROM dbrows WHERE id = ?").Bind(1, rowId).Run() || !TouchAndCommit(change))
        return false;
    Log("table " + std::to_string(m_id) + " delete row " + std::to_string(row));
    return true;
}

// A row's key is its id: rows are kept in the order of their ids, and an id is never given to
// another row of the file.
LONGLONG DbTable::getRowKey(LONG row) {
    LONGLONG id = 0;
    // Zero stands for no row, and findRowKey turns it away along with negative keys.
    return RowId(row, id) ? id : 0;
}

LONG DbTable::findRowKey(LONGLONG key) {
    if (key <= 0)
        return -1;
    Stmt owner(m_connection, "SELECT 1 FROM dbrows WHERE id = ? AND table_id = ?");
    // No row has two meanings here: the key is not in this table (-1), or the file could not be
    // read (kDbRowUnread). A caller must not take the second for a deleted row.
    if (!owner.Bind(1, key).Bind(2, m_id).Row())
        return owner.Failed() ? kDbRowUnread : -1;
    Stmt before(m_connection, "SELECT count(*) FROM dbrows WHERE table_id = ? AND id < ?");
    // The position is the number of rows with a smaller id: with rows 5, 9 and 12, key 9 has one
    // before it and gives 1, the position from which getRowKey gives 9.
    return before.Bind(1, m_id).Bind(2, key).Row() ? static_cast<LONG>(before.Int(0)) : kDbRowUnread;
}

}  // namespace

IDBTable* MakeTable(const ConnectionPtr& connection, LONG id) {
    // Zero is the table id of an element without a table, so it needs no query.
    if (id == 0)
        return nullptr;
    Stmt query(connection, "SELECT 1 FROM dbtables WHERE id = ?");
    if (!query.Bind(1, id).Row())
        return nullptr;
    return new DbTable(connection, id);
}

LONG CopyTable(const ConnectionPtr& connection, LONG tableId) {
    // Header, columns, rows and cells are copied in one change, which joins the caller's if one is
    // open.
    Change change(connection);
    if (!change.Begun() ||
        !Stmt(connection, "INSERT INTO dbtables (id, name) SELECT (SELECT max(?1, coalesce(max(id), 0) + 1) FROM dbtables), name "
                  "FROM dbtables WHERE id = ?2")
             .Bind(1, kPersonIdsFirst)
             .Bind(2, tableId)
             .Run())
        return 0;
    const LONG copy = static_cast<LONG>(sqlite3_last_insert_rowid(connection->Handle()));
    bool copied = Stmt(connection,
                       "INSERT INTO dbcolumns (table_id, col, name, type, width) "
                       "SELECT ?, col, name, type, width FROM dbcolumns WHERE table_id = ?")
                      .Bind(1, copy)
                      .Bind(2, tableId)
                      .Run();
    // Read in the order of ids, so that the growing new ids keep the row order: rows 3 and 7 may
    // become 1000000000 and 1000000001. The new rows go into the same SQL table while this query
    // runs, but under the copy's table id, so the query does not return them.
    Stmt rows(connection, "SELECT id, height FROM dbrows WHERE table_id = ? ORDER BY id");
    rows.Bind(1, tableId);
    while (copied && rows.Row()) {
        copied = Stmt(connection, "INSERT INTO dbrows (id, table_id, height) VALUES ((SELECT max(?1, coalesce(max(id), 0) + 1) FROM dbrows), ?2, ?3)")
                     .Bind(1, kPersonIdsFirst)
                     .Bind(2, copy)
                     .BindDouble(3, rows.Double(1))
                     .Run();
        // Taken before the cells are inserted, as those inserts may move the last row id on. If
        // the row insert failed this is an older id, and the test of `copied` below keeps it from
        // being used.
        const LONGLONG newRow = sqlite3_last_insert_rowid(connection->Handle());
        copied = copied && Stmt(connection, "INSERT INTO dbcells (row_id, col, value) SELECT ?, col, value FROM dbcells WHERE row_id = ?")
                               .Bind(1, newRow)
                               .Bind(2, rows.Int(0))
                               .Run();
    }
    return copied && change.Commit() ? copy : 0;
}

}  // namespace trm::db
