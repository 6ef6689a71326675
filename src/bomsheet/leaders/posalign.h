// The "PosAlign" command: the balloons of the selected position leaders set in a column, a row,
// along a line or around a rectangle, in the order of the leaders' origins, then uncrossed.
#pragma once

#include <vector>

#include "tmtyp/values.h"
#include "trmspecification/spcleader.h"

void RunPosAlignCommand(TRMVariant* argument);

// Leaders by index (empty entries allowed) and the indexes in arrangement order.
using AlignLeaders = std::vector<ITmSpcLeader*>;
using AlignOrder = std::vector<int>;

// Where the balloon group of `leader` must start so that it fills the slot at `point`.
TmGeVector3d BalloonOffset(const TmGePoint3d& point, ITmSpcLeader* leader, INT column);
// Puts the balloons from order position `first` on, from `start`, `gap` apart (down a column
// when `column`, else to the right).
void AlignLeaderBalloons(const AlignLeaders& leaders, const AlignOrder& order, size_t first, TmGePoint3d start,
                         double gap, INT column);
// Exchanges the slots of leaders whose lines cross; true when it exchanged any.
bool UncrossLeaders(const AlignLeaders& leaders, AlignOrder& order, double gap);
