// `gpTmTransManager` and the undo group. Each call is logged under the source "trans".
// A transaction and an undo group watch the document that was active when they opened: each
// object is kept as it was before its first change (created, erased or changed: its data,
// parameters, links and placement), and so are the document's items, properties and values.
// An aborted transaction and an undo group cancelled with undo put the document back as it was
// then; ended, the changes stay. Transactions nest: each level rolls back to its own start.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tmtyp/objbase.h"
#include "win/types.h"

class ITmDocument;
struct TmUndoSnapshot;

inline constexpr IID IID_ITmIface00000013 = trmMakeClassId(0x13, 0x0001);

class ITmTransManager {
public:
    virtual ~ITmTransManager();
    virtual HRESULT startTransaction();
    // S_FALSE when no transaction is open.
    virtual HRESULT endTransaction();
    virtual HRESULT abortTransaction();

    // Open transactions (stand-in).
    INT depth() const { return static_cast<INT>(m_open.size()); }
    // Forgets every open transaction, changes kept, and the host's last command.
    void reset();

    // The host's undo of its last command (stand-in). The host marks where each command that
    // may change the active document begins and ends; undoCommand puts that document back as it
    // was before the last one (objects made by it go, those it changed or erased come back),
    // once: S_FALSE when there is nothing to undo. A closed document's command is forgotten.
    HRESULT beginCommand();
    HRESULT endCommand();
    HRESULT undoCommand();
    // Whether undoCommand has a command to undo.
    bool canUndo() const { return m_command != nullptr; }
    void forgetCommandOf(ITmDocument* document);
    // A command that failed and was rolled back is no step of the undo: the one before it is
    // the last command again. Commands begun so far tell the host whether the one it ran began.
    void discardCommand();
    INT commandsBegun() const { return m_begun; }
    // Whether the last command, ended, left its document as the file would hold it before: one
    // that changed nothing is no step of the undo. Costs what the command touched.
    bool commandChangedNothing() const;
    // Between beginCommand and endCommand: what happens now belongs to that command.
    bool commandOpen() const { return m_commandOpen; }

private:
    // One per open transaction, innermost last; null where no document was active.
    std::vector<TmUndoSnapshot*> m_open;
    // The document as it was before the host's last command; null when there is none.
    TmUndoSnapshot* m_command = nullptr;
    // The command before it, while the last one may yet be discarded.
    TmUndoSnapshot* m_before = nullptr;
    // The notification lines listed when the last command began.
    std::vector<ULONGLONG> m_linesAtBegin;
    INT m_begun = 0;
    bool m_commandOpen = false;
};

extern ITmTransManager* gpTmTransManager;

// The undo group, class and interface {00000013-0001}, made through the object manager: it
// brackets the document changes of one command.
class ITmIface00000013 : public ITmObject {
public:
    static constexpr IID kIid = IID_ITmIface00000013;

    ~ITmIface00000013() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const CLSID* getClassID() override;

    // E_UNEXPECTED when begun already.
    virtual HRESULT begin();
    // Closes the group; with `undo` its changes are to be undone.
    virtual HRESULT cancel(bool undo);
    virtual HRESULT end();

    bool isOpen() const { return m_open; }

private:
    HRESULT Close(const char* how);

    bool m_open = false;
    TmUndoSnapshot* m_snapshot = nullptr;
};
