// `CSpcStyleTablesEmb`: the "Tables" page of the style editor, the drawing-table and Excel
// settings of the style's block 0.
#pragma once

#include "stylepage.h"

class CSpcStyleTablesEmb : public CSpcStylePage {
public:
    CSpcStyleTablesEmb();
    void Exchange(int direction) override;
    void UpdateTablesControls();
    const SpcTableExportSettings& Settings() const { return m_settings; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    bool ControlsExist() const;
    void Store();
    void Load();
    void ReadBlock();
    void ShowRadios();
    void ChooseTemplate(bool firstSheet);

    SpcTableExportSettings m_settings;
    TrmStringW m_firstName;
    TrmStringW m_nextName;
};
