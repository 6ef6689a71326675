// What the gear input dialogs share: the steels of pinion and gear with their grinding lists
// and database buttons (GearMaterialPair), the helix angle that follows the gear type, and the
// list of analyses a dialog can be linked with and the analysis wizard (GearAnalysisLink).
#pragma once

#include <functional>
#include <vector>

#include "dlgmaterialchoice.h"
#include "tmtyp/ids.h"
#include "trmtypes.h"

class CDialog;
class CToolBar;
class CTrmDialog;
class ITmAnalysisManager;
class ITmCalculator;

// The controls of one wheel's steel: drop-down, description, grinding list, database button.
struct GearMaterialControls {
    int combo, description, grinding, databaseButton;
};

class GearMaterialPair {
public:
    GearMaterialPair(CDialog& dialog, const GearMaterialControls& pinion, const GearMaterialControls& gear,
                     const GearMaterialParams& params);
    ~GearMaterialPair();
    GearMaterialPair(const GearMaterialPair&) = delete;
    GearMaterialPair& operator=(const GearMaterialPair&) = delete;

    // Opens the database for both wheels. Without one the user is told and the dialog ends
    // with IDCANCEL: false.
    bool Open();
    // The two database buttons in place of their placeholders.
    void CreateButtons(const char* file);
    void FreeButtons();
    // The steels and grinding the parameters hold: both drop-downs filled, each wheel selected
    // by its record (a steel the database lacks is added when the user agrees, for both
    // wheels' lists), its description and its grinding list shown.
    void Load(ITmCalculator& source);
    // Both wheels have a steel; else the user is told: false.
    bool CheckSelected();
    // The finishing flags and the selected records into the parameters (a wheel without a
    // steel keeps its record).
    void Write(ITmGearCalculator& calculator);
    // Each wheel's grinding list enabled where `enabled` and its steel takes grinding.
    void EnableGrinding(bool enabled);
    // The database buttons' commands: true when `command` is one of them. The materials list
    // may change rows whatever closes it, so both drop-downs are filled anew, the wheels'
    // descriptions follow and `changed` runs after every visit the database could be read at.
    bool OnCommand(UINT command, const std::function<void()>& changed);

    GearMaterialChoice m_pinion;
    GearMaterialChoice m_gear;

private:
    bool ChooseFromDatabase(GearMaterialChoice& wheel);

    CDialog& m_dialog;
    const GearMaterialParams m_params;
    int m_pinionButton;
    int m_gearButton;
    ITmGearMaterialManager* m_pMaterials = nullptr;  // one reference
    CToolBar* m_pPinionDbBar = nullptr;
    CToolBar* m_pGearDbBar = nullptr;
};

// The helix angle edit follows the gear type list: straight teeth (entry 0) show 0, locked,
// and the typed angle is kept in `kept` for when another type is chosen.
void FollowGearType(CDialog& dialog, int typeList, int helixEdit, TrmStringW& kept);

// A drop-down of the analyses of one class, "none" first (item data -1, else the index into
// the ids), with the analysis manager that lists them.
class GearAnalysisLink {
public:
    GearAnalysisLink(CDialog& dialog, int comboId) : m_dialog(dialog), m_combo(comboId) {}
    ~GearAnalysisLink();
    GearAnalysisLink(const GearAnalysisLink&) = delete;
    GearAnalysisLink& operator=(const GearAnalysisLink&) = delete;

    // The analysis manager, listing only analyses of `classId`; none when it cannot be had.
    void Open(REFCLSID classId);
    // Lists the analyses of one more class.
    void AlsoList(REFCLSID classId);
    ITmAnalysisManager* Manager() const { return m_pAnalyses; }
    // The list anew, "none" selected; the newest analysis first.
    void Fill();
    // The analysis of the selection; the null id for none.
    trmWorkID Chosen() const;
    // False, the selection unchanged, when no entry holds the analysis.
    bool Select(const trmWorkID& id);
    // The analysis with one reference, null when there is none.
    ITmCalculator* Get(const trmWorkID& id);
    // Runs the wizard while the dialog stands aside, starting at the chosen analysis; after
    // it the list is filled anew with the wizard's analysis selected. True when that analysis
    // differs from the one chosen before.
    bool RunWizard(CTrmDialog& dialog);

private:
    CDialog& m_dialog;
    int m_combo;
    ITmAnalysisManager* m_pAnalyses = nullptr;  // one reference
    std::vector<trmWorkID> m_ids;
};
