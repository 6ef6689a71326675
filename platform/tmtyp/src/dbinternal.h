// Inner pieces of the platform database shared by its source files: the connection, statements
// with bound parameters, the element record and the object classes.
#pragma once

#include <sqlite3.h>

#include <bit>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "tmtyp/database.h"

namespace trm::db {

// Keys are stored as the 64-bit pattern of their double.
inline LONGLONG KeyBits(double key) {
    return std::bit_cast<LONGLONG>(key);
}
inline double KeyValue(LONGLONG bits) {
    return std::bit_cast<double>(bits);
}

void Log(const std::string& text);
std::string KeyText(double key);  // the 64-bit pattern in hexadecimal, as the log shows keys

// The person's own folders' rows, tables and table rows take ids from here on; the seed's stay
// below, so that a newer seed's rows never find their ids taken. Table ids are 32-bit.
inline constexpr LONGLONG kPersonIdsFirst = 1000000000;
// How long a change or a read waits for another session's hold on the same file to end.
inline constexpr int kBusyWaitMs = 5000;

// One open SQLite database, shared by every object handed out from it.
class Connection {
public:
    explicit Connection(sqlite3* handle) : m_handle(handle) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* Handle() const { return m_handle; }
    // Runs our own SQL text (never outside text).
    bool Exec(const char* sql, std::string* error = nullptr);

    // Where the database is, as the person is told ("in memory" for a private one), and whether
    // it was opened only for reading.
    void Describe(std::string shown, bool readOnly) {
        m_shown = std::move(shown);
        m_readOnly = readOnly;
    }
    const std::string& Shown() const { return m_shown; }
    bool ReadOnly() const { return m_readOnly; }
    // The seed kept in memory in place of a file refused at the start takes no change: each is
    // refused with the file's name and why it was refused (`reason`, in English).
    void StandIn(std::string shown, std::string reason) {
        Describe(std::move(shown), true);
        m_refusedFile = std::move(reason);
    }
    const std::string& RefusedFile() const { return m_refusedFile; }
    // The SQLite code of the last statement that failed to run (SQLITE_OK: none since asked).
    void NoteFailure(int code) { m_failure = code; }
    int TakeFailure() { return std::exchange(m_failure, SQLITE_OK); }
    // A read of an opened file found it held by another session past the wait (`code`, busy or
    // locked) or read it (SQLITE_OK). The person is told once in a command while it stays held,
    // and the reads that follow in that command do not wait again, so that a command does not
    // stall a wait for each of them.
    void NoteRead(int code);
    // Before a statement: a file held off in an earlier command of the person's is waited for
    // again, and told again when still held, so that no command meets it without a word.
    void Resume();
    // The file passed the checks of its opening: reads from now on are the session's.
    void Opened() { m_opened = true; }
    // The last read found the file held by another session (the person was told).
    bool ReadHeld() const { return m_heldOff; }

    // A statement of `sql`, the one of an earlier use when it is idle, so that a text used over
    // and over (a catalogue read asks thousands of times) is compiled once; null when refused.
    sqlite3_stmt* Prepare(const char* sql);
    // Back after its use: reset, without bindings, and kept for the next use of its text.
    void Release(sqlite3_stmt* statement);

private:
    sqlite3* m_handle;
    std::map<std::string, sqlite3_stmt*, std::less<>> m_idle;
    std::string m_shown = "in memory";
    bool m_readOnly = false;
    std::string m_refusedFile;
    int m_failure = SQLITE_OK;
    bool m_opened = false;
    bool m_heldOff = false;
    unsigned m_heldIn = 0;  // the command whose read found the file held
};
using ConnectionPtr = std::shared_ptr<Connection>;

// One change of the database, all of it or nothing: it takes the write lock as it begins
// (waiting up to kBusyWaitMs for another session's change to end), Commit stores it, and it is
// rolled back otherwise. A change begun inside another joins it. A change the file cannot take
// (read-only, held by another session past the wait, a full disk) is refused to the person in
// words, once the lock is let go.
class Change {
public:
    explicit Change(const ConnectionPtr& connection);
    ~Change();
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

    // False when the change could not begin: nothing may be written.
    bool Begun() const { return m_begun; }
    // False (nothing stored) when the change did not begin or could not be stored.
    bool Commit();

private:
    void RollBack();

    Connection* m_connection;
    bool m_outer = false;
    bool m_begun = false;
    bool m_ended = false;
};

// A prepared statement; every value goes in through a bound parameter (1-based).
class Stmt {
public:
    Stmt(const ConnectionPtr& connection, const char* sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    bool Ok() const { return m_stmt != nullptr; }
    Stmt& Bind(int index, LONGLONG value);
    Stmt& BindDouble(int index, double value);
    Stmt& BindText(int index, LPCWSTR text);  // null binds the empty text
    Stmt& BindBlob(int index, const void* data, int size);
    Stmt& BindNull(int index);
    // One step: true while a row is there.
    bool Row();
    // Whether the statement could not be made or its last step failed (the file unread, as
    // another session held it): no row then is no answer.
    bool Failed() const { return m_failed; }
    // Runs to the end: true when it finished without error.
    bool Run();

    LONGLONG Int(int column) const;
    double Double(int column) const;
    TrmStringW Text(int column) const;
    bool IsNull(int column) const;
    const void* Blob(int column, int& size) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
    Connection* m_connection = nullptr;
    bool m_failed = false;
};

// The stored fields of an element.
struct ElementRecord {
    LONGLONG id = 0;
    bool stored = false;  // the row exists (id is valid)
    bool filled = false;  // a new element given contents by copyElement
    LONG nodeId = 0;
    LONGLONG parent = 0;
    bool hasParent = false;
    TrmStringW texts[3];
    LONG kind = 0;
    TrmStringW className;
    TrmStringW value;
    TrmStringW script;
    std::string picture;  // the stored picture bytes
    LONG tableId = 0;
    ULONGLONG stamp = 0;
};

bool LoadElement(const ConnectionPtr& connection, LONGLONG id, ElementRecord& record);
// Writes the record (a new one gets a fresh id and the next position of its owner).
HRESULT StoreElement(const ConnectionPtr& connection, ElementRecord& record);
HRESULT DeleteElement(const ConnectionPtr& connection, LONGLONG id);
// A copy of table `tableId` with its columns, rows and cells; 0 on failure.
LONG CopyTable(const ConnectionPtr& connection, LONG tableId);
bool NodeExists(const ConnectionPtr& connection, LONG id);

// Reference counting shared by the database objects.
template <class... Interfaces>
class Counted : public Interfaces... {
public:
    virtual ~Counted() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid != IID_IUnknown)
            return E_NOINTERFACE;
        *object = Unknown();
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

private:
    template <class First, class... Rest>
    IUnknown* UnknownOf() { return static_cast<First*>(this); }
    IUnknown* Unknown() { return UnknownOf<Interfaces...>(); }

    ULONG m_refs = 1;
};

class DbElement : public Counted<IDBElement> {
public:
    DbElement(ConnectionPtr connection, ElementRecord record)
        : m_connection(std::move(connection)), m_record(std::move(record)) {}

    ElementRecord& Record() { return m_record; }
    const ConnectionPtr& ConnectionOf() const { return m_connection; }

    double getKey() override;
    double getId() override;
    HRESULT getName(TrmStringW& name) override;
    HRESULT setName(LPCWSTR name) override;
    HRESULT getText(LONG index, TrmStringW& text) override;
    HRESULT getPicture(VxImage& picture) override;
    ULONGLONG getStamp() override { return m_record.stamp; }
    IDBTable* getTable(LONG a, LONG b, LONG c) override;
    LONG getTableId() override { return m_record.tableId; }
    LONG getNodeId() override { return m_record.nodeId; }
    IDBElementList* getChildList(LONG level, LONG flags) override;
    LONG getKind() override { return m_record.kind; }
    HRESULT setKind(LONG kind) override;
    HRESULT getClassName(TrmStringW& name) override;
    HRESULT getValueText(TrmStringW& text) override;
    HRESULT setValueText(LPCWSTR text) override;
    HRESULT getScript(TrmStringW& script) override;
    HRESULT fillRequest(PipeCommandStateBase& request) override;
    HRESULT commit() override;
    HRESULT erase() override;

private:
    ConnectionPtr m_connection;
    ElementRecord m_record;
};

// Elements by id, in a fixed order; with an owner, new children can be added.
class DbElementList : public Counted<IDBElementList> {
public:
    DbElementList(ConnectionPtr connection, std::vector<LONGLONG> ids, bool hasOwner = false, LONGLONG owner = 0)
        : m_connection(std::move(connection)), m_ids(std::move(ids)), m_hasOwner(hasOwner), m_owner(owner) {}

    LONG getCount() override;
    IDBElement* getAt(LONG index) override;
    IDBElement* newChild() override;

private:
    ConnectionPtr m_connection;
    std::vector<LONGLONG> m_ids;
    bool m_hasOwner;
    LONGLONG m_owner;
};

class DbNode : public Counted<ITmDbNode> {
public:
    DbNode(ConnectionPtr connection, LONG id, TrmStringW name, TrmStringW caption)
        : m_connection(std::move(connection)), m_id(id), m_name(std::move(name)), m_caption(std::move(caption)) {}

    ITmDbNode* getChild(LPCWSTR name) override;
    LONG getChildCount() override;
    ITmDbNode* getChildAt(LONG index) override;
    HRESULT getName(TrmStringW& name) override;
    HRESULT setName(LPCWSTR name) override;
    HRESULT getCaption(TrmStringW& caption) override;
    LONG getId() override { return m_id; }
    HRESULT update() override;
    IDBElementList* getElements(LPCWSTR filter) override;

private:
    ConnectionPtr m_connection;
    LONG m_id;
    TrmStringW m_name;
    TrmStringW m_caption;
};

// The folder of the first row of `query` (columns id, name, caption); null when there is none.
ITmDbNode* MakeNode(const ConnectionPtr& connection, Stmt& query);
IDBElement* MakeElement(const ConnectionPtr& connection, LONGLONG id);
IDBTable* MakeTable(const ConnectionPtr& connection, LONG id);

}  // namespace trm::db
