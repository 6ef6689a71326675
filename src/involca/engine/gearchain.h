// A calculation chain: steps that each compute a few parameters, entered at the step that lists
// the parameter id a restart begins after, and run from there to the end. A chain may be made
// of several tables run one after the other.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <utility>

#include "win/types.h"

// Writes f(0) to `pinionId` and f(1) to `pinionId` + 1: a value of the pinion and of the gear.
template <typename Values, typename F>
void Both(Values& g, INT pinionId, F f) {
    g[pinionId] = f(0);
    g[pinionId + 1] = f(1);
}

template <typename Owner>
struct GearChainStep {
    // Entry ids as closed ranges {first, last}.
    std::initializer_list<std::pair<INT, INT>> entries;
    void (*run)(Owner&);
    // A step that runs only when the chain is entered at it; a run passing by skips it.
    bool entryOnly = false;
};

template <typename Owner>
bool ListsEntry(const GearChainStep<Owner>& step, INT fromId) {
    for (const auto& range : step.entries) {
        if (fromId >= range.first && fromId <= range.second)
            return true;
    }
    return false;
}

template <typename Owner>
int FindChainEntry(std::span<const GearChainStep<Owner>> steps, INT fromId) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (ListsEntry(steps[i], fromId))
            return static_cast<int>(i);
    }
    return -1;
}

template <typename Owner, std::size_t N>
int FindChainEntry(const GearChainStep<Owner> (&steps)[N], INT fromId) {
    return FindChainEntry(std::span<const GearChainStep<Owner>>(steps), fromId);
}

// Runs the tables from the step that lists `fromId` to the end of the last table; a step may
// stop the run by answering false from `owner.Proceed()`. False when no step lists the id.
template <typename Owner>
bool RunChains(std::initializer_list<std::span<const GearChainStep<Owner>>> tables, Owner& owner, INT fromId) {
    bool started = false;
    for (const auto& table : tables) {
        std::size_t first = 0;
        if (!started) {
            const int entry = FindChainEntry(table, fromId);
            if (entry < 0)
                continue;
            first = static_cast<std::size_t>(entry);
        }
        for (std::size_t i = first; i < table.size(); ++i) {
            const bool isEntry = !started;
            started = true;
            if (table[i].entryOnly && !isEntry)
                continue;
            table[i].run(owner);
            if constexpr (requires { owner.Proceed(); }) {
                if (!owner.Proceed())
                    return true;
            }
        }
    }
    return started;
}

template <typename Owner, std::size_t N>
bool RunChain(const GearChainStep<Owner> (&steps)[N], Owner& owner, INT fromId) {
    return RunChains<Owner>({std::span<const GearChainStep<Owner>>(steps)}, owner, fromId);
}
