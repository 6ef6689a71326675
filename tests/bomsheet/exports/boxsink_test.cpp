// The rubber-band box preview: started on the platform's monitor with a preview in the active
// document, drawn to the cursor once the first corner is known.
#include <gtest/gtest.h>

#include "bomsheettest.h"
#include "exports/boxsink.h"
#include "tmtyp/context.h"
#include "tmtyp/document.h"

namespace bomsheet::test {
namespace {

using BoxSinkTest = SpecTest;

PipeGeometryItem Cursor(double x, double y) {
    PipeGeometryItem input;
    input.cursorPoint = TmGePoint3d(x, y, 2);
    return input;
}

// The preview's segments as "x1 y1 x2 y2" texts.
std::vector<std::string> Segments(ITmTempDisplay* preview) {
    std::vector<std::string> segments;
    for (INT i = 0; i < preview->getItemCount(); ++i) {
        const trmGeomEntArray& geometry = *preview->getItem(i)->getGeometry(false);
        for (INT k = 0; k < geometry.GetSize(); ++k) {
            trmGeomEnt line = geometry.GetAt(k);
            EXPECT_EQ(line.color, 0xFFFFFFu);
            const TmGeLineSeg3d* segment = line.AsLineSeg();
            char text[64];
            std::snprintf(text, sizeof text, "%g %g %g %g", segment->startPoint().x, segment->startPoint().y,
                          segment->endPoint().x, segment->endPoint().y);
            segments.emplace_back(text);
        }
    }
    return segments;
}

TEST_F(BoxSinkTest, RectangleAndLineToTheCursor) {
    TrmBoxSink sink;
    ITmDrawContext* monitor = StartBoxSink(sink);
    ASSERT_EQ(monitor, gpTmContext->getDrawContext());
    ASSERT_NE(sink.m_preview.Get(), nullptr);
    EXPECT_EQ(trmGraphicsContainerOf(Document())->getDisplayCount(), 1);
    EXPECT_EQ(sink.m_rectangle, 1);

    // Nothing is drawn before the caller has the first corner.
    PipeGeometryItem input = Cursor(10, 5);
    sink.OnMonitorInput(&input, nullptr, nullptr);
    EXPECT_EQ(sink.m_preview->getItemCount(), 0);

    sink.m_active = 1;
    sink.m_firstCorner = TmGePoint3d(1, 1, 0);
    sink.OnMonitorInput(&input, nullptr, nullptr);
    EXPECT_EQ(Segments(sink.m_preview), (std::vector<std::string>{"1 1 1 5", "10 5 1 5", "1 1 10 1", "10 5 10 1"}));
    EXPECT_EQ(sink.m_currentZ, 2.0);

    // A single line along the longer side, drawn afresh on each move.
    sink.m_rectangle = 0;
    sink.OnMonitorInput(&input, nullptr, nullptr);
    EXPECT_EQ(Segments(sink.m_preview), (std::vector<std::string>{"1 1 10 1"}));
    input = Cursor(3, 20);
    sink.OnMonitorInput(&input, nullptr, nullptr);
    EXPECT_EQ(Segments(sink.m_preview), (std::vector<std::string>{"1 1 1 20"}));
    sink.m_preview->detach();
}

TEST_F(BoxSinkTest, WithoutADocumentNoPreview) {
    gpTmDocManager->closeDocument(Document());
    TrmBoxSink sink;
    EXPECT_NE(StartBoxSink(sink), nullptr);
    EXPECT_EQ(sink.m_preview.Get(), nullptr);
    sink.m_active = 1;
    PipeGeometryItem input = Cursor(10, 5);
    EXPECT_EQ(sink.OnMonitorInput(&input, nullptr, nullptr), S_OK);
}

}  // namespace
}  // namespace bomsheet::test
