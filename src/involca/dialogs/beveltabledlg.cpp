// The bevel gear table dialogs' shared work. Sections: opening and the methods offered; the
// handlers; the table built on OK.
#include "beveltabledlg.h"

#include <cmath>
#include <iterator>
#include <span>

#include "dlgservices.h"
#include "engine/gearcalc.h"
#include "engine/gearformulas.h"
#include "geartable.h"
#include "engine/gearservices.h"
#include "resource.h"

namespace {

constexpr double kLargePinionShift = 0.4;
constexpr INT kPinionShift = 13;
// Indexed by side, pinion first, like the id pairs of the methods.
constexpr INT kSectionDistance[] = {52, 53};  // pinion, gear
constexpr int kSectionMethod = 2;
// Methods from this index on are the concentric circles, so the order of a kind's methods array
// matters.
constexpr int kFirstCircleMethod = 3;
constexpr int kMethodCount = 5;

TrmStringW Rounded(double value) {
    return FormatDouble(std::floor(value / 0.001 + 0.5) * 0.001);
}

// A label text that carries the diameter of its circle.
TrmStringW WithDiameter(UINT textId, double diameter) {
    TrmStringW text;
    text.Format(LoadResourceText(textId), diameter);
    return text;
}

}  // namespace

CBevelTableDlg::CBevelTableDlg(const BevelTableKind& kind, ITmObject*& holder, ITmCalculator* calculator, bool pinion,
                               CWnd* parent)
    : CGearTableDlg(kind.templateId, kind.helpTopic, holder, calculator, pinion, parent), m_kind(kind) {}

BOOL CBevelTableDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(LoadResourceText(m_kind.titleId));
    EnableToolTips(TRUE);
    OpenGearDialog(*this, m_kind.layoutKey, 0);
    m_pHelpBar = NewDialogToolBar(*this, m_kind.helpBar, 0, ID_GEAR_HELP, "beveltabledlg", __LINE__);
    // The steps inside read the calculator through Value, which needs one. Without it the dialog
    // opens with no values filled in and no method checked here.
    if (m_pCalc) {
        LoadValues();
        LoadKindValues();
        FormatCircleCaptions();
        OfferMethods();
    }
    ActivateGearDialog(*this, m_kind.templateId);
    return TRUE;
}

// Needs a calculator. The result code is not looked at; the value is converted as it comes.
double CBevelTableDlg::Value(INT id) {
    TRMVariant value;
    m_pCalc->GetParam(value, id);
    return value.ToDouble();
}

void CBevelTableDlg::LoadValues() {
    for (const BevelField& field : std::span(m_kind.fields, static_cast<size_t>(m_kind.fieldCount))) {
        // One field description serves both members of the pair, and the dialog's side picks the
        // parameter.
        const double value = Value(m_bPinion ? field.pinion : field.gear);
        TrmStringW text;
        if (field.shown == BevelShown::kAngle)
            FormatAngleDegMinSec(text, value, 0);
        else
            text = field.shown == BevelShown::kRounded ? Rounded(value) : FormatDouble(value);
        SetDlgItemText(field.control, text);
    }
    TRMVariant accuracy;
    m_pCalc->GetParam(accuracy, 321);
    SetDlgItemText(m_kind.accuracy, accuracy.ToText());
    SetDlgItemText(m_kind.toothType, LoadResourceText(m_kind.toothTypeText));
    SetDlgItemText(m_kind.contour, LoadResourceText(m_kind.contourText));
    for (const BevelMethod& method : std::span(m_kind.methods, kMethodCount)) {
        // The order must match the rows of method.ids: thickness, upper and lower deviation,
        // height. The second index is 0 for the pinion and 1 for the gear.
        const int controls[] = {method.thickness, method.upper, method.lower, method.height};
        for (int i = 0; i < 4; ++i)
            SetDlgItemText(controls[i], Rounded(Value(method.ids[i][m_bPinion ? 0 : 1])));
    }
}

void CBevelTableDlg::FormatCircleCaptions() {
    // Methods 3 and 4 take the diameters 0 and 1. The captions set here are read back by
    // WriteCheckRows, which is how the diameter reaches the table.
    for (int i = 0; i < 2; ++i) {
        const BevelMethod& method = m_kind.methods[kFirstCircleMethod + i];
        const double diameter = Value(m_kind.circleDiameters[i]);
        SetDlgItemText(method.radio, WithDiameter(method.label, diameter));
        SetDlgItemText(method.heightLabel, WithDiameter(method.heightText, diameter));
    }
}

void CBevelTableDlg::EnableMethods(std::initializer_list<int> methods, bool enable) {
    for (int index : methods) {
        const BevelMethod& method = m_kind.methods[index];
        for (int control : {method.radio, method.thickness, method.upper, method.lower, method.heightLabel,
                            method.height})
            EnableDialogItem(*this, control, enable);
    }
}

// The pinion states methods 0 to 2; the gear of a pinion shifted above 0.4 only the concentric
// circles, the first checked. Without a measured section its methods go. Where the circles are
// never chosen, a circle checked here stays checked although it cannot be chosen.
void CBevelTableDlg::OfferMethods() {
    int checked = 0;
    // The limit itself is not included: a gear whose pinion shift is 0.4 starts with method 0, one
    // at 0.45 with method 3.
    if (!m_bPinion && Value(kPinionShift) > kLargePinionShift) {
        EnableMethods({0, 1, 2}, false);
        checked = kFirstCircleMethod;
    }
    CheckDialogItem(*this, m_kind.methods[checked].radio, true);
    // A distance within about 0.001 of zero counts as no measured section. This and the next step
    // only disable, so neither can bring back a method that another has removed.
    if (IsEqualTol(Value(kSectionDistance[m_bPinion ? 0 : 1]), 0, 0.001))
        EnableMethods({2, 4}, false);
    if (m_bPinion || m_kind.circlesNeverChosen)
        EnableMethods({3, 4}, false);
}

// ---------------------------------------------------------------------------------------------
// Handlers.

BOOL CBevelTableDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The five radios are treated as one group wherever they stand in the dialog; a click handled
    // here does not reach the base class.
    int radios[kMethodCount];
    for (int i = 0; i < kMethodCount; ++i)
        radios[i] = m_kind.methods[i].radio;
    if (CheckClickedRadio(*this, wParam, radios, kMethodCount))
        return TRUE;
    return CGearTableDlg::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// The table.

int CBevelTableDlg::ChosenMethod() {
    // Method 0 is also the answer when no radio is checked, so the table gets a method in every
    // case.
    for (int index : {1, 2, 3, 4})
        if (IsDialogItemChecked(*this, m_kind.methods[index].radio))
            return index;
    return 0;
}

void CBevelTableDlg::WriteRows(GearTableBuilder& table) {
    for (const BevelRow& row : std::span(m_kind.rows, static_cast<size_t>(m_kind.rowCount))) {
        if (row.row <= m_kind.lastGeneralRow)
            table.SetFlag(row.row, 0, 0);
        table.SetText(row.row, 0, LoadResourceText(row.label));
        table.SetText(row.row, 1, row.subscript ? table.Symbol(row.symbol, row.subscript) : TrmStringW(row.symbol));
        // The texts are taken from the controls, not from the calculator, so the table repeats
        // what the dialog shows, rounding included.
        table.SetText(row.row, 2, DialogItemText(*this, row.control));
    }
}

// Every method, the concentric circles included, states its thickness and height in the two
// check rows, so that the table carries the data the dialog shows.
void CBevelTableDlg::WriteCheckRows(GearTableBuilder& table, int methodIndex) {
    const BevelMethod& method = m_kind.methods[methodIndex];
    // A circle's labels are read from the dialog because FormatCircleCaptions has put the diameter
    // in them; the bare resource text would still hold its format placeholder.
    const bool circle = methodIndex >= kFirstCircleMethod;
    const TrmStringW labels[] = {
        circle ? DialogItemText(*this, method.radio) : LoadResourceText(method.label),
        circle ? DialogItemText(*this, method.heightLabel) : LoadResourceText(method.heightText),
    };
    const INT first = m_kind.checkRow;
    for (INT row : {first, first + 1}) {
        // Method 2 leaves the flag untouched unless the kind asks for it.
        if (methodIndex != kSectionMethod || m_kind.flagSectionRows)
            table.SetFlag(row, 0, 0);
        table.SetText(row, 0, labels[row - first]);
    }
    table.SetText(first, 1, table.Symbol(u"s", method.thicknessIndex));
    table.SetText(first, 2, table.Tolerance(DialogItemText(*this, method.thickness), DialogItemText(*this, method.upper),
                                            DialogItemText(*this, method.lower)));
    table.SetText(first + 1, 1, table.Symbol(u"h", method.heightIndex));
    table.SetText(first + 1, 2, DialogItemText(*this, method.height));
}

// The part number of the adjacent gear: its label over two rows, its text over the value
// columns of both.
void CBevelTableDlg::WritePartNumber(GearTableBuilder& table) {
    const INT row = m_kind.partNumberRow;
    table.ThickBottom(row + 1, 0);
    table.ThickBottom(row + 1, 2);
    table.SetText(row, 0, LoadResourceText(IDS_TB_PART_NUMBER));
    // Merge takes column before row, the reverse of SetText. For a part number row of 20, this
    // joins column 0 of rows 20 and 21, and the later call joins columns 1 and 2 of the same rows.
    table.Merge(0, row, 0, row + 1);
    table.SetText(row, 1, DialogItemText(*this, m_kind.partNumber));
    table.SetFlag(row, 1, 1);
    table.Merge(1, row, 2, row + 1);
}

void CBevelTableDlg::OnOK() {
    GearTableBuilder table;
    // When the table cannot be created, the dialog stays open and nothing is handed over.
    if (!table.Create(this, true))
        return;
    // The method and the texts are read from live controls, so the whole table is built before
    // CDialog::OnOK ends the dialog.
    const int method = ChosenMethod();
    table.Format(m_kind.tableRows);
    WriteRows(table);
    WriteCheckRows(table, method);
    table.ThickTop(m_kind.firstObligatoryRow);
    WritePartNumber(table);
    // The first block ends with the general rows, the second with the lower of the two part number
    // rows.
    const INT blockEnds[] = {m_kind.lastGeneralRow, m_kind.partNumberRow + 1};
    table.CloseBlocks(blockEnds, static_cast<int>(std::size(blockEnds)));
    table.HandOver(m_holder);
    SaveLayout();
    CDialog::OnOK();
}

// Both ways of closing come through here, so the layout is kept after Cancel too.
void CBevelTableDlg::SaveLayout() {
    CloseGearDialog(*this, m_kind.layoutKey);
}

void CBevelTableDlg::OnCancel() {
    SaveLayout();
    CDialog::OnCancel();
}
