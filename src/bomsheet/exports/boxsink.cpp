/*
 * Follows the cursor through the platform's input monitor and redraws a temporary outline from a
 * fixed first corner. StartBoxSink puts the sink into rectangle mode and leaves it inactive, so
 * inputs draw nothing until the caller has stored m_firstCorner and set m_active. From then on an
 * input stores the cursor position in the sink and replaces the preview's geometry.
 */
#include "boxsink.h"

#include <cmath>

#include "tmtyp/context.h"
#include "tmtyp/document.h"

namespace {

constexpr UINT kPreviewColour = 0xFFFFFF;

void AddLine(trmGeomEntArray& geometry, double x1, double y1, double x2, double y2, double z) {
    trmGeomEnt line;
    line.SetLineSeg(TmGeLineSeg3d(TmGePoint3d(x1, y1, z), TmGePoint3d(x2, y2, z)));
    line.color = kPreviewColour;
    geometry.Add(line);
}

}  // namespace

HRESULT TrmBoxSink::OnMonitorInput(PipeGeometryItem* input, BYTE*, void*) {
    if (!m_active || !m_preview || !input)
        return S_OK;
    m_currentX = input->cursorPoint.x;
    m_currentY = input->cursorPoint.y;
    m_currentZ = input->cursorPoint.z;
    const double x1 = m_firstCorner.x, y1 = m_firstCorner.y, x2 = m_currentX, y2 = m_currentY;
    trmGeomEntArray geometry;
    if (m_rectangle) {
        AddLine(geometry, x1, y1, x1, y2, m_currentZ);
        AddLine(geometry, x2, y2, x1, y2, m_currentZ);
        AddLine(geometry, x1, y1, x2, y1, m_currentZ);
        AddLine(geometry, x2, y2, x2, y1, m_currentZ);
    } else if (std::fabs(y1 - y2) > std::fabs(x2 - x1)) {
        // With the first corner at (0, 0) and the cursor at (3, 10), 10 > 3 gives the vertical
        // line to (0, 10); equal sides fall through to the horizontal one.
        AddLine(geometry, x1, y1, x1, y2, m_currentZ);
    } else {
        AddLine(geometry, x1, y1, x2, y1, m_currentZ);
    }
    // Without this, outlines of earlier cursor positions would pile up.
    m_preview->clear();
    if (ITmTempDisplayItem* item = m_preview->createItem(kTrmGeomLineSeg))
        item->setGeometry(geometry);
    m_preview->update(0, 1);
    return S_OK;
}

ITmDrawContext* StartBoxSink(TrmBoxSink& sink) {
    sink.m_rectangle = 1;
    sink.m_active = 0;
    ITmDrawContext* monitor = gpTmContext ? gpTmContext->getDrawContext() : nullptr;
    if (!monitor)
        return nullptr;
    // The stand-in's view of a document is its graphics container: the preview shows there.
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
    if (ITmGraphicsContainer* view = document ? trmGraphicsContainerOf(document) : nullptr) {
        sink.m_preview = gpTmContext->createTempDisplay();
        if (sink.m_preview)
            sink.m_preview->attach(view, -1, -1);
    }
    monitor->attachSink(&sink, PipeEndFlags());
    return monitor;
}
