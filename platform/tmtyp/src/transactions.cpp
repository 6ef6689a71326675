// Transactions and undo groups, recorded.
#include "tmtyp/transactions.h"

#include <string>

#include "tmtyp/objmanager.h"
#include "win/eventlog.h"

namespace {

ITmTransManager gTransManager;

void Log(const std::string& text) {
    trm::LogEvent("trans", text);
}

HRESULT CreateUndoGroup(ITmObject** out) {
    *out = new ITmIface00000013;
    return S_OK;
}

const bool gRegistered = [] {
    trm::AddResetHook([] {
        gTransManager.reset();
        gpTmTransManager = &gTransManager;
    });
    trm::RegisterPlatformClass(IID_ITmIface00000013, CreateUndoGroup, u"Undo group");
    return true;
}();

}  // namespace

ITmTransManager* gpTmTransManager = &gTransManager;

HRESULT ITmTransManager::startTransaction() {
    ++m_depth;
    Log("startTransaction " + std::to_string(m_depth));
    return S_OK;
}

HRESULT ITmTransManager::endTransaction() {
    Log("endTransaction " + std::to_string(m_depth));
    if (m_depth == 0)
        return S_FALSE;
    --m_depth;
    return S_OK;
}

HRESULT ITmTransManager::abortTransaction() {
    Log("abortTransaction " + std::to_string(m_depth));
    if (m_depth == 0)
        return S_FALSE;
    --m_depth;
    return S_OK;
}

HRESULT ITmIface00000013::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_ITmIface00000013) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return ITmObject::QueryInterface(iid, object);
}

const CLSID* ITmIface00000013::getClassID() {
    return &kIid;
}

HRESULT ITmIface00000013::begin() {
    Log("undo begin");
    if (m_open)
        return E_UNEXPECTED;
    m_open = true;
    return S_OK;
}

HRESULT ITmIface00000013::cancel(bool undo) {
    return Close(undo ? "undo cancel undo" : "undo cancel");
}

HRESULT ITmIface00000013::end() {
    return Close("undo end");
}

HRESULT ITmIface00000013::Close(const char* how) {
    Log(how);
    if (!m_open)
        return S_FALSE;
    m_open = false;
    return S_OK;
}
