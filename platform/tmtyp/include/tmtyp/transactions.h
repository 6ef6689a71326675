// `gpTmTransManager` and the undo group: recording stand-ins. Each call is logged under the
// source "trans". Transactions undo nothing; an undo group cancelled with undo puts the objects
// of the document that was active at its beginning back as they were then.
#pragma once

#include "tmtyp/objbase.h"

class ITmDocument;
struct TmUndoSnapshot;

inline constexpr IID IID_ITmIface00000013 = trmMakeClassId(0x13, 0x0001);

class ITmTransManager {
public:
    virtual ~ITmTransManager() = default;
    virtual HRESULT startTransaction();
    // S_FALSE when no transaction is open.
    virtual HRESULT endTransaction();
    virtual HRESULT abortTransaction();

    // Open transactions (stand-in).
    INT depth() const { return m_depth; }
    void reset() { m_depth = 0; }

private:
    INT m_depth = 0;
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
    ITmDocument* m_document = nullptr;
    TmUndoSnapshot* m_snapshot = nullptr;
};
