// `gpTmObjManager`: the classes of document objects (class id, creator, display name, group,
// internal name) and the objects of the documents: create, append, get, update, erase, select,
// highlight, regenerate. Every call is logged under the source "objmgr", and what happened is
// counted so that tests can assert it.
//
// Objects live in the active document (documents are in document.h). `getObject` answers a
// borrowed pointer: the document keeps the object alive, a caller that keeps it takes its own
// holder. "pick object N" of a script picks the N-th object appended to the active document.
#pragma once

#include "tmtyp/objbase.h"
#include "tmtyp/primitives.h"
#include "trmtypes.h"

// A class creator: a new object with one reference in `*out` and 0; `*out` stays null when no
// memory was given.
using TmClassFactory = HRESULT (*)(ITmObject** out);

struct TmClassInfo {
    CLSID classId{};
    TmClassFactory factory = nullptr;
    TrmStringW displayName;
    INT group = -1;
    TrmStringW internalName;
    INT flags = 0;
};

// Codes of a document query.
inline constexpr INT kDocViewDrawing = 24;         // the active document, objects of the classes
inline constexpr INT kDocViewDocument = 17;        // the document whose id is objectIds[0]
inline constexpr INT kDocViewActiveInBox = 19;     // the active document, objects in `bounds`
inline constexpr INT kDocViewAllDocuments = 32;    // every open document

// A query of the documents' objects by class: `classes` holds the class ids looked for (none:
// every class). Code 19 with a box keeps the objects that lie in it: a part by its origin or a
// grip point, another entity by a grip point. The other members are carried for the callers
// that fill them.
struct DocViewRequest {
    INT code = kDocViewAllDocuments;
    TrmArray<GUID> classes;
    BYTE flags[2] = {1, 1};
    _trmBoundBlock bounds;
    trmWorkIDArray objectIds;
    TrmArray<TrmStringW> names;
    ULONGLONG word = 0;
    TrmArray<GUID> pairs1;

    DocViewRequest() = default;
    DocViewRequest(INT requestCode, const CLSID& classId) : code(requestCode) { classes.Add(classId); }
};

// What OnLinkedObjectEvent tells a dependent of the object.
inline constexpr INT kLinkedObjectChanged = 1;
inline constexpr INT kLinkedObjectErased = 2;

// The filter of a selection: objects of one class (a null class id: any class).
struct TmSelectFilter {
    CLSID classId{};
    INT reserved1 = 0;
    INT reserved2 = 0;
};

struct TmObjectCounters {
    int created = 0;
    int appended = 0;
    int updated = 0;
    int erased = 0;
    int regens = 0;
};

class ITmObjManager {
public:
    virtual ~ITmObjManager() = default;

    // Registering a class id again replaces it (S_FALSE).
    virtual HRESULT registerClass(REFCLSID classId, TmClassFactory factory, LPCWSTR displayName, INT group,
                                  LPCWSTR internalName, INT flags) = 0;

    // A new object of the class, held by the answer (null when none was made).
    virtual TComPtr<ITmObject> createObject(REFCLSID classId, INT index = 0) = 0;
    // The same with the object's reference in `*out`: REGDB_E_CLASSNOTREG for an unknown class,
    // E_OUTOFMEMORY when the creator made nothing.
    virtual HRESULT createObject(ITmObject** out, REFCLSID classId, INT index) = 0;

    // Into the active document, with a new id; E_POINTER without an object or document, S_FALSE
    // for an object in a document already. Fires objectAppended, then objectAdded (then, for a
    // sheet format, kTmDocumentEventSheetsChanged, as its erase does last).
    virtual HRESULT appendObject(ITmObject* object) = 0;
    // Null when no open document holds the id.
    virtual ITmObject* getObject(const trmWorkID& id, INT extra = 0) = 0;
    // The object changed: appended first when it is in no document; then every entity that
    // depends on it is told (OnObjectChanged and OnLinkedObjectEvent with kind 1).
    virtual HRESULT updateObject(ITmObject* object, INT flags = 0) = 0;
    // Out of its document: its dependents told (OnLinkedObjectEvent with kind 2; each may remove
    // itself), objectErasing, then the removal, then objectErased.
    virtual HRESULT eraseObject(ITmObject* object) = 0;
    virtual HRESULT removeObject(const trmWorkID& id) = 0;
    HRESULT eraseObjectById(const trmWorkID& id) { return removeObject(id); }
    virtual HRESULT regenAll() = 0;

    virtual HRESULT getObjectsByClass(const DocViewRequest& request, trmWorkIDArray& ids) = 0;
    virtual bool isObjectOfClass(const trmWorkID& id, REFCLSID classId, INT reserved) = 0;
    // The flag word of the object (0 for an unknown id).
    virtual DWORD getObjectFlags(const trmWorkID& id, INT a, INT b) = 0;

    // Picks through the user driver: one object (`single` 1) or several until Enter. 0 with the
    // ids, 1 when the person cancelled (the list is then empty). Picks outside the filter are
    // refused and asked again. A pick at a point takes the object the filter admits whose shown
    // geometry passes through it (a point of it before a line or an arc there).
    virtual HRESULT selectObject(trmWorkIDArray& result, INT single, LPCWSTR prompt, const TmSelectFilter& filter) = 0;
    // One pick among the allowed ids (all ids when `allowed` is null).
    virtual HRESULT selectWithFilter(trmWorkIDArray& result, LPCWSTR prompt, TrmHashsetEx<trmWorkID>* allowed) = 0;

    virtual HRESULT highlightObject(const trmWorkID& id, COLORREF colour) = 0;
    virtual HRESULT unhighlightObject(const trmWorkID& id) = 0;
    virtual HRESULT unhighlightAll() = 0;

    // Stand-in services for tests and the host.
    virtual bool findClass(REFCLSID classId, TmClassInfo& info) = 0;
    virtual const TmObjectCounters& counters() = 0;
    virtual bool isHighlighted(const trmWorkID& id, COLORREF* colour = nullptr) = 0;
};

extern ITmObjManager* gpTmObjManager;

namespace trm {

// The n-th object creation from now fails as if the creator found no memory (0: none).
void FailNthObjectCreation(int n);
// A class the platform itself provides (undo group, report dictionary, ...): registered at
// once and again after every reset. Call it while the module loads.
void RegisterPlatformClass(REFCLSID classId, TmClassFactory factory, LPCWSTR displayName);

}  // namespace trm
