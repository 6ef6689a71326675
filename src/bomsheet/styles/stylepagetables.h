// `CSpcStyleTablesEmb`: the "Tables" page of the style editor, the drawing-table and Excel
// settings of the style's block 0.
#pragma once

#include <vector>

#include "stylepage.h"

class CSpcStyleTablesEmb : public CSpcBlockPage {
public:
    CSpcStyleTablesEmb();
    void UpdateTablesControls();
    const SpcTableExportSettings& Settings() const { return m_settings; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    bool ControlsExist() const override;
    void Store() override;
    void Load() override;
    std::vector<SpcCheckWord> CheckWords();
    void ShowRadios();
    void ChooseTemplate(bool firstSheet);

    SpcTableExportSettings m_settings;
    TrmStringW m_firstName;
    TrmStringW m_nextName;
};
