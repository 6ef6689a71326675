// The base objects of the object library that plug-ins derive from, with their slot orders:
// `ITObject` (counted maker's base), `ITmObject` (the runtime object base of every document
// object), `ITmEntity` (the entity base with its default answers), the event sink
// `ITmEventsSink`, the input-monitor sink `IUniEntMonitorSink` and the notification reactor
// `ITmNotifyReactor`; and `TmObjectPart`, the platform part that binds an object to a document.
//
// Every class here is polymorphic, so the core's `TObjPtr` checks an object's class with
// dynamic_cast, across module boundaries too.
#pragma once

#include <memory>

#include "tmtyp/entityparams.h"
#include "tmtyp/ids.h"
#include "tmtyp/values.h"
#include "trmtempl.h"
#include "utb/trmstring.h"
#include "win/com.h"
#include "win/types.h"

struct ITrmStream;
struct ITmGraphics;
struct PipeGeometryItem;
class ITmDocument;
class trmGeomEntArray;
class TmGeMatrix3d;
class TmGePoint3d;
class TmGeVector3d;

// ---------------------------------------------------------------------------------------------
// Ids

inline constexpr IID IID_ITmObject = trmMakeClassId(0x1, 0x0001);
// The default entity type, also the interface with the entity flag word.
inline constexpr IID IID_ITmIface00000002 = trmMakeClassId(0x2, 0x0001);
inline constexpr IID IID_ITmEntity = trmMakeClassId(0x3, 0x0001);
inline constexpr IID IID_ITmDocument = trmMakeClassId(0x4, 0x0001);
inline constexpr IID IID_ITmEntityPart = trmMakeClassId(0x5, 0x0001);
inline constexpr IID IID_ITmNamedObject = trmMakeClassId(0x14, 0x0001);

// Bits of the runtime object's flag word.
inline constexpr DWORD kTmObjectInRequest = 0x40;    // a QueryInterface is passed on to the monitor
inline constexpr DWORD kTmObjectReadOnly = 0x200;

// ---------------------------------------------------------------------------------------------
// ITObject: slots {deleting destructor, AddRef, Release}; the count starts at 1, so `new` hands
// its reference to the caller. Objects are taken from the tracked allocator.

class ITObject {
public:
    TRM_DECLARE_TRMMEM_OPERATORS(kTrmTypesFile, 1323)

    ITObject() = default;
    // A copy is a new object with its own single reference.
    ITObject(const ITObject&) {}
    ITObject& operator=(const ITObject&) { return *this; }

    virtual ~ITObject();
    virtual ULONG AddRef();
    // Frees the object when the last reference goes.
    virtual ULONG Release();

    LONG RefCount() const { return m_refCount; }

private:
    LONG m_refCount = 1;
};

// ---------------------------------------------------------------------------------------------
// ITmObject: the runtime object base. Slots in order: 1 QueryInterface, 2 AddRef, 3 Release,
// 4 getClassID, 5 _onResetGrpPtrs, 6 _onAppendGrpObjPtrs, 7-12 runtime defaults, 13 getWorkID,
// 14 isKindOf, 15 runtime default, 16 invalidate, 17 destructor.
//
// The base keeps the reference count (1 after construction), the object flag word, a table of
// further interfaces (id -> part of this object) and the platform part while the object lives
// in a document. QueryInterface answers IUnknown and ITmObject with the object itself, then
// the table.

class TmObjectPart;

class ITmObject : public virtual IUnknown {
public:
    static constexpr IID kIid = IID_ITmObject;
    TRM_DECLARE_TRMMEM_OPERATORS(kTrmTypesFile, 1323)

    ITmObject() = default;
    ITmObject(const ITmObject&) = delete;
    ITmObject& operator=(const ITmObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // The class id; the base answers the id of ITmObject.
    virtual const CLSID* getClassID();
    virtual HRESULT _onResetGrpPtrs();
    virtual HRESULT _onAppendGrpObjPtrs();
    virtual HRESULT _runtime7();
    virtual HRESULT _runtime8();
    virtual HRESULT _runtime9();
    virtual HRESULT _runtime10();
    virtual HRESULT _runtime11();
    virtual HRESULT _runtime12();
    // The id in the document; the null id without a platform part.
    virtual trmWorkID getWorkID();
    // True for the object's own class id and for ITmObject.
    virtual bool isKindOf(REFCLSID classId);
    virtual HRESULT _runtime15();
    // Marks the object's display out of date (-1: all of it).
    virtual HRESULT invalidate(INT what = -1);
    virtual ~ITmObject();

    // The name some callers give getWorkID.
    trmWorkID getId() { return getWorkID(); }

    // Runtime services, not slots.
    // Enters an interface of this object (`part` already adjusted to it) into the table.
    void addInterface(REFIID iid, void* part);
    DWORD& objectFlags() { return m_flags; }
    LONG refCount() const { return m_refCount; }
    TmObjectPart* platformPart() const { return m_part; }
    // The object manager binds an object to a document; the part is owned by the object.
    void attachPart(TmObjectPart* part);
    void detachPart();

private:
    struct InterfaceEntry {
        IID iid;
        void* part;
    };

    LONG m_refCount = 1;
    DWORD m_flags = 0;
    TmObjectPart* m_part = nullptr;
    TrmArray<InterfaceEntry> m_interfaces;
};

// ---------------------------------------------------------------------------------------------
// The platform part of a document object: its id, the document holding it, its dependents and
// the values the platform keeps for it. Interface id {00000005-0001}. It is also the entity's
// host, holding the entity's parameter set.

struct ITmEntityPart : IUnknown {
    static constexpr IID kIid = IID_ITmEntityPart;

    virtual HRESULT prepareEdit() = 0;
    virtual HRESULT refresh() = 0;
    // The document holding the object (not add-referenced).
    virtual ITmDocument* getDocument() = 0;
    virtual HRESULT addDependent(const trmWorkID& id, INT kind) = 0;
    virtual HRESULT removeDependent(const trmWorkID& id, INT kind) = 0;
    virtual HRESULT setLayer(LPCWSTR name) = 0;
    virtual HRESULT getLayer(TrmStringW& name) = 0;
    virtual HRESULT setScale(double scale) = 0;
    virtual HRESULT getScale(double& scale) = 0;

protected:
    ~ITmEntityPart() = default;
};

class TmObjectPart final : public ITmEntityPart, public ITmEntityHost {
public:
    TmObjectPart(ITmObject& owner, const trmWorkID& id, ITmDocument* document, INT number);
    TmObjectPart(const TmObjectPart& source);
    TmObjectPart& operator=(const TmObjectPart&) = delete;

    // Counted with its owner.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT prepareEdit() override;
    HRESULT refresh() override;
    ITmDocument* getDocument() override { return m_document; }
    HRESULT addDependent(const trmWorkID& id, INT kind) override;
    HRESULT removeDependent(const trmWorkID& id, INT kind) override;
    HRESULT setLayer(LPCWSTR name) override;
    HRESULT getLayer(TrmStringW& name) override;
    HRESULT setScale(double scale) override;
    HRESULT getScale(double& scale) override;

    trmWorkID getId() override { return m_id; }
    HRESULT update() override;
    ITmEntityParams* getParams() override { return &params(); }

    const trmWorkID& id() const { return m_id; }
    // The entity's own parameter set, made when first asked for.
    TmEntityParamSet& params();
    // The values the entity set itself (none while no set was made).
    const std::map<INT, TRMVariant>& paramValues() const;
    // The number a script picks the object by ("pick object N"): its place in append order.
    INT number() const { return m_number; }
    const trmWorkIDArray& dependents() const { return m_dependents; }
    double displayFactor() const { return m_displayFactor; }
    void setDisplayFactor(double factor) { m_displayFactor = factor; }
    INT refreshCount() const { return m_refreshes; }
    // Takes every value of `saved`, a copy of this part taken earlier (a transaction rolled back).
    void restoreFrom(const TmObjectPart& saved);

private:
    ITmObject& m_owner;
    trmWorkID m_id;
    ITmDocument* m_document;
    INT m_number;
    trmWorkIDArray m_dependents;
    TrmStringW m_layer;
    double m_scale = 1.0;
    double m_displayFactor = 1.0;
    INT m_refreshes = 0;
    // Most objects of a document never keep a value of their own (a route drawn point by point
    // appends three drawn items a point), so the set is made on demand.
    std::unique_ptr<TmEntityParamSet> m_params;
};

// ---------------------------------------------------------------------------------------------
// ITmEntity: the entity base, 62 slots with their default answers (shared by every entity
// that does not override them). The unnamed defaults answer E_NOTIMPL.
//
// QueryInterface: IUnknown and ITmObject give the object part, ITmEntity the entity part,
// ITmEntityPart the platform part; any other id is passed once to the entity's monitor, under
// the in-request mark 0x40 of the object flags, so that a question coming back is refused.

class ITmEntity : public virtual ITmObject {
public:
    static constexpr IID kIid = IID_ITmEntity;

    ITmEntity() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    // 1-10
    virtual const IID* getEntityType();
    virtual HRESULT writeEnabled();
    virtual HRESULT Draw(ITmGraphics* graphics);
    virtual HRESULT RefreshGeometry();
    virtual HRESULT Save(ITrmStream* stream);
    virtual HRESULT Load(ITrmStream* stream);
    virtual HRESULT OnObjectChanged(ITmObject* object, INT kind);
    virtual HRESULT setDisplayFactor(double factor);
    virtual HRESULT TransformBy(const TmGeMatrix3d& matrix);
    virtual double getDisplayFactor();
    // 11-20
    virtual HRESULT onEdit(const TmGePoint3d& point, DWORD flags);
    virtual HRESULT PlaceAndEdit(INT mode);
    virtual HRESULT _entity13();
    virtual bool hasDependent(const trmWorkID& id);
    virtual bool isReadOnly();
    virtual HRESULT UpdateLayer();
    virtual HRESULT OnLinkedObjectEvent(ITmObject* object, INT kind);
    virtual HRESULT OnNotify(INT code, void* data = nullptr);
    virtual HRESULT OnEvent(INT code);
    // Forwarded to the platform part: the document holding the entity, null without a part.
    virtual ITmDocument* getOwnerDocument();
    // 21-30
    virtual HRESULT _entity21();
    // Forwarded to the platform part: the number of references it keeps, 1 without a part.
    virtual INT getPartRefCount();
    virtual HRESULT GetGripPoints(TrmArray<TmGePoint3d>& points, INT flags);
    virtual HRESULT _entity24();
    virtual HRESULT MoveGripPoints(const TrmArray<INT>& indexes, const TmGeVector3d& offset);
    virtual HRESULT _entity26();
    virtual HRESULT _entity27();
    virtual HRESULT GetPropertyNames(TrmArray<TrmStringW>& names);
    virtual HRESULT GetProperty(LPCWSTR name, TRMVariant& value);
    virtual HRESULT SetProperty(LPCWSTR name, const TRMVariant& value);
    // 31-40
    // The base knows no property: E_NOTIMPL with the descriptor marked not handled.
    virtual HRESULT GetPropertyInfo(LPCWSTR name, TmPropertyInfo* info);
    // The host's parameter set; null while the entity is in no document.
    virtual ITmEntityParams* getParams();
    virtual HRESULT GetPropertyIds(TrmArray<INT>& ids);
    virtual HRESULT _entity34();
    virtual HRESULT GetIndexedPropertyName(INT index, TrmStringW& name);
    virtual HRESULT SetScale(double scale);
    virtual double GetScale();
    virtual HRESULT _entity38();
    virtual HRESULT _entity39();
    virtual HRESULT _entity40();
    // 41-51
    virtual HRESULT _entity41();
    virtual HRESULT _entity42();
    virtual HRESULT _entity43();
    virtual HRESULT _entity44();
    virtual HRESULT _entity45();
    virtual HRESULT _entity46();
    virtual HRESULT _entity47();
    virtual HRESULT _entity48();
    virtual HRESULT _entity49();
    virtual bool UsesTextStyle(LPCWSTR name);
    virtual HRESULT RenameTextStyle(LPCWSTR oldName, LPCWSTR newName);
    // 52-62: the dependency queries. The base keeps no dependencies of its own: the lists stay
    // empty and doesDependOn answers false.
    virtual HRESULT getDependsOn(TrmHashsetEx<trmWorkID>& ids);
    virtual HRESULT getDependsOn(trmWorkIDArray& ids);
    virtual HRESULT getAllDependsOn(TrmHashsetEx<trmWorkID>& ids);
    virtual HRESULT getAllDependsOn(trmWorkIDArray& ids);
    virtual bool doesDependOn(const trmWorkID& id);
    virtual HRESULT getDependent(TrmHashsetEx<trmWorkID>& ids);
    virtual HRESULT getDependent(trmWorkIDArray& ids);
    virtual HRESULT getAllDependent(TrmHashsetEx<trmWorkID>& ids);
    virtual HRESULT getAllDependent(trmWorkIDArray& ids);
    virtual HRESULT getCriticalDependsOn(trmWorkIDArray& ids);
    virtual HRESULT getCriticalAllDependsOn(trmWorkIDArray& ids);

    // The names other callers give the same slots.
    HRESULT save(ITrmStream* stream) { return Save(stream); }
    HRESULT load(ITrmStream* stream) { return Load(stream); }
    HRESULT transformBy(const TmGeMatrix3d& matrix) { return TransformBy(matrix); }
    HRESULT getPropertyNames(TrmArray<TrmStringW>& names) { return GetPropertyNames(names); }
    HRESULT getProperty(LPCWSTR name, TRMVariant& value) { return GetProperty(name, value); }
    HRESULT setProperty(LPCWSTR name, const TRMVariant& value) { return SetProperty(name, value); }

    // Entity base services, not slots.
    ITmEntityPart* entityPart() const;
    // The platform host of the entity (its platform part); null while in no document.
    ITmEntityHost* entityHost() const;
    IUnknown* monitor() const { return m_monitor; }
    // The monitor hosting the entity (not add-referenced; it outlives the binding).
    void setMonitor(IUnknown* monitor) { m_monitor = monitor; }
    INT writeEnabledCount() const { return m_writeEnabled; }
    // The display geometry the base keeps for the entity, which the base's Draw draws; an entity
    // that gives none draws nothing (Draw answers E_NOTIMPL).
    void setDisplayGeometry(const trmGeomEntArray& geometry);
    const trmGeomEntArray& displayGeometry() const;

private:
    HRESULT AskMonitor(REFIID iid, void** object);

    IUnknown* m_monitor = nullptr;
    INT m_writeEnabled = 0;
    std::shared_ptr<const trmGeomEntArray> m_displayGeometry;
};

// ---------------------------------------------------------------------------------------------
// ITmNamedObject: an object that tells its name, as hover tips show it.

struct ITmNamedObject : virtual IUnknown {
    static constexpr IID kIid = IID_ITmNamedObject;
    virtual HRESULT getName(TrmStringW& name) = 0;

protected:
    ~ITmNamedObject() = default;
};

// ---------------------------------------------------------------------------------------------
// ITmEventsSink: 29 slots; the first answers 1, all others E_NOTIMPL. The events a sink receives
// and the masks that select them are in events.h.

// The key by which the platform names a parameter to a sink: its first word is the id.
struct TmParamKey {
    INT id = 0;
    INT scope = 0x8000;
};

// The parameter record of document event 22 (edit a parameter): the parameter, its value, and
// the result word the editor answers (0 when it set the value).
struct TmParamEditRecord {
    INT id = 0;
    INT scope = 0x8000;
    TRMVariant value;
    HRESULT result = E_NOTIMPL;
};

class ITmEventsSink {
public:
    ITmEventsSink() = default;

    virtual INT _event1();
    virtual HRESULT onObjectAppended(ITmObject* object);
    virtual HRESULT onObjectErased(ITmObject* object, INT_PTR a, INT_PTR b);
    virtual HRESULT onObjectAdded(const trmWorkID& id);
    virtual HRESULT onObjectErasing(const trmWorkID& id, INT a, INT b);
    virtual HRESULT _event6();
    virtual INT onCommand(const WCHAR* command, bool flag);
    virtual HRESULT _event8();
    virtual HRESULT _event9();
    virtual HRESULT _event10();
    virtual HRESULT _event11();
    virtual HRESULT _event12();
    virtual HRESULT _event13();
    virtual HRESULT _event14();
    virtual HRESULT _event15();
    virtual HRESULT _event16();
    virtual HRESULT _event17();
    virtual HRESULT _event18();
    virtual HRESULT onDocumentEvent(INT code, TmParamEditRecord* record, HWND window);
    virtual HRESULT _event20();
    virtual HRESULT _event21();
    virtual HRESULT _event22();
    virtual HRESULT _event23();
    // `verdict` receives the sink's answer on the proposed value (0 accepts).
    virtual HRESULT onParamValidate(INT a, const TmParamKey& key, INT b, INT* verdict, const TRMVariant& value);
    virtual HRESULT onParamChanged(INT a, const TmParamKey& key, const TRMVariant& value);
    virtual HRESULT _event26();
    virtual HRESULT _event27();
    virtual HRESULT _event28();
    virtual HRESULT _event29();

    BYTE m_flag = 1;

protected:
    ~ITmEventsSink() = default;
};

// ---------------------------------------------------------------------------------------------
// IUniEntMonitorSink: 8 slots, no data. 1 the input callback (cursor move or pick; `accept`
// is the byte the sink sets to accept a pick), 2 nothing, 3 a keyword or command (-1 with the
// typed text for a typed value) → false, 4 → 0, 5 → E_NOTIMPL, 6 nothing, 7 → true, 8 → true.

class IUniEntMonitorSink {
public:
    virtual HRESULT OnMonitorInput(PipeGeometryItem* input, BYTE* accept, void* reserved);
    virtual void _monitor2();
    virtual bool onKeyword(INT itemId, LPCWSTR text);
    virtual INT _monitor4();
    virtual HRESULT _monitor5();
    virtual void _monitor6();
    virtual bool _monitor7();
    virtual bool _monitor8();

    // The name the input callback has in some callers.
    HRESULT onTrack(PipeGeometryItem* input, BYTE* accept, void* reserved = nullptr) {
        return OnMonitorInput(input, accept, reserved);
    }

protected:
    ~IUniEntMonitorSink() = default;
};

// ---------------------------------------------------------------------------------------------
// ITmNotifyReactor: 11 slots; 1-3 those of ITObject. 4 sets its out flag (second argument) to
// 1 → true; 5 OnNotification (a line of the notification list was activated) → false; 6, 7 →
// false; 8 sets its out flag (third argument) to 1 → true; 9-11 → false.

class ITmNotifyReactor : public ITObject {
public:
    virtual bool _reactor4(ULONGLONG handle, INT* flag);
    virtual bool OnNotification(ULONGLONG handle);
    virtual bool _reactor6(ULONGLONG handle);
    virtual bool _reactor7(ULONGLONG handle);
    virtual bool _reactor8(ULONGLONG handle, INT code, INT* flag);
    virtual bool _reactor9(ULONGLONG handle);
    virtual bool _reactor10(ULONGLONG handle);
    virtual bool _reactor11(ULONGLONG handle);
};
