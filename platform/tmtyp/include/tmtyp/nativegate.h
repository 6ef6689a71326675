// `gpTmNativeGate`: what the host does with objects outside the object library: redraw one
// object at once, write objects to a file, the host's version word, the host's bill of materials
// of an assembly (`IHostBom`), the id of the assembly document, and batches that set the state
// value of entities.
//
// A recording stand-in: every call is logged under the source "native". The host's answers
// (version word, assembly id, bill of materials) are settable; written object lists and state
// values are kept for tests to read. A reset forgets them all.
#pragma once

#include <vector>

#include "tmtyp/objbase.h"
#include "trmtempl.h"
#include "utb/trmstring.h"
#include "win/types.h"

// Columns of the host's bill of materials.
enum TmHostBomColumn : INT {
    kHostBomKey = 0,
    kHostBomPosition = 1,
    kHostBomQuantity = 2,
    kHostBomName = 3,
    kHostBomMark = 4,
    kHostBomMass = 6,
    kHostBomNote = 7,
};

// The host's bill of materials: rows of text cells, each row with a kind and a category.
class IHostBom : public ITObject {
public:
    virtual INT getRowCount() = 0;
    // S_FALSE with an empty text for a cell the row does not have; E_INVALIDARG outside the rows.
    virtual HRESULT getCell(INT row, INT column, TrmStringW& text) = 0;
    virtual HRESULT setCell(INT row, INT column, LPCWSTR text) = 0;
    virtual HRESULT getRowKind(INT row, INT& kind, TrmStringW& category) = 0;
    // The bill's own reference (the assembly it belongs to).
    virtual HRESULT getReference(TRMVariant& reference) = 0;
    virtual HRESULT beginUpdate() = 0;
    // E_UNEXPECTED without a matching beginUpdate.
    virtual HRESULT endUpdate() = 0;

    // Stand-in services: the rows the host holds.
    virtual INT addRow(INT kind, LPCWSTR category) = 0;
    virtual void setReference(const TRMVariant& reference) = 0;
    virtual INT updateDepth() = 0;
};

// The options of writing objects to a file, passed on unchanged.
struct TmWriteObjectsOptions {
    TrmStringW first;
    TrmStringW second;
    double scale = 1.0;
    INT mode = 0;
    INT flags = 0;
};

class ITmNativeGate {
public:
    virtual ~ITmNativeGate() = default;

    // Redraws the object now; E_INVALIDARG for the null id.
    virtual HRESULT redrawObject(const trmWorkID& id, INT mode) = 0;
    // Writes the objects to a file the host chooses; E_INVALIDARG for an empty list.
    virtual HRESULT writeObjects(const trmWorkIDArray& ids, const TmWriteObjectsOptions& options) = 0;
    // The host's version word (its top byte the major version).
    virtual DWORD getVersion() = 0;
    // The bill of materials of the host object (one reference); E_FAIL and null when the host has none.
    virtual HRESULT getBillOfMaterials(IHostBom** bom, const trmWorkID& hostId) = 0;
    // The id of the host's assembly document; S_FALSE and the null id when there is none.
    virtual HRESULT getAssemblyId(trmWorkID& id) = 0;
    // State values of entities are set between beginBatch and endBatch only (E_UNEXPECTED else).
    virtual HRESULT beginBatch() = 0;
    virtual HRESULT setEntityState(const trmWorkID& id, double value) = 0;
    virtual HRESULT endBatch() = 0;

    // Stand-in services for tests and the host.
    virtual void setVersion(DWORD version) = 0;
    virtual void setAssemblyId(const trmWorkID& id) = 0;
    // Held with a reference until the next reset; null: the host has no bill of materials.
    virtual void setBillOfMaterials(IHostBom* bom) = 0;
    // False when the entity's state was never set.
    virtual bool entityState(const trmWorkID& id, double& value) = 0;
    // Each writeObjects call's list, in order.
    virtual const std::vector<trmWorkIDArray>& writtenObjects() = 0;
};

extern ITmNativeGate* gpTmNativeGate;

namespace trm {

// An empty bill of materials with one reference in `*bom`.
HRESULT CreateHostBom(IHostBom** bom);

}  // namespace trm
