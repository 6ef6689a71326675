// Elements of the platform database and lists of them.
#include <cstring>

#include "dbinternal.h"

namespace trm::db {
namespace {

// Keys the database gives to new elements: the doubles between these two, in bit order.
const LONGLONG kFreshKeysFirst = KeyBits(2.0e13);
const LONGLONG kFreshKeysEnd = KeyBits(3.0e13);

// Adding 1 to the bits of a positive double gives the next larger double. Near 2.0e13 that step is
// 1/256, so the key after 20000000000000 is 20000000000000.00390625. Ids outside the range have no
// effect on the result.
LONGLONG FreshKey(const ConnectionPtr& connection) {
    Stmt query(connection, "SELECT max(id) FROM elements WHERE id >= ? AND id < ?");
    query.Bind(1, kFreshKeysFirst).Bind(2, kFreshKeysEnd);
    // An aggregate without GROUP BY yields one row even when nothing matches, so the NULL test is
    // what detects an empty range.
    if (!query.Row() || query.IsNull(0))
        return kFreshKeysFirst;
    return query.Int(0) + 1;
}

// Places a new element behind its siblings: those under the same parent, or else those of the same
// node. Positions 1, 2 and 5 give 6, and an empty set gives 1. Gaps are not refilled.
LONGLONG NextPosition(const ConnectionPtr& connection, const ElementRecord& record) {
    Stmt query(connection, record.hasParent ? "SELECT coalesce(max(position), 0) + 1 FROM elements WHERE parent = ?"
                                            : "SELECT coalesce(max(position), 0) + 1 FROM elements WHERE node_id = ?");
    if (record.hasParent)
        query.Bind(1, record.parent);
    else
        query.Bind(1, record.nodeId);
    return query.Row() ? query.Int(0) : 1;
}

void BindOptional(Stmt& stmt, int index, bool present, LONGLONG value) {
    if (present)
        stmt.Bind(index, value);
    else
        stmt.BindNull(index);
}

// Writes id, stored and stamp into the record before the surrounding change is committed, so it
// relies on StoreElement to restore the record if the commit fails. An id that is already set is
// kept.
HRESULT InsertElement(const ConnectionPtr& connection, ElementRecord& record) {
    if (record.id == 0)
        record.id = FreshKey(connection);
    Stmt insert(connection,
                "INSERT INTO elements (id, node_id, parent, position, name, text2, text3, kind, class_name, value, "
                "script, picture, table_id, stamp) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)");
    insert.Bind(1, record.id);
    BindOptional(insert, 2, record.nodeId != 0, record.nodeId);
    BindOptional(insert, 3, record.hasParent, record.parent);
    insert.Bind(4, NextPosition(connection, record));
    insert.BindText(5, record.texts[0]).BindText(6, record.texts[1]).BindText(7, record.texts[2]);
    insert.Bind(8, record.kind).BindText(9, record.className).BindText(10, record.value).BindText(11, record.script);
    if (record.picture.empty())
        insert.BindNull(12);
    else
        insert.BindBlob(12, record.picture.data(), static_cast<int>(record.picture.size()));
    BindOptional(insert, 13, record.tableId != 0, record.tableId);
    if (!insert.Run())
        return E_FAIL;
    record.stored = true;
    record.stamp = 1;
    return S_OK;
}

// Writes the node, the three texts, the kind and the value. Parent, position, class name, script,
// picture and table keep what the insert gave them, even if the record in hand differs.
HRESULT UpdateElement(const ConnectionPtr& connection, ElementRecord& record) {
    Stmt update(connection,
                "UPDATE elements SET node_id = ?, name = ?, text2 = ?, text3 = ?, kind = ?, value = ?, "
                "stamp = stamp + 1 WHERE id = ?");
    BindOptional(update, 1, record.nodeId != 0, record.nodeId);
    update.BindText(2, record.texts[0]).BindText(3, record.texts[1]).BindText(4, record.texts[2]);
    update.Bind(5, record.kind).BindText(6, record.value).Bind(7, record.id);
    // An UPDATE that matches no row still succeeds in SQLite, so the change count is what shows
    // that the element is gone.
    if (!update.Run() || sqlite3_changes(connection->Handle()) == 0)
        return E_FAIL;
    // The increment works on the row's stamp, not the record's. If the record holds 3 and the row
    // has reached 5, the new stamp is 6, so it has to be read back.
    Stmt stamp(connection, "SELECT stamp FROM elements WHERE id = ?");
    if (stamp.Bind(1, record.id).Row())
        record.stamp = static_cast<ULONGLONG>(stamp.Int(0));
    return S_OK;
}

}  // namespace

bool LoadElement(const ConnectionPtr& connection, LONGLONG id, ElementRecord& record) {
    Stmt query(connection,
               "SELECT node_id, parent, name, text2, text3, kind, class_name, value, script, picture, table_id, "
               "stamp FROM elements WHERE id = ?");
    if (!query.Bind(1, id).Row())
        return false;
    // Starting from an empty record matters for the picture, which is assigned below only when the
    // row has one. An old picture would otherwise survive the load.
    record = ElementRecord();
    record.id = id;
    record.stored = true;
    record.nodeId = static_cast<LONG>(query.Int(0));
    record.hasParent = !query.IsNull(1);
    record.parent = query.Int(1);
    for (int i = 0; i < 3; ++i)
        record.texts[i] = query.Text(2 + i);
    record.kind = static_cast<LONG>(query.Int(5));
    record.className = query.Text(6);
    record.value = query.Text(7);
    record.script = query.Text(8);
    int size = 0;
    if (const void* bytes = query.Blob(9, size); bytes && size > 0)
        record.picture.assign(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
    record.tableId = static_cast<LONG>(query.Int(10));
    record.stamp = static_cast<ULONGLONG>(query.Int(11));
    return true;
}

// The record as it was, when a store that changed it in hand was not stored.
HRESULT StoreElement(const ConnectionPtr& connection, ElementRecord& record) {
    // A new element needs either the filled flag or a parent. Records from newChild pass through
    // their parent.
    if (!record.stored && !record.filled && !record.hasParent)
        return E_INVALIDARG;
    if (record.nodeId != 0 && !NodeExists(connection, record.nodeId))
        return E_INVALIDARG;
    // InsertElement may already have set an id and the stored flag when the commit fails. Putting
    // the copy back makes the next attempt insert again instead of updating a row that does not
    // exist.
    const ElementRecord before = record;
    Change change(connection);
    HRESULT result = !change.Begun() ? E_FAIL
                     : record.stored ? UpdateElement(connection, record)
                                     : InsertElement(connection, record);
    if (SUCCEEDED(result) && !change.Commit())
        result = E_FAIL;
    if (FAILED(result)) {
        record = before;
        return result;
    }
    Log("store " + KeyText(KeyValue(record.id)));
    return result;
}

// The table cleanup leaves NULLs out of its subselect because NOT IN is never true against a set
// containing NULL. A single element without a table would otherwise keep every unused table alive.
HRESULT DeleteElement(const ConnectionPtr& connection, LONGLONG id) {
    Change change(connection);
    if (!change.Begun() || !Stmt(connection, "DELETE FROM elements WHERE id = ?").Bind(1, id).Run())
        return E_FAIL;
    // Has to be read before the second DELETE, which replaces the count.
    if (sqlite3_changes(connection->Handle()) == 0)
        return E_FAIL;
    // Tables belong to their elements: those no element holds any more go with them.
    if (!Stmt(connection, "DELETE FROM dbtables WHERE id NOT IN (SELECT table_id FROM elements WHERE table_id IS NOT NULL)")
             .Run() ||
        !change.Commit())
        return E_FAIL;
    Log("delete " + KeyText(KeyValue(id)));
    return S_OK;
}

IDBElement* MakeElement(const ConnectionPtr& connection, LONGLONG id) {
    ElementRecord record;
    if (!LoadElement(connection, id, record))
        return nullptr;
    return new DbElement(connection, std::move(record));
}

// ---------------------------------------------------------------------------------------------
// DbElement

double DbElement::getKey() {
    // An element that is new or erased reports 0.0, even if its record still holds an id.
    return m_record.stored ? KeyValue(m_record.id) : 0.0;
}

double DbElement::getId() {
    return getKey();
}

HRESULT DbElement::getName(TrmStringW& name) {
    name = m_record.texts[0];
    return S_OK;
}

// Like the other setters, this changes only the record in hand. The database sees it on commit.
HRESULT DbElement::setName(LPCWSTR name) {
    m_record.texts[0] = name;
    return S_OK;
}

HRESULT DbElement::getText(LONG index, TrmStringW& text) {
    text.Empty();
    if (index < 0 || index > 2)
        return E_INVALIDARG;
    text = m_record.texts[index];
    return S_OK;
}

// The stored bytes are two INT dimensions followed by one DWORD per pixel, so a 2 by 3 picture
// takes 8 + 24 = 32 bytes. No stored picture is a success with an empty image.
HRESULT DbElement::getPicture(VxImage& picture) {
    picture.clear();
    const std::string& bytes = m_record.picture;
    if (bytes.empty())
        return S_OK;
    INT size[2] = {};
    if (bytes.size() < sizeof size)
        return E_FAIL;
    std::memcpy(size, bytes.data(), sizeof size);
    const std::size_t count = static_cast<std::size_t>(size[0]) * static_cast<std::size_t>(size[1]);
    // Negative dimensions turn into huge counts in the casts above, so they are rejected here
    // before the count sizes the pixel buffer.
    if (size[0] <= 0 || size[1] <= 0 || bytes.size() != sizeof size + count * sizeof(DWORD))
        return E_FAIL;
    std::vector<DWORD> pixels(count);
    std::memcpy(pixels.data(), bytes.data() + sizeof size, count * sizeof(DWORD));
    return picture.setPixels(size[0], size[1], pixels.data()) ? S_OK : E_FAIL;
}

IDBTable* DbElement::getTable(LONG, LONG, LONG) {
    return MakeTable(m_connection, m_record.tableId);
}

// The list is a snapshot of the child ids, with rowid settling equal positions. An element that is
// not stored has no children to look up.
IDBElementList* DbElement::getChildList(LONG, LONG) {
    if (!m_record.stored)
        return nullptr;
    std::vector<LONGLONG> ids;
    Stmt query(m_connection, "SELECT id FROM elements WHERE parent = ? ORDER BY position, rowid");
    query.Bind(1, m_record.id);
    while (query.Row())
        ids.push_back(query.Int(0));
    return new DbElementList(m_connection, std::move(ids), true, m_record.id);
}

HRESULT DbElement::setKind(LONG kind) {
    m_record.kind = kind;
    return S_OK;
}

HRESULT DbElement::getClassName(TrmStringW& name) {
    name = m_record.className;
    return S_OK;
}

HRESULT DbElement::getValueText(TrmStringW& text) {
    text = m_record.value;
    return S_OK;
}

HRESULT DbElement::setValueText(LPCWSTR text) {
    m_record.value = text;
    return S_OK;
}

HRESULT DbElement::getScript(TrmStringW& script) {
    script = m_record.script;
    return S_OK;
}

HRESULT DbElement::fillRequest(PipeCommandStateBase& request) {
    request.key = getKey();
    return S_OK;
}

HRESULT DbElement::commit() {
    return StoreElement(m_connection, m_record);
}

// The record keeps its id and contents, so a later commit that passes the checks in StoreElement
// inserts the element again under the same key.
HRESULT DbElement::erase() {
    if (!m_record.stored)
        return E_FAIL;
    const HRESULT result = DeleteElement(m_connection, m_record.id);
    if (SUCCEEDED(result))
        m_record.stored = false;
    return result;
}

// ---------------------------------------------------------------------------------------------
// DbElementList

LONG DbElementList::getCount() {
    return static_cast<LONG>(m_ids.size());
}

// Loads the element afresh on each call. The result is also null when the element was deleted
// after the list was made, so an index below getCount can still give nothing.
IDBElement* DbElementList::getAt(LONG index) {
    if (index < 0 || index >= getCount())
        return nullptr;
    return MakeElement(m_connection, m_ids[static_cast<std::size_t>(index)]);
}

// The new element is neither in the database nor in this list. Committing it stores it as the last
// child, and a list fetched afterwards will include it.
IDBElement* DbElementList::newChild() {
    if (!m_hasOwner)
        return nullptr;
    ElementRecord record;
    record.hasParent = true;
    record.parent = m_owner;
    return new DbElement(m_connection, std::move(record));
}

}  // namespace trm::db
