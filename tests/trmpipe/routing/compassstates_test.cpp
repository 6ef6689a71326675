// The edit states an edit history keeps: each given back whole, whatever part of it the states
// in a row share, also once the list is cut back and kept on from there.
#include "routing/compassstates.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

CompassState At(double x) {
    CompassState state;
    state.origin = TmGePoint3d(x, 0, 0);
    state.currentIds[0] = static_cast<INT>(x);
    state.geometry0.SetLineSeg(TmGeLineSeg3d(TmGePoint3d(0, 0, 0), TmGePoint3d(x, 0, 0)));
    return state;
}

CompassState WithDial(double x) {
    CompassState state = At(x);
    state.frameDisplay.enabled = 1;
    state.frameDisplay.origin = TmGePoint3d(x, 5, 0);
    state.frameDisplay.normal = TmGeVector3d(1, 0, 0);
    return state;
}

CompassState Selected(double x) {
    CompassState state = At(x);
    state.selection = RouteDimensionKey{1, 2, 3};
    state.value = 45.0;
    state.options[4] = 1;
    return state;
}

TEST(CompassStateList, EveryStateComesBackWholeWhateverItsRowShares) {
    // Rows sharing what seldom moves, and states that differ from their neighbours in it.
    const std::vector<CompassState> states{At(0), At(1), WithDial(2), WithDial(3), At(4), Selected(5), Selected(6), At(7)};
    CompassStateList list;
    for (size_t i = 0; i < states.size(); ++i) {
        EXPECT_EQ(list.Keep(states[i]), static_cast<INT>(i));
        EXPECT_EQ(list.Keep(states[i]), static_cast<INT>(i)) << "the last state again keeps nothing";
    }
    ASSERT_EQ(list.GetSize(), static_cast<INT>(states.size()));
    for (size_t i = 0; i < states.size(); ++i)
        EXPECT_TRUE(list.GetAt(static_cast<INT>(i)).SameAs(states[i])) << i;

    // Cut back within a row that shares its rest, then kept on with another rest and the same.
    list.Truncate(4);
    ASSERT_EQ(list.GetSize(), 4);
    EXPECT_EQ(list.Keep(Selected(8)), 4);
    EXPECT_EQ(list.Keep(WithDial(9)), 5);
    const std::vector<CompassState> kept{At(0), At(1), WithDial(2), WithDial(3), Selected(8), WithDial(9)};
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_TRUE(list.GetAt(static_cast<INT>(i)).SameAs(kept[i])) << i;
    EXPECT_EQ(list.GetAt(5).frameDisplay.origin, TmGePoint3d(9, 5, 0));

    list.Truncate(0);
    EXPECT_EQ(list.Keep(Selected(1)), 0);
    EXPECT_TRUE(list.GetAt(0).SameAs(Selected(1)));
}

}  // namespace
