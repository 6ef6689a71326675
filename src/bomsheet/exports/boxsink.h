// The rubber-band preview of a box while the person picks its second corner: a rectangle, or
// one axis-parallel line, from the first corner to the cursor.
#pragma once

#include "tmtyp/monitor.h"
#include "tmtyp/tempdisplay.h"
#include "trmtypes.h"

class TrmBoxSink : public IUniEntMonitorSink {
public:
    // Draws the preview to the cursor once the caller has its first corner.
    HRESULT OnMonitorInput(PipeGeometryItem* input, BYTE* accept, void* reserved) override;

    // Set by the caller after the first pick.
    INT m_active = 0;
    TmGePoint3d m_firstCorner;
    double m_currentX = 0.0;
    double m_currentY = 0.0;
    double m_currentZ = 0.0;
    TComPtr<ITmTempDisplay> m_preview;
    // 1 a rectangle, 0 a single line along the longer side.
    INT m_rectangle = 0;
};

// Starts the platform's input monitor with the sink and, when there is an active document, a
// preview attached to it; null without a monitor.
ITmDrawContext* StartBoxSink(TrmBoxSink& sink);
