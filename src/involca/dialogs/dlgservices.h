// What every dialog of the library does alike: run under the library's resources, open and
// close with the platform (icon, open-dialog count, placement, layout service), ask the user
// in a box captioned with the host's title, and put tool bars of small image buttons in place
// of placeholder controls.
#pragma once

#include <cmath>

#include "engine/gearpartvalues.h"
#include "win/types.h"

class CDialog;
class ITmGearCalculator;
class CImageList;
class CMenu;
class CStandardMenu;
class CToolBar;
class CWnd;
struct NMHDR;
class TrmStringW;
struct GearMaterial;
struct AccuracyGrade;

// The framework's resources switched to this library for a scope, the previous ones back after.
class InvolcaResourceScope {
public:
    InvolcaResourceScope();
    ~InvolcaResourceScope();
    InvolcaResourceScope(const InvolcaResourceScope&) = delete;
    InvolcaResourceScope& operator=(const InvolcaResourceScope&) = delete;

private:
    HINSTANCE m_previous;
};

// Opening of a dialog: the platform's small icon, the open-dialog count, the placement kept
// under "dlg" + name in the section "Involca.dll", and (with a template id) the layout service.
void OpenGearDialog(CDialog& dialog, LPCWSTR name, UINT templateId);
// The dialog handed to the platform's layout service with its template id.
void ActivateGearDialog(CDialog& dialog, UINT templateId);
// An integer of the dialog kept under "dlg" + name in the section "Involca.dll" (the state of a
// "More..." block); false when none is stored.
bool ReadGearDialogInt(LPCWSTR name, INT& value);
void WriteGearDialogInt(LPCWSTR name, INT value);
// Closing: the open-dialog count and the placement saved under "dlg" + name.
void CloseGearDialog(CDialog& dialog, LPCWSTR name);
// The column layout of a list kept under "dlg" + name + "List".
void RestoreGearListLayout(LPCWSTR name, HWND list);
void SaveGearListLayout(LPCWSTR name, HWND list);

// A message box owned by `owner`, captioned with the host's title ("Involca.dll" without a
// platform context), its text string `textId` of this library.
int GearMessageBox(CWnd* owner, UINT textId, UINT style);
// The same with a text made by the caller (`textId` names the string it was made from).
int GearMessageBoxText(CWnd* owner, LPCWSTR text, UINT style, UINT textId = 0);
// A calculator's failure: its error text for the status, or "Error" when it has none.
int GearFailureBox(CWnd* owner, ITmGearCalculator& calculator, HRESULT status);
// Opens the help topic of the library's key (TRM_HELP_GEARS_...).
void ShowGearHelp(LPCWSTR topic, CWnd* owner);

// A flat tool bar over the placeholder control `placeholderId` of `dialog`: button i shows
// image images[i] and sends commands[i] (0: a separator), with extraStyles[i] when given.
// The images come from `imageList`, or from the library's shared strip of 16 by 15 buttons.
// FALSE, and no bar, when the strip, the placeholder or the bar cannot be had.
BOOL CreateDialogToolBar(CToolBar& bar, CDialog& dialog, UINT placeholderId, int count, const int* images,
                         const UINT* commands, const UINT* extraStyles = nullptr, CImageList* imageList = nullptr);
BOOL CreateDialogToolBar(CToolBar& bar, CDialog& dialog, UINT placeholderId, int image, UINT command,
                         CImageList* imageList = nullptr);

// A tool bar of the dialog allocated through the runtime's allocator, or null when it could
// not be made; FreeDialogToolBar destroys and frees it and clears the pointer.
CToolBar* NewDialogToolBar(CDialog& dialog, UINT placeholderId, int image, UINT command, const char* file, int line);
void FreeDialogToolBar(CToolBar*& bar);

// The tip of a tool: a control's id (or a tool-bar button's command) and the text shown for it.
struct GearTip {
    UINT id;
    UINT textId;
};
// Answers a tool tip's text request (TTN_NEEDTEXTW) from `tips`: the tool is the control of
// the window the request names, else the id it carries. The text is cut to 80 characters.
// FALSE, no tip, for a tool without an entry.
BOOL GearToolTipText(NMHDR* header, const GearTip* tips, int count);

// A dialog's help topic and its tips. The help button and F1 open the topic alike, with the
// dialog as the help's owner.
struct GearDialogAids {
    LPCWSTR helpTopic;
    const GearTip* tips;
    int tipCount;

    // Opens the help when `command` is the help button's; false for any other command.
    bool HelpCommand(CWnd& dialog, UINT command) const;
    // F1 (WM_HELP): the help, handled.
    BOOL ShowHelp(CWnd& dialog) const;
    // A tip's text request (TTN_NEEDTEXTW), as GearToolTipText answers it.
    BOOL ToolTipText(NMHDR* header, LRESULT* result) const;
};

// The edit menu of a dialog, allocated through the runtime's allocator with the dialog's
// source tag; null when it could not be made. FreeStandardMenu destroys it and clears it.
CStandardMenu* NewStandardMenu(const char* file, int line);
void FreeStandardMenu(CStandardMenu*& menu);
// A pop-up of a standard series inserted by position: each item the value with "%g", the
// commands firstCommand + i, a new column of the pop-up at every `column` items.
void InsertSeriesMenu(CMenu& menu, UINT position, UINT textId, const double* values, int count, UINT firstCommand,
                      int column);
// The text of a menu item found by command, anywhere in the menu's pop-ups.
bool SeriesItemText(CMenu& menu, UINT command, TrmStringW& text);
// The edit menu shown over the number box `edited` (0: none): true when `command` was one of
// the menu's own edit items, done on the box, which is forgotten then.
bool EditMenuCommand(CDialog& dialog, CStandardMenu* menu, UINT command, INT& edited);
// A series item of that menu: its number into the box `edited`, which is forgotten after.
void TakeSeriesNumber(CDialog& dialog, CStandardMenu* menu, UINT command, INT& edited);

// The dialog keeps its top and its bottom goes 4 pixels below the control (the collapsed and
// expanded forms of the dialogs with a "More..." block).
void FitDialogToControl(CDialog& dialog, int controlId);

// A combo box whose item texts are wider than its field: its list opens as wide as its widest
// item, with the list's margins and room for a scroll bar, so no item is cut.
void FitComboListToItems(CWnd& dialog, int id);

// Texts and numbers of controls.
TrmStringW DialogItemText(CWnd& dialog, int id);
void SetDialogItemNumber(CWnd& dialog, int id, double value);
double DialogItemNumber(CWnd& dialog, int id);
bool IsDialogItemChecked(CWnd& dialog, int id);
void CheckDialogItem(CWnd& dialog, int id, bool on);
void EnableDialogItem(CWnd& dialog, int id, bool enable);
// The first of the edits whose text is no number gets the focus and a message naming the
// text; false then. Numbers are never read from a text that is none.
bool CheckNumberItems(CDialog& dialog, const int* ids, int count);
// The message naming a text typed where a number belongs.
void SayNotANumber(CWnd* owner, LPCWSTR text);

// The message that the field `name` cannot take `text`, with the range it takes.
void SayOutOfBounds(CWnd* owner, LPCWSTR name, LPCWSTR text, const NumberBounds& bounds);
// The degrees of accuracy whose tolerances the strength steps read: another degree would be
// read as the nearest of them.
inline constexpr NumberBounds kAccuracyDegreeBounds{4, 11, true};
// A grade with a degree outside kAccuracyDegreeBounds is refused naming the field `name` and
// that degree: false.
bool CheckAccuracyDegrees(CWnd* owner, LPCWSTR name, const AccuracyGrade& grade);
// The range of each number of a steel as it is typed, named by its column's header text:
// hardness from 1 to 1500 (HV of nitrided cases), stresses from 1 to 10000 MPa, the safety factor
// S_F from 1 to 10, the factors Y_g and Y_d from 0.1 to 5.
struct MaterialBound {
    double GearMaterial::*field;
    UINT nameId;
    NumberBounds bounds;
};
const MaterialBound* MaterialBoundOf(double GearMaterial::*field);
// A steel's number typed as `text` outside its range: the person is told, the field named: false.
bool CheckMaterialValue(CWnd* owner, double GearMaterial::*field, LPCWSTR text);
// The hardness a unit can give: HRC from 1 to 70 (no steel is harder), HB from 1 to 800 (past
// it the ball test fails) and HV from 1 to 1500 (nitrided cases). A steel's surface or core
// hardness past the range of its unit is refused naming the field and the unit: false.
NumberBounds HardnessBounds(INT unit);
bool CheckHardness(CWnd* owner, const GearMaterial& material);
// An empty steel sort is refused, the person told: false.
bool CheckSteelName(CWnd* owner, LPCWSTR name);
// The torque edit of an analysis (holding a number, see CheckNumberItems): a torque of 0 or
// less, or above 1e7 N·m (beyond the largest drives, where the analysis fails), is refused at
// once with what is wrong, naming the field (string `nameId`) when it is not the driven shaft's
// forward torque; the edit gets the focus: false.
bool CheckTorqueItem(CDialog& dialog, int id, UINT nameId = 0);
// An analysis input that only a positive number makes sense of (a ratio, a speed, a life),
// holding a number: 0 or less, or more than `most`, is refused at once naming the field
// (string `nameId`); false.
// With a least value above 0, a positive number outside [least, most] is refused with that range.
bool CheckPositiveItem(CDialog& dialog, int id, UINT nameId, double most = HUGE_VAL, double least = 0);
// An edit holding a number (see CheckNumberItems) outside `bounds`: the person is told, the
// field named by the string `nameId` (or `name`), and the edit gets the focus: false.
bool CheckNamedBoundsItem(CDialog& dialog, int id, UINT nameId, const NumberBounds& bounds);
bool CheckNamedBoundsItem(CDialog& dialog, int id, LPCWSTR name, const NumberBounds& bounds);
// The load of an analysis: the driven shaft's torque, speed and life, the ratio of the motor's
// peak torque and, while the reverse box is ticked, the reverse run's torque, speed and life.
struct RunItems {
    int torque, speed, life, peak;
    int reverse, reverseTorque, reverseSpeed, reverseLife;
};
// Speeds up to 1e6 1/min, lives up to 1e6 hours (over a hundred years) and a peak ratio up to
// 100: beyond them no drive runs and the analysis overflows.
inline constexpr double kMostSpeed = 1e6;
// A shaft slower than a hundredth of a turn a minute runs no transmission: the analysis would
// give loads and stress cycles of no meaning.
inline constexpr double kLeastSpeed = 0.01;
// The gear ratio of one spur stage: beyond 12.5 the pinion the analysis sizes is left with no
// tooth, and the analysis gives no result; under 1 the pinion would have more teeth than the
// gear, a pair no analysis takes (IsToothNumberPair).
inline constexpr double kMostSpurRatio = 12.5;
inline constexpr double kLeastSpurRatio = 1;
inline constexpr double kMostLife = 1e6;
inline constexpr double kMostPeak = 100;
// Each of `items` (holding numbers, see CheckNumberItems) checked as above, the first refused
// one named: false.
bool CheckRunItems(CDialog& dialog, const RunItems& items);

// The picture of a one-button tool bar (the scheme buttons): its image index, command kept.
void SetToolBarImage(CToolBar* bar, UINT command, int image);
int ToolBarImage(CToolBar* bar, UINT command);
// The scheme button of an input dialog: a one-button bar over the placeholder whose images are
// the scheme pictures of `bitmapId`, `width` pixels each; the placeholder grows by 2 pixels
// each way around it. Null when it could not be made.
CToolBar* NewSchemeToolBar(CDialog& dialog, UINT placeholderId, CImageList& images, UINT bitmapId, int width,
                           UINT command, const char* file, int line);

// Hands the library's input and result dialogs down to the calculators, which open them
// (SetLibraryGearDialogs); called when the library is attached.
void InstallGearDialogs();
