// The gear material database over the platform database's material table. Columns: 0 grade,
// 1 TT, 2 H_0, 3 H_K, 4 SIG_Flimb, 5 Y_g, 6 Y_d, 7 S_F, 8 SIG_FSt, 9 BM, 10 SIG_T, 11-15 the
// comment in pieces of 49 characters, 16 H_0U, 17 H_KU; codes are kept as doubles.
#include "engine/gearmaterialmanager.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>

#include "dlgmaterials.h"
#include "dlgservices.h"
#include "engine/gearservices.h"
#include "tmtyp/context.h"
#include "tmtyp/database.h"
#include "trmtypes.h"
#include "win/afxwin.h"

namespace {

// The resource text holds the bit pattern of a double in hexadecimal digits, not a decimal number,
// so it has to go through ParseTableId.
constexpr UINT kTableIdTextId = 45648;  // "42B1EA0DCFE18300"

enum MaterialColumn : LONG {
    kColQuality = 0,
    kColTT = 1,
    kColH0 = 2,
    kColHK = 3,
    kColSigFlimb = 4,
    kColYg = 5,
    kColYd = 6,
    kColSF = 7,
    kColSigFSt = 8,
    kColBM = 9,
    kColSigT = 10,
    kColComment = 11,
    kColH0U = 16,
    kColHKU = 17,
};
constexpr LONG kCommentColumns = 5;
constexpr INT kCommentChunk = 49;
// Five pieces of 49 make 245 characters. The shared limit and these two constants have to change
// together, or the build stops here.
static_assert(kCommentColumns * kCommentChunk == kMostMaterialComment);

// The number columns in the order a record is written.
struct NumberColumn {
    LONG column;
    double GearMaterial::*field;
};
// GetRecord and RowMatches walk this table and the code table below, but SetRecord has a list of
// its own. A new column has to be entered in both places, or it is read and compared without being
// written.
constexpr NumberColumn kNumberColumns[] = {
    {kColH0, &GearMaterial::H_0},         {kColHK, &GearMaterial::H_K},     {kColSigFlimb, &GearMaterial::SIG_Flimb},
    {kColYg, &GearMaterial::Y_g},         {kColYd, &GearMaterial::Y_d},     {kColSF, &GearMaterial::S_F},
    {kColSigFSt, &GearMaterial::SIG_FSt}, {kColSigT, &GearMaterial::SIG_T},
};
struct CodeColumn {
    LONG column;
    INT GearMaterial::*field;
};
constexpr CodeColumn kCodeColumns[] = {
    {kColTT, &GearMaterial::TT}, {kColBM, &GearMaterial::BM}, {kColH0U, &GearMaterial::H_0U}, {kColHKU, &GearMaterial::H_KU}};

// Gives access by row index to one database table, which Open attaches and the destructor closes.
// Until Open has succeeded the table pointer is null, and the methods answer with a failure, 0 or
// -1. A row index holds only while the rows stay put, so a caller that must find a steel again
// keeps its RowKey and turns it back with KeyRow. Deletions made through this object are counted
// so that such a key does not match a later row that was given the same id.
class CTmGearMaterialManager final : public ITmGearMaterialManager {
public:
    CTmGearMaterialManager() { addInterface(CLSID_TmGearMaterialManager, static_cast<ITmGearMaterialManager*>(this)); }
    ~CTmGearMaterialManager() override;

    const CLSID* getClassID() override { return &CLSID_TmGearMaterialManager; }
    HRESULT _onResetGrpPtrs() override { return E_NOTIMPL; }
    HRESULT _onAppendGrpObjPtrs() override { return E_NOTIMPL; }
    trmWorkID getWorkID() override { return trmWorkID(); }

    HRESULT Open() override;
    INT GetCount() override;
    HRESULT GetRecord(GearMaterial& material, INT index) override;
    HRESULT SetRecord(const GearMaterial& material, INT index) override;
    HRESULT FindRecord(INT& index, const GearMaterial& material, INT start) override;
    HRESULT ChooseRecord(INT& index, HWND parent) override;
    HRESULT AppendRecord(const GearMaterial& material, INT& index) override;
    HRESULT DeleteRecord(INT index) override;

    LONGLONG RowKey(INT row) override;
    INT KeyRow(LONGLONG key) override;

private:
    // Also false without a table, so a caller that got true may use m_table unchecked.
    bool IsRow(INT index);
    bool RowMatches(INT row, const GearMaterial& material);
    HRESULT SetText(INT row, LONG column, LPCWSTR text) { return m_table->setValue(row, column, 0, text); }
    HRESULT SetNumber(INT row, LONG column, double value) { return m_table->setValue(row, column, value, nullptr); }
    HRESULT WriteComment(INT row, const TrmStringW& comment);

    TObjPtr<IDBTable> m_table;
    // How often a row id was deleted here: the table may give a deleted row's id to a row
    // appended later, which is another steel and gets another key.
    std::map<LONGLONG, LONGLONG> m_deletions;
};

// Open keeps the pointer only for a table it has opened, so a non-null pointer here means there is
// something to close.
CTmGearMaterialManager::~CTmGearMaterialManager() {
    if (m_table.Get())
        m_table->close();
}

HRESULT CTmGearMaterialManager::Open() {
    // A second Open fails and leaves the table already open as it is.
    if (m_table.Get())
        return E_FAIL;
    ITmDatabase* database = gpTmContext ? gpTmContext->getDatabase() : nullptr;
    if (!database)
        return E_FAIL;
    const double tableId = ParseTableId(LoadResourceText(kTableIdTextId).GetString());
    IDBElement* element = database->getElement(0, tableId, kDbLoadFull);
    if (element) {
        m_table.Attach(element->getTable(0, 0, 0));
        element->Release();
    }
    database->Release();
    // A table that is missing or not valid is dropped below, which leaves the object unopened:
    // Open may be tried again, and the destructor has nothing to close.
    if (m_table.Get() && m_table->isValid()) {
        m_table->open(0, 0, 0);
        return S_OK;
    }
    m_table.Release();
    return E_FAIL;
}

INT CTmGearMaterialManager::GetCount() {
    return m_table.Get() ? m_table->getRowCount() : 0;
}

bool CTmGearMaterialManager::IsRow(INT index) {
    return m_table.Get() && index >= 0 && index < m_table->getRowCount();
}

HRESULT CTmGearMaterialManager::GetRecord(GearMaterial& material, INT index) {
    if (!IsRow(index))
        return E_FAIL;
    m_table->getText(index, kColQuality, material.Quality);
    // Codes come back from doubles by truncation toward zero. RowMatches casts in the same way, so
    // a record read here compares equal to its own row.
    for (const CodeColumn& each : kCodeColumns)
        material.*each.field = static_cast<INT>(m_table->getNumber(index, each.column));
    for (const NumberColumn& each : kNumberColumns)
        material.*each.field = m_table->getNumber(index, each.column);
    // The pieces are appended, so text left in a reused record would otherwise stay in front of
    // them.
    material.Comment.Empty();
    for (LONG column = kColComment; column < kColComment + kCommentColumns; ++column) {
        TrmStringW chunk;
        m_table->getText(index, column, chunk);
        material.Comment += chunk.GetString();
    }
    return S_OK;
}

// Cells are written one by one: the grade, the numbers, then the comment. Nothing is rolled back,
// so after a failure the columns already written keep their new values.
HRESULT CTmGearMaterialManager::SetRecord(const GearMaterial& material, INT index) {
    if (!IsRow(index))
        return E_FAIL;
    const struct {
        LONG column;
        double value;
    } kNumbers[] = {{kColTT, static_cast<double>(material.TT)},     {kColBM, static_cast<double>(material.BM)},
                    {kColH0, material.H_0},                         {kColH0U, static_cast<double>(material.H_0U)},
                    {kColHK, material.H_K},                         {kColHKU, static_cast<double>(material.H_KU)},
                    {kColSigFlimb, material.SIG_Flimb},             {kColYg, material.Y_g},
                    {kColYd, material.Y_d},                         {kColSF, material.S_F},
                    {kColSigFSt, material.SIG_FSt},                 {kColSigT, material.SIG_T}};
    HRESULT status = SetText(index, kColQuality, material.Quality.GetString());
    if (FAILED(status))
        ERRRET(status);
    for (const auto& each : kNumbers) {
        status = SetNumber(index, each.column, each.value);
        if (FAILED(status))
            ERRRET(status);
    }
    return WriteComment(index, material.Comment);
}

// The comment goes in pieces of 49 characters into the five comment columns, each piece ending
// between characters; the columns it does not reach are emptied. What does not fit in five
// pieces is cut off, so that nothing is ever written past the comment columns.
HRESULT CTmGearMaterialManager::WriteComment(INT row, const TrmStringW& comment) {
    INT start = 0;
    for (LONG piece = 0; piece < kCommentColumns; ++piece) {
        const INT end = CommentCharacterOffset(comment, start, kCommentChunk);
        const TrmStringW chunk(comment.GetString() + start, end - start);
        // The next piece starts where this one really ended, not at a multiple of 49, so a piece
        // cut short loses nothing. With 100 simple characters the pieces are 0-49, 49-98 and
        // 98-100, then two empty ones.
        start = end;
        const HRESULT status = SetText(row, kColComment + piece, chunk.GetString());
        if (FAILED(status))
            ERRRET(status);
    }
    return S_OK;
}

// The comment takes no part in the match. The caller must have checked the table and the row.
bool CTmGearMaterialManager::RowMatches(INT row, const GearMaterial& material) {
    TrmStringW quality;
    m_table->getText(row, kColQuality, quality);
    // A result of 1 is what counts as equal here, unlike the strcmp convention of 0.
    if (quality.Compare(material.Quality.GetString()) != 1)
        return false;
    for (const CodeColumn& each : kCodeColumns) {
        if (static_cast<INT>(m_table->getNumber(row, each.column)) != material.*each.field)
            return false;
    }
    for (const NumberColumn& each : kNumberColumns) {
        // The comparison is exact, without tolerance: a value rounded on its way through a text
        // field may miss its row.
        if (m_table->getNumber(row, each.column) != material.*each.field)
            return false;
    }
    return true;
}

// The search includes `start`, so going on after a hit means passing the found row plus one.
// Without a match `index` keeps its value.
HRESULT CTmGearMaterialManager::FindRecord(INT& index, const GearMaterial& material, INT start) {
    if (!m_table.Get() || start < 0)
        return E_FAIL;
    const INT count = m_table->getRowCount();
    for (INT row = start; row < count; ++row) {
        if (RowMatches(row, material)) {
            index = row;
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT CTmGearMaterialManager::ChooseRecord(INT& index, HWND parent) {
    if (!m_table.Get())
        return E_FAIL;
    // Has to stand before the dialog, so that it is in force while the dialog is built and run and
    // ends after it.
    InvolcaResourceScope resources;
    CdlgMaterials dialog(this, index, IsWindow(parent) ? CWnd::FromHandle(parent) : nullptr);
    // S_FALSE passes SUCCEEDED, so a caller has to compare with S_OK to tell a choice from a
    // cancelled dialog.
    return dialog.DoModal() == IDOK ? S_OK : S_FALSE;
}

HRESULT CTmGearMaterialManager::AppendRecord(const GearMaterial& material, INT& index) {
    if (!m_table.Get() || !m_table->appendRow())
        return E_FAIL;
    // Another session adding a steel at the same moment appends after this row: the last row
    // may be its steel, which the values below would overwrite.
    index = m_table->findRowKey(m_table->getAppendedRowKey());
    // The row exists by now: if writing its values fails, it stays in the table, and `index` still
    // names it.
    return index >= 0 ? SetRecord(material, index) : E_FAIL;
}

HRESULT CTmGearMaterialManager::DeleteRecord(INT index) {
    // The id is read before the deletion, since afterwards the index may name another row or none.
    const LONGLONG id = IsRow(index) ? m_table->getRowKey(index) : 0;
    if (!m_table.Get() || !m_table->deleteRow(index))
        return E_FAIL;
    // A first deletion creates the entry at 0 and raises it to 1. Refused deletions have returned
    // above and are not counted.
    if (id)
        ++m_deletions[id];
    return S_OK;
}

// A key is the table's lasting row id, which other sessions' edits of the table do not move,
// with the number of times that id was deleted here in its low bits.
constexpr int kDeletionBits = 16;

LONGLONG CTmGearMaterialManager::RowKey(INT row) {
    const LONGLONG id = IsRow(row) ? m_table->getRowKey(row) : 0;
    if (id <= 0)
        return 0;
    const auto deleted = m_deletions.find(id);
    const LONGLONG times = deleted == m_deletions.end() ? 0 : deleted->second;
    // Row id 5 gives 5 * 65536 = 327680 while it was never deleted, and 327681 after one deletion.
    // The mask keeps the count out of the id's bits, so it starts again at 0 after 65536
    // deletions.
    return (id << kDeletionBits) | (times & ((LONGLONG(1) << kDeletionBits) - 1));
}

INT CTmGearMaterialManager::KeyRow(LONGLONG key) {
    if (!m_table.Get() || key <= 0)
        return -1;
    const INT row = m_table->findRowKey(key >> kDeletionBits);
    // Passed on as a result of its own, before the sign test, so that the caller can tell an
    // unread row from one that is gone.
    if (row == kDbRowUnread)
        return kGearRowUnread;
    // Building the key anew also compares the deletion count: the old key 327680 finds id 5 again
    // after a deletion, but that row's key is now 327681, so the answer is -1.
    return row >= 0 && RowKey(row) == key ? row : -1;
}

}  // namespace

HRESULT CreateGearMaterialManager(ITmObject** out) {
    if (!out)
        return E_POINTER;
    *out = new CTmGearMaterialManager();
    return S_OK;
}

// 0 stands for no row, and KeyRow answers it with -1, so the result can be handed back unchecked.
LONGLONG GearMaterialRowKey(ITmGearMaterialManager* manager, INT row) {
    return manager ? manager->RowKey(row) : 0;
}

INT GearMaterialKeyRow(ITmGearMaterialManager* manager, LONGLONG key) {
    return manager ? manager->KeyRow(key) : -1;
}

// Null text, or text that does not start with a hexadecimal number, gives -0.12345. Open looks
// that value up like any other id.
double ParseTableId(LPCWSTR text) {
    std::uint64_t bits = 0;
    double id = -0.12345;
    if (!text)
        return id;
    const TrmStringA narrow(text);
    unsigned long long scanned = 0;
    if (std::sscanf(narrow.GetString(), "%llX", &scanned) != 1)
        return id;
    bits = scanned;
    // The bits are copied, not converted: 3FF0000000000000 becomes 1.0, where a cast would give
    // the huge integer's value.
    std::memcpy(&id, &bits, sizeof id);
    return id;
}
