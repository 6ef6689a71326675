// PipelineTypePage: the pipeline settings page of the route wizard. The user chooses the
// pipeline type, the tube among the references of the type's tube category and the values of
// the pipeline (sizes, limits, tube make and series, caption, options of the type); every
// choice goes at once into the route's pipeline settings, kept consistent with the standard
// sizes of the chosen tube.
#pragma once

#include "routewizpages.h"
#include "trmtempl.h"
#include "win/commctrl.h"

class ITubeRichEditOleCallback;
struct IDBElement;
struct ITmDatabase;
struct FittingReference;
template <class T>
class TObjPtr;
struct FittingCategory;
struct PartSelection;

struct PipelineTypePage : RouteWizardPage {
    PipelineTypePage();
    ~PipelineTypePage();
    PipelineTypePage(const PipelineTypePage&) = delete;
    PipelineTypePage& operator=(const PipelineTypePage&) = delete;

    // The command without a window (the straight route uses the bend radius rule alone).
    static bool AttachCommand(PipelineTypePage& page, trmCmdPiping* command);
    // Rmin is raised to the tube's "R_isg" and to the main size.
    bool ApplyMinBendRadius();
    // -1 when the tube key has no pipeline entry.
    INT ApplyTube();
    INT FillTubes();
    INT FillParameters();
    // The typed value of the edited row, taken when it passes its limit.
    void CommitValue();
    // Elements added to the catalogue in this run go out again when the run is not committed.
    void DropAddedElements();

    BYTE cancelEdit = 0;
    HWND typeCombo = nullptr;
    HWND tubeList = nullptr;
    HWND paramList = nullptr;
    HWND valueEditor = nullptr;
    HWND paramHeader = nullptr;
    LONG_PTR oldEditorProc = 0;
    LONG_PTR oldEditorData = 0;
    ITubeRichEditOleCallback* editorCallback = nullptr;
    HWND toolbar = nullptr;
    HIMAGELIST tubeImages = nullptr;
    HIMAGELIST toolbarImages = nullptr;
    HIMAGELIST toolbarDisabledImages = nullptr;
    INT editedRow = -1;
    INT editedColumn = -1;
    INT selectedTubeRow = -1;
    INT editedCode = 0;
    double tubeKey = 0.0;
    double previousTubeKey = 0.0;
    BYTE noStandardDiameters = 0;
    BYTE hasB = 0, hasPassage = 0, hasS = 0, hasSeries = 0, hasTubeType = 0;
    INT tubeCategoryIndex = -1;
    INT entryIndex = -1;
    INT typeIndex = -1;
    TrmArray<double> standardDiameters;
    TrmArray<double> standardPassages;
    TrmArray<double> standardWalls;
    // Keys of the catalogue elements this page stored in this run.
    TrmArray<double> m_addedKeys;

private:
    friend INT ShowPipelineTypePage(PipelineTypePage& page, trmCmdPiping* command, HWND parent);
    static INT_PTR CALLBACK PipelineTypePageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK PipelineTypeEditorProc(HWND editor, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void OnDestroy();
    void OnSize();
    void OnCommand(INT id, INT code);
    void OnNotify(NMHDR* header);
    void CreateToolbar();
    void SetUpLists();
    void FillTypes();
    void CreateEditor();
    void OnTypeChosen();
    void OnTubeClick(const NMITEMACTIVATE& click);
    void OnTubeChanged(const NMLISTVIEW& change);
    void OnParameterClick(const NMITEMACTIVATE& click);
    void ChooseByMenu(INT code, POINT at);
    INT PopupMenu(const TrmArray<TrmStringW>& texts, const TrmArray<INT>& ids, POINT at);
    void ChooseStandard(INT code, const TrmArray<double>& values, POINT at);
    void AfterSizeChosen();
    void SetTubeKeyOfCurrent();
    void BeginInPlaceEdit(INT row, INT code);
    void OnEditorCommand(INT id);
    void AddReference();
    void EraseReference();
    void EditReferenceParameters();
    PartSelection* CurrentEntry();
    void ApplyToEntry(bool readBack);
    void EnforceLengthLimits();
    void RebuildWalls();
    void ChoosePassage(double value);
    void ChooseDivideLong(POINT at);
    void TakeStandardWall();
    bool CopyIntoCategory(ITmDatabase& database, IDBElement* source, LONG nodeId, TObjPtr<IDBElement>& copy);
    bool IsReference(double key);
    void AppendReference(IDBElement* element);
    TrmArray<TrmArray<FittingCategory>*> CategoryLists(bool shared);
    static FittingCategory* TubeCategory(TrmArray<FittingCategory>& categories);
    static void RemoveReference(TrmArray<FittingReference>& references, double key);
    void MakeFirstCurrent();
    void ForgetAddedElement(double key);
    void CarryPreviousSizes();
    INT TakeEntrySizes(PartSelection& entry);
    static bool TakeStandard(const TrmArray<double>& values, double wanted, double& size);
    static bool TakeStandard(const TrmArray<double>& values, double wanted, double& size, double nearTo);
    bool RowListed(INT code) const;
    TrmStringW ValueText(INT code);
    void SizeParameterColumns(INT captions, INT values);
    TrmArray<FittingCategory>& Categories();
};

INT ShowPipelineTypePage(PipelineTypePage& page, trmCmdPiping* command, HWND parent);
