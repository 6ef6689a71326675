// A calculation chain: steps that each compute a few parameters, entered at the step that lists
// the parameter id a restart begins after, and run from there to the end.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <utility>

#include "win/types.h"

template <typename Owner>
struct GearChainStep {
    // Entry ids as closed ranges {first, last}.
    std::initializer_list<std::pair<INT, INT>> entries;
    void (*run)(Owner&);
};

// Index of the step that lists `fromId`, or -1.
template <typename Owner, std::size_t N>
int FindChainEntry(const GearChainStep<Owner> (&steps)[N], INT fromId) {
    for (std::size_t i = 0; i < N; ++i) {
        for (const auto& range : steps[i].entries) {
            if (fromId >= range.first && fromId <= range.second)
                return static_cast<int>(i);
        }
    }
    return -1;
}

// Runs the steps from the one that lists `fromId` to the end; false when none lists it.
template <typename Owner, std::size_t N>
bool RunChain(const GearChainStep<Owner> (&steps)[N], Owner& owner, INT fromId) {
    const int first = FindChainEntry(steps, fromId);
    if (first < 0)
        return false;
    for (std::size_t i = static_cast<std::size_t>(first); i < N; ++i)
        steps[i].run(owner);
    return true;
}
