// Where the person wants the sheets of a drawing-table export: the column areas of the main
// sheet format (their free part above the technical requirements, or from a top point picked)
// or rectangles shown with two corners.
#include <algorithm>
#include <cmath>

#include "bomsheetmodule.h"
#include "boxsink.h"
#include "hostlayers/hostlayers.h"
#include "resource.h"
#include "tablesink.h"
#include "tmtyp/format.h"
#include "tmtyp/monitor.h"
#include "tmtyp/table.h"
#include "win/files.h"
#include "win/module.h"

namespace {

constexpr INT kModeAuto = 0;
constexpr INT kModeRectangle = 1;
constexpr INT kModeTopPoint = 2;
constexpr INT kModeNotChosen = 3;
constexpr double kUnlimitedHeight = 10000000.0;
constexpr INT kCancelled = -2;
constexpr INT kNoFurtherArea = -3;
// Between the format (or the sheet right of it) and a sheet placed beside it.
constexpr double kBesideGap = 20.0;

using GetMainFormatProc = ITmFormat* (*)();

// The requirements editor of the platform, by its full path in the platform's module folder so
// that a library of the same name in the current folder is never taken.
HMODULE ReqeditModule() {
    if (HMODULE loaded = GetModuleHandleW(kReqeditModule))
        return loaded;
    std::u16string path = trm::ToWindowsPath(trm::ModuleFolder());
    if (!path.empty() && path.back() != u'\\')
        path += u'\\';
    path += kReqeditModule;
    return LoadLibraryW(path.c_str());
}

// Detaches the box sink from the point input when the questions end.
class PointInput {
public:
    explicit PointInput(TrmBoxSink& sink) : m_context(StartBoxSink(sink)) {}
    ~PointInput() {
        if (m_context) {
            m_context->setKeywords(1, u"");
            m_context->setSink(nullptr);
        }
    }
    PointInput(const PointInput&) = delete;
    PointInput& operator=(const PointInput&) = delete;
    ITmDrawContext* Context() const { return m_context; }

private:
    ITmDrawContext* m_context;
};

bool AskPoint(ITmDrawContext* context, LPCWSTR prompt, SpcPickContext& pick) {
    return context->getPoint(prompt, 1, &pick, 0, 0) == kTmInputPicked;
}

}  // namespace

INT TRMTableSpcExport::GetFormatColumnArea(INT n, TmGePoint3d& lower, TmGePoint3d& upper) {
    if (!gpTmFormatManager)
        return -1;
    const auto getMainFormat = trm::ProcAs<GetMainFormatProc>(BomsheetExport("GetMainFormat"));
    ITmFormat* format = getMainFormat ? getMainFormat() : nullptr;
    if (!format)
        return -1;
    const HRESULT found = format->getColumnArea(n, lower, upper);
    format->Release();
    return SUCCEEDED(found) ? 0 : -1;
}

double TRMTableSpcExport::CallCalcBottomFreeSpace(const TmGePoint3d& corner1, const TmGePoint3d& corner2) {
    HMODULE module = ReqeditModule();
    const auto calc = module ? trm::ProcAs<CalcBottomFreeSpaceProc>(GetProcAddress(module, kCalcBottomFreeSpaceExport))
                             : nullptr;
    return calc ? calc(corner1, corner2, trmWorkID()).top : 0.0;
}

// The first question of an export: a keyword chooses the mode, a picked point is the top of the
// first column.
INT TRMTableSpcExport::AskPlacementMode(ITmDrawContext* context, SpcPickContext& pick, bool& picked) {
    context->setKeywords(1, LoadModuleString(IDS_SHEET_POSITION_KEYWORDS));
    const INT answer = context->getPoint(LoadModuleString(IDS_SHEET_FIRST_TOP_POINT), 1, &pick, 0, 0);
    context->setKeywords(1, u"");
    if (answer == kTmKeywordTyped) {
        const INT keyword = context->getKeyword();
        m_placementMode = keyword == 1 ? kModeAuto : keyword == 3 ? kModeRectangle : kModeTopPoint;
        return 0;
    }
    if (answer != kTmInputPicked)
        return kCancelled;
    picked = true;
    return 0;
}

INT TRMTableSpcExport::AskRectangle(ITmDrawContext* context, TrmBoxSink& sink, SpcPickContext& pick) {
    if (!AskPoint(context, LoadModuleString(IDS_SHEET_FIRST_CORNER), pick))
        return kCancelled;
    m_corner1 = pick.point;
    sink.m_firstCorner = m_corner1;
    sink.m_active = 1;
    pick.hasBasePoint = 1;
    pick.basePoint = m_corner1;
    if (!AskPoint(context, LoadModuleString(IDS_SHEET_SECOND_CORNER), pick))
        return kCancelled;
    m_corner2 = pick.point;
    m_heightLimit = std::fabs(m_corner1.y - m_corner2.y);
    return 0;
}

// The top left corner of a sheet that the format's column areas no longer hold: right of the
// format and of every sheet placed so far, level with the format's top.
TmGePoint3d TRMTableSpcExport::CornerBesideFormat(INT index) {
    TmGePoint3d lower, upper;
    const bool hasFormat = GetFormatColumnArea(0, lower, upper) == 0;
    double right = hasFormat ? upper.x : m_corner1.x;
    for (INT i = 0; i < index && i < GetSheetCount(); ++i) {
        TmGePoint3d sheetLower, sheetUpper;
        if (ITmTable* sheet = GetSheetTable(i)) {
            sheet->getExtents(sheetLower, sheetUpper);
            right = std::max(right, sheetUpper.x);
        }
    }
    return TmGePoint3d(right + kBesideGap, hasFormat ? upper.y : m_corner1.y, m_corner1.z);
}

// A sheet past the format's column areas goes where the person picks its top left corner, or
// beside the format (at once with "Auto", on Enter otherwise): never onto a sheet placed before.
INT TRMTableSpcExport::AskCornerBeyondFormat(INT index, ITmDrawContext* context, SpcPickContext& pick) {
    TmGePoint3d corner = CornerBesideFormat(index);
    if (m_placementMode != kModeAuto) {
        TrmStringW prompt;
        prompt.Format(LoadModuleString(IDS_SHEET_CORNER_BESIDE).GetString(), index + 1);
        const INT answer = context->getPoint(prompt, 1, &pick, 0, 0);
        if (answer == kTmInputPicked)
            corner = pick.point;
        else if (answer != kTmInputFinished)
            return kCancelled;
    }
    m_corner1 = corner;
    m_corner2 = corner;
    m_heightLimit = kUnlimitedHeight;
    return kNoFurtherArea;
}

// The column area of the sheet up to the top that "Auto" or the person gives; the last area of
// the format takes the rest of the export (unlimited height).
INT TRMTableSpcExport::AskColumnTop(INT index, ITmDrawContext* context, SpcPickContext& pick, bool picked) {
    TmGePoint3d lower, upper;
    const bool hasArea = GetFormatColumnArea(index, lower, upper) == 0;
    if (hasArea) {
        m_corner1 = lower;
        m_corner2 = upper;
    } else if (index > 0) {
        return AskCornerBeyondFormat(index, context, pick);
    }
    TmGePoint3d next, nextUpper;
    const bool last = !hasArea || GetFormatColumnArea(index + 1, next, nextUpper) != 0;
    double top = m_corner2.y;
    if (m_placementMode == kModeAuto) {
        if (hasArea)
            top = CallCalcBottomFreeSpace(m_corner1, m_corner2);
    } else if (index > 0 || !hasArea) {
        TrmStringW prompt;
        prompt.Format(LoadModuleString(IDS_SHEET_COLUMN_TOP_POINT).GetString(), index + 1);
        if (!AskPoint(context, prompt, pick))
            return kCancelled;
        top = pick.point.y;
    } else {
        if (m_placementMode == kModeTopPoint && !AskPoint(context, LoadModuleString(IDS_SHEET_FIRST_CORNER), pick))
            return kCancelled;
        if (m_placementMode == kModeTopPoint || picked)
            top = pick.point.y;
        m_placementMode = kModeTopPoint;
    }
    m_corner2.y = top;
    m_corner1.y = std::min(m_corner1.y, top);
    m_heightLimit = last ? kUnlimitedHeight : std::fabs(m_corner1.y - m_corner2.y);
    return last ? kNoFurtherArea : 0;
}

INT TRMTableSpcExport::AskSheetPosition(INT index) {
    TmGePoint3d lower, upper;
    const bool hasArea = GetFormatColumnArea(index, lower, upper) == 0;
    if (hasArea) {
        m_corner1 = lower;
        m_corner2 = upper;
    }
    TrmBoxSink sink;
    const PointInput input(sink);
    ITmDrawContext* context = input.Context();
    if (!context)
        return -1;
    SpcPickContext pick;
    bool picked = false;
    if (index == 0 && m_placementMode == kModeNotChosen) {
        if (!hasArea)
            m_placementMode = kModeRectangle;
        else if (AskPlacementMode(context, pick, picked) != 0)
            return kCancelled;
    }
    if (m_placementMode == kModeRectangle)
        return AskRectangle(context, sink, pick);
    return AskColumnTop(index, context, pick, picked);
}
