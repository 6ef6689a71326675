// The "PosAlign" command: selection, the arrangement option and its points, the four
// arrangements, and the slot exchange that uncrosses leader lines.
#include "posalign.h"

#include <algorithm>
#include <cmath>

#include "bomsheetmodule.h"
#include "exports/boxsink.h"
#include "resource.h"
#include "tmgel/linearent3d.h"
#include "tmtyp/context.h"
#include "tmtyp/defparams.h"
#include "tmtyp/objmanager.h"
#include "trmspcleader.h"

namespace {

// Lays the balloon groups of the selected leaders into consecutive slots, then swaps slots where
// leader lines cross. PosAlignRun gathers the selection, the option and the points, and hands over
// to Column, Line or Rectangle. Each arrangement sorts the leaders by origin, works out a gap,
// places the balloons with AlignLeaderBalloons and passes the same order and gap to
// UncrossLeaders. An order holds indexes into the leader list, so a position in the order and an
// index of a leader are different numbers. The run object holds the leader references and gives
// them back when it is destroyed.
constexpr INT kVertical = 1;
constexpr INT kHorizontal = 2;
constexpr INT kLine = 3;
constexpr INT kRectangle = 4;
constexpr INT kHeadShapeParam = 5055;
constexpr INT kPlatformDefaults = 0x8000;
// With this default head shape the arrangement also sets orientation and number order.
constexpr INT kStyledHeadShape = 3;

// The y axis points up, so top is the larger y and bottom the smaller. AskBox fills it that way,
// and lengths are taken as top - bottom and right - left.
struct Box {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

TmGePoint3d OriginOf(ITmSpcLeader* leader) {
    TmGePoint3d point;
    leader->GetOriginPoint(point);
    return point;
}

TmGePoint3d ShelfOf(ITmSpcLeader* leader) {
    TmGePoint3d point;
    leader->GetShelfPoint(point);
    return point;
}

void ExtentsOf(ITmSpcLeader* leader, double& width, double& height) {
    width = 0;
    height = 0;
    leader->GetExtents(width, height);
}

// The early return spares leaders that already have the orientation a graphics update.
void SetOrientation(ITmSpcLeader* leader, INT orientation) {
    if (leader->GetBalloonOrientation() == orientation)
        return;
    leader->SetBalloonOrientation(orientation);
    leader->UpdateGraphics();
}

// Keeps `order` sorted by `keys`: highest first when `descending`, else lowest first; equal keys
// keep the order they came in.
void InsertByKey(AlignOrder& order, std::vector<double>& keys, int index, double key, bool descending) {
    // Walks past equal keys too, which is what keeps their order: with 30, 20, 10 sorted highest
    // first, a new 20 passes 30 and 20 and goes in at position 2. Both vectors get their entry at
    // the same place and must stay parallel.
    size_t at = 0;
    while (at < keys.size() && !(descending ? keys[at] < key : keys[at] > key))
        ++at;
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), index);
    keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(at), key);
}

// The order of `indexes` by origin y (highest first) or x (leftmost first).
AlignOrder OrderBy(const AlignLeaders& leaders, const std::vector<int>& indexes, bool byY) {
    AlignOrder order;
    std::vector<double> keys;
    for (int index : indexes) {
        // Empty entries are dropped here, so an order made by this function names existing leaders
        // only. SmallestGap and the arrangement loops rely on that and use the pointers without a
        // check.
        if (!leaders[static_cast<size_t>(index)])
            continue;
        const TmGePoint3d origin = OriginOf(leaders[static_cast<size_t>(index)]);
        InsertByKey(order, keys, index, byY ? origin.y : origin.x, byY);
    }
    return order;
}

std::vector<int> AllIndexes(const AlignLeaders& leaders) {
    std::vector<int> indexes;
    for (size_t i = 0; i < leaders.size(); ++i)
        indexes.push_back(static_cast<int>(i));
    return indexes;
}

double LargestTextHeight(const AlignLeaders& leaders) {
    double largest = 0;
    for (ITmSpcLeader* leader : leaders) {
        if (leader)
            largest = std::max(largest, leader->GetTextHeight());
    }
    return largest;
}

// How close the neighbouring balloon groups of a Line or a Rectangle's side may stand: the largest
// diameter among them. A line too short for them is extended rather than piling them up.
double SmallestGap(const AlignLeaders& leaders, const AlignOrder& order) {
    double largest = 0;
    for (int index : order)
        largest = std::max(largest, leaders[static_cast<size_t>(index)]->GetHeadDiameter());
    return largest;
}

// The segment from origin to shelf point of each leader meets the other's, ends included.
bool LinesCross(ITmSpcLeader* first, ITmSpcLeader* second) {
    const TmGePoint3d a1 = OriginOf(first), a2 = ShelfOf(first);
    const TmGePoint3d b1 = OriginOf(second), b2 = ShelfOf(second);
    // Two equal points define no line, so a leader of zero length counts as crossing nothing.
    if (a1 == a2 || b1 == b2)
        return false;
    TmGePoint3d meet;
    if (!TmGeLine3d(a1, a2).intersectWith(TmGeLine3d(b1, b2), meet))
        return false;
    // The intersection is that of the unbounded lines, so it may lie beyond the leaders' ends. The
    // point is already on both lines, so being within the x and y ranges of a segment's ends puts
    // it on that segment. Both ranges are needed: a vertical segment has no width in x and a
    // horizontal one no height in y.
    auto inside = [&meet](const TmGePoint3d& p, const TmGePoint3d& q) {
        return meet.x >= std::min(p.x, q.x) && meet.x <= std::max(p.x, q.x) && meet.y >= std::min(p.y, q.y) &&
               meet.y <= std::max(p.y, q.y);
    };
    return inside(a1, a2) && inside(b1, b2);
}

// Tells a column from a row by two of its slots. AlignLeaderBalloons leaves x unchanged down a
// column, and the column offsets have no x part, so an exact comparison is enough: slots (50, 100)
// and (50, 80) give 1.
INT ColumnOf(const TmGePoint3d& a, const TmGePoint3d& b) {
    return a.x == b.x ? 1 : 0;
}

}  // namespace

TmGeVector3d BalloonOffset(const TmGePoint3d& point, ITmSpcLeader* leader, INT column) {
    const INT position = leader->GetTextPosition();
    const TmGePoint3d origin = OriginOf(leader);
    // The leader comes from the far side when the slot is above its origin in a column, or left of
    // its origin in a row.
    const bool farSide = column ? point.y > origin.y : origin.x > point.x;
    // Text position 2 forces the shift, 0 leaves it to the side the leader comes from, and other
    // values keep the shelf point on the slot itself.
    const bool away = position == 2 || (position == 0 && farSide);
    if (!away)
        return TmGeVector3d(0, 0, 0);
    const INT shape = leader->GetHeadShape();
    const bool sizedByText = shape == 1 || shape == 3;
    const double diameter = leader->GetHeadDiameter();
    double width = 0;
    double height = 0;
    ExtentsOf(leader, width, height);
    if (column) {
        if (leader->GetBalloonOrientation() != 1)
            return TmGeVector3d(0, 0, 0);
        const double head = sizedByText ? (2 * leader->GetTextMarginY() + leader->GetTextHeight()) * leader->GetScale()
                                        : diameter;
        // Moves the shelf point down by all of the group but one head: a height of 30 with a head
        // of 10 gives an offset of -20. A group of one head's height needs no shift.
        return TmGeVector3d(0, -(height - head), 0);
    }
    if (sizedByText)
        return TmGeVector3d(width, 0, 0);
    // Here one diameter stays out of the shift, so a width of 25 with a diameter of 10 moves the
    // shelf point 15 to the right. A group no wider than its head stays put, as the difference
    // must not turn negative.
    return width > diameter ? TmGeVector3d(width - diameter, 0, 0) : TmGeVector3d(0, 0, 0);
}

// The start point is passed by value and serves as the running slot. With a start x of 0, widths
// of 10 and 20 and a gap of 5, the slots of a row lie at 0, 15 and 40. An empty entry takes no
// slot and no gap.
void AlignLeaderBalloons(const AlignLeaders& leaders, const AlignOrder& order, size_t first, TmGePoint3d start,
                         double gap, INT column) {
    for (size_t i = first; i < order.size(); ++i) {
        ITmSpcLeader* leader = leaders[static_cast<size_t>(order[i])];
        if (!leader)
            continue;
        double width = 0;
        double height = 0;
        ExtentsOf(leader, width, height);
        // The offset goes into the shelf point only, not into the running slot, so one leader's
        // shift does not push the leaders after it. It must be computed before start moves on to
        // the next slot.
        const TmGePoint3d shelf = start + BalloonOffset(start, leader, column);
        if (column)
            start.y -= height + gap;
        else
            start.x += width + gap;
        leader->SetShelfPoint(shelf);
    }
}

namespace {

// Leaders at order positions i and j take each other's slot; the rest from the first of them on
// is laid out again.
void ExchangeSlots(const AlignLeaders& leaders, AlignOrder& order, size_t i, size_t j, double gap) {
    ITmSpcLeader* li = leaders[static_cast<size_t>(order[i])];
    ITmSpcLeader* lj = leaders[static_cast<size_t>(order[j])];
    TmGePoint3d a = ShelfOf(li);
    TmGePoint3d b = ShelfOf(lj);
    // A shelf point contains its own leader's offset, so that is taken out first to get the bare
    // slots. The offset for the new slot is then computed afresh, as it depends on both the leader
    // and the slot.
    a = a - BalloonOffset(a, li, ColumnOf(a, b));
    b = b - BalloonOffset(b, lj, ColumnOf(a, b));
    li->SetShelfPoint(b + BalloonOffset(b, li, ColumnOf(a, b)));
    lj->SetShelfPoint(a + BalloonOffset(a, lj, ColumnOf(a, b)));
    std::swap(order[i], order[j]);
    const size_t first = std::min(i, j);
    // Groups differ in size, so everything from the earlier slot on has to move. With widths of 10
    // and 20 and a gap of 5, the slots start at 0 and 15; after the exchange the wider group is at
    // 0 and the other at 25. Slot a belongs to position i and b to position j, whichever comes
    // first.
    AlignLeaderBalloons(leaders, order, first, first == i ? a : b, gap, ColumnOf(a, b));
}

}  // namespace

// An exchange can create a new crossing, so passes repeat until one finds nothing to exchange.
// Their number is limited to the number of leaders, which ends the work even if exchanges keep
// undoing each other; true therefore doesn't promise that no lines cross. The gap must be the one
// used for the layout, as each exchange lays balloons out again with it.
bool UncrossLeaders(const AlignLeaders& leaders, AlignOrder& order, double gap) {
    bool any = false;
    bool exchanged = true;
    for (size_t pass = 0; exchanged && pass < order.size(); ++pass) {
        exchanged = false;
        for (size_t i = 0; i < order.size(); ++i) {
            for (size_t j = 0; j < order.size(); ++j) {
                // Read again for each pair, because an exchange changes which leader stands at
                // position i.
                ITmSpcLeader* li = leaders[static_cast<size_t>(order[i])];
                ITmSpcLeader* lj = leaders[static_cast<size_t>(order[j])];
                if (i == j || !li || !lj || !LinesCross(li, lj))
                    continue;
                ExchangeSlots(leaders, order, i, j, gap);
                exchanged = true;
                any = true;
            }
        }
    }
    return any;
}

namespace {

// One run of the command: the leaders held, the option, the box sink and its points.
class PosAlignRun {
public:
    // Cleans up on every way out of Run, cancelled prompts included. The sink is a member and dies
    // with this object, so the context must let go of it here, and the keywords are cleared with
    // it.
    ~PosAlignRun();
    void Run();

private:
    bool Select();
    bool AskOption(TmGePoint3d& point);
    bool AskBox(Box& box, bool& steep, bool& direction);
    void Column(const TmGePoint3d& point, bool vertical);
    void Line();
    void Rectangle();
    void Side(const std::vector<int>& members, bool byY, const Box& box, int side);
    double NeededAlong(const std::vector<int>& members, bool byY) const;
    void GrowToHold(Box& box, const std::vector<int> (&sides)[4]) const;

    trmWorkIDArray m_selection;
    // One reference per entry, released in the destructor; an entry may be null.
    AlignLeaders m_leaders;
    TrmBoxSink m_sink;
    ITmDrawContext* m_context = nullptr;
    SpcPickContext m_pick;
    // The option in force when the user picks a point without typing a keyword.
    INT m_option = kVertical;
    bool m_styled = false;
};

PosAlignRun::~PosAlignRun() {
    for (ITmSpcLeader* leader : m_leaders) {
        if (leader)
            leader->Release();
    }
    if (m_context) {
        m_context->setKeywords(1, u"");
        m_context->setSink(nullptr);
    }
}

bool PosAlignRun::Select() {
    TmSelectFilter filter;
    filter.classId = CLSID_SpcLeader;
    if (!gpTmObjManager)
        return false;
    gpTmObjManager->selectObject(m_selection, 0, LoadModuleString(IDS_SELECT_ENTITIES), filter);
    return m_selection.GetSize() > 0;
}

bool PosAlignRun::AskOption(TmGePoint3d& point) {
    for (;;) {
        TrmStringW options;
        options.Format(LoadModuleString(IDS_POSALIGN_OPTIONS).GetString(), m_option);
        m_context->setKeywords(1, options.GetString());
        const INT answer = m_context->getPoint(LoadModuleString(IDS_LEADER_FIRST_POINT), 1, &m_pick, 0, 0);
        if (answer == kTmKeywordTyped) {
            // Vertical and Horizontal only change the option and ask again, since the point picked
            // at this prompt is where the column or row starts. The other options return with the
            // point unset, and AskBox asks for their corners.
            m_option = m_context->getKeyword();
            if (m_option == kVertical || m_option == kHorizontal)
                continue;
            return true;
        }
        if (answer < 0)
            return false;
        point = m_pick.point;
        return true;
    }
}

// The two corners of a Line or Rectangle: whether the line runs steeply and which way, and the
// box normalised to its top-left and bottom-right corners.
bool PosAlignRun::AskBox(Box& box, bool& steep, bool& direction) {
    m_sink.m_rectangle = m_option == kRectangle ? 1 : 0;
    if (m_context->getPoint(LoadModuleString(IDS_LEADER_FIRST_POINT), 1, &m_pick, 0, 0) < 0)
        return false;
    // Copied because the second getPoint writes its answer into the same m_pick.
    const TmGePoint3d first = m_pick.point;
    m_sink.m_firstCorner = first;
    m_sink.m_active = 1;
    m_pick.hasBasePoint = 1;
    m_pick.basePoint = first;
    if (m_context->getPoint(LoadModuleString(IDS_LEADER_NEXT_POINT), 1, &m_pick, 0, 0) < 0)
        return false;
    const TmGePoint3d second = m_pick.point;
    // Corners (0, 100) and (30, 20) differ by 80 in y and 30 in x, so the line is steep; it runs
    // downwards, so direction is true, and the box is left 0, top 100, right 30, bottom 20. Equal
    // differences count as not steep.
    steep = std::fabs(first.y - second.y) > std::fabs(second.x - first.x);
    direction = steep ? first.y >= second.y : second.x >= first.x;
    box = {std::min(first.x, second.x), std::max(first.y, second.y), std::max(first.x, second.x),
           std::min(first.y, second.y)};
    return true;
}

void PosAlignRun::Column(const TmGePoint3d& point, bool vertical) {
    AlignOrder order = OrderBy(m_leaders, AllIndexes(m_leaders), vertical);
    if (m_styled) {
        // Comes before the layout, because BalloonOffset reads the orientation.
        for (int index : order)
            SetOrientation(m_leaders[static_cast<size_t>(index)], vertical ? 1 : 0);
    }
    const double gap = 2 * LargestTextHeight(m_leaders);
    AlignLeaderBalloons(m_leaders, order, 0, point, gap, vertical ? 1 : 0);
    UncrossLeaders(m_leaders, order, gap);
}

void PosAlignRun::Line() {
    Box box;
    bool steep = false;
    bool direction = false;
    if (!AskBox(box, steep, direction))
        return;
    AlignOrder order = OrderBy(m_leaders, AllIndexes(m_leaders), steep);
    double extent = steep ? box.top - box.bottom : box.right - box.left;
    for (int index : order) {
        ITmSpcLeader* leader = m_leaders[static_cast<size_t>(index)];
        double width = 0;
        double height = 0;
        ExtentsOf(leader, width, height);
        // What remains after all groups are subtracted is the free space along the line. A length
        // of 100 with three groups of 20 leaves 40, shared by two gaps of 20; if the largest
        // diameter is 25, the gap becomes 25 and the row runs past the far end. The remainder may
        // be negative, and the smallest gap covers that too.
        extent -= steep ? height : width;
        if (!m_styled)
            continue;
        leader->SetNumberOrder(direction ? 1 : 2);
        SetOrientation(leader, steep ? 1 : 0);
    }
    // One leader has no neighbour, and no gap.
    const double smallest = SmallestGap(m_leaders, order);
    const double gap =
        order.size() < 2 ? smallest : std::max(smallest, extent / static_cast<double>(order.size() - 1));
    // The balloons follow the longer direction only: a column down from the top-left corner or a
    // row to the right of it, whatever the slope between the picked points.
    AlignLeaderBalloons(m_leaders, order, 0, TmGePoint3d(box.left, box.top, 0), gap, steep ? 1 : 0);
    UncrossLeaders(m_leaders, order, gap);
}

void PosAlignRun::Rectangle() {
    Box box;
    bool steep = false;
    bool direction = false;
    if (!AskBox(box, steep, direction))
        return;
    std::vector<int> sides[4];
    for (size_t i = 0; i < m_leaders.size(); ++i) {
        if (!m_leaders[i])
            continue;
        const TmGePoint3d origin = OriginOf(m_leaders[i]);
        // The entries stand in the side numbering that Side uses. In a box from (0, 0) to (200,
        // 100), an origin at (50, 90) gives 10, 90, 50 and 150 and goes to the top. An origin
        // beyond a side has a negative distance there, which makes that side win over those it is
        // inside of.
        const double distances[4] = {box.top - origin.y, origin.y - box.bottom, origin.x - box.left,
                                     box.right - origin.x};
        const double nearest = *std::min_element(distances, distances + 4);
        // A leader as near to two sides joins both; the later side's placement stays.
        for (int side = 0; side < 4; ++side) {
            if (distances[side] <= nearest)
                sides[side].push_back(static_cast<int>(i));
        }
    }
    // Runs after the sides are chosen, so leaders keep the side nearest to them in the rectangle
    // as drawn.
    GrowToHold(box, sides);
    for (int side = 0; side < 4; ++side)
        Side(sides[side], side >= 2, box, side);
}

// What the balloons of a side need along it: their own widths (heights down a left or right
// side) and a diameter before, between and after them.
double PosAlignRun::NeededAlong(const std::vector<int>& members, bool byY) const {
    const AlignOrder order = OrderBy(m_leaders, members, byY);
    // Three groups of width 20 with a largest diameter of 10 need 4 * 10 + 60 = 100.
    double needed = static_cast<double>(order.size() + 1) * SmallestGap(m_leaders, order);
    for (int index : order) {
        double width = 0;
        double height = 0;
        ExtentsOf(m_leaders[static_cast<size_t>(index)], width, height);
        needed += byY ? height : width;
    }
    return order.empty() ? 0.0 : needed;
}

// A rectangle too small for the balloons of its sides grows right and down from its top-left
// corner until every side holds them a diameter apart: balloons of one side piled up, or of two
// sides meeting at a corner, would cover each other.
void PosAlignRun::GrowToHold(Box& box, const std::vector<int> (&sides)[4]) const {
    const double width = std::max(NeededAlong(sides[0], false), NeededAlong(sides[1], false));
    const double height = std::max(NeededAlong(sides[2], true), NeededAlong(sides[3], true));
    box.right = std::max(box.right, box.left + width);
    // Growing downwards means a smaller y, hence the minimum: a top of 100 and a needed height of
    // 80 bring a bottom of 50 down to 20.
    box.bottom = std::min(box.bottom, box.top - height);
}

// Side 0 top, 1 bottom, 2 left, 3 right.
void PosAlignRun::Side(const std::vector<int>& members, bool byY, const Box& box, int side) {
    AlignOrder order = OrderBy(m_leaders, members, byY);
    double taken = 0;
    for (int index : order) {
        ITmSpcLeader* leader = m_leaders[static_cast<size_t>(index)];
        double width = 0;
        double height = 0;
        ExtentsOf(leader, width, height);
        taken += byY ? height : width;
        if (!m_styled)
            continue;
        leader->SetNumberOrder(side == 0 || side == 3 ? 1 : 2);
        SetOrientation(leader, byY ? 1 : 0);
    }
    const double length = byY ? box.top - box.bottom : box.right - box.left;
    // One gap more than there are groups, so that the corners stay free as well: a length of 100
    // with three groups taking 60 gives gaps of 10. The divisor is at least 1, so a side without
    // leaders does no harm.
    const double gap = (length - taken) / static_cast<double>(order.size() + 1);
    const TmGePoint3d starts[4] = {{box.left + gap, box.top, 0}, {box.left + gap, box.bottom, 0},
                                   {box.left, box.top - gap, 0}, {box.right, box.top - gap, 0}};
    AlignLeaderBalloons(m_leaders, order, 0, starts[side], gap, byY ? 1 : 0);
    // The order holds this side's leaders only, so an exchange never moves a balloon to another
    // side.
    UncrossLeaders(m_leaders, order, gap);
}

void PosAlignRun::Run() {
    if (!Select())
        return;
    m_context = StartBoxSink(m_sink);
    if (!m_context)
        return;
    m_sink.m_rectangle = 0;
    TmGePoint3d point;
    if (!AskOption(point))
        return;
    // Leaders are fetched only after the prompt has been answered, so a cancelled command holds no
    // references.
    for (INT i = 0; i < m_selection.GetSize(); ++i)
        m_leaders.push_back(GetSpcLeader(m_selection.GetAt(i)));
    m_styled = gpTmDefParamManager && gpTmDefParamManager->getInt(kHeadShapeParam, kPlatformDefaults) == kStyledHeadShape;
    if (m_option == kVertical || m_option == kHorizontal)
        Column(point, m_option == kVertical);
    else if (m_option == kLine)
        Line();
    else
        Rectangle();
}

}  // namespace

void RunPosAlignCommand(TRMVariant*) {
    PosAlignRun run;
    run.Run();
}
