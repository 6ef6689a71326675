// The steel of one wheel in an input dialog: a sorted drop-down of the database's materials
// (item data the row's lasting key, GearMaterialRowKey, so that a steel stays itself while rows
// move; -1 for "-= Not selected =-"), the description beside it and the
// wheel's grinding list; and the calculator parameters that carry a material record.
#pragma once

#include "engine/gearmaterial.h"
#include "win/types.h"

class CDialog;
class ITmCalculator;
class ITmGearCalculator;
class ITmGearMaterialManager;

// The gear material database opened for a dialog, with one reference; null when it cannot be
// had (the dialog then tells the user and ends).
ITmGearMaterialManager* OpenGearMaterialDatabase();
// Whether the platform database could not be read just now because another session holds it
// (the person has been told so by the database).
bool GearMaterialDatabaseHeld();

// The parameter ids of one wheel's material, in the record's field order.
struct GearMaterialIds {
    INT quality, h0, hk, sigFlimb, yg, yd, sf, sigFst, sigT, bm, tt, h0u, hku, comment;
};
// The parameters of a pair of wheels: each wheel's material record and its finishing flag.
struct GearMaterialParams {
    GearMaterialIds pinion, gear;
    INT pinionFinishing, gearFinishing;
};
// The record from the parameters (the comment is not read).
void ReadGearMaterial(ITmCalculator& calculator, const GearMaterialIds& ids, GearMaterial& material);
// The record into the parameters, the comment included.
void WriteGearMaterial(ITmGearCalculator& calculator, const GearMaterialIds& ids, const GearMaterial& material);

// Grinding list items: "Without grinding", "Roughing", "Finishing"; only the last stores true.
inline constexpr int kGrindingNone = 0;
inline constexpr int kGrindingRoughing = 1;
inline constexpr int kGrindingFinishing = 2;
void FillGrindingList(CDialog& dialog, int listId);

class GearMaterialChoice {
public:
    GearMaterialChoice(CDialog& dialog, int comboId, int descriptionId, int grindingId)
        : m_dialog(dialog), m_combo(comboId), m_description(descriptionId), m_grinding(grindingId) {}

    void Attach(ITmGearMaterialManager* manager) { m_pManager = manager; }
    // Every row of the database, then "-= Not selected =-" selected.
    void Fill();
    // The database row equal to the material; a material the database lacks is appended when
    // the user agrees, else -1. The list is not filled anew: a row appended for one wheel
    // belongs in the other wheel's list too.
    INT RowOf(const GearMaterial& material);
    // The row of the selection, -1 for none or a steel deleted since.
    INT SelectedRow() const;
    // The record of the selection; false when none is selected or the row does not read.
    bool Read(GearMaterial& material) const;
    // Whether the grinding list applies: a row reads and its Y_g is not 1.
    bool GrindingApplies() const;
    // The description shown for the selection and the grinding list moved to fit it.
    void OnChange();
    // The grinding list as a calculator opens it: applies + stored flag.
    void ShowGrinding(bool finishing);
    bool Finishing() const;
    // The grinding list enabled where `enabled` and the steel takes grinding.
    void EnableGrinding(bool enabled);
    // Selects the entry of a database row; "-= Not selected =-" when no entry holds it.
    void SelectRow(INT row);
    // The key of the selected steel (GearMaterialRowKey), 0 for none.
    LONGLONG SelectedKey() const;
    // The text of the selected entry.
    TrmStringW SelectedName() const;
    // Fills the list anew and selects the steel of the key, with whatever values it has now;
    // "-= Not selected =-" when that steel was deleted or the key is 0.
    void Refill(LONGLONG key);

private:
    void SelectKey(LONGLONG key);

    CDialog& m_dialog;
    int m_combo;
    int m_description;
    int m_grinding;
    ITmGearMaterialManager* m_pManager = nullptr;
};
