// The places of a long run's joints that keep every tube within the least straight and the
// maximal pipe length: the spans of the run from which its end is reached, worked out backwards
// from the end one tube at a time.
#include "fitrunjoints.h"

#include <algorithm>
#include <cmath>

namespace {

// Lengths that differ by rounding only.
constexpr double kLengthTol = 1e-6;
// A joint keeps this much of its line on either side where a bend or the run's end is next: a
// cut nearer than the length tolerance would stand at the line's end.
constexpr double kEdge = 1e-3;
// A joint chosen keeps this far inside the span of places it is chosen from, so that the rest of
// the run, measured again after the cut, still divides within the rounding.
constexpr double kInside = 1e-7;
// Far more tubes than any run is divided into: the reach stops growing long before.
constexpr int kMostTubes = 100000;

using Span = std::pair<double, double>;

std::vector<Span> Merged(std::vector<Span> spans) {
    std::sort(spans.begin(), spans.end());
    std::vector<Span> merged;
    for (const Span& span : spans) {
        if (!merged.empty() && span.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, span.second);
        else
            merged.push_back(span);
    }
    return merged;
}

}  // namespace

RunJoints::RunJoints(const std::vector<Step>& steps, double lmin, double lmax, double lead, double trail)
    : m_end(-lead), m_lmin(std::max(lmin, 0.0)), m_lmax(lmax) {
    for (size_t i = 0; i < steps.size(); ++i) {
        m_offsets.push_back(m_end);
        const double start = m_end;
        m_end += steps[i].length;
        if (!steps[i].line)
            continue;
        // A point between two lines may take the joint; one beside a bend or the run's end not.
        const double low = i > 0 && steps[i - 1].line ? start : start + kEdge;
        const double high = i + 1 < steps.size() && steps[i + 1].line ? m_end : m_end - kEdge;
        if (low <= high)
            m_places.emplace_back(low, high);
    }
    m_offsets.push_back(m_end);
    m_end -= trail;
    m_places = Merged(m_places);
    Reach();
}

// Each round adds the places one more tube back from those already reached.
void RunJoints::Reach() {
    m_reaching = {{m_end, m_end}};
    if (m_lmax <= kLengthTol)
        return;
    bool lowestAlone = false;  // the last round moved the start of the lowest span alone
    for (int round = 0; round < kMostTubes; ++round) {
        if (lowestAlone && (round = MoveLowestBack(round)) >= kMostTubes)
            return;
        std::vector<Span> grown = m_reaching;
        for (const Span& reached : m_reaching) {
            const double low = TubeBack(reached.first, m_lmax), high = reached.second - m_lmin + kLengthTol;
            for (const Span& place : m_places) {
                const double from = std::max(low, place.first), to = std::min(high, place.second);
                if (from <= to)
                    grown.emplace_back(from, to);
            }
        }
        grown = Merged(grown);
        if (grown == m_reaching)
            return;
        lowestAlone = grown.size() == m_reaching.size() && grown.front().second == m_reaching.front().second &&
                      std::equal(grown.begin() + 1, grown.end(), m_reaching.begin() + 1);
        m_reaching = grown;
    }
}

// After a round that moved only the start of the lowest span, what the other spans reach is
// reached already, and the next round adds only what lies one tube back from the new start. While
// that lies inside the place the start is in and joins the span without lengthening it at its
// end, the round moves the start back by a tube and nothing else: along a long line, a round a
// tube. Those rounds are played here on the start alone, worked out as a whole round works it
// out, so that every span comes out the same to the bit, and most of them leap at once (see
// TubesToLeap). The round a whole round plays next.
int RunJoints::MoveLowestBack(int round) {
    Span& lowest = m_reaching.front();
    const auto place = std::find_if(m_places.begin(), m_places.end(), [&](const Span& span) {
        return span.first <= lowest.first && lowest.first <= span.second;
    });
    if (place == m_places.end() || lowest.second - m_lmin + kLengthTol > lowest.second)
        return round;
    // The span's end and the place stay as they are: the start, moving back, stays below them.
    if (std::min(lowest.second - m_lmin + kLengthTol, place->second) < lowest.first)
        return round;
    while (round < kMostTubes) {
        double landing = 0.0;
        if (const int tubes = TubesToLeap(lowest.first, place->first, m_lmax, kMostTubes - round, landing)) {
            lowest.first = landing;
            round += tubes;
            continue;
        }
        const double low = TubeBack(lowest.first, m_lmax);
        if (low < place->first)
            break;
        lowest.first = low;
        ++round;
    }
    return round;
}

double RunJoints::TubeBack(double at, double lmax) {
    return at - lmax - kLengthTol;
}

// Between two powers of two every double lies on one grid, and a move whose values stay there
// rounds alike from every start of one parity on that grid. So, where two moves come back to the
// parity they started from, every two moves take the same length off, exactly, down to a pair of
// moves above the power of two below and above `floor`.
int RunJoints::TubesToLeap(double at, double floor, double lmax, int most, double& landing) {
    if (!(at > 0.0))
        return 0;
    int exponent = 0;
    std::frexp(at, &exponent);
    const double bottom = std::ldexp(1.0, exponent - 1), grid = std::ldexp(1.0, exponent - 53);
    const double twice = TubeBack(TubeBack(at, lmax), lmax);
    const double pair = at - twice;  // exact, for both lie between bottom and twice bottom
    const double lowest = std::max(floor, bottom) + pair;
    if (!(pair > 0.0) || twice < lowest || std::fmod(at, 2 * grid) != std::fmod(twice, 2 * grid))
        return 0;
    const double pairs = std::min(std::floor((at - lowest) / pair), static_cast<double>(most / 2));
    if (pairs < 1.0)
        return 0;
    landing = at - pairs * pair;  // exact: a multiple of the grid, as its terms, between the same powers
    return 2 * static_cast<int>(pairs);
}

bool RunJoints::Divisible(double from) const {
    const double low = from + m_lmin - kLengthTol, high = from + m_lmax + kLengthTol;
    return std::any_of(m_reaching.begin(), m_reaching.end(), [&](const Span& span) {
        return span.second >= low && span.first <= high && span.second > from + kLengthTol;
    });
}

std::optional<double> RunJoints::Nearest(double from, double at) const {
    const double low = std::max(from + m_lmin, from + kEdge), high = from + m_lmax;
    std::optional<double> nearest;
    // The last span is the run's end, where no joint stands.
    for (size_t i = 0; i + 1 < m_reaching.size(); ++i) {
        double first = std::max(m_reaching[i].first, low), last = std::min(m_reaching[i].second, high);
        // A span reached within the rounding only.
        if (first > last) {
            first = std::max(m_reaching[i].first, low - kLengthTol);
            last = std::min(m_reaching[i].second, high + kLengthTol);
        }
        if (first > last)
            continue;
        // Only the ends the rest of the run sets: the tube's own limits hold as they are.
        const double inside = std::min(kInside, (last - first) / 2);
        const double lowest = m_reaching[i].first > low ? first + inside : first;
        const double highest = m_reaching[i].second < high ? last - inside : last;
        const double candidate = std::clamp(at, lowest, highest);
        if (!nearest || std::fabs(candidate - at) < std::fabs(*nearest - at))
            nearest = candidate;
    }
    return nearest;
}
