// `CSpcStyleDocEmb`: the "Document " page of the style editor, the type, the executions and the
// reference text.
#pragma once

#include "stylepage.h"

class CSpcStyleDocEmb : public CSpcStylePage {
public:
    CSpcStyleDocEmb();
    void Exchange(int direction) override;
    void UpdateControls();
    void OnPerformanceDblClk();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void OnAdd();
    void OnDelete();
};

// A line of the executions list: "05 Lit."A"" (a letterless execution ends after "Lit.").
TrmStringW ExecutionLine(const SpcExecution& execution);
