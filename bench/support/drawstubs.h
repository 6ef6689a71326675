// What the route benchmarks draw into: drawn objects that keep nothing, each with an id of its
// own, so that what is timed is the route's drawing and not a display's.
#pragma once

#include <memory>
#include <vector>

#include "route/routemgr.h"
#include "tmtyp/drawable.h"

namespace benchsupport {

class BareDrawable : public ITmDrawable {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    trmWorkID getId() override { return m_id; }
    bool isAppended() override { return false; }
    HRESULT detach() override { return S_OK; }
    HRESULT show(bool) override { return S_OK; }
    HRESULT setGeometry(const trmGeomEntArray&) override { return S_OK; }
    INT getEntityCount() override { return 2; }
    HRESULT setColor(UINT) override { return S_OK; }
    HRESULT setHighlight(INT, bool) override { return S_OK; }

private:
    trmWorkID m_id = trmWorkID().Generate();
};

class BareDrawContext : public IRouteDrawContext {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        *object = GuidEquals(iid, IID_IRouteDrawContext) || GuidEquals(iid, IID_IUnknown) ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    // Counts nothing and deletes nothing, so a context may live on the stack, but it must outlive
    // its users.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT createDrawable(const trmGeomEntArray&, bool, ITmDrawable** out) override {
        // The vector holds pointers to the drawables, so its growth moves the pointers only, and
        // addresses already handed out stay valid. Nothing is removed, so memory grows with each
        // call.
        m_drawables.push_back(std::make_unique<BareDrawable>());
        *out = m_drawables.back().get();
        return S_OK;
    }
    // Lookup fails for any id, even that of a drawable created here.
    HRESULT findDrawable(const trmWorkID&, ITmDrawable** out) override {
        *out = nullptr;
        return E_FAIL;
    }
    HRESULT refreshView() override { return S_OK; }

private:
    std::vector<std::unique_ptr<BareDrawable>> m_drawables;
};

}  // namespace benchsupport
