// The edit states the piping command's history keeps: each state's moving part, and the rest
// kept once for the states in a row that share it.
#include "compassstates.h"

#include <algorithm>

CompassStateList::Place CompassStateList::PlaceOf(const CompassState& state, INT rest) {
    Place place;
    place.mode = state.mode;
    place.nextMode = state.nextMode;
    place.state2 = state.state2;
    place.state3 = state.state3;
    place.direction = state.direction;
    place.axisX = state.axisX;
    place.axisY = state.axisY;
    place.axisZ = state.axisZ;
    place.origin = state.origin;
    place.trackPoint = state.trackPoint;
    place.geometry0 = state.geometry0;
    std::copy(std::begin(state.currentIds), std::end(state.currentIds), std::begin(place.currentIds));
    place.dialOrigin = state.frameDisplay.origin;
    place.dialNormal = state.frameDisplay.normal;
    place.dialZero = state.frameDisplay.refDirection;
    place.rest = rest;
    return place;
}

void CompassStateList::Restore(const Place& place, CompassState& state) {
    state.mode = place.mode;
    state.nextMode = place.nextMode;
    state.state2 = place.state2;
    state.state3 = place.state3;
    state.direction = place.direction;
    state.axisX = place.axisX;
    state.axisY = place.axisY;
    state.axisZ = place.axisZ;
    state.origin = place.origin;
    state.trackPoint = place.trackPoint;
    state.geometry0 = place.geometry0;
    std::copy(std::begin(place.currentIds), std::end(place.currentIds), std::begin(state.currentIds));
    state.frameDisplay.origin = place.dialOrigin;
    state.frameDisplay.normal = place.dialNormal;
    state.frameDisplay.refDirection = place.dialZero;
}

CompassState CompassStateList::GetAt(INT index) const {
    const Place& place = m_places.GetData()[index];
    CompassState state(m_rests.GetData()[place.rest]);
    Restore(place, state);
    return state;
}

// The last rest serves when the state, its moving part put on that rest, is the same state.
INT CompassStateList::KeepRest(const CompassState& state) {
    const INT last = m_rests.GetSize() - 1;
    if (last >= 0) {
        CompassState probe(m_rests.GetData()[last]);
        Restore(PlaceOf(state, last), probe);
        if (probe.SameAs(state))
            return last;
    }
    GrowByHalf(m_rests);
    return static_cast<INT>(m_rests.Add(state));
}

INT CompassStateList::Keep(const CompassState& state) {
    const INT last = GetSize() - 1;
    if (last >= 0 && GetAt(last).SameAs(state))
        return last;
    const Place place = PlaceOf(state, KeepRest(state));
    GrowByHalf(m_places);
    return static_cast<INT>(m_places.Add(place));
}

// The rests are kept in the order of the states, so those left end at the last state's rest.
void CompassStateList::Truncate(INT size) {
    m_places.SetSize(size);
    m_rests.SetSize(size > 0 ? m_places.GetData()[size - 1].rest + 1 : 0);
}

void CompassStateList::RemoveAll() {
    m_places.RemoveAll();
    m_rests.RemoveAll();
}
