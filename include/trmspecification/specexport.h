// What the specification model asks of the exporters and of the linked-file manager; their
// implementations come with the export and the editor services.
#pragma once

#include "tmtyp/objbase.h"
#include "win/types.h"

class ISpecificationExport : public ITObject {
public:
    // The current line and the last line of the current page.
    virtual void GetLayout(INT& currentLine, INT& lastLine) = 0;
    // Moves one line on; the new current line, 1 when a new page began.
    virtual INT NextLine() = 0;
    // The drawing-table exporter's row limit; -1 when unset or for other exporters.
    virtual INT GetRowLimit() { return -1; }

    // Page fitting of the export driver: the line where `lines` lines fit, breaking the page
    // when they do not; whether the current line is at the top of a page.
    INT FitLines(INT lines, bool extra);
    bool IsNearPageStart(bool extra);
};

// Starts a new page unless the exporter caps its rows.
void BreakPage(ISpecificationExport* exporter, bool extra);
