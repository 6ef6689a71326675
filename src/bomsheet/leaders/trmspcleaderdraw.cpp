// Drawing of the position leader: the leader line from the origin, and at the shelf point the
// shown items as balloons, shelf lines, a notched shelf or bare numbers; the size of the drawn
// group for the alignment command; and the text anchors of the items for per-item zones. One
// layout serves both: it draws into a graphics context or only collects the anchors.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "tmtyp/context.h"
#include "tmtyp/drawcontext.h"
#include "tmtyp/objmanager.h"
#include "trmspcleader.h"
#include "trmtypes.h"

namespace {

// Frames and lines use this colour and texts use the leader's own. The layout code switches colour
// before each kind of stroke, because the graphics context keeps whichever was set last.
constexpr UINT kFrameColour = 0xFF000000;
constexpr INT kLineWeight = -3;
const TmGeVector3d kX(1, 0, 0);
const TmGeVector3d kY(0, 1, 0);
const TmGeVector3d kZ(0, 0, 1);

// Without an application context no command can be running, so the answer is false. Draw relies on
// this to decide whether the preview rows may stand in for the leader's items.
bool InPlaceEditRunning() {
    if (!gpTmContext)
        return false;
    const TrmArray<TrmStringW> running = gpTmContext->getRunningCommands();
    for (INT i = 0; i < running.GetSize(); ++i) {
        if (running.GetAt(i) == u"tmipedit")
            return true;
    }
    return false;
}

// An item without a label is measured and drawn as "x", so it still has a width and stays visible.
// The property grid shows the same placeholder for it.
TrmStringW ShownText(const SpcLeaderItem& item) {
    return item.Label.IsEmpty() ? TrmStringW(u"x") : item.Label;
}

}  // namespace

// One list for the whole process, made on first use and returned by reference. EditPosition
// empties it at the start of every edit and fills it only while the typed text still carries the
// edit mark; Draw reads it.
TrmArray<SpcLeaderItem>& InPlaceEditItems() {
    static TrmArray<SpcLeaderItem> items;
    return items;
}

// The values one drawing reads, the order of the items, and where the output goes: drawn into
// `graphics` (measuring with it too), or only the text anchors collected into `anchors`.
struct CTmSpcLeader::ChainLayout {
    ITmGraphics* graphics = nullptr;
    std::map<INT, TmGePoint3d>* anchors = nullptr;
    double th = 0, mx = 0, my = 0, s = 1, h = 0;
    UINT colour = 0;
    INT shape = 0, orient = 0, pos = 0, order = 0, dir = 1;
    TmGePoint3d origin, shelf, start;
    std::vector<double> widths;
    std::vector<TrmStringW> texts;
    std::vector<bool> shown;
    // This holds indexes into the items, hidden ones included, so each loop over it must skip
    // those whose shown flag is false. The vectors texts, widths and shown stay in item order and
    // are indexed by its values.
    std::vector<INT> sequence;  // item indexes in drawing order
    double wmax = 0;
    TrmStringW joined;
    double width = 0, height = 0;
    bool anyDrawn = false;
    ChainBox box;  // the frames laid out, when only anchors are collected

    // Grows the box by a frame given as two end centres and a radius; a circle passes the same
    // centre twice. Centres at x = 0 and x = 4 with radius 5 cover x from -5 to 9. While drawing,
    // the box is left untouched.
    void Frame(const TmGePoint3d& left, const TmGePoint3d& right, double radius) {
        if (Drawing())
            return;
        box.minX = std::min({box.minX, left.x - radius, right.x - radius});
        box.maxX = std::max({box.maxX, left.x + radius, right.x + radius});
        box.minY = std::min({box.minY, left.y - radius, right.y - radius});
        box.maxY = std::max({box.maxY, left.y + radius, right.y + radius});
    }

    // The mode hangs on this one pointer: with anchors set, lines, colours and texts send nothing
    // to the context. It must therefore be set before any head is laid out, as MeasureChain does.
    bool Drawing() const { return anchors == nullptr; }
    void Line(const TmGePoint3d& from, const TmGePoint3d& to) const {
        if (Drawing())
            graphics->drawLine(from, to, 0.0, -1);
    }
    void Colour(UINT value) const {
        if (Drawing())
            graphics->setColor(value);
    }
    void Text(INT index, const TmGePoint3d& at, LONGLONG recordId) const {
        if (Drawing())
            graphics->drawText(at, kX, texts[index], 0, recordId, 0, 2, false);
        else
            (*anchors)[index] = at + kX * (th / 2) + kY * (widths[index] / 2);
    }
};

bool CTmSpcLeader::SetupTextAttributes(ITmGraphics* graphics) {
    if (!graphics)
        return false;
    graphics->setMode(2);
    graphics->setColor(kFrameColour);
    graphics->setWeight(kLineWeight);
    // The scale goes into the text height here, so measured widths already contain it. That is why
    // the layout multiplies margins by the scale but adds text widths as they are.
    graphics->setTextHeight(GetTextHeight() * GetScale());
    // The oblique is kept in degrees and passed on in radians: 15 becomes about 0.262.
    graphics->setTextOblique(GetTextOblique() * 2 * std::numbers::pi / 360);
    return false;
}

// Steps 3 to 6 of a drawing: the values, the shelf end of the leader line, the order of the
// items and their measured texts.
static void PrepareLayout(CTmSpcLeader& leader, const TrmArray<SpcLeaderItem>& items, CTmSpcLeader::ChainLayout& layout) {
    layout.th = leader.GetTextHeight();
    layout.mx = leader.GetTextMarginX();
    layout.my = leader.GetTextMarginY();
    layout.s = leader.GetScale();
    layout.colour = static_cast<UINT>(leader.GetTextColor());
    layout.shape = leader.GetHeadShape();
    layout.orient = leader.GetBalloonOrientation();
    layout.pos = leader.GetTextPosition();
    layout.order = leader.GetNumberOrder();
    layout.h = leader.GetHeadDiameter();
    leader.GetOriginPoint(layout.origin);
    leader.GetShelfPoint(layout.shelf);
    layout.start = layout.shelf;
    // Balloons and bare numbers are centred on the shelf point, so the leader line stops half a
    // diameter short of it, on the side of the origin. For the other shapes the line runs to the
    // shelf point itself.
    if (layout.shape == kHeadBare || layout.shape == kHeadBalloon)
        layout.start = layout.shelf + (layout.origin - layout.shelf).normal() * (layout.h / 2);
    // Position 0 is automatic and makes the head grow away from the origin. A horizontal head goes
    // left (2) when the origin lies to the right, otherwise right (1); a vertical one goes up (2)
    // when it starts above the origin, otherwise down (1). From here on pos is no longer 0.
    if (layout.pos == 0) {
        if (layout.orient == 0)
            layout.pos = layout.origin.x > layout.start.x ? 2 : 1;
        else
            layout.pos = layout.orient == 1 && layout.start.y > layout.origin.y ? 2 : 1;
    }
    // An automatic order takes the value of the position, so the items keep their own order
    // counted outwards from the leader line. This has to follow the resolving of pos above.
    if (layout.order == 0)
        layout.order = layout.pos;
    layout.dir = layout.pos == 2 ? -1 : 1;
    const INT n = items.GetSize();
    // Items are laid outwards from the leader, so a head growing left must be filled backwards to
    // read forwards. Three items with pos 2 and order 1 give 2, 1, 0, which reads 0, 1, 2 from
    // left to right.
    for (INT i = 0; i < n; ++i)
        layout.sequence.push_back(layout.order == layout.pos ? i : n - 1 - i);
}

// The text height, oblique and style must already be set on the measuring context, since the
// widths depend on them. All items get a text and a width to keep the indexes aligned, but only
// shown ones count towards the widest.
static void MeasureItems(const TrmArray<SpcLeaderItem>& items, LPCWSTR separator, ITmGraphics* measure,
                         CTmSpcLeader::ChainLayout& layout) {
    const INT n = items.GetSize();
    for (INT i = 0; i < n; ++i) {
        const SpcLeaderItem& item = items.GetData()[i];
        layout.texts.push_back(ShownText(item));
        layout.shown.push_back(item.Shown != 0);
        layout.widths.push_back(measure->measureText(layout.texts.back(), 0.0));
        if (item.Shown)
            layout.wmax = std::max(layout.wmax, layout.widths.back());
    }
    for (INT k = 0; k < n; ++k) {
        // The joined text is built as it reads from left to right, so it depends on the order
        // alone and not on the side the head grows to. Descending order puts the last item first.
        const INT i = layout.order == 2 ? n - 1 - k : k;
        if (!layout.shown[i])
            continue;
        if (!layout.joined.IsEmpty())
            layout.joined += separator;
        layout.joined += layout.texts[i].GetString();
    }
    // A horizontal head other than balloons is sized by its joined text, separators included,
    // instead of by its widest item.
    if (layout.orient == 0 && layout.shape != kHeadBalloon)
        layout.wmax = measure->measureText(layout.joined, 0.0);
}

HRESULT CTmSpcLeader::Draw(ITmGraphics* graphics) {
    if (!graphics)
        return S_OK;
    ReportUndrawableValues();
    // Both conditions matter: an empty list would wipe the leader's items, and rows left from an
    // edit that has ended must not be shown.
    if (InPlaceEditRunning() && InPlaceEditItems().GetSize() > 0)
        m_items = InPlaceEditItems();
    ChainLayout layout;
    layout.graphics = graphics;
    PrepareLayout(*this, m_items, layout);
    SetupTextAttributes(graphics);
    graphics->setTextStyle(DrawnTextStyle());
    MeasureItems(m_items, GetSeparator(), graphics, layout);
    // Marks 1 and 3 take their size from different parameters, both scaled, and mark 0 has no
    // size. With another value no leader line is drawn, while the head still is.
    const INT mark = GetOriginMark();
    if (mark == 0)
        graphics->drawLeader(layout.origin, layout.start, 0, 0.0, 0.0, -1, 0);
    else if (mark == 1)
        graphics->drawLeader(layout.origin, layout.start, 2, GetOriginPointSize() * layout.s, 0.0, -1, 0);
    else if (mark == 3)
        graphics->drawLeader(layout.origin, layout.start, 1, ParamDouble(kLeaderMarkSize) * layout.s, 0.0, -1, 0);
    LayHead(layout);
    // Nothing to show: a short stroke marks the head.
    if (!layout.anyDrawn)
        graphics->drawLine(layout.start, layout.start + kY * ((2 * layout.mx + layout.th) * layout.s), 0.0, -1);
    // GetExtents answers from these two values, so they describe the last drawing and not later
    // changes to the leader.
    m_drawnWidth = layout.width;
    m_drawnHeight = layout.height;
    return S_OK;
}

// The head laid out, drawn when the layout draws: its width and height in the layout.
void CTmSpcLeader::LayHead(ChainLayout& layout) {
    // This is the starting width, two margins and the widest text. Horizontal chains and the
    // notched shelf reset it and add up their own, and a vertical chain can only widen it.
    layout.width = 2 * layout.mx * layout.s + layout.wmax;
    DrawHead(layout);
    // With no item laid out the height is that of one empty row, so the size does not collapse to
    // zero.
    if (!layout.anyDrawn)
        layout.height = (2 * layout.my + layout.th) * layout.s;
}

// Runs the same layout as Draw on a separate text context, so it gives the size without painting
// and leaves the stored drawn size alone. It returns false, with width and height untouched, when
// no measuring context can be had.
bool CTmSpcLeader::MeasureDrawnSize(double& width, double& height) {
    TComPtr<ITmObject> context;
    std::map<INT, TmGePoint3d> anchors;
    ChainLayout layout;
    ITmGraphics* measure = MeasureChain(context, layout, anchors);
    if (!measure)
        return false;
    LayHead(layout);
    measure->Release();
    width = layout.width;
    height = layout.height;
    return true;
}

// The orientation chooses between the two shelf layouts: a notched shelf set vertically is drawn
// as plain stacked shelves. Balloons and bare numbers share one chain, which differs only in
// whether frames are drawn.
void CTmSpcLeader::DrawHead(ChainLayout& layout) {
    const bool shelves = layout.shape == kHeadShelf || layout.shape == kHeadNotchedShelf;
    if (shelves && layout.orient == 1)
        DrawShelves(layout);
    else if (layout.shape == kHeadNotchedShelf && layout.orient == 0)
        DrawNotchedShelf(layout);
    else if (layout.shape == kHeadBalloon || layout.shape == kHeadBare)
        DrawChain(layout);
}

void CTmSpcLeader::DrawShelves(ChainLayout& layout) {
    const double w = 2 * layout.mx * layout.s + layout.wmax;
    // s is the left end of the shelf on either side: when the origin is to the right, the whole
    // shelf is moved left by its width. Lines and texts can then run in +X in both cases.
    TmGePoint3d s = layout.origin.x > layout.start.x ? layout.start - kX * w : layout.start;
    const double step = (2 * layout.my + layout.th) * layout.s;
    INT rows = 0;
    for (INT index : layout.sequence) {
        if (!layout.shown[index])
            continue;
        layout.Colour(kFrameColour);
        layout.Line(s, s + kX * w);
        layout.Colour(layout.colour);
        layout.Text(index, s + (kX * layout.mx + kY * layout.my) * layout.s, m_items.ElementAt(index).RecordId);
        // Rows go down for dir 1 and up for dir -1, and hidden items take no row. With a text
        // height of 5, a Y margin of 1 and scale 1 the step is 7, so three shown items give a
        // height of 21.
        s = s - kY * (layout.dir * step);
        layout.height += step;
        ++rows;
    }
    layout.anyDrawn = rows > 0;
    if (rows > 0) {
        // The connecting line steps by the X margin, as it always has, not by the row height.
        layout.Colour(kFrameColour);
        layout.Line(layout.start, layout.start - kY * ((2 * layout.mx + layout.th) * layout.dir * layout.s * (rows - 1)));
    }
}

void CTmSpcLeader::DrawNotchedShelf(ChainLayout& layout) {
    const double d = layout.s * layout.th / 10;
    const INT n = static_cast<INT>(layout.texts.size());
    layout.width = 0;
    layout.height = layout.s * layout.th;
    TmGePoint3d s = layout.start;
    for (INT i = 0; i < n; ++i) {
        // For positions and orders of 1 and 2 this is the same rule as the one behind the drawing
        // sequence: the items run backwards when order and position differ.
        const bool reverse = (layout.dir > 0 && layout.order == 2) || (layout.dir < 0 && layout.order == 1);
        const INT r = reverse ? n - 1 - i : i;
        if (layout.shown[r]) {
            const double u = 2 * layout.mx * layout.s + layout.widths[r];
            const TmGePoint3d k = s + kX * (u * layout.dir);
            // The shelf stops d before the end of the item's stretch, dips 2.5 d below it and
            // rises again d beyond it, where the next item begins. For a scaled text height of 5,
            // d is 0.5 and the dip is 1.25 deep.
            const TmGePoint3d notch = s + kX * ((u - d) * layout.dir);
            const TmGePoint3d q = s + kX * ((u + d) * layout.dir);
            const TmGePoint3d low = k - kY * (2.5 * d);
            layout.Colour(kFrameColour);
            layout.Line(s, notch);
            if (i != n - 1) {
                layout.Line(notch, low);
                layout.Line(low, q);
            }
            layout.Colour(layout.colour);
            const TmGeVector3d offset = layout.dir > 0 ? kX * layout.mx + kY * layout.my
                                                       : kX * -(layout.widths[r] + layout.mx) + kY * layout.my;
            layout.Text(r, s + offset * layout.s, m_items.ElementAt(r).RecordId);
            s = q;
            layout.width += u + d;
            layout.anyDrawn = true;
        }
        if (layout.width > d)
            layout.width -= d;
    }
}

// One balloon (or bare number): a circle for a narrow text, a stadium for a wide one. Returns
// how much wider than the circle the frame grew.
static double DrawBalloon(CTmSpcLeader::ChainLayout& layout, TmGePoint3d& c, double w) {
    const double h = layout.h;
    // A text up to 0.8 of the diameter fits in the circle: with h = 10, widths up to 8 do.
    // Anything wider stretches the frame by the excess q.
    const double a = h * 0.8;
    const bool frame = layout.shape == kHeadBalloon && layout.Drawing();
    if (w <= a) {
        if (frame)
            layout.graphics->drawCircle(c, h / 2, kZ, -1);
        layout.Frame(c, c, h / 2);
        return 0.0;
    }
    const double q = w - a;
    // The frame stretches away from the leader, so the end centre nearest to it stays at c and the
    // leader line still meets the frame.
    const bool left = (layout.orient == 1 && layout.origin.x > layout.start.x) || (layout.orient == 0 && layout.pos == 2);
    const TmGePoint3d leftCentre = left ? c - kX * q : c;
    const TmGePoint3d rightCentre = left ? c : c + kX * q;
    // Called for bare numbers as well, so their box is the one a frame would have, although none
    // is drawn.
    layout.Frame(leftCentre, rightCentre, h / 2);
    if (frame) {
        const double pi = std::numbers::pi;
        layout.graphics->drawArc(leftCentre, kX, kY, h / 2, h / 2, pi / 2, 3 * pi / 2, -1);
        layout.graphics->drawArc(rightCentre, kX, kY, h / 2, h / 2, -pi / 2, pi / 2, -1);
        layout.graphics->drawLine(leftCentre - kY * (h / 2), rightCentre - kY * (h / 2), 0.0, -1);
        layout.graphics->drawLine(leftCentre + kY * (h / 2), rightCentre + kY * (h / 2), 0.0, -1);
    }
    // The caller's centre moves to the middle of the stretched frame, where the text is to be
    // centred. For h = 10 and a text 12 wide, q is 4, the frame is 14 wide and c shifts by 2.
    c = c + kX * (left ? -q / 2 : q / 2);
    return q;
}

void CTmSpcLeader::DrawChain(ChainLayout& layout) {
    const double h = layout.h;
    TmGePoint3d chain = layout.shelf;
    // A horizontal chain adds up its frame widths from zero at a fixed height of one diameter. A
    // vertical one keeps the width it was given as a minimum and adds a diameter to the height per
    // shown item.
    if (layout.orient == 0) {
        layout.width = 0;
        layout.height = h;
    }
    for (INT index : layout.sequence) {
        if (!layout.shown[index])
            continue;
        const double w = layout.widths[index];
        // A copy is passed because DrawBalloon shifts the centre for the text. The chain itself
        // must advance from the unshifted point, by the full frame width q + h, so that
        // neighbouring frames touch.
        TmGePoint3d c = chain;
        if (layout.shape == kHeadBalloon)
            layout.Colour(kFrameColour);
        const double q = DrawBalloon(layout, c, w);
        if (layout.orient == 0)
            layout.width += q + h;
        else
            layout.width = std::max(layout.width, q + h);
        layout.Colour(layout.colour);
        layout.Text(index, c - kX * (w / 2) - kY * (layout.th / 2), m_items.ElementAt(index).RecordId);
        if (layout.orient == 0) {
            chain = chain + kX * ((q + h) * (layout.pos == 2 ? -1 : 1));
        } else {
            chain = chain - kY * (layout.dir * h);
            layout.height += h;
        }
        layout.anyDrawn = true;
    }
}

bool CTmSpcLeader::GetExtents(double& width, double& height) {
    width = m_drawnWidth;
    height = m_drawnHeight;
    // Both values are zero only if no drawing has filled them in, as drawing an empty head still
    // gives a size. The caller then gets false and a log entry.
    if (width == 0.0 && height == 0.0) {
        TrmReportHResult(static_cast<DWORD>(E_UNEXPECTED), u"LOGERR vodor", "trmspcleader", __LINE__);
        return false;
    }
    return true;
}

// Bare numbers are anchored by entries of their own: the joined text (horizontal) or each
// shown text (vertical), with the separator as an element between entries.
void CTmSpcLeader::LayBareAnchors(ChainLayout& layout, std::map<INT, TmGePoint3d>& anchors) {
    std::vector<std::pair<INT, TrmStringW>> entries;
    for (INT index : layout.sequence) {
        // A horizontal chain makes a single entry: the joined text, kept under the index of the
        // first shown item in drawing order. Callers will find no anchors for the other items.
        if (!layout.shown[index])
            continue;
        if (layout.orient != 0)
            entries.emplace_back(index, layout.texts[index]);
        else if (entries.empty())
            entries.emplace_back(index, layout.joined);
    }
    const TrmStringW separator = GetSeparator();
    const TmGeVector3d step = (layout.orient == 0 ? kX : kY) * (-layout.dir * layout.h);
    TmGePoint3d chain = layout.shelf;
    for (size_t e = 0; e < entries.size(); ++e) {
        std::vector<TrmStringW> elements{entries[e].second};
        if (!separator.IsEmpty() && e + 1 < entries.size())
            elements.push_back(separator);
        for (const TrmStringW& element : elements) {
            const double w = layout.graphics->measureText(element, 0.0);
            TmGePoint3d c = chain;
            DrawBalloon(layout, c, w);
            anchors[entries[e].first] = c - kX * (w / 2) - kY * (layout.th / 2) + kX * (layout.th / 2) + kY * (w / 2);
            chain = chain + step;
        }
    }
}

// On success the caller owns one reference to the returned graphics and must release it; on null
// there is nothing to release. The layout keeps plain pointers to that graphics and to the
// caller's map, so both must last as long as the layout uses them.
ITmGraphics* CTmSpcLeader::MeasureChain(TComPtr<ITmObject>& context, ChainLayout& layout,
                                        std::map<INT, TmGePoint3d>& anchors) {
    context = gpTmObjManager ? gpTmObjManager->createObject(CLSID_TmTextContext) : TComPtr<ITmObject>();
    ITmGraphics* measure = nullptr;
    if (!context.Get() || FAILED(context->QueryInterface(IID_ITmGraphics, reinterpret_cast<void**>(&measure))) || !measure)
        return nullptr;
    layout.graphics = measure;
    layout.anchors = &anchors;
    PrepareLayout(*this, m_items, layout);
    // The attributes and the style are set in the same order as in Draw and before measuring, so
    // that the widths agree with those of a real drawing.
    SetupTextAttributes(measure);
    measure->setTextStyle(DrawnTextStyle());
    MeasureItems(m_items, GetSeparator(), measure, layout);
    return measure;
}

// The map is cleared first, so a failure leaves it empty instead of holding old anchors. Its keys
// are item indexes, and hidden items have no entry.
void CTmSpcLeader::ComputeItemAnchors(std::map<INT, TmGePoint3d>& anchors) {
    anchors.clear();
    TComPtr<ITmObject> context;
    ChainLayout layout;
    ITmGraphics* measure = MeasureChain(context, layout, anchors);
    if (!measure)
        return;
    layout.width = 2 * layout.mx * layout.s + layout.wmax;
    if (layout.shape == kHeadBare)
        LayBareAnchors(layout, anchors);
    else
        DrawHead(layout);
    // Released only now, because laying out bare numbers measures further texts through this
    // context.
    measure->Release();
}

bool CTmSpcLeader::ChainReach(TmGeVector3d& along, double& length, ChainBox& box) {
    // Laid out without drawing: only the anchors are collected.
    TComPtr<ITmObject> context;
    std::map<INT, TmGePoint3d> anchors;
    ChainLayout layout;
    ITmGraphics* measure = MeasureChain(context, layout, anchors);
    if (!measure)
        return false;
    // It can be released before the chain is laid out: the widths are already in the layout, and
    // while anchors are collected DrawChain does not touch the graphics.
    measure->Release();
    if (layout.shape != kHeadBalloon && layout.shape != kHeadBare)
        return false;
    DrawChain(layout);
    // The direction matches the steps of DrawChain: left or right for a horizontal chain, down for
    // dir 1 and up for dir -1 otherwise. Two shown items in a vertical chain with a diameter of 10
    // give a length of 20.
    along = layout.orient == 0 ? kX * (layout.pos == 2 ? -1 : 1) : kY * -layout.dir;
    length = layout.orient == 0 ? layout.width : layout.height;
    box = layout.box;
    box.size = layout.h;
    // If every item is hidden no frame reaches the box, and the result is false even though the
    // outputs have been written.
    return !box.Empty();
}
