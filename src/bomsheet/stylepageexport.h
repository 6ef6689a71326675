// `CSpcStyleExportEmb`: the "Export" page of the style editor, the settings block 4 of the style.
#pragma once

#include "stylepage.h"

class CSpcStyleExportEmb : public CSpcStylePage {
public:
    CSpcStyleExportEmb();
    void Exchange(int direction) override;
    void UpdateExportControls();
    const SpcStyleSettings& Settings() const { return m_settings; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    bool ControlsExist() const;
    void Store();
    void Load();
    // The data of the selected item; `fallback` when the combo box is hidden or has no selection.
    INT GetComboData(int id, INT fallback) const;
    void FillCombo(int id, INT value);
    void MoveForOwnBom();

    SpcStyleSettings m_settings;
};
