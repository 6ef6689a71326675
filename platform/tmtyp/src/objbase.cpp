// The base objects' default answers, the runtime object base and the platform part.
#include "tmtyp/objbase.h"

#include "tmtyp/drawcontext.h"
#include "tmtyp/objmanager.h"

// ---------------------------------------------------------------------------------------------
// ITObject

ITObject::~ITObject() = default;

ULONG ITObject::AddRef() {
    return static_cast<ULONG>(++m_refCount);
}

// The count is read into a local because the member is gone once the object deletes itself; the
// last caller gets 0.
ULONG ITObject::Release() {
    const LONG left = --m_refCount;
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

// ---------------------------------------------------------------------------------------------
// ITmObject

namespace {

const CLSID kObjectClassId = IID_ITmObject;

}  // namespace

// Looks for the interface in a fixed order: IUnknown, ITmObject, then the entries of addInterface.
// The pointer is null on E_NOINTERFACE, and a success adds one reference that the caller must
// release.
HRESULT ITmObject::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown) {
        *object = static_cast<IUnknown*>(this);
    } else if (iid == IID_ITmObject) {
        *object = this;
    } else {
        // Entries are tried in the order they were added and the first match ends the loop, so a
        // second entry for the same iid is not reached unless the first holds a null part.
        for (INT i = 0; i < m_interfaces.GetSize() && !*object; ++i) {
            if (m_interfaces.ElementAt(i).iid == iid)
                *object = m_interfaces.ElementAt(i).part;
        }
    }
    if (!*object)
        return E_NOINTERFACE;
    // The reference is taken on this object whichever entry matched, so holding an added interface
    // keeps the whole object alive.
    AddRef();
    return S_OK;
}

ULONG ITmObject::AddRef() {
    return static_cast<ULONG>(++m_refCount);
}

ULONG ITmObject::Release() {
    const LONG left = --m_refCount;
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

const CLSID* ITmObject::getClassID() {
    return &kObjectClassId;
}

HRESULT ITmObject::_onResetGrpPtrs() {
    return S_OK;
}

HRESULT ITmObject::_onAppendGrpObjPtrs() {
    return S_OK;
}

HRESULT ITmObject::_runtime7() {
    return E_NOTIMPL;
}

HRESULT ITmObject::_runtime8() {
    return E_NOTIMPL;
}

HRESULT ITmObject::_runtime9() {
    return E_NOTIMPL;
}

HRESULT ITmObject::_runtime10() {
    return E_NOTIMPL;
}

HRESULT ITmObject::_runtime11() {
    return E_NOTIMPL;
}

HRESULT ITmObject::_runtime12() {
    return E_NOTIMPL;
}

// An object has an id only through its part: before attachPart and after detachPart this is kNull.
trmWorkID ITmObject::getWorkID() {
    return m_part ? m_part->id() : trmWorkID::kNull;
}

bool ITmObject::isKindOf(REFCLSID classId) {
    return classId == IID_ITmObject || classId == *getClassID();
}

HRESULT ITmObject::_runtime15() {
    return E_NOTIMPL;
}

HRESULT ITmObject::invalidate(INT) {
    if (m_part)
        m_part->refresh();
    return S_OK;
}

ITmObject::~ITmObject() {
    delete m_part;
}

// The pointer is kept as void* and handed out unchanged by QueryInterface, so it must already be
// cast to the very interface that iid names; a pointer to the whole class can differ from it. The
// object does not delete it in its destructor.
void ITmObject::addInterface(REFIID iid, void* part) {
    m_interfaces.Add(InterfaceEntry{iid, part});
}

// Takes ownership: the part must come from new, and the part attached before is deleted, so
// pointers to that one end here.
void ITmObject::attachPart(TmObjectPart* part) {
    delete m_part;
    m_part = part;
}

void ITmObject::detachPart() {
    delete m_part;
    m_part = nullptr;
}

// ---------------------------------------------------------------------------------------------
// TmObjectPart

TmObjectPart::TmObjectPart(ITmObject& owner, const trmWorkID& id, ITmDocument* document, INT number)
    : m_owner(owner), m_id(id), m_document(document), m_number(number) {}

// A copy serves the same owner and takes the rest of its state through restoreFrom, so it can be
// kept as a saved state and handed back to restoreFrom later. The owner is not told of the copy.
TmObjectPart::TmObjectPart(const TmObjectPart& source)
    : TmObjectPart(source.m_owner, source.m_id, source.m_document, source.m_number) {
    restoreFrom(source);
}

// The set is made on the first call, for the document the part belongs to then. Code that only
// reads can use paramValues, which makes none.
TmEntityParamSet& TmObjectPart::params() {
    if (!m_params)
        m_params = std::make_unique<TmEntityParamSet>(m_document);
    return *m_params;
}

const std::map<INT, TRMVariant>& TmObjectPart::paramValues() const {
    static const std::map<INT, TRMVariant> none;
    return m_params ? m_params->values() : none;
}

// The fields are copied one by one; the owner stays, being a reference that cannot be rebound. A
// field added to the class must be added here as well, or both restoring and copying lose it.
void TmObjectPart::restoreFrom(const TmObjectPart& saved) {
    m_id = saved.m_id;
    m_document = saved.m_document;
    m_number = saved.m_number;
    m_dependents = saved.m_dependents;
    m_layer = saved.m_layer;
    m_scale = saved.m_scale;
    m_displayFactor = saved.m_displayFactor;
    m_refreshes = saved.m_refreshes;
    // Each part gets a set object of its own instead of sharing the saved one. The set held before
    // is destroyed, so a reference got earlier from params() ends here.
    m_params = saved.m_params ? std::make_unique<TmEntityParamSet>(*saved.m_params) : nullptr;
}

HRESULT TmObjectPart::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_ITmEntityPart) {
        *object = static_cast<ITmEntityPart*>(this);
        AddRef();
        return S_OK;
    }
    return m_owner.QueryInterface(iid, object);
}

// The part keeps no count: references on it are references on the owner, so holding a part keeps
// the owner alive, and releasing the last one deletes the owner together with its attached part.
ULONG TmObjectPart::AddRef() {
    return m_owner.AddRef();
}

ULONG TmObjectPart::Release() {
    return m_owner.Release();
}

HRESULT TmObjectPart::prepareEdit() {
    return S_OK;
}

HRESULT TmObjectPart::refresh() {
    ++m_refreshes;
    return S_OK;
}

// An id named twice is kept once, so a single removeDependent takes it out.
// TmObjManager::TellDependents walks this list when the object is updated or erased.
HRESULT TmObjectPart::addDependent(const trmWorkID& id, INT) {
    if (id.IsNull())
        return E_INVALIDARG;
    m_dependents.AddUnique(id);
    return S_OK;
}

HRESULT TmObjectPart::removeDependent(const trmWorkID& id, INT) {
    INT index = -1;
    if (!m_dependents.Find(id, index))
        return S_FALSE;
    m_dependents.RemoveAt(index);
    return S_OK;
}

HRESULT TmObjectPart::setLayer(LPCWSTR name) {
    m_layer = name ? name : u"";
    return S_OK;
}

HRESULT TmObjectPart::getLayer(TrmStringW& name) {
    name = m_layer;
    return S_OK;
}

HRESULT TmObjectPart::setScale(double scale) {
    m_scale = scale;
    return S_OK;
}

HRESULT TmObjectPart::getScale(double& scale) {
    scale = m_scale;
    return S_OK;
}

// Hands the owner to the object manager, which draws it and tells its dependents; refresh above
// only counts its calls.
HRESULT TmObjectPart::update() {
    return gpTmObjManager ? gpTmObjManager->updateObject(&m_owner, 0) : E_POINTER;
}

// ---------------------------------------------------------------------------------------------
// ITmEntity

namespace {

const IID kDefaultEntityType = IID_ITmIface00000002;

}  // namespace

// Each step is tried only when the one before had no answer: the entity itself, its part, the
// interfaces ITmObject knows, and last the monitor.
HRESULT ITmEntity::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid == IID_ITmEntity) {
        *object = this;
        AddRef();
        return S_OK;
    }
    if (iid == IID_ITmEntityPart && platformPart()) {
        *object = static_cast<ITmEntityPart*>(platformPart());
        AddRef();
        return S_OK;
    }
    if (ITmObject::QueryInterface(iid, object) == S_OK)
        return S_OK;
    return AskMonitor(iid, object);
}

// Asked once: the mark keeps a question that comes back from the monitor from going round.
HRESULT ITmEntity::AskMonitor(REFIID iid, void** object) {
    // While this entity's own question is out, one that comes back is refused. With A monitored by
    // B, A marks itself and asks B; if B turns to A for the same iid, A sees its mark and does not
    // ask B again.
    if (!m_monitor || (objectFlags() & kTmObjectInRequest))
        return E_NOINTERFACE;
    // The same test on the monitor's side stops a ring in which the monitor is itself waiting for
    // an answer. A monitor that is no ITmObject has no such mark, and the test is skipped.
    auto* monitorObject = dynamic_cast<ITmObject*>(m_monitor);
    if (monitorObject && (monitorObject->objectFlags() & kTmObjectInRequest))
        return E_NOINTERFACE;
    objectFlags() |= kTmObjectInRequest;
    HRESULT result = E_NOINTERFACE;
    // An exception must not pass through here: the mark would stay set and the entity would not
    // ask its monitor again.
    try {
        result = m_monitor->QueryInterface(iid, object);
    } catch (...) {
        result = E_NOINTERFACE;
    }
    objectFlags() &= ~kTmObjectInRequest;
    // A success code with a null pointer counts as a refusal. On success the reference is the one
    // the monitor's QueryInterface took, so none is added here.
    if (FAILED(result) || !*object) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    return S_OK;
}

const IID* ITmEntity::getEntityType() {
    return &kDefaultEntityType;
}

HRESULT ITmEntity::writeEnabled() {
    ++m_writeEnabled;
    return S_OK;
}

// E_NOTIMPL means that no display geometry was set; an empty geometry that was set still goes to
// DrawGeometry.
HRESULT ITmEntity::Draw(ITmGraphics* graphics) {
    return m_displayGeometry ? trm::DrawGeometry(graphics, *m_displayGeometry) : E_NOTIMPL;
}

// The array is copied once and then replaced as a whole, not changed in place. A reference got
// from displayGeometry should not be kept across the next call here.
void ITmEntity::setDisplayGeometry(const trmGeomEntArray& geometry) {
    m_displayGeometry = std::make_shared<const trmGeomEntArray>(geometry);
}

const trmGeomEntArray& ITmEntity::displayGeometry() const {
    static const trmGeomEntArray kNone;
    return m_displayGeometry ? *m_displayGeometry : kNone;
}

HRESULT ITmEntity::RefreshGeometry() {
    return E_NOTIMPL;
}

HRESULT ITmEntity::Save(ITrmStream*) {
    return E_NOTIMPL;
}

HRESULT ITmEntity::Load(ITrmStream*) {
    return E_NOTIMPL;
}

// TellDependents in the object manager ignores the result, so E_NOTIMPL here does not disturb the
// update.
HRESULT ITmEntity::OnObjectChanged(ITmObject*, INT) {
    return E_NOTIMPL;
}

// Without a part the factor is dropped and the answer is still S_OK: setting 2.5 and reading it
// back through getDisplayFactor then gives 1.0.
HRESULT ITmEntity::setDisplayFactor(double factor) {
    if (platformPart())
        platformPart()->setDisplayFactor(factor);
    return S_OK;
}

HRESULT ITmEntity::TransformBy(const TmGeMatrix3d&) {
    return E_NOTIMPL;
}

double ITmEntity::getDisplayFactor() {
    return platformPart() ? platformPart()->displayFactor() : 1.0;
}

HRESULT ITmEntity::onEdit(const TmGePoint3d&, DWORD) {
    return E_NOTIMPL;
}

HRESULT ITmEntity::PlaceAndEdit(INT) {
    return E_NOTIMPL;
}

HRESULT ITmEntity::_entity13() {
    return E_NOTIMPL;
}

bool ITmEntity::hasDependent(const trmWorkID&) {
    return true;
}

bool ITmEntity::isReadOnly() {
    return (objectFlags() & kTmObjectReadOnly) != 0;
}

HRESULT ITmEntity::UpdateLayer() {
    return E_NOTIMPL;
}

// The object manager calls this for a change, right after OnObjectChanged, and for an erase, where
// it is the only one of the two called.
HRESULT ITmEntity::OnLinkedObjectEvent(ITmObject*, INT) {
    return E_NOTIMPL;
}

HRESULT ITmEntity::OnNotify(INT, void*) {
    return E_NOTIMPL;
}

HRESULT ITmEntity::OnEvent(INT) {
    return E_NOTIMPL;
}

ITmDocument* ITmEntity::getOwnerDocument() {
    return platformPart() ? platformPart()->getDocument() : nullptr;
}

HRESULT ITmEntity::_entity21() {
    return E_NOTIMPL;
}

// The part's count is the entity's count, as the part forwards AddRef and Release to its owner.
INT ITmEntity::getPartRefCount() {
    return platformPart() ? static_cast<INT>(refCount()) : 1;
}

// The array is left as given, so the box query of the object manager, which passes an empty one,
// finds no point here.
HRESULT ITmEntity::GetGripPoints(TrmArray<TmGePoint3d>&, INT) {
    return E_NOTIMPL;
}

HRESULT ITmEntity::_entity24() {
    return E_NOTIMPL;
}

HRESULT ITmEntity::MoveGripPoints(const TrmArray<INT>&, const TmGeVector3d&) {
    return E_NOTIMPL;
}

HRESULT ITmEntity::_entity26() {
    return E_NOTIMPL;
}

HRESULT ITmEntity::_entity27() {
    return E_NOTIMPL;
}

// Cleared even though nothing is answered, so a caller that ignores the result does not use old
// names.
HRESULT ITmEntity::GetPropertyNames(TrmArray<TrmStringW>& names) {
    names.RemoveAll();
    return E_NOTIMPL;
}

HRESULT ITmEntity::GetProperty(LPCWSTR, TRMVariant& value) {
    value.SetEmpty();
    return E_NOTIMPL;
}

HRESULT ITmEntity::SetProperty(LPCWSTR, const TRMVariant&) {
    return E_NOTIMPL;
}

HRESULT ITmEntity::GetPropertyInfo(LPCWSTR, TmPropertyInfo* info) {
    if (info)
        info->notHandled = 1;
    return E_NOTIMPL;
}

ITmEntityParams* ITmEntity::getParams() {
    ITmEntityHost* host = entityHost();
    return host ? host->getParams() : nullptr;
}

HRESULT ITmEntity::GetPropertyIds(TrmArray<INT>& ids) {
    ids.RemoveAll();
    return E_NOTIMPL;
}

HRESULT ITmEntity::_entity34() {
    return E_NOTIMPL;
}

HRESULT ITmEntity::GetIndexedPropertyName(INT, TrmStringW& name) {
    name.Empty();
    return E_NOTIMPL;
}

// The same rule as for the display factor: with no part there is no place to keep the scale, and
// GetScale returns 1.0.
HRESULT ITmEntity::SetScale(double scale) {
    return platformPart() ? platformPart()->setScale(scale) : S_OK;
}

double ITmEntity::GetScale() {
    double scale = 1.0;
    if (platformPart())
        platformPart()->getScale(scale);
    return scale;
}

HRESULT ITmEntity::_entity38() {
    return E_NOTIMPL;
}

HRESULT ITmEntity::_entity39() {
    return E_NOTIMPL;
}

HRESULT ITmEntity::_entity40() {
    return E_NOTIMPL;
}

HRESULT ITmEntity::_entity41() {
    return E_NOTIMPL;
}

HRESULT ITmEntity::_entity42() {
    return E_NOTIMPL;
}

HRESULT ITmEntity::_entity43() {
    return E_NOTIMPL;
}

HRESULT ITmEntity::_entity44() {
    return E_NOTIMPL;
}

HRESULT ITmEntity::_entity45() {
    return E_NOTIMPL;
}

HRESULT ITmEntity::_entity46() {
    return E_NOTIMPL;
}

HRESULT ITmEntity::_entity47() {
    return E_NOTIMPL;
}

HRESULT ITmEntity::_entity48() {
    return E_NOTIMPL;
}

HRESULT ITmEntity::_entity49() {
    return E_NOTIMPL;
}

bool ITmEntity::UsesTextStyle(LPCWSTR) {
    return false;
}

HRESULT ITmEntity::RenameTextStyle(LPCWSTR, LPCWSTR) {
    return E_NOTIMPL;
}

// S_OK with the set left as given: a base entity adds no dependency of its own.
HRESULT ITmEntity::getDependsOn(TrmHashsetEx<trmWorkID>&) {
    return S_OK;
}

HRESULT ITmEntity::getDependsOn(trmWorkIDArray&) {
    return S_OK;
}

HRESULT ITmEntity::getAllDependsOn(TrmHashsetEx<trmWorkID>&) {
    return S_OK;
}

HRESULT ITmEntity::getAllDependsOn(trmWorkIDArray&) {
    return S_OK;
}

bool ITmEntity::doesDependOn(const trmWorkID&) {
    return false;
}

// Adds the dependents to what the set already holds, the id serving as key and as value; the array
// overload below replaces the contents instead. Without a part both leave the argument alone.
HRESULT ITmEntity::getDependent(TrmHashsetEx<trmWorkID>& ids) {
    if (!platformPart())
        return S_OK;
    for (INT i = 0; i < platformPart()->dependents().GetSize(); ++i)
        ids.SetAt(platformPart()->dependents().GetAt(i), platformPart()->dependents().GetAt(i));
    return S_OK;
}

HRESULT ITmEntity::getDependent(trmWorkIDArray& ids) {
    if (platformPart())
        ids = platformPart()->dependents();
    return S_OK;
}

// Goes one level deep only: dependents of dependents are not followed.
HRESULT ITmEntity::getAllDependent(TrmHashsetEx<trmWorkID>& ids) {
    return getDependent(ids);
}

HRESULT ITmEntity::getAllDependent(trmWorkIDArray& ids) {
    return getDependent(ids);
}

HRESULT ITmEntity::getCriticalDependsOn(trmWorkIDArray&) {
    return S_OK;
}

HRESULT ITmEntity::getCriticalAllDependsOn(trmWorkIDArray&) {
    return S_OK;
}

ITmEntityPart* ITmEntity::entityPart() const {
    return platformPart();
}

ITmEntityHost* ITmEntity::entityHost() const {
    return platformPart();
}

// ---------------------------------------------------------------------------------------------
// ITmEventsSink

INT ITmEventsSink::_event1() {
    return 1;
}

HRESULT ITmEventsSink::onObjectAppended(ITmObject*) {
    return E_NOTIMPL;
}

HRESULT ITmEventsSink::onObjectErased(ITmObject*, INT_PTR, INT_PTR) {
    return E_NOTIMPL;
}

HRESULT ITmEventsSink::onObjectAdded(const trmWorkID&) {
    return E_NOTIMPL;
}

HRESULT ITmEventsSink::onObjectErasing(const trmWorkID&, INT, INT) {
    return E_NOTIMPL;
}

HRESULT ITmEventsSink::_event6() {
    return E_NOTIMPL;
}

// The result is an INT, so E_NOTIMPL arrives as a negative number, not as 0.
INT ITmEventsSink::onCommand(const WCHAR*, bool) {
    return E_NOTIMPL;
}

HRESULT ITmEventsSink::_event8() {
    return E_NOTIMPL;
}

HRESULT ITmEventsSink::_event9() {
    return E_NOTIMPL;
}

HRESULT ITmEventsSink::_event10() {
    return E_NOTIMPL;
}

HRESULT ITmEventsSink::_event11() {
    return E_NOTIMPL;
}

HRESULT ITmEventsSink::_event12() {
    return E_NOTIMPL;
}

HRESULT ITmEventsSink::_event13() {
    return E_NOTIMPL;
}

HRESULT ITmEventsSink::_event14() {
    return E_NOTIMPL;
}

HRESULT ITmEventsSink::_event15() {
    return E_NOTIMPL;
}

HRESULT ITmEventsSink::_event16() {
    return E_NOTIMPL;
}

HRESULT ITmEventsSink::_event17() {
    return E_NOTIMPL;
}

HRESULT ITmEventsSink::_event18() {
    return E_NOTIMPL;
}

HRESULT ITmEventsSink::onDocumentEvent(INT, TmParamEditRecord*, HWND) {
    return E_NOTIMPL;
}

HRESULT ITmEventsSink::_event20() {
    return E_NOTIMPL;
}

HRESULT ITmEventsSink::_event21() {
    return E_NOTIMPL;
}

HRESULT ITmEventsSink::_event22() {
    return E_NOTIMPL;
}

HRESULT ITmEventsSink::_event23() {
    return E_NOTIMPL;
}

HRESULT ITmEventsSink::onParamValidate(INT, const TmParamKey&, INT, INT*, const TRMVariant&) {
    return E_NOTIMPL;
}

HRESULT ITmEventsSink::onParamChanged(INT, const TmParamKey&, const TRMVariant&) {
    return E_NOTIMPL;
}

HRESULT ITmEventsSink::_event26() {
    return E_NOTIMPL;
}

HRESULT ITmEventsSink::_event27() {
    return E_NOTIMPL;
}

HRESULT ITmEventsSink::_event28() {
    return E_NOTIMPL;
}

HRESULT ITmEventsSink::_event29() {
    return E_NOTIMPL;
}

// ---------------------------------------------------------------------------------------------
// IUniEntMonitorSink

HRESULT IUniEntMonitorSink::OnMonitorInput(PipeGeometryItem*, BYTE*, void*) {
    return S_OK;
}

void IUniEntMonitorSink::_monitor2() {}

bool IUniEntMonitorSink::onKeyword(INT, LPCWSTR) {
    return false;
}

INT IUniEntMonitorSink::_monitor4() {
    return 0;
}

HRESULT IUniEntMonitorSink::_monitor5() {
    return E_NOTIMPL;
}

void IUniEntMonitorSink::_monitor6() {}

bool IUniEntMonitorSink::_monitor7() {
    return true;
}

bool IUniEntMonitorSink::_monitor8() {
    return true;
}

// ---------------------------------------------------------------------------------------------
// ITmNotifyReactor

bool ITmNotifyReactor::_reactor4(ULONGLONG, INT* flag) {
    if (flag)
        *flag = 1;
    return true;
}

// TmNotificator::activate passes this answer on, so a reactor that keeps the default looks the
// same to its caller as a line without a reactor.
bool ITmNotifyReactor::OnNotification(ULONGLONG) {
    return false;
}

bool ITmNotifyReactor::_reactor6(ULONGLONG) {
    return false;
}

bool ITmNotifyReactor::_reactor7(ULONGLONG) {
    return false;
}

bool ITmNotifyReactor::_reactor8(ULONGLONG, INT, INT* flag) {
    if (flag)
        *flag = 1;
    return true;
}

bool ITmNotifyReactor::_reactor9(ULONGLONG) {
    return false;
}

bool ITmNotifyReactor::_reactor10(ULONGLONG) {
    return false;
}

bool ITmNotifyReactor::_reactor11(ULONGLONG) {
    return false;
}
