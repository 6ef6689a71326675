/*
 * Holds a parameter range whose lower and upper bounds can each be missing. Setting a bound also
 * marks it as present, and comparison looks at those marks before the values.
 */
#include "tmgel/interval.h"

#include <algorithm>
#include <cmath>

TmGeInterval::TmGeInterval(double tol) : m_tol(tol) {}

TmGeInterval::TmGeInterval(double lower, double upper, double tol) : m_tol(tol) { set(lower, upper); }

// Takes the bounds in either order: set(5, 2) gives 2 to 5. The single setters do not compare
// their value with the other bound.
void TmGeInterval::set(double lower, double upper) {
    setLower(std::min(lower, upper));
    setUpper(std::max(lower, upper));
}

void TmGeInterval::setLower(double lower) {
    m_lower = lower;
    m_boundedBelow = true;
}

void TmGeInterval::setUpper(double upper) {
    m_upper = upper;
    m_boundedAbove = true;
}

double TmGeInterval::lowerBound() const { return m_lower; }
double TmGeInterval::upperBound() const { return m_upper; }
bool TmGeInterval::isBoundedBelow() const { return m_boundedBelow; }
bool TmGeInterval::isBoundedAbove() const { return m_boundedAbove; }
bool TmGeInterval::isBounded() const { return m_boundedBelow && m_boundedAbove; }
double TmGeInterval::tolerance() const { return m_tol; }

bool TmGeInterval::isEqualTo(const TmGeInterval& other) const {
    // The looser tolerance of the two decides, so the result is the same from either side.
    const double tol = std::max(m_tol, other.m_tol);
    if (m_boundedBelow != other.m_boundedBelow || m_boundedAbove != other.m_boundedAbove)
        return false;
    // Written as a negated <= so that a NaN bound counts as different.
    if (m_boundedBelow && !(std::fabs(m_lower - other.m_lower) <= tol))
        return false;
    return !m_boundedAbove || std::fabs(m_upper - other.m_upper) <= tol;
}
