// `CSpcStyleExportEmb`: the "Export" page of the style editor, the settings block 4 of the style.
#pragma once

#include <vector>

#include "stylepage.h"

class CSpcStyleExportEmb : public CSpcBlockPage {
public:
    CSpcStyleExportEmb();
    void UpdateExportControls();
    const SpcStyleSettings& Settings() const { return m_settings; }
    bool TakeTypedValues() override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    bool ControlsExist() const override;
    void Store() override;
    void Load() override;
    std::vector<SpcCheckWord> CheckWords();
    // The data of the selected item; `fallback` when the combo box is hidden or has no selection.
    INT GetComboData(int id, INT fallback) const;
    void FillCombo(int id, INT value);
    void MoveForOwnBom();

    SpcStyleSettings m_settings;
};
