// What the spur and bevel gear part dialogs share: the part's argument items shown in fields
// and in a list of further parameters, the analyses of the document the values can be taken
// from (pinion or gear side), the pitch field's menu of standard modules, the analysis wizard,
// and on OK the items written back and the part linked to the chosen analysis or unlinked.
#pragma once

#include <vector>

#include "dlgservices.h"
#include "gearinputparts.h"
#include "tmtyp/ids.h"
#include "trmdialog.h"
#include "trmtypes.h"
#include "uxctl/vxtreelistctrl.h"
#include "win/afxcmn.h"

class CStandardMenu;
class CToolBar;
class ITmCalculator;
class ITmIfaceEB98CA4F;
class ITmObject;
struct TmParamItem;
class TmParamList;

// A number field of a part dialog, its item and the part parameter whose range and name it
// takes (gearpartvalues.h).
struct BoundedField {
    int control, item;
    LPCWSTR parameter;
};

struct GearPartKind {
    UINT templateId, titleId;
    LPCWSTR layoutKey;
    GearDialogAids aids;
    int minItems;     // the least count; the further parameters start at this item
    int pinionItem;   // the pinion flag: 1.0 is the pinion
    int list, analyses, pitch, pinion, gear, table;
    CLSID analysisClasses[2];
    // The further parameter every part of the kind has, by its item's name (the spur part's own
    // displacement coefficient, the bevel part's outer tip diameter); the type its values are of.
    LPCWSTR ownListItem;
    GearPartType type;
    UINT ownListName;  // the name the dialog gives it in the session's language
};

class CGearPartDlg : public CTrmDialog {
public:
    CGearPartDlg(const GearPartKind& kind, int count, TmParamItem* items, const trmWorkID& partId, CWnd* parent);
    ~CGearPartDlg() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

    void OnTakeFromAnalysis();
    void OnPinion();
    void OnGear();
    BOOL OnHelpInfo(HELPINFO* info);
    void OnDestroy();
    BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);

    // What each kind does itself.
    virtual void LoadFields() = 0;
    // Every field WriteFields reads for a number item holds a number (CheckNumberField).
    virtual bool CheckFields() = 0;
    virtual void WriteFields() = 0;
    // The fields an analysis fills, editable again without one.
    virtual void UnlockFields() = 0;
    // Fills the fields from the analysis for one side.
    virtual void TakeSide(ITmCalculator& analysis, bool pinion) = 0;
    virtual void CreateToolBars() = 0;
    // After the list of analyses is set up; after a selection that found no analysis.
    virtual void AfterFill() {}
    virtual void AfterNoAnalysis() {}
    // A command of the kind's own; false when it is none.
    virtual bool OnKindCommand(UINT) { return false; }

    // The analysis of the selected entry with one reference; null for none.
    ITmCalculator* ChosenAnalysis();
    bool AnalysisChosen() const { return !(m_link.Chosen() == trmWorkID::kNull); }
    void SelectAnalysis(const trmWorkID& id);
    void RunAnalysisWizard();
    void ItemToField(int item, int control);
    void FieldToItem(int control, int item);
    // The field of a number item refuses a text that is no number: the person is told, the
    // field gets the focus: false.
    bool CheckNumberField(int control, int item);
    // The fields' values judged as the part's values are (gearpartvalues.h), with `joined` (the
    // values their limits depend on, if any): the first refused is told in its words, its field
    // gets the focus.
    bool CheckBoundsFields(const BoundedField* fields, int count, const TmParamList* joined = nullptr);
    // The value cell of the kind's own further parameter (the spur part's own displacement
    // coefficient) shows `value`, as an analysis gives it.
    void ShowOwnListValue(double value);
    // The part of the dialog with one reference; null when it has no part interface.
    ITmIfaceEB98CA4F* Part();
    void SetReadOnly(int control, bool readOnly);
    // After a table dialog: the table it built (if `result` is IDOK) placed in the drawing while
    // this dialog stands aside; the holder is let go either way.
    void PlaceBuiltTable(INT_PTR result, ITmObject*& table);

    const GearPartKind& m_kind;
    int m_nItems;
    TmParamItem* m_pItems;
    trmWorkID m_partId;
    VxTreeListCtrl m_list;
    GearAnalysisLink m_link;
    CToolBar* m_pHelpBar = nullptr;
    CToolBar* m_pWizardBar = nullptr;

    DECLARE_MESSAGE_MAP()

private:
    void InsertColumns();
    void FillList();
    bool CheckListNumbers();
    bool ChangedCell(LPCWSTR text, int item) const;
    void BuildMenu();
    bool OnMenuCommand(UINT command);
    void WriteSide();
    void LinkPart();
    INT AnalysisEntry(ITmIfaceEB98CA4F& part);
    void Relink(ITmIfaceEB98CA4F& part);
    void SaveLayout();
    void TellLinkedPartsOutOfStep(bool ownKept);

    CStandardMenu* m_pMenu = nullptr;
    int m_nMenuCtrl = 0;
    // The analyses the wizard ran on from the dialog: one it changed may leave behind the parts
    // linked to it.
    std::vector<trmWorkID> m_wizardRanOn;
};

// Makes a part dialog of one kind (through the runtime's allocator).
using GearPartMaker = CGearPartDlg* (*)(int count, TmParamItem* items, const trmWorkID& partId, CWnd* parent);
// Runs the dialog `make` gives on the script's items, with this library's resources and the
// host's main window as parent: IDOK, IDCANCEL, or -1 when it cannot be shown.
int RunGearPartDialog(GearPartMaker make, int* count, TmParamItem** items, const trmWorkID* partId);
// The part script's answer to what a gear part dialog left on the part: the gear part that
// "Remove gearing" named in "idToDisconnect" is unlinked, and the side "isGear" that OK told
// goes into the script's pinion flag (item 0); neither stays among the part's properties.
int TakeGearPartRequests(int* count, TmParamItem** items, const trmWorkID* partId);
