// `CSpcStyleNumberingEmb`: the "Numbering" page of the style editor, the start number and the
// numbering rule of each numbered partition.
#pragma once

#include "stylepage.h"

class CSpcStyleNumberingEmb : public CSpcStylePage {
public:
    CSpcStyleNumberingEmb();
    void Exchange(int direction) override;
    void OnPartitionSelChange();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    bool ControlsExist() const;
    void FillPartitions();
    void ShowStartNumber();
    void ShowRule();
    void CheckValue(int id);
    INT SelectedPartition() const;

    INT m_shownPartition = -1;
};
