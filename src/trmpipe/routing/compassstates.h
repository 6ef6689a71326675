// The edit states the piping command's history keeps, one after another.
#pragma once

#include <algorithm>

#include "3droute/routetypes.h"

// The room of a history list grows by half of what it holds, however much that is: the division
// of a long run commits a step a cut, and a room grown by the array's capped step copied every
// step made before at each of thousands of cuts.
template <class T>
void GrowByHalf(TrmArray<T>& list) {
    list.SetSize(list.GetSize(), std::max<INT_PTR>(list.GetSize() / 2, 16));
}

// The states of an edit history in the order they were kept. Of a state, what moves with nearly
// every step (the modes, the compass frame and where it stands, the current line and ids, and
// where the dial stands, which follows the current point shown or not) is kept for each state;
// the rest (the second geometry, the selections, the dial's look, the option bytes and the
// typed value) is kept once for the states in a row that share it. A route drawn point by point
// keeps a state or two a point.
class CompassStateList {
public:
    INT GetSize() const { return m_places.GetSize(); }
    // The state kept at `index`, whole.
    CompassState GetAt(INT index) const;
    // Keeps `state` after the last one, or gives the last one's place when it is the same.
    INT Keep(const CompassState& state);
    // Keeps the first `size` states only.
    void Truncate(INT size);
    void RemoveAll();

private:
    // What a state moves with its steps, and where the rest of it is kept.
    struct Place {
        INT mode = 0;
        INT nextMode = 0;
        INT state2 = 0;
        INT state3 = 0;
        TmGeVector3d direction;
        TmGeVector3d axisX;
        TmGeVector3d axisY;
        TmGeVector3d axisZ;
        TmGePoint3d origin;
        TmGePoint3d trackPoint;
        trmGeomEnt geometry0;
        INT currentIds[6] = {-1, -1, -1, -1, -1, -1};
        TmGePoint3d dialOrigin;
        TmGeVector3d dialNormal;
        TmGeVector3d dialZero;
        INT rest = -1;
    };

    static Place PlaceOf(const CompassState& state, INT rest);
    static void Restore(const Place& place, CompassState& state);
    INT KeepRest(const CompassState& state);

    TrmArray<Place> m_places;
    // The rests of the states, each a whole state whose moving part is not read.
    TrmArray<CompassState> m_rests;
};
