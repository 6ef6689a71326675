// What the two bevel gear table dialogs share: the values of a bevel geometry analysis for the
// pinion or the gear, the tooth check methods offered by side and the table built on OK. Each
// kind (straight or circular teeth) describes its controls, parameters and rows in a
// `BevelTableKind`.
#pragma once

#include "geartabledlg.h"

enum class BevelShown { kNumber, kRounded, kAngle };

// A field and the geometry parameter it shows, for the pinion and for the gear.
struct BevelField {
    int control;
    INT pinion;
    INT gear;
    BevelShown shown;
};

// A check method: its controls, the parameters of thickness, upper and lower deviation and
// height (pinion, gear), its table labels and the subscripts of its symbols. The labels of the
// concentric-circle methods carry the circle's diameter.
struct BevelMethod {
    int radio, thickness, upper, lower, heightLabel, height;
    INT ids[4][2];
    UINT label, heightText;
    LPCWSTR thicknessIndex, heightIndex;
};

// A row of the table apart from the check rows: label, symbol (with a subscript) and the field
// whose text is the value.
struct BevelRow {
    INT row;
    UINT label;
    LPCWSTR symbol;
    LPCWSTR subscript;
    int control;
};

struct BevelTableKind {
    UINT templateId, titleId;
    LPCWSTR layoutKey, helpTopic;
    int helpBar;
    const BevelField* fields;
    int fieldCount;
    const BevelMethod* methods;  // five: constant chord, pitch chord, measured section, two circles
    INT circleDiameters[2];
    const BevelRow* rows;
    int rowCount;
    int accuracy, toothType, contour, partNumber;
    UINT toothTypeText, contourText;
    // Rows of the table: all, last of the general block, first check row, first obligatory row,
    // first of the two part-number rows.
    INT tableRows, lastGeneralRow, checkRow, firstObligatoryRow, partNumberRow;
    bool flagSectionRows;     // the measured-section rows get the cell flag too
    bool circlesNeverChosen;  // the concentric circles are shown but never offered
};

class CBevelTableDlg : public CGearTableDlg {
public:
    CBevelTableDlg(const BevelTableKind& kind, ITmObject*& holder, ITmCalculator* calculator, bool pinion, CWnd* parent);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

    // The values one kind shows beyond the described fields.
    virtual void LoadKindValues() {}
    double Value(INT id);
    bool Pinion() const { return m_bPinion != 0; }

private:
    void LoadValues();
    void FormatCircleCaptions();
    void OfferMethods();
    void EnableMethods(std::initializer_list<int> methods, bool enable);
    int ChosenMethod();
    void WriteRows(GearTableBuilder& table);
    void WriteCheckRows(GearTableBuilder& table, int method);
    void WritePartNumber(GearTableBuilder& table);
    void SaveLayout();

    const BevelTableKind& m_kind;
};
