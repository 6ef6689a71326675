// Folders of the platform database.
#include "dbinternal.h"

namespace trm::db {

// Reads folders of the database and hands them out as objects that hold the id, name and caption
// the query gave at that moment. MakeNode turns the first row of a query into such an object, so
// its columns must come in that order. Children and elements are looked up anew on each call,
// whereas setName alters the object's own copy, which reaches the database when update is called.
ITmDbNode* MakeNode(const ConnectionPtr& connection, Stmt& query) {
    if (!query.Row())
        return nullptr;
    return new DbNode(connection, static_cast<LONG>(query.Int(0)), query.Text(1), query.Text(2));
}

bool NodeExists(const ConnectionPtr& connection, LONG id) {
    Stmt query(connection, "SELECT 1 FROM nodes WHERE id = ?");
    return query.Bind(1, id).Row();
}

ITmDbNode* DbNode::getChild(LPCWSTR name) {
    Stmt query(m_connection, "SELECT id, name, caption FROM nodes WHERE parent = ? AND name = ? ORDER BY position, id");
    query.Bind(1, m_id).BindText(2, name);
    return MakeNode(m_connection, query);
}

LONG DbNode::getChildCount() {
    Stmt query(m_connection, "SELECT count(*) FROM nodes WHERE parent = ?");
    return query.Bind(1, m_id).Row() ? static_cast<LONG>(query.Int(0)) : 0;
}

ITmDbNode* DbNode::getChildAt(LONG index) {
    // SQLite takes a negative OFFSET as zero, so without this check index -1 would give the first
    // child.
    if (index < 0)
        return nullptr;
    Stmt query(m_connection,
               "SELECT id, name, caption FROM nodes WHERE parent = ? ORDER BY position, id LIMIT 1 OFFSET ?");
    query.Bind(1, m_id).Bind(2, index);
    return MakeNode(m_connection, query);
}

HRESULT DbNode::getName(TrmStringW& name) {
    name = m_name;
    return S_OK;
}

HRESULT DbNode::setName(LPCWSTR name) {
    m_name = name;
    return S_OK;
}

HRESULT DbNode::getCaption(TrmStringW& caption) {
    caption = m_caption;
    return S_OK;
}

HRESULT DbNode::update() {
    Change change(m_connection);
    Stmt write(m_connection, "UPDATE nodes SET name = ? WHERE id = ?");
    // No changed row means the folder is no longer there. Each failure leaves before Commit has
    // stored anything, and the end of `change` rolls the rest back.
    if (!change.Begun() || !write.BindText(1, m_name).Bind(2, m_id).Run() ||
        sqlite3_changes(m_connection->Handle()) == 0 || !change.Commit())
        return E_FAIL;
    Log("update node " + std::to_string(m_id));
    return S_OK;
}

IDBElementList* DbNode::getElements(LPCWSTR filter) {
    Stmt query(m_connection,
               "SELECT id FROM elements WHERE node_id = ? AND (? = '' OR instr(name, ?) > 0) ORDER BY position, rowid");
    // The filter is bound twice: an empty or null one passes each element, any other must occur
    // somewhere in the name, in the same case.
    query.Bind(1, m_id).BindText(2, filter).BindText(3, filter);
    std::vector<LONGLONG> ids;
    while (query.Row())
        ids.push_back(query.Int(0));
    return new DbElementList(m_connection, std::move(ids));
}

}  // namespace trm::db
