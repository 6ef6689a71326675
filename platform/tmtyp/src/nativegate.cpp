// The native gate of the host and its bill of materials, recorded.
#include "tmtyp/nativegate.h"

#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>

#include "win/eventlog.h"
#include "win/text.h"

namespace {

// The version word of a current host (major version 12).
constexpr DWORD kDefaultHostVersion = 0x0C000000;

void Log(const std::string& text) {
    trm::LogEvent("native", text);
}

std::string IdText(const trmWorkID& id) {
    return trm::ToUtf8(id.ToString().GetString());
}

// Keeps the bill as rows in memory, each addressed by the index addRow returned, with its cells
// held sparsely by column number. setCell, beginUpdate and endUpdate log before anything else, so
// a refused call leaves its line in the log too; the readers and addRow log nothing.
class TmHostBom final : public IHostBom {
public:
    INT getRowCount() override { return static_cast<INT>(m_rows.size()); }

    HRESULT getCell(INT row, INT column, TrmStringW& text) override {
        // Emptied before the checks, so the caller does not read an old text after E_INVALIDARG or
        // S_FALSE.
        text.Empty();
        if (!ValidRow(row))
            return E_INVALIDARG;
        const auto& cells = m_rows[row].cells;
        const auto found = cells.find(column);
        // A column never set in this row gives S_FALSE; one set to null or to an empty text gives
        // S_OK with an empty text.
        if (found == cells.end())
            return S_FALSE;
        text = found->second;
        return S_OK;
    }

    HRESULT setCell(INT row, INT column, LPCWSTR text) override {
        Log("bom setCell " + std::to_string(row) + " " + std::to_string(column) + " " +
            (text ? trm::ToUtf8(text) : std::string()));
        if (!ValidRow(row) || column < 0)
            return E_INVALIDARG;
        m_rows[row].cells[column] = text ? text : u"";
        return S_OK;
    }

    HRESULT getRowKind(INT row, INT& kind, TrmStringW& category) override {
        if (!ValidRow(row))
            return E_INVALIDARG;
        kind = m_rows[row].kind;
        category = m_rows[row].category;
        return S_OK;
    }

    HRESULT getReference(TRMVariant& reference) override {
        reference = m_reference;
        return S_OK;
    }

    HRESULT beginUpdate() override {
        Log("bom beginUpdate");
        ++m_updates;
        return S_OK;
    }

    // Updates nest: two beginUpdate calls need two endUpdate calls before updateDepth is 0 again,
    // and one endUpdate more is E_UNEXPECTED with the depth left at 0.
    HRESULT endUpdate() override {
        Log("bom endUpdate");
        if (m_updates == 0)
            return E_UNEXPECTED;
        --m_updates;
        return S_OK;
    }

    INT addRow(INT kind, LPCWSTR category) override {
        Row row;
        row.kind = kind;
        row.category = category ? category : u"";
        m_rows.push_back(row);
        // The new row is the last, so the first call returns 0 and the third returns 2.
        return getRowCount() - 1;
    }

    void setReference(const TRMVariant& reference) override { m_reference = reference; }
    INT updateDepth() override { return m_updates; }

private:
    struct Row {
        INT kind = 0;
        TrmStringW category;
        std::map<INT, TrmStringW> cells;
    };

    bool ValidRow(INT row) const { return row >= 0 && row < static_cast<INT>(m_rows.size()); }

    std::vector<Row> m_rows;
    TRMVariant m_reference;
    INT m_updates = 0;
};

// Answers the host's calls from fields that the setters further down fill, and keeps what callers
// write so that entityState and writtenObjects can read it back. The host calls log first and
// check afterwards, so the log holds refused calls as well; the setters and those two readers log
// nothing.
class TmNativeGate final : public ITmNativeGate {
public:
    void Reset() {
        m_version = kDefaultHostVersion;
        m_assemblyId.setNull();
        // Goes through the setter so that the reference held on the old bill is released.
        setBillOfMaterials(nullptr);
        m_states.clear();
        m_written.clear();
        m_inBatch = false;
    }

    HRESULT redrawObject(const trmWorkID& id, INT mode) override {
        Log("redrawObject " + IdText(id) + " " + std::to_string(mode));
        return id.IsNull() ? E_INVALIDARG : S_OK;
    }

    HRESULT writeObjects(const trmWorkIDArray& ids, const TmWriteObjectsOptions& options) override {
        char flags[16];
        // Flags are logged in hexadecimal, so 18 reads 0x12; a 32-bit value needs at most 11 of
        // the 16 bytes, the end mark included.
        std::snprintf(flags, sizeof flags, "0x%X", static_cast<unsigned>(options.flags));
        Log("writeObjects " + std::to_string(ids.GetSize()) + " \"" + trm::ToUtf8(options.first.GetString()) + "\" \"" +
            trm::ToUtf8(options.second.GetString()) + "\" " + std::to_string(options.scale) + " " +
            std::to_string(options.mode) + " " + flags);
        if (ids.GetSize() == 0)
            return E_INVALIDARG;
        m_written.push_back(ids);
        return S_OK;
    }

    DWORD getVersion() override {
        Log("getVersion");
        return m_version;
    }

    // The caller gets a reference of its own and must release it. With no bill set, *bom is null
    // and the result is E_FAIL.
    HRESULT getBillOfMaterials(IHostBom** bom, const trmWorkID& hostId) override {
        Log("getBillOfMaterials " + IdText(hostId));
        if (!bom)
            return E_POINTER;
        *bom = m_bom;
        if (!m_bom)
            return E_FAIL;
        m_bom->AddRef();
        return S_OK;
    }

    HRESULT getAssemblyId(trmWorkID& id) override {
        Log("getAssemblyId");
        id = m_assemblyId;
        return id.IsNull() ? S_FALSE : S_OK;
    }

    HRESULT beginBatch() override {
        Log("beginBatch");
        // Batches do not nest, unlike the updates of the bill: a second beginBatch before endBatch
        // is refused and the first stays open.
        if (m_inBatch)
            return E_UNEXPECTED;
        m_inBatch = true;
        return S_OK;
    }

    HRESULT setEntityState(const trmWorkID& id, double value) override {
        Log("setEntityState " + IdText(id) + " " + std::to_string(value));
        if (!m_inBatch)
            return E_UNEXPECTED;
        // A later value for the same id replaces the earlier one, and the values outlast endBatch
        // until Reset.
        m_states[id] = value;
        return S_OK;
    }

    HRESULT endBatch() override {
        Log("endBatch");
        if (!m_inBatch)
            return E_UNEXPECTED;
        m_inBatch = false;
        return S_OK;
    }

    void setVersion(DWORD version) override { m_version = version; }
    void setAssemblyId(const trmWorkID& id) override { m_assemblyId = id; }

    void setBillOfMaterials(IHostBom* bom) override {
        // AddRef comes before Release: were the same bill set again with only this reference left,
        // releasing first would destroy it.
        if (bom)
            bom->AddRef();
        if (m_bom)
            m_bom->Release();
        m_bom = bom;
    }

    bool entityState(const trmWorkID& id, double& value) override {
        const auto found = m_states.find(id);
        if (found == m_states.end())
            return false;
        value = found->second;
        return true;
    }

    const std::vector<trmWorkIDArray>& writtenObjects() override { return m_written; }

private:
    DWORD m_version = kDefaultHostVersion;
    trmWorkID m_assemblyId;
    IHostBom* m_bom = nullptr;
    std::unordered_map<trmWorkID, double> m_states;
    std::vector<trmWorkIDArray> m_written;
    bool m_inBatch = false;
};

TmNativeGate gNativeGate;

// The comma expression registers the hook while the module loads and gives the constant its value.
// The hook also points the global at this gate again, in case another was put in its place.
const bool gResetHooked = (trm::AddResetHook([] {
                               gNativeGate.Reset();
                               gpTmNativeGate = &gNativeGate;
                           }),
                           true);

}  // namespace

ITmNativeGate* gpTmNativeGate = &gNativeGate;

namespace trm {

HRESULT CreateHostBom(IHostBom** bom) {
    if (!bom)
        return E_POINTER;
    *bom = new TmHostBom;
    return *bom ? S_OK : E_OUTOFMEMORY;
}

}  // namespace trm
