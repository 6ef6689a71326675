// A parameter interval of a curve, bounded on either side or not.
#pragma once

class TmGeInterval {
public:
    // Unbounded on both sides.
    explicit TmGeInterval(double tol = 1e-12);
    // Bounded; the smaller value becomes the lower bound.
    TmGeInterval(double lower, double upper, double tol = 1e-12);

    void set(double lower, double upper);
    // Bound one side, leaving the other as it is.
    void setLower(double lower);
    void setUpper(double upper);

    // A side without a bound reads 0.
    double lowerBound() const;
    double upperBound() const;
    bool isBoundedBelow() const;
    bool isBoundedAbove() const;
    bool isBounded() const;
    double tolerance() const;
    // Same bounds (within the larger of both tolerances).
    bool isEqualTo(const TmGeInterval& other) const;

private:
    double m_lower = 0.0;
    double m_upper = 0.0;
    double m_tol;
    bool m_boundedBelow = false;
    bool m_boundedAbove = false;
};
