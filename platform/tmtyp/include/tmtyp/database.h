// The platform database: the standard-parts catalogue (folders, elements with their size tables,
// pictures and part scripts), the gear material table, the stored styles and the drawing-table
// templates, kept in SQLite: an embedded file for the host, a private in-memory copy for tests.
//
// Model:
// - Folders (`ITmDbNode`) form a tree; each has a 32-bit id, a name and a caption, and holds
//   elements. The catalogue lives under the folder "TRM System".
// - Elements (`IDBElement`) are named by a key, a double compared by its 64-bit pattern (the key
//   is also the element's id). An element has a name, a second and a third text, a kind, a class
//   name, a value text, a part script, a picture, a change stamp (raised by every store), an
//   optional table and child elements (stored styles, standard bends).
// - Tables (`IDBTable`) have numbered columns, each numeric or textual, and rows addressed by
//   position; deleting a row moves the later ones up.
//
// Objects handed out carry one reference for the caller (adopt them, e.g. TObjPtr::Attach) and
// are null when there is nothing to give. Setters of elements and folders change the object in
// hand; `commit`/`storeElement` (elements) and `update` (folders) write it, raising the stamp.
// Table edits are written at once. No text from outside ever becomes part of SQL.
//
// The database object answers both `ITmDatabase` and `IDBBrowser` (a run-time cast reaches
// one from the other). Every call that looks up, chooses or changes something is recorded in
// the event log under the source "database".
//
// Part script of an element (read by the parametric part, which runs it): one statement a line,
// fields separated by blanks:
//   event <handler>                      the part behaviour that answers the script's events
//   number <name> <value>
//   text <name> <text up to the end of the line>
//   point <name> <x> <y> <z>
//   vector <name> <x> <y> <z>
//   workpoint <name> <x> <y> <z> <dx> <dy> <dz>
#pragma once

#include <string>

#include "tmtyp/primitives.h"
#include "utb/trmstring.h"
#include "win/com.h"
#include "win/types.h"
#include "trmtempl.h"

// A database file that SQLite can read but that is damaged or is not a platform database.
#ifndef STG_E_DOCFILECORRUPT
#define STG_E_DOCFILECORRUPT (static_cast<HRESULT>(0x80030109))
#endif
// A platform database written by a newer version of the platform.
#ifndef STG_E_OLDDLL
#define STG_E_OLDDLL (static_cast<HRESULT>(0x80030105))
#endif
// A file that cannot be opened or created.
#ifndef STG_E_FILENOTFOUND
#define STG_E_FILENOTFOUND (static_cast<HRESULT>(0x80030002))
#endif

struct IDBElement;
struct IDBElementList;
struct IDBTable;
struct ITmDbNode;

// Flag of an element look-up that loads the element for building parts; the stand-in gives the
// same element with or without it.
inline constexpr DWORD kDbLoadFull = 0x1000;
// Kind of a drawing-table template.
inline constexpr LONG kDbKindTableTemplate = 601;

// The head of a catalogue choice request: the caller's record begins with it.
struct PipeCommandStateBase {
    INT mode = 0;  // 1: the person picks one element
    INT reserved0 = 0;
    TrmArray<LONG> values;
    INT count = 0;  // most elements offered; 0 or less: all
    INT reserved1 = 0;
    double key = 0;  // element the choice starts at (its folder is offered); 0: the whole catalogue
    LONGLONG reserved[3] = {};
};

struct ITmDatabase : IUnknown {
    // The element of `key` (compared by its 64-bit pattern). `reserved` is 0; `flags` 0 or
    // kDbLoadFull.
    virtual IDBElement* getElement(LONG reserved, double key, DWORD flags) = 0;
    // The person picks one catalogue element (a menu through the user driver); null when the
    // choice was cancelled or nothing can be offered.
    virtual IDBElement* selectElement(PipeCommandStateBase& request) = 0;
    // The same choice giving the list of chosen elements (one element, or empty when cancelled).
    virtual IDBElementList* chooseElements(PipeCommandStateBase& request) = 0;
    // The element browser opened at the folder of `start` (every catalogue element without
    // one); the picked element or null.
    virtual IDBElement* browseElements(IDBElement* start) = 0;

    // The folder of that name at the top of the tree.
    virtual ITmDbNode* openNode(LPCWSTR name) = 0;
    virtual ITmDbNode* getNode(LONG id) = 0;
    virtual IDBTable* getTable(LONG id) = 0;

    // A new element, not yet in the database and not valid until filled by copyElement.
    virtual IDBElement* newElement() = 0;
    // Fills `target` with the texts, kind, class, value, script and picture of `source`, and
    // with a copy of `table` (the source's table) when one is given.
    virtual HRESULT copyElement(IDBElement* target, IDBElement* source, IDBTable* table) = 0;
    // True for an element that is stored or has been filled.
    virtual bool isElementValid(IDBElement* element) = 0;
    // Puts the element into folder `nodeId` at its next store.
    virtual HRESULT setNodeId(IDBElement* element, LONG nodeId) = 0;
    // Writes the element; a new one gets a fresh key. E_INVALIDARG for an element that is not
    // valid or whose folder does not exist.
    virtual HRESULT storeElement(IDBElement* element) = 0;
    // Deletes the element of `key` with its children and its own table; E_FAIL when there is none.
    virtual HRESULT deleteElement(double key) = 0;

    // The name of the element whose id is `id`; E_FAIL (and an empty name) when there is none.
    virtual HRESULT getName(double id, TrmStringW& name) = 0;
    // The person picks among the elements of `kind` (option 1: one element). The ids and names
    // of the chosen ones; S_FALSE with empty lists when cancelled or none exists.
    virtual HRESULT selectObjects(LONG kind, LONG option, TrmArray<double>& ids, TrmArray<TrmStringW>& names) = 0;
    // True while the file could not be read because another session holds it (the person has
    // been told so): an element not found meanwhile may be there still.
    virtual bool isReadHeld() = 0;

protected:
    ~ITmDatabase() = default;
};

// The catalogue browser's view of the database object.
struct IDBBrowser : IUnknown {
    // The folder of that name at the top of the tree.
    virtual ITmDbNode* getFolder(LPCWSTR name) = 0;
    // As ITmDatabase::getElement; the catalogue calls it (0, id, 0).
    virtual IDBElement* getElement(LONG reserved, double id, DWORD flags) = 0;

protected:
    ~IDBBrowser() = default;
};

struct ITmDbNode : IUnknown {
    virtual ITmDbNode* getChild(LPCWSTR name) = 0;
    virtual LONG getChildCount() = 0;
    virtual ITmDbNode* getChildAt(LONG index) = 0;
    virtual HRESULT getName(TrmStringW& name) = 0;
    virtual HRESULT setName(LPCWSTR name) = 0;
    virtual HRESULT getCaption(TrmStringW& caption) = 0;
    virtual LONG getId() = 0;
    // Writes the name set; E_FAIL when the folder is gone.
    virtual HRESULT update() = 0;
    // The folder's elements in order; an empty or null filter gives all, another text the
    // elements whose name contains it.
    virtual IDBElementList* getElements(LPCWSTR filter) = 0;

protected:
    ~ITmDbNode() = default;
};

struct IDBElement : IUnknown {
    // The key (= the id) as a double; 0 for a new element not yet stored.
    virtual double getKey() = 0;
    virtual double getId() = 0;
    virtual HRESULT getName(TrmStringW& name) = 0;
    virtual HRESULT setName(LPCWSTR name) = 0;
    // Text 0 is the name, 1 the second text (the designation), 2 the third (a description).
    virtual HRESULT getText(LONG index, TrmStringW& text) = 0;
    virtual HRESULT getPicture(VxImage& picture) = 0;
    virtual ULONGLONG getStamp() = 0;
    // The element's table (sizes, materials, template cells) for three zero arguments.
    virtual IDBTable* getTable(LONG a, LONG b, LONG c) = 0;
    // The id of that table; 0 without one.
    virtual LONG getTableId() = 0;
    // The folder holding the element; 0 for none.
    virtual LONG getNodeId() = 0;
    // The children, called (-1, 0). New children are made through the list.
    virtual IDBElementList* getChildList(LONG level, LONG flags) = 0;
    virtual LONG getKind() = 0;
    virtual HRESULT setKind(LONG kind) = 0;
    virtual HRESULT getClassName(TrmStringW& name) = 0;
    virtual HRESULT getValueText(TrmStringW& text) = 0;
    virtual HRESULT setValueText(LPCWSTR text) = 0;
    virtual HRESULT getScript(TrmStringW& script) = 0;
    // Makes `request` start at this element.
    virtual HRESULT fillRequest(PipeCommandStateBase& request) = 0;
    // Writes the element (as ITmDatabase::storeElement).
    virtual HRESULT commit() = 0;
    // Deletes the element with its children and its own table.
    virtual HRESULT erase() = 0;

protected:
    ~IDBElement() = default;
};

// A list of elements: the children of an element, a folder's elements, a choice.
struct IDBElementList : IUnknown {
    virtual LONG getCount() = 0;
    virtual IDBElement* getAt(LONG index) = 0;
    // A new child of the list's owner, stored at its commit; null for a list without an owner.
    virtual IDBElement* newChild() = 0;

protected:
    ~IDBElementList() = default;
};

// IDBTable::findRowKey: the row could not be looked for, as the file could not be read; it
// may be there still.
inline constexpr LONG kDbRowUnread = -2;

struct IDBTable : IUnknown {
    // True while the table exists in the database.
    virtual bool isValid() = 0;
    // Framing of a user's work on the table (both recorded; the table works without them).
    virtual HRESULT open(LONG a, LONG b, LONG c) = 0;
    virtual HRESULT close() = 0;
    virtual LONG getId() = 0;
    virtual LONG getRowCount() = 0;
    virtual LONG getColumnCount() = 0;
    // True when the table holds rows.
    virtual bool hasSizeRows() = 0;
    virtual HRESULT getColumnNames(TrmArray<TrmStringW>& names) = 0;
    // -1 when no column has that name (case-sensitive).
    virtual LONG getColumnIndex(LPCWSTR name) = 0;
    virtual double getColumnWidth(LONG column) = 0;
    virtual double getRowHeight(LONG row) = 0;
    // The cell as a number (a text cell reads as its leading number); 0 outside the table.
    virtual double getNumber(LONG row, LONG column) = 0;
    // The cell as text (a number in its shortest exact form); E_INVALIDARG outside the table.
    virtual HRESULT getText(LONG row, LONG column, TrmStringW& text) = 0;
    // A numeric column takes `number`, a text column `text` (null: empty).
    virtual HRESULT setValue(LONG row, LONG column, double number, LPCWSTR text) = 0;
    virtual bool appendRow() = 0;
    // The lasting key of the row this table appended last; 0 before it appended one. Another
    // session may append a row at the same time, so the new row is not always the last one.
    virtual LONGLONG getAppendedRowKey() = 0;
    virtual bool deleteRow(LONG row) = 0;
    // The lasting key of the row at `row`: it stays that row's while rows before it are added or
    // deleted, by this session or by another on the same file; 0 outside the table.
    virtual LONGLONG getRowKey(LONG row) = 0;
    // The row that holds `key` now; -1 once that row was deleted, or for a key of no row here;
    // kDbRowUnread when the file could not be read (the person is told so by the database).
    virtual LONG findRowKey(LONGLONG key) = 0;

protected:
    ~IDBTable() = default;
};

// Opens the platform database file `path` (a Windows or POSIX path); a file that does not exist
// is created with the seed contents. Refuses, with the reason in `error` and the event log:
// a file that cannot be opened or created (STG_E_FILENOTFOUND), a damaged file or one that is
// not a platform database (STG_E_DOCFILECORRUPT), one of a newer version (STG_E_OLDDLL), one
// another session kept busy past the wait (STG_E_LOCKVIOLATION). A file that cannot be written
// (nor its folder) is opened for reading only: S_FALSE, and every change is refused, the
// person told in words.
//
// Changes wait a few seconds for another session's change to the same file to end; each
// store, table edit or deletion is one transaction, all of it or nothing. The person's tables
// and table rows take ids apart from the seed's, so that a newer seed's rows are always added.
HRESULT trmOpenDatabase(LPCWSTR path, ITmDatabase** database, TrmStringW* error = nullptr);
// A command of the person's begins: a database another session held off in an earlier
// command is waited for again and, when still held, the person told again.
void trmDatabaseCommandBegins();
// A private database in memory holding the seed contents.
HRESULT trmOpenMemoryDatabase(ITmDatabase** database, TrmStringW* error = nullptr);

// The database the host context hands out: after each platform reset a fresh in-memory seeded
// database, made on first use. Setting null makes the platform have no database until the
// next set or reset. The result carries a reference for the caller.
ITmDatabase* trmPlatformDatabase();
void trmSetPlatformDatabase(ITmDatabase* database);

// The person's own platform database, kept in the settings folder (trm::SettingsFolder()): made
// from the seed the first time, opened afterwards, and given the rows the project's seed gained
// since. trmhost works on it; tests keep the seed in memory. A file that is refused (damaged, of
// another program, of a newer version) is left as it is, with the reason in `error`, and the
// platform keeps the seed in memory. S_FALSE: the file is used for reading only.
constexpr const char* kTrmSettingsDatabaseName = "platform.db";
std::string trmSettingsDatabasePath();
HRESULT trmUseSettingsDatabase(TrmStringW* error = nullptr);

namespace trm {

// Test hook, cleared by ResetPlatform: database files opened from now on wait `milliseconds`
// (more than 0) for another session's hold instead of the product's few seconds, so that a test
// of a hold kept past the wait does not sit through it. The words that tell of such a hold keep
// the product's wait: they are what a person meets.
void SetDatabaseBusyWait(int milliseconds);

}  // namespace trm
