// The stand-in of the host's 3D sketch: remembers the points applied to each route object and
// hands out sketch ids to points that have none.
#include "tmtyp/sketchgate.h"

#include <map>
#include <string>
#include <utility>

#include "win/eventlog.h"
#include "win/text.h"

namespace {

using SketchKey = std::pair<std::string, INT>;

std::map<SketchKey, TmGePoint3d>& Sketch() {
    static std::map<SketchKey, TmGePoint3d> sketch;
    return sketch;
}

const bool gSketchResetHook = (trm::AddResetHook([] { Sketch().clear(); }), true);

std::string IdText(const trmWorkID& id) {
    return trm::ToUtf8(trm::View(id.ToString()));
}

class RecordingSketchGate final : public IRouteSketchGate {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!GuidEquals(iid, IID_IRouteSketchGate) && !GuidEquals(iid, IID_IUnknown))
            return E_NOINTERFACE;
        *object = static_cast<IRouteSketchGate*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG refs = --m_refs;
        if (refs == 0)
            delete this;
        return refs;
    }

    HRESULT applyPoints(const trmWorkID& routeObject, TrmArray<RouteSketchPoint>& points, INT& count) override {
        trm::LogEvent("sketch", "applyPoints " + IdText(routeObject) + " " + std::to_string(points.GetSize()));
        for (INT i = 0; i < points.GetSize(); ++i) {
            RouteSketchPoint& point = points.ElementAt(i);
            Sketch()[{IdText(routeObject), point.elementId}] = point.position;
            if (!point.sketchIdA.IsNull())
                continue;
            point.sketchIdA.Generate();
            point.sketchIdB.Generate();
            point.flags |= kSketchItemIdsChanged;
        }
        count = points.GetSize();
        return S_OK;
    }

    HRESULT notifyRouteChanged(const trmWorkID& header, INT kind) override {
        trm::LogEvent("sketch", "notifyRouteChanged " + IdText(header) + " " + std::to_string(kind));
        return S_OK;
    }

private:
    ULONG m_refs = 1;
};

}  // namespace

namespace trm {

HRESULT CreateRecordingSketchGate(IRouteSketchGate** gate) {
    if (!gate)
        return E_POINTER;
    *gate = new RecordingSketchGate();
    return S_OK;
}

bool SketchPointPosition(const trmWorkID& routeObject, INT elementId, TmGePoint3d& position) {
    const auto found = Sketch().find({IdText(routeObject), elementId});
    if (found == Sketch().end())
        return false;
    position = found->second;
    return true;
}

}  // namespace trm
