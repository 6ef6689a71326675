// Where the joints of a long tube run may stand so that every tube between them is at least the
// least straight (Lmin) and at most the maximal pipe length (Lmax) long. Places are lengths along
// the run from its start; a joint stands inside a line or at a point between two lines, never at
// a bend's ends nor at the run's ends.
#pragma once

#include <optional>
#include <utility>
#include <vector>

class RunJoints {
public:
    // A segment of the run, in the run's order.
    struct Step {
        double length = 0.0;
        bool line = false;
    };

    // `lead` and `trail`: the legs of the fittings at the run's start and end, which its first and
    // last tubes do not take; places are then counted from where the first tube starts.
    RunJoints(const std::vector<Step>& steps, double lmin, double lmax, double lead = 0.0, double trail = 0.0);

    // Whether tubes within the limits reach from a joint at `from` (0: the run's start) to the
    // run's end.
    bool Divisible(double from) const;
    // The place nearest `at` that a joint after one at `from` may take, keeping the tube between
    // them within the limits and leaving the rest of the run divisible; empty when there is none.
    std::optional<double> Nearest(double from, double at) const;
    // Where the run's i-th segment starts; the run's length for i the count of its segments.
    double Offset(int i) const { return m_offsets[static_cast<size_t>(i)]; }
    // Where the run's last tube ends: its length less the legs at its ends.
    double End() const { return m_end; }

    // A place moved back along the run by a tube of `lmax`, as the reach is worked out.
    static double TubeBack(double at, double lmax);
    // How many tubes back a place at `at` may move at once, staying at `floor` or above and at
    // most `most` tubes, and where it lands, to the bit where TubeBack one tube at a time lands;
    // 0 where that is not sure.
    static int TubesToLeap(double at, double floor, double lmax, int most, double& landing);

private:
    using Span = std::pair<double, double>;

    void Reach();
    int MoveLowestBack(int round);

    std::vector<double> m_offsets;
    std::vector<Span> m_places;
    // The places from which tubes within the limits reach the run's end; the end itself last.
    std::vector<Span> m_reaching;
    double m_end = 0.0;
    double m_lmin = 0.0;
    double m_lmax = 0.0;
};
