// The angle solver of the assembled welded bend: after the user typed a trim or section angle it
// tries fixed candidate splits of θ in order, keeping every value the user fixed, and writes the
// first one whose test holds; when none holds, one free section angle takes up the difference.
#include <cmath>

#include "bendassydlg.h"

namespace {

// In radians, about 0.0057 degrees. Sums and equalities of angles are compared with it, since
// halves and thirds of θ are seldom exact in floating point.
constexpr double kTol = 1e-4;
constexpr double kOneDegree = 0.017453292519943295;

bool Near(double x, double y) {
    return std::fabs(x - y) <= kTol;
}

bool Zero(double x) {
    return Near(x, 0.0);
}

// The trims and section angles of one candidate (sections past n count as 0).
struct Angles {
    double a1 = 0.0, a2 = 0.0;
    // Counted from 1 so that the indices match the section numbers in the formulas; p[0] is
    // unused.
    double p[5] = {0, 0, 0, 0, 0};  // p[1]..p[4]
};

class AngleSolver {
public:
    // Takes a copy of the angles and locks, so SolveAngles can write to the settings afterwards
    // without disturbing the solver. The count may be at most 4, the room in p, and the sections
    // array must hold that many entries, which SolveAngles checks beforehand.
    AngleSolver(const AssembledBendSettings& bend) : m_theta(bend.overallAngle), m_n(bend.sectionCount) {
        m_cur.a1 = bend.trimAngle1;
        m_cur.a2 = bend.trimAngle2;
        for (INT i = 1; i <= m_n; ++i)
            m_cur.p[i] = bend.sections.GetData()[i - 1].angle;
        m_fa1 = bend.lockFlags & kBendLockTrim1;
        m_fa2 = bend.lockFlags & kBendLockTrim2;
        for (INT i = 1; i <= 4; ++i)
            m_fp[i] = bend.lockFlags & (kBendLockSection1 << (i - 1));
    }

    // The accepted candidate, or false when none is.
    bool Solve(Angles& out) const {
        switch (m_n) {
        case 1: return Solve1(out);
        case 2: return Solve2(out);
        case 3: return Solve3(out);
        case 4: return Solve4(out);
        default: return false;
        }
    }

    // One free section angle of the edited row's list takes up θ - a1 - a2.
    void Fallback(INT rowId, Angles& out) const {
        out = m_cur;
        // First index is the section count less one, second the edited row: trim 1, trim 2, then
        // sections 1 to 4. The entries are sections to try in order, 0 meaning none. A changed
        // trim is made up by the section next to it, and an edited section is never in its own
        // list.
        static const INT kLists[4][6][3] = {
            {{1}, {1}, {0}, {0}, {0}, {0}},
            {{1}, {2}, {2}, {1}, {0}, {0}},
            {{1}, {3}, {2, 3}, {3, 1}, {2, 1}, {0}},
            {{1}, {4}, {2, 3, 4}, {3, 1, 4}, {2, 4, 1}, {3, 2, 1}}};
        const INT row = rowId == kBendRowTrim1 ? 0 : rowId == kBendRowTrim2 ? 1 : rowId - kBendRowSection1 + 2;
        if (m_n < 1 || m_n > 4 || row < 0 || row > 5)
            return;
        // The first section in the list that is not fixed takes the whole difference. With θ =
        // 90°, trims of 11.25°, sections of 25°, 22.5° and 22.5°, and trim 1 and section 1 fixed,
        // editing section 1 makes section 2 90 - 22.5 - 25 - 22.5 = 20°. If the listed sections
        // are all fixed, the angles stay unchanged.
        for (const INT j : kLists[m_n - 1][row]) {
            if (j == 0 || j > m_n || m_fp[j])
                continue;
            double rest = m_theta - m_cur.a1 - m_cur.a2;
            for (INT i = 1; i <= m_n; ++i)
                if (i != j)
                    rest -= m_cur.p[i];
            out.p[j] = rest;
            return;
        }
    }

private:
    // K1, K2 and KP return the user's value where it is fixed and the proposed one otherwise.
    // Candidates go through them, or assign directly in branches where the value is known to be
    // free; a new branch has to keep to this, or a locked angle gets overwritten.
    double K1(double v) const { return m_fa1 ? m_cur.a1 : v; }
    double K2(double v) const { return m_fa2 ? m_cur.a2 : v; }
    double KP(INT i, double v) const { return m_fp[i] ? m_cur.p[i] : v; }

    bool SumOk(const Angles& c) const {
        double sum = c.a1 + c.a2;
        for (INT i = 1; i <= m_n; ++i)
            sum += c.p[i];
        return Near(m_theta, sum);
    }
    // Strictly more than one degree plus the tolerance, so a section of exactly 1° is rejected.
    bool SectionsOver1(const Angles& c) const {
        for (INT i = 1; i <= m_n; ++i)
            if (!(c.p[i] > kOneDegree + kTol))
                return false;
        return true;
    }
    // Looks at the current angles, not at a candidate. A zero, such as a trim typed as 0, makes
    // Solve2, Solve3 and Solve4 skip the candidates that use both trims and go on to those that
    // drop one.
    bool AnyZero() const {
        if (Zero(m_cur.a1) || Zero(m_cur.a2))
            return true;
        for (INT i = 1; i <= m_n; ++i)
            if (Zero(m_cur.p[i]))
                return true;
        return false;
    }
    // Each candidate passes through here: its own pattern test must hold and its angles must add
    // up to θ. A fixed value that breaks the pattern therefore rejects the candidate and the next
    // one is tried.
    bool Accept(const Angles& c, bool test, Angles& out) const {
        if (!test || !SumOk(c))
            return false;
        out = c;
        return true;
    }

    bool Solve1(Angles& out) const;
    bool Solve2(Angles& out) const;
    bool Symmetric2(Angles& c) const;
    bool Asymmetric2(Angles& c) const;
    bool Solve3(Angles& out) const;
    bool Solve3Trims(Angles& out) const;
    bool Solve3Sections(Angles& out) const;
    bool Solve3Ends(Angles& out) const;
    bool Solve4(Angles& out) const;
    bool Solve4Ends(Angles& out) const;

    const double m_theta;
    const INT m_n;
    Angles m_cur;
    bool m_fa1 = false, m_fa2 = false;
    bool m_fp[5] = {false, false, false, false, false};
};

bool AngleSolver::Solve1(Angles& out) const {
    const double t = m_theta;
    Angles c = m_cur;
    // The section takes half of θ and the trims share the other half. For 90° that is 22.5, 45 and
    // 22.5; with trim 1 fixed at 20, trim 2 becomes 25. A section fixed at anything but 45 fails
    // the test.
    c.a1 = m_fa1 ? m_cur.a1 : m_fa2 ? t / 2 - m_cur.a2 : t / 4;
    c.a2 = m_fa2 ? m_cur.a2 : m_fa1 ? t / 2 - m_cur.a1 : t / 4;
    c.p[1] = KP(1, t / 2);
    return Accept(c, Near(c.p[1], t / 2), out);
}

// Both trims equal and both sections equal, anchored on the one value the user fixed.
bool AngleSolver::Symmetric2(Angles& c) const {
    const double t = m_theta, a1 = m_cur.a1, a2 = m_cur.a2, p1 = m_cur.p[1], p2 = m_cur.p[2];
    const bool f1 = m_fa1, f2 = m_fa2, g1 = m_fp[1], g2 = m_fp[2];
    c = m_cur;
    // For θ = 90° and trim 1 fixed at 20°, both trims become 20 and both sections (90 - 40) / 2 =
    // 25. Fixing a section at 25 instead leads to the same split from the other side.
    if (f1 && !f2 && !g1 && !g2) {
        c.a1 = c.a2 = a1;
        c.p[1] = c.p[2] = (t - 2 * a1) / 2;
    } else if (f2 && !f1 && !g1 && !g2) {
        c.a1 = c.a2 = a2;
        c.p[1] = c.p[2] = (t - 2 * a2) / 2;
    } else if (g1 && !f1 && !f2 && !g2) {
        c.p[1] = c.p[2] = p1;
        c.a1 = c.a2 = (t - 2 * p1) / 2;
    } else if (g2 && !f1 && !f2 && !g1) {
        c.p[1] = c.p[2] = p2;
        c.a1 = c.a2 = (t - 2 * p2) / 2;
    } else if (g1 != g2) {
        c.p[1] = c.p[2] = g1 ? p1 : p2;
        c.a1 = f1 || !f2 ? a1 : a2;
        c.a2 = f2 || !f1 ? a2 : a1;
    }
    // A trim may not exceed a quarter of θ, nor a section fall below it. At 90° the limit is 22.5,
    // so a trim of 25 with sections of 20 is rejected.
    return SectionsOver1(c) && Near(c.a1, c.a2) && Near(c.p[1], c.p[2]) && c.a1 <= t / 4 + kTol &&
           c.p[1] >= t / 4 - kTol;
}

// Trims and sections differing by the same amount, so the mitres still meet.
bool AngleSolver::Asymmetric2(Angles& c) const {
    const double t = m_theta, a1 = m_cur.a1, a2 = m_cur.a2, p1 = m_cur.p[1], p2 = m_cur.p[2];
    c = m_cur;
    // Sections fixed at 26 and 24 with θ = 90° differ by 2. The trims share the remaining 40 and
    // are moved apart by half that difference each way, giving 21 and 19, so they also differ by
    // 2.
    if (m_fp[1] && m_fp[2]) {
        const double d = p1 - p2;
        c.a2 = (t - p1 - p2) / 2;
        c.a1 = K1(c.a2 + d / 2);
        c.a2 = m_fa2 ? a2 : c.a2 - d / 2;
    } else if (m_fa1 && m_fa2) {
        const double e = (a1 - a2) / 2, half = (t - a1 - a2) / 2;
        c.p[1] = KP(1, half + e);
        c.p[2] = KP(2, half - e);
    } else if (m_fp[1] && m_fa1) {
        const double e = (p1 + a1 - (t - p1 - a1)) / 2;
        c.p[2] = KP(2, p1 - e);
        c.a2 = K2(a1 - e);
    } else if (m_fp[2] && m_fa2) {
        const double e = (p2 + a2 - (t - p2 - a2)) / 2;
        c.p[1] = KP(1, p2 - e);
        c.a1 = K1(a2 - e);
    } else if (m_fp[1] && m_fa2 && Near(p1 + a2, t / 2)) {
        for (double e = 0; std::fabs((c.a1 - a2) - (p1 - c.p[2])) > kTol && e < t / 2 - kTol; e += kOneDegree) {
            c.p[2] = KP(2, p1 - e);
            c.a1 = K1(a2 + e);
        }
    } else if (m_fp[2] && m_fa1 && Near(p2 + a1, t / 2)) {
        for (double e = 0; std::fabs((a1 - c.a2) - (c.p[1] - p2)) > kTol && e < t / 2 - kTol; e += kOneDegree) {
            c.p[1] = KP(1, p2 - e);
            c.a2 = K2(a1 + e);
        }
    }
    return SectionsOver1(c) && Near(c.a1 - c.a2, c.p[1] - c.p[2]) && c.a1 <= t / 4 + kTol &&
           c.a2 <= t / 4 + kTol && c.p[1] >= t / 4 - kTol && c.p[2] >= t / 4 - kTol;
}

bool AngleSolver::Solve2(Angles& out) const {
    const double t = m_theta;
    Angles c;
    // Accept takes the candidate by reference, so it sees the angles that Symmetric2 or
    // Asymmetric2 has filled in while the arguments were evaluated. Passing it by value could copy
    // c too early.
    if (!AnyZero() && (Accept(c, Symmetric2(c), out) || Accept(c, Asymmetric2(c), out)))
        return true;
    // One trim dropped: the other end turns by half of θ.
    c = m_cur;
    // A trim 1 fixed at a nonzero angle is kept by K1 and then fails the zero test. Otherwise, for
    // 90°, section 2 takes 45 and section 1 shares 45 with trim 2: 22.5 each, or 25 and 20 when
    // section 1 is fixed at 25.
    c.a1 = K1(0);
    c.p[2] = KP(2, t / 2);
    if (m_fa2) {
        c.a2 = m_cur.a2;
        c.p[1] = KP(1, t / 2 - m_cur.a2);
    } else {
        c.p[1] = KP(1, t / 4);
        c.a2 = m_fp[1] ? t / 2 - m_cur.p[1] : t / 4;
    }
    if (Accept(c, SectionsOver1(c) && Zero(c.a1) && Near(c.p[2], t / 2), out))
        return true;
    // The mirror image: trim 2 is dropped, section 1 takes half of θ, and trim 1 and section 2
    // share the other half.
    c = m_cur;
    c.a2 = K2(0);
    c.p[1] = KP(1, t / 2);
    if (m_fp[2]) {
        c.p[2] = m_cur.p[2];
        c.a1 = K1(t / 2 - m_cur.p[2]);
    } else if (m_fa1) {
        c.a1 = m_cur.a1;
        c.p[2] = t / 2 - m_cur.a1;
    } else {
        c.a1 = c.p[2] = t / 4;
    }
    if (Accept(c, SectionsOver1(c) && Zero(c.a2) && Near(c.p[1], t / 2), out))
        return true;
    // Last resort with both trims dropped: two sections of half of θ each, which fails as soon as
    // a section is fixed at another angle.
    c = m_cur;
    c.a1 = K1(0);
    c.a2 = K2(0);
    c.p[1] = KP(1, t / 2);
    c.p[2] = KP(2, t / 2);
    return Accept(c, SectionsOver1(c) && Near(c.p[1], t / 2) && Near(c.p[2], t / 2), out);
}

// Candidates 2 to 7 of three sections: equal trims, each anchored on a fixed trim or section.
bool AngleSolver::Solve3Trims(Angles& out) const {
    const double t = m_theta;
    const Angles& v = m_cur;
    Angles c = v;
    if (m_fa1 || m_fa2) {
        // The order of these two lines spreads a single fixed trim to both ends: a fixed trim 1 is
        // copied to trim 2, while a fixed trim 2 keeps its value and is then copied to trim 1.
        // With 10° fixed at 90°, the trims are 10, section 1 is 20 and sections 2 and 3 are 25.
        c.a2 = K2(v.a1);
        c.a1 = K1(c.a2);
        c.p[1] = KP(1, 2 * c.a1);
        const double rest = (t - c.a1 - c.a2 - c.p[1]) / 2;
        c.p[2] = KP(2, rest);
        c.p[3] = KP(3, rest);
    }
    if (Accept(c, SectionsOver1(c) && Near(c.a1, c.p[1] / 2) && Near(c.a1, c.a2) && Near(c.p[2], c.p[3]), out))
        return true;
    // The same with section 3 as the one of twice the trim, so sections 1 and 2 become the equal
    // pair.
    c = v;
    if (m_fa1 || m_fa2) {
        c.a2 = K2(v.a1);
        c.a1 = K1(c.a2);
        c.p[3] = KP(3, 2 * c.a1);
        const double rest = (t - c.a1 - c.a2 - c.p[3]) / 2;
        c.p[1] = KP(1, rest);
        c.p[2] = KP(2, rest);
    }
    return Accept(c, SectionsOver1(c) && Near(c.a1, c.p[3] / 2) && Near(c.a1, c.a2) && Near(c.p[1], c.p[2]), out);
}

bool AngleSolver::Solve3Sections(Angles& out) const {
    const double t = m_theta;
    const Angles& v = m_cur;
    Angles c = v;
    // A fixed section 1 sets both trims to half of it: 20° at θ = 90° gives trims of 10 and leaves
    // 25 each for sections 2 and 3. Where the section is not fixed, the current angles are tested
    // as they stand, here and in the blocks below.
    if (m_fp[1]) {
        c.a1 = K1(v.p[1] / 2);
        c.a2 = K2(v.p[1] / 2);
        const double rest = (t - c.a1 - c.a2 - v.p[1]) / 2;
        c.p[2] = KP(2, rest);
        c.p[3] = KP(3, rest);
    }
    if (Accept(c, SectionsOver1(c) && Near(c.a1, v.p[1] / 2) && Near(c.a1, c.a2) && Near(c.p[2], c.p[3]), out))
        return true;
    c = v;
    if (m_fp[3]) {
        c.a1 = K1(v.p[3] / 2);
        c.a2 = K2(v.p[3] / 2);
        const double rest = (t - c.a1 - c.a2 - v.p[3]) / 2;
        c.p[1] = KP(1, rest);
        c.p[2] = KP(2, rest);
    }
    if (Accept(c, SectionsOver1(c) && Near(c.a1, v.p[3] / 2) && Near(c.a1, c.a2) && Near(c.p[1], c.p[2]), out))
        return true;
    c = v;
    if (m_fp[2]) {
        c.p[1] = KP(1, v.p[2]);
        // With sections 1 and 2 equal, two trims of q and a section 3 of 2q remain, so the rest is
        // split in four. Section 2 fixed at 25° and θ = 90° give q = (90 - 50) / 4 = 10, trims of
        // 10 and a section 3 of 20.
        const double q = (t - c.p[1] - v.p[2]) / 4;
        c.a1 = K1(q);
        c.a2 = K2(q);
        c.p[3] = KP(3, 2 * q);
    }
    if (Accept(c, SectionsOver1(c) && Near(c.a1, c.p[3] / 2) && Near(c.a1, c.a2) && Near(c.p[1], v.p[2]), out))
        return true;
    // Pairs the fixed section 2 with section 3 instead, which is reached when the pairing with
    // section 1 was refused.
    c = v;
    if (m_fp[2]) {
        c.p[3] = KP(3, v.p[2]);
        const double q = (t - c.p[3] - v.p[2]) / 4;
        c.a1 = K1(q);
        c.a2 = K2(q);
        c.p[1] = KP(1, 2 * q);
    }
    return Accept(c, SectionsOver1(c) && Near(c.a1, c.p[1] / 2) && Near(c.a1, c.a2) && Near(v.p[2], c.p[3]), out);
}

// Candidates 8 to 10 of three sections: one trim or both dropped.
bool AngleSolver::Solve3Ends(Angles& out) const {
    const double t = m_theta;
    const Angles& v = m_cur;
    Angles c = v;
    c.a1 = K1(0);
    // When trim 1 can be dropped, section 1 equals trim 2 and sections 2 and 3 equal each other.
    // Without locks 90° splits into 15, 30, 30 and a trim of 15; section 1 fixed at 20 gives 20,
    // 25, 25 and 20. If trim 1 is fixed at a nonzero angle, c is still the current split and is
    // tested against the same pattern.
    if (Zero(c.a1)) {
        if (m_fp[1] || m_fa2) {
            c.p[1] = KP(1, v.a2);
            c.a2 = K2(c.p[1]);
            c.p[2] = KP(2, (t - c.a2 - c.p[1]) / 2);
            c.p[3] = KP(3, (t - c.a2 - c.p[1]) / 2);
        } else if (m_fp[2] || m_fp[3]) {
            c.p[2] = KP(2, v.p[3]);
            c.p[3] = KP(3, c.p[2]);
            c.p[1] = c.a2 = (t - c.p[2] - c.p[3]) / 2;
        } else {
            c.p[1] = c.a2 = t / 6;
            c.p[2] = c.p[3] = t / 3;
        }
    }
    if (Accept(c, SectionsOver1(c) && Near(c.p[2], c.p[3]) && Near(c.p[1], c.a2), out))
        return true;
    c = v;
    c.a2 = K2(0);
    // Mirrored, with section 3 equal to trim 1 and sections 1 and 2 equal. The order of the
    // branches matters: the later ones assign trim 1 directly, which is allowed because a fixed
    // trim 1 was handled first.
    if (Zero(c.a2)) {
        if (m_fa1) {
            c.p[3] = KP(3, v.a1);
            c.a1 = v.a1;
            const double rest = (t - c.a1 - c.p[3]) / 2;
            c.p[1] = KP(1, rest);
            c.p[2] = KP(2, rest);
        } else if ((m_fp[1] || m_fp[2]) && !m_fp[3]) {
            c.p[1] = m_fp[1] ? v.p[1] : v.p[2];
            c.p[2] = KP(2, c.p[1]);
            c.a1 = c.p[3] = (t - c.p[1] - c.p[2]) / 2;
        } else if (m_fp[3]) {
            c.a1 = c.p[3] = v.p[3];
            const double rest = (t - 2 * v.p[3]) / 2;
            c.p[1] = KP(1, rest);
            c.p[2] = KP(2, rest);
        } else {
            c.p[1] = c.p[2] = t / 3;
            c.p[3] = c.a1 = t / 6;
        }
    }
    if (Accept(c, SectionsOver1(c) && Near(c.p[1], c.p[2]) && Near(c.a1, c.p[3]), out))
        return true;
    // Without trims, section 2 takes half of θ and the outer sections share the rest; they need
    // not be equal. At 90° a section 3 fixed at 20 leaves 25 for section 1.
    c = v;
    c.a1 = K1(0);
    c.a2 = K2(0);
    c.p[2] = KP(2, t / 2);
    if (m_fp[3]) {
        c.p[1] = KP(1, c.p[2] - v.p[3]);
    } else {
        c.p[1] = KP(1, t / 4);
        c.p[3] = m_fp[1] ? c.p[2] - v.p[1] : t / 4;
    }
    return Accept(c, SectionsOver1(c) && Near(c.p[2], t / 2) && Zero(c.a1) && Zero(c.a2), out);
}

bool AngleSolver::Solve3(Angles& out) const {
    const double t = m_theta;
    if (!AnyZero()) {
        Angles c = m_cur;
        c.a1 = K1(t / 8);
        c.a2 = K2(t / 8);
        for (INT i = 1; i <= 3; ++i)
            c.p[i] = KP(i, t / 4);
        // The even split, trims of θ/8 and sections of θ/4, which is 11.25 and 22.5 at 90°. The
        // fixed values were put in through K1, K2 and KP, so this holds just when they equal these
        // defaults.
        const bool defaults = Near(c.a1, t / 8) && Near(c.a2, t / 8) && Near(c.p[1], t / 4) &&
                              Near(c.p[2], t / 4) && Near(c.p[3], t / 4);
        if (Accept(c, defaults, out) || Solve3Trims(out) || Solve3Sections(out))
            return true;
    }
    return Solve3Ends(out);
}

// Candidates 2 to 5 of four sections: one trim dropped.
bool AngleSolver::Solve4Ends(Angles& out) const {
    const double t = m_theta;
    const Angles& v = m_cur;
    Angles c = v;
    c.a1 = K1(0);
    // Section 1 and trim 2 take θ/8 each and the other sections θ/4: 11.25, 22.5, 22.5, 22.5 and
    // 11.25 at 90°.
    if (Zero(c.a1)) {
        c.p[1] = KP(1, t / 8);
        c.a2 = K2(t / 8);
        for (INT i = 2; i <= 4; ++i)
            c.p[i] = KP(i, t / 4);
    }
    if (Accept(c, SectionsOver1(c) && Near(c.p[2], c.p[3]) && Near(c.p[3], c.p[4]) && Near(c.p[1], c.a2), out))
        return true;
    c = v;
    c.a1 = K1(0);
    // Sections 2 and 4 hold a quarter of θ each, while sections 1 and 3 and trim 2 share the other
    // half, with section 1 equal to trim 2. At 90° trim 2 fixed at 10 gives a section 1 of 10 and
    // a section 3 of 25; without locks all three are 15.
    if (Zero(c.a1)) {
        c.p[2] = KP(2, t / 4);
        c.p[4] = KP(4, t / 4);
        if (m_fp[1]) {
            c.a2 = K2(v.p[1]);
            c.p[3] = KP(3, t / 2 - c.a2 - c.p[1]);
        } else if (m_fa2) {
            c.p[1] = v.a2;
            c.p[3] = KP(3, t / 2 - 2 * v.a2);
        } else if (m_fp[3]) {
            c.p[1] = c.a2 = (t / 2 - v.p[3]) / 2;
        } else {
            c.p[1] = c.p[3] = c.a2 = t / 6;
        }
    }
    if (Accept(c, SectionsOver1(c) && Near(c.p[1], c.a2) && Near(c.p[2], c.p[4]) &&
                      Near(c.p[3] + c.p[1] + c.a2, c.p[4] + c.p[2]), out))
        return true;
    c = v;
    c.a2 = K2(0);
    if (Zero(c.a2)) {
        c.p[4] = KP(4, t / 8);
        c.a1 = K1(t / 8);
        for (INT i = 1; i <= 3; ++i)
            c.p[i] = KP(i, t / 4);
    }
    if (Accept(c, SectionsOver1(c) && Near(c.p[1], c.p[2]) && Near(c.p[2], c.p[3]) && Near(c.p[4], c.a1), out))
        return true;
    c = v;
    c.a2 = K2(0);
    // Mirror of the second candidate: sections 1 and 3 hold the quarters, and section 4 equals
    // trim 1.
    if (Zero(c.a2)) {
        c.p[1] = KP(1, t / 4);
        c.p[3] = KP(3, t / 4);
        if (m_fp[4]) {
            c.a1 = K1(v.p[4]);
            c.p[2] = KP(2, t / 2 - c.a1 - c.p[4]);
        } else if (m_fa1) {
            c.p[4] = v.a1;
            c.p[2] = KP(2, t / 2 - 2 * v.a1);
        } else if (m_fp[2]) {
            c.a1 = c.p[4] = (t / 2 - v.p[2]) / 2;
        } else {
            c.a1 = c.p[4] = c.p[2] = t / 6;
        }
    }
    return Accept(c, SectionsOver1(c) && Near(c.p[4], c.a1) && Near(c.p[1], c.p[3]) &&
                         Near(c.p[4] + c.p[2] + c.a1, c.p[3] + c.p[1]), out);
}

bool AngleSolver::Solve4(Angles& out) const {
    const double t = m_theta;
    const Angles& v = m_cur;
    Angles c = v;
    if (!AnyZero()) {
        // The even split for four sections is θ/10 for a trim and θ/5 for a section, 9 and 18 at
        // 90°; as for three sections, it holds just when the fixed values match it.
        c.a1 = K1(t / 10);
        c.a2 = K2(t / 10);
        bool defaults = Near(c.a1, t / 10) && Near(c.a2, t / 10);
        for (INT i = 1; i <= 4; ++i) {
            c.p[i] = KP(i, t / 5);
            defaults = defaults && Near(c.p[i], t / 5);
        }
        if (Accept(c, defaults, out))
            return true;
    }
    if (Solve4Ends(out))
        return true;
    // Both trims dropped, with the outer sections equal and the inner ones equal. Without locks
    // 90° gives 15, 30, 30 and 15; section 1 fixed at 20 gives 20, 25, 25 and 20.
    c = v;
    c.a1 = K1(0);
    c.a2 = K2(0);
    if (m_fp[1]) {
        c.p[4] = KP(4, v.p[1]);
        c.p[2] = KP(2, (t - c.p[1] - c.p[4]) / 2);
        c.p[3] = KP(3, (t - c.p[1] - c.p[4]) / 2);
    } else if ((m_fp[2] || m_fp[3]) && !m_fp[4]) {
        c.p[2] = KP(2, v.p[3]);
        c.p[3] = KP(3, c.p[2]);
        c.p[1] = c.p[4] = (t - c.p[2] - c.p[3]) / 2;
    } else if (!m_fp[2] && !m_fp[3] && !m_fp[4]) {
        c.p[1] = c.p[4] = t / 6;
        c.p[2] = c.p[3] = t / 3;
    } else {
        c.p[1] = v.p[4];
        c.p[2] = KP(2, (t - 2 * v.p[4]) / 2);
        c.p[3] = KP(3, (t - 2 * v.p[4]) / 2);
    }
    // The outer sections must be truly smaller than the inner ones; four equal sections of 22.5°
    // at 90° do not pass.
    return Accept(c, SectionsOver1(c) && Near(c.p[1], c.p[4]) && Near(c.p[2], c.p[3]) && c.p[1] < c.p[2] - kTol,
                  out);
}

}  // namespace

bool AssembledBendDialog::SolveAngles(INT rowId) {
    AssembledBendSettings& b = m_settings;
    // With no sections, or with fewer entries than the count, there is nothing to solve and the
    // angles stay as they are. This also guards the array reads in the solver's constructor.
    if (b.sectionCount <= 0 || b.sections.GetSize() < b.sectionCount)
        return true;
    const AngleSolver solver(b);
    Angles result;
    if (!solver.Solve(result)) {
        // The fallback changes a single section angle; the trims stay as they are.
        solver.Fallback(rowId, result);
        result.a1 = b.trimAngle1;
        result.a2 = b.trimAngle2;
    }
    b.trimAngle1 = result.a1;
    b.trimAngle2 = result.a2;
    // The solver counts sections from 1 and the array from 0. Lengths are not touched here;
    // ApplyNumber calls ComputeSections afterwards.
    for (INT i = 1; i <= b.sectionCount; ++i)
        b.sections.ElementAt(i - 1).angle = result.p[i];
    return true;
}
