// The gear material database: the material table of the platform database read and written
// row by row as GearMaterial records, through the platform object of class 4 of the gear group.
#pragma once

#include "gearcalc.h"
#include "gearmaterial.h"
#include "tmtyp/objbase.h"

class ITmGearMaterialManager : public ITmObject {
public:
    static constexpr IID kIid = CLSID_TmGearMaterialManager;
    // Connects to the material table; E_FAIL when already open, or without a database, the
    // table's element, the table or a valid table.
    virtual HRESULT Open() = 0;
    // The row count; 0 while not open.
    virtual INT GetCount() = 0;
    // Row `index` into the record; E_FAIL while not open or for a row that is not there.
    virtual HRESULT GetRecord(GearMaterial& material, INT index) = 0;
    virtual HRESULT SetRecord(const GearMaterial& material, INT index) = 0;
    // The first row from `start` on equal to `material` in grade, numbers and codes (exactly;
    // the comment is not compared); E_FAIL when none, while not open or for a negative start.
    virtual HRESULT FindRecord(INT& index, const GearMaterial& material, INT start) = 0;
    // The person picks a row in the materials list, `index` preselected: S_OK with the chosen
    // row, S_FALSE when cancelled (or ended without a row), E_FAIL while not open.
    virtual HRESULT ChooseRecord(INT& index, HWND parent) = 0;
    // A new last row holding the record; `index` is its row. E_FAIL when the table refuses.
    virtual HRESULT AppendRecord(const GearMaterial& material, INT& index) = 0;
    // E_FAIL when the table refuses; later rows move up by one.
    virtual HRESULT DeleteRecord(INT index) = 0;
    // GearMaterialRowKey and GearMaterialKeyRow: virtual, so that a manager made by the plug-in
    // answers code linked apart from it.
    virtual LONGLONG RowKey(INT row) = 0;
    virtual INT KeyRow(LONGLONG key) = 0;
};

HRESULT CreateGearMaterialManager(ITmObject** out);

// A row's key: it stays that row's while rows are added, changed and deleted, through this
// manager or by another session on the same database, so that a steel is found again whatever
// rows moved; 0 for no row. The row holding a key now, -1 once that row was deleted, and
// kGearRowUnread when the database could not be read (it tells the person itself): the steel
// may be there still.
inline constexpr INT kGearRowUnread = -2;
LONGLONG GearMaterialRowKey(ITmGearMaterialManager* manager, INT row);
INT GearMaterialKeyRow(ITmGearMaterialManager* manager, LONGLONG key);

// The table id of the material table from its hexadecimal text: the 64 bits carried by a
// double, as the database takes them; the bits of -0.12345 for a null text or one that does
// not read.
double ParseTableId(LPCWSTR text);
