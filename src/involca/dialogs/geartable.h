// Gear parameter tables in the drawing: the table entity built in the layout every gear table
// shares (three columns of name, symbol and value; 7 mm rows; a thick frame and thick lines
// under each block) and its placement with the right edge at the cursor.
#pragma once

#include "trmtypes.h"

class CWnd;
class ITmObject;
class ITmTable;
class ITmTextConverter;

class GearTableBuilder {
public:
    GearTableBuilder() = default;
    ~GearTableBuilder();
    GearTableBuilder(const GearTableBuilder&) = delete;
    GearTableBuilder& operator=(const GearTableBuilder&) = delete;

    // The table entity and the text converter. Without the converter, or without the table class
    // when `sayMissingTable`: "Error of table creation" over `owner`, false; without the table
    // class otherwise: false, nothing said.
    bool Create(CWnd* owner, bool sayMissingTable = false);
    // The columns and `rows` rows, every cell in the common format.
    void Format(INT rows);
    void SetText(INT row, INT column, LPCWSTR text);
    // A symbol: the main text (set by the converter's second operation when `second`), with a
    // subscript when one is given.
    TrmStringW Symbol(LPCWSTR main, LPCWSTR subscript = nullptr, bool second = false);
    // A value followed by one blank and its deviations.
    TrmStringW Tolerance(LPCWSTR value, LPCWSTR upper, LPCWSTR lower);
    // The thick top of row 0 and the thick bottoms of the rows that end a block.
    void CloseBlocks(const INT* lastRows, int count);
    // The thick top of one row; a cell's flag; cells merged (both corners included).
    void ThickTop(INT row);
    void ThickBottom(INT row, INT column);
    void SetFlag(INT row, INT column, INT flag);
    void Merge(INT column0, INT row0, INT column1, INT row1);
    // Hands the entity to the holder (which takes a reference); the builder lets it go.
    void HandOver(ITmObject*& holder);

private:
    ITmObject* m_pEntity = nullptr;          // one reference
    ITmTable* m_pTable = nullptr;            // one reference
    ITmTextConverter* m_pConverter = nullptr;  // one reference
    INT m_mainType = 0, m_mainWeight = 0, m_thinType = 0, m_thinWeight = 0;
};

// The table dialogs' check methods: a click on one of `radios` checks it alone, as their radio
// buttons stand apart in the templates (labels between them). False for any other command.
bool CheckClickedRadio(CWnd& dialog, WPARAM command, const int* radios, int count);

// Puts the table in the document when it is not yet, then lets the user place it: the table
// follows the cursor with its right edge until a place is picked. A placement given up takes
// the table out of the drawing again. E_POINTER without a table, E_FAIL without the entity
// monitor, else the monitor's answer (0 when placed).
HRESULT InsertGearTable(ITmObject* table);
