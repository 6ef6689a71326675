// Reading a PDMS XML file into branch records, made as the file's tags come (routepdmsxml.h). The
// file comes from outside: its size is bounded, it is parsed without document types or external
// entities, every number is checked, and a file that is not well-formed XML is refused as a
// whole (nothing of it is kept).
#include "routepdms.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "resource.h"
#include "pipe/pipevalues.h"
#include "route/routeobj.h"
#include "routepdmsxml.h"
#include "routetypes.h"
#include "tmtyp/numbertext.h"
#include "trmtypes.h"
#include "win/commdlg.h"
#include "win/files.h"
#include "win/text.h"

namespace {

// The part kinds by type text, matched without regard to case.
constexpr const char* kTypeNames[] = {"TUBI", "BEND", "VALVE", "TEE", "CAP", "OLET", "REDU"};

void Trace(const TrmStringW& text) {
    TrmTraceS(text, kTrmKindError, kTrmColourError, __FILE__, __LINE__);
}

TrmStringW Wide(std::string_view text) {
    return TrmStringW(trm::FromUtf8(text).c_str());
}

INT CreatePdmsPart(std::string_view type) {
    if (type.empty())
        return kPdmsUnknown;
    // The first letter, in capitals (a letter's case is one bit), tells most names apart
    // without a call.
    const char first = static_cast<char>(type[0] & ~0x20);
    for (INT kind = 0; kind < static_cast<INT>(std::size(kTypeNames)); ++kind)
        if (kTypeNames[kind][0] == first && std::strlen(kTypeNames[kind]) == type.size() &&
            strncasecmp(type.data(), kTypeNames[kind], type.size()) == 0)
            return kind + 1;
    return kPdmsUnknown;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Powers of ten that a double holds exactly.
constexpr double kExactTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr int kExactDigits = 15;

// The digits from `at` on taken into `digits`, two at a time while there are two (a number's
// text is followed by a character that is no digit, so that the character after a digit can
// always be looked at); the first character after them.
const char* TakeDigits(const char* at, unsigned long long& digits) {
    for (;;) {
        const unsigned long long first = static_cast<unsigned char>(at[0]) - 48ull;
        if (first > 9)
            return at;
        const unsigned long long second = static_cast<unsigned char>(at[1]) - 48ull;
        if (second > 9) {
            digits = digits * 10 + first;
            return at + 1;
        }
        digits = digits * 100 + first * 10 + second;
        at += 2;
    }
}

// The common plain number ("-12", "3.5", "0,25": at most 15 digits, then blanks at the most)
// read in one pass: its digits and its power of ten are both exact doubles, so their quotient
// is the correctly rounded value that from_chars gives. False for anything else, which the full
// reading takes.
bool ParsePlainDecimal(const char* text, const char* end, double& value) {
    const bool plus = *text == '+';
    const char* at = text + (plus ? 1 : 0);
    // A sign after a sign is no number.
    const bool negative = !plus && *at == '-';
    at += negative ? 1 : 0;
    // Unsigned: a long run of digits wraps (and is then refused by its count) instead of overflowing.
    unsigned long long digits = 0;
    const char* whole = at;
    at = TakeDigits(at, digits);
    const long wholeCount = at - whole;
    long decimals = 0;
    if ((*at == '.' || *at == ',') && wholeCount > 0) {
        const char* fraction = ++at;
        at = TakeDigits(at, digits);
        decimals = at - fraction;
        // "5." and the like are left to the full reading.
        if (decimals == 0)
            return false;
    }
    // Past 15 digits the digits may overflow or be no exact double: the full reading takes them.
    if (wholeCount == 0 || wholeCount + decimals > kExactDigits)
        return false;
    while (IsBlank(*at))
        ++at;
    if (at != end)
        return false;
    // Most coordinates are whole: they need no division, the slowest step of the reading.
    const double number = static_cast<double>(digits);
    const double magnitude = decimals == 0 ? number : number / kExactTens[decimals];
    value = negative ? -magnitude : magnitude;
    return true;
}

// A number out of a double's range: one too small to tell from 0 ("1e-400") is read as 0, with
// its sign; one too large is no finite number.
bool ReadTooSmall(const char* begin, const char* end, double& value) {
    char copy[64] = {};
    std::memcpy(copy, begin, std::min<size_t>(static_cast<size_t>(end - begin), sizeof copy - 1));
    const double read = std::strtod(copy, nullptr);
    if (!std::isfinite(read) || std::fabs(read) >= 1)
        return false;
    value = std::copysign(0.0, read);
    return true;
}

// Any number that is not plain, read by the library; apart, so that the plain reading needs no
// room for its copy.
[[gnu::noinline]] bool ParseUnusualNumber(const char* text, const char* end, double& value) {
    while (text < end && IsBlank(*text))
        ++text;
    size_t length = static_cast<size_t>(end - text);
    while (length > 0 && IsBlank(text[length - 1]))
        --length;
    char number[64];
    if (length == 0 || length >= sizeof number)
        return false;
    // Only a number with a comma needs a copy that from_chars reads.
    const char* digits = text;
    if (std::memchr(text, ',', length)) {
        for (size_t i = 0; i < length; ++i)
            number[i] = text[i] == ',' ? '.' : text[i];
        digits = number;
    }
    const char* begin = digits[0] == '+' ? digits + 1 : digits;
    // from_chars takes a '-' after the '+' taken off: a sign after a sign is no number.
    if (begin != digits && (*begin == '-' || *begin == '+'))
        return false;
    const char* digitsEnd = digits + length;
    const auto [stop, error] = std::from_chars(begin, digitsEnd, value);
    if (error == std::errc::result_out_of_range && stop == digitsEnd)
        return ReadTooSmall(begin, stop, value);
    return error == std::errc() && stop == digitsEnd && std::isfinite(value);
}

// A decimal number with "." or "," as separator and nothing else around it but blanks; false
// for anything that is no finite number (or longer than any number needs to be).
bool ParseNumber(std::string_view text, double& value) {
    const char* end = text.data() + text.size();
    // A number as the files mostly write it: no blank before it, few digits.
    return ParsePlainDecimal(text.data(), end, value) || ParseUnusualNumber(text.data(), end, value);
}

// The children a part's element may have; each kind reads some of them.
enum PartChild : int {
    kChildStart,
    kChildEnd,
    kChildPos,
    kChildPosOut,
    kChildDia,
    kChildThk,
    kChildRadi,
    kChildDiaOut,
    kChildThkOut,
    kChildIndia,
    kChildInthk,
    kChildOutthk,
    kChildCount
};
constexpr std::string_view kChildNames[kChildCount] = {"start",  "end",    "Pos",   "PosOut", "dia",   "thk",
                                                       "radi",   "diaOut", "thkOut", "india", "inthk", "outthk"};

// The children each kind of part is made of, in the order the file's layout lists them.
std::span<const PartChild> NeededChildren(INT kind) {
    static constexpr PartChild kSized[] = {kChildStart, kChildEnd, kChildDia, kChildThk};
    static constexpr PartChild kBend[] = {kChildStart, kChildEnd, kChildPos, kChildDia, kChildThk, kChildRadi};
    static constexpr PartChild kTee[] = {kChildStart, kChildEnd, kChildDia, kChildThk, kChildDiaOut, kChildThkOut,
                                         kChildPosOut};
    static constexpr PartChild kCap[] = {kChildStart, kChildEnd, kChildDia};
    static constexpr PartChild kRedu[] = {kChildStart, kChildEnd, kChildIndia, kChildInthk, kChildOutthk};
    switch (kind) {
    case kPdmsBend: return kBend;
    case kPdmsTee: return kTee;
    case kPdmsCap: return kCap;
    case kPdmsRedu: return kRedu;
    default: return kSized;
    }
}

// The names are short: compared here rather than by a call per name.
bool SameName(std::string_view name, std::string_view wanted) {
    if (name.size() != wanted.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (name[i] != wanted[i])
            return false;
    return true;
}

// The child's kind by its name: picked by the first letter, then compared whole.
int ChildIndex(std::string_view name) {
    PartChild first, second;
    switch (name[0]) {
    case 's': first = second = kChildStart; break;
    case 'e': first = second = kChildEnd; break;
    case 'P': first = kChildPos, second = kChildPosOut; break;
    case 'd': first = kChildDia, second = kChildDiaOut; break;
    case 't': first = kChildThk, second = kChildThkOut; break;
    case 'r': first = second = kChildRadi; break;
    case 'i': first = kChildIndia, second = kChildInthk; break;
    case 'o': first = second = kChildOutthk; break;
    default: return -1;
    }
    if (SameName(name, kChildNames[first]))
        return first;
    return SameName(name, kChildNames[second]) ? second : -1;
}

// The numbers a child holds, by their attributes' names, each one letter: a point's axes or
// one size.
std::string_view ChildNumberNames(int child) {
    switch (child) {
    case kChildStart:
    case kChildEnd:
    case kChildPos:
    case kChildPosOut: return "XYZ";
    case kChildDia:
    case kChildDiaOut:
    case kChildIndia: return "d";
    case kChildRadi: return "R";
    default: return "s";
    }
}

// The place of the one-letter name among `letters`; -1 for none.
int LetterIndex(std::string_view name, std::string_view letters) {
    if (name.size() != 1)
        return -1;
    for (size_t i = 0; i < letters.size(); ++i)
        if (letters[i] == name[0])
            return static_cast<int>(i);
    return -1;
}

// The attributes named by `letters` (the first of each name) read as numbers; false when one of
// them is missing or no number.
bool ReadNumbers(std::span<const XmlAttribute> attributes, std::string_view letters, double* values) {
    std::string_view texts[3];
    const unsigned all = (1u << letters.size()) - 1;
    unsigned found = 0;
    for (const XmlAttribute& attribute : attributes) {
        const int i = LetterIndex(attribute.name, letters);
        if (i < 0 || (found & (1u << i)))
            continue;
        found |= 1u << i;
        texts[i] = attribute.value;
        // The attributes after the last one wanted are not looked at.
        if (found == all)
            break;
    }
    if (found != all)
        return false;
    for (size_t i = 0; i < letters.size(); ++i)
        if (!ParseNumber(texts[i], values[i]))
            return false;
    return true;
}

// The numbers of the first child of each name, read as the child starts, since a tag's
// attributes are seen only then.
struct PartChildren {
    // Ready for the next part: none of its children seen or read yet.
    void Clear() {
        std::fill(std::begin(seen), std::end(seen), false);
        std::fill(std::begin(read), std::end(read), false);
        badName.clear();
        badText.clear();
        std::fill(std::begin(absent), std::end(absent), '\0');
        bigName.clear();
        bigText.clear();
        radiusText.clear();
    }
    void Take(int child, std::span<const XmlAttribute> attributes) {
        if (seen[child])
            return;
        seen[child] = true;
        read[child] = ReadNumbers(attributes, ChildNumberNames(child), values[child]);
        if (!read[child] && badName.empty())
            NoteNoNumber(child, attributes);
        if (!read[child])
            NoteAbsentValue(child, attributes);
        if (read[child] && bigName.empty())
            NoteBeyondReach(child, attributes);
        if (child == kChildRadi)
            for (const XmlAttribute& attribute : attributes)
                if (LetterIndex(attribute.name, ChildNumberNames(child)) == 0)
                    radiusText = attribute.value;
    }
    // The first size read that is not above 0, the radius apart (it has words of its own); -1
    // for none.
    int FirstSizeNotPositive() const {
        for (int child = kChildDia; child < kChildCount; ++child)
            if (child != kChildRadi && read[child] && !(values[child][0] > 0))
                return child;
        return -1;
    }
    // Whether every child of a bend is there with its numbers: such a bend refused all the same
    // has ends, a corner and a radius that no one bend agrees with.
    bool HoldsBend() const {
        return read[kChildStart] && read[kChildEnd] && read[kChildPos] && read[kChildDia] && read[kChildThk] &&
               read[kChildRadi];
    }
    // The first wall read that is not under half of its diameter, which leaves no bore; -1 for
    // none. `diameter` is set to the diameter it is held against.
    int FirstWallTooThick(double& diameter) const {
        static constexpr PartChild kPairs[][2] = {
            {kChildDia, kChildThk}, {kChildDiaOut, kChildThkOut}, {kChildIndia, kChildInthk}};
        for (const auto& [outer, wall] : kPairs) {
            if (!read[outer] || !read[wall] || !(2 * values[wall][0] >= values[outer][0]))
                continue;
            diameter = values[outer][0];
            return wall;
        }
        return -1;
    }
    // The first child the part of `kind` needs that the element lacks, or holds without one of its
    // values (`letter` names it, else it is 0); -1 when every child is there whole.
    int FirstAbsent(INT kind, char& letter) const {
        for (const PartChild child : NeededChildren(kind)) {
            letter = seen[child] ? absent[child] : '\0';
            if (!seen[child] || letter != '\0')
                return child;
        }
        return -1;
    }
    // The size child's name as the file writes it ("dia d") and its value.
    static std::string SizeName(int child) { return std::string(kChildNames[child]) + " " + ChildNumberNames(child)[0]; }
    std::string SizeText(int child) const {
        char text[32];
        std::snprintf(text, sizeof text, "%g", values[child][0]);
        return text;
    }

    bool seen[kChildCount] = {};
    bool read[kChildCount] = {};  // the child is there and holds its numbers
    char absent[kChildCount] = {};  // the first of the child's values it lacks
    double values[kChildCount][3];
    // The first attribute of the part that is there but holds no finite number ("start X").
    std::string badName, badText;
    // The first value of the part beyond what a pipe may have, as the file writes it.
    std::string bigName, bigText;
    // The bend's radius as the file writes it.
    std::string radiusText;

private:
    void NoteBeyondReach(int child, std::span<const XmlAttribute> attributes) {
        const std::string_view letters = ChildNumberNames(child);
        for (size_t i = 0; i < letters.size(); ++i) {
            if (std::fabs(values[child][i]) <= kPdmsLargestValue)
                continue;
            bigName = std::string(kChildNames[child]) + " " + letters[i];
            for (const XmlAttribute& attribute : attributes)
                if (LetterIndex(attribute.name, letters) == static_cast<int>(i)) {
                    bigText = attribute.value;
                    break;
                }
            return;
        }
    }

    void NoteAbsentValue(int child, std::span<const XmlAttribute> attributes) {
        for (const char letter : ChildNumberNames(child)) {
            const bool there = std::any_of(attributes.begin(), attributes.end(), [&](const XmlAttribute& attribute) {
                return attribute.name.size() == 1 && attribute.name[0] == letter;
            });
            if (!there) {
                absent[child] = letter;
                return;
            }
        }
    }

    void NoteNoNumber(int child, std::span<const XmlAttribute> attributes) {
        const std::string_view letters = ChildNumberNames(child);
        for (const XmlAttribute& attribute : attributes) {
            double value = 0;
            if (LetterIndex(attribute.name, letters) < 0 || ParseNumber(attribute.value, value))
                continue;
            badName = std::string(kChildNames[child]) + " " + std::string(attribute.name);
            badText = attribute.value;
            return;
        }
    }
};

bool ReadPoint(const PartChildren& children, PartChild child, TmGePoint3d& point) {
    if (!children.read[child])
        return false;
    const double* xyz = children.values[child];
    point = TmGePoint3d(xyz[0], xyz[1], xyz[2]);
    return true;
}

// Every single value of a part is a size: a diameter, a wall or a radius. One that is not
// positive describes no part, which is then skipped as an incomplete one is.
bool ReadValue(const PartChildren& children, PartChild child, double& value) {
    if (!children.read[child] || !(children.values[child][0] > 0))
        return false;
    value = children.values[child][0];
    return true;
}

bool ReadSizes(const PartChildren& children, PdmsTubi& part) {
    return ReadValue(children, kChildDia, part.diameter) && ReadValue(children, kChildThk, part.wall);
}

bool ReadBend(const PartChildren& children, PdmsBend& bend) {
    return ReadPoint(children, kChildPos, bend.corner) && ReadValue(children, kChildDia, bend.diameter) &&
           ReadValue(children, kChildThk, bend.wall) && ReadValue(children, kChildRadi, bend.radius) &&
           PdmsBendFitsItsEnds(bend);
}

bool ReadTee(const PartChildren& children, PdmsTee& tee) {
    return ReadValue(children, kChildDia, tee.diameter) && ReadValue(children, kChildThk, tee.wall) &&
           ReadValue(children, kChildDiaOut, tee.outletDiameter) && ReadValue(children, kChildThkOut, tee.outletWall) &&
           ReadPoint(children, kChildPosOut, tee.outletPosition);
}

// The reducer has no child of its outlet diameter; it is left 0 (not the inlet's again), so
// that the size check does not take the inlet for the outlet.
bool ReadRedu(const PartChildren& children, PdmsRedu& reducer) {
    return ReadValue(children, kChildIndia, reducer.inletDiameter) &&
           ReadValue(children, kChildInthk, reducer.inletWall) && ReadValue(children, kChildOutthk, reducer.outletWall);
}

template <class Part>
INT Append(TrmArray<Part>& parts, const Part& part) {
    return parts.Add(part);
}

// A part of `kind` read with its sizes (a tube, a valve or an olet).
template <class Part>
INT ReadSized(const PartChildren& children, const PdmsPart& head, TrmArray<Part>& parts) {
    Part part;
    static_cast<PdmsPart&>(part) = head;
    return ReadSizes(children, part) ? Append(parts, part) : -1;
}

// Reads the part of `head.kind` into its list of the branch, and its ends into `head`: its index
// there, -1 when a child is missing or not a number.
INT ReadPdmsPart(const PartChildren& children, PdmsPart& head, PdmsBranch& branch) {
    if (!ReadPoint(children, kChildStart, head.start) || !ReadPoint(children, kChildEnd, head.end))
        return -1;
    switch (head.kind) {
    case kPdmsTubi:
        return ReadSized(children, head, branch.tubes);
    case kPdmsValve:
        return ReadSized(children, head, branch.valves);
    case kPdmsOlet:
        return ReadSized(children, head, branch.olets);
    case kPdmsBend: {
        PdmsBend part;
        static_cast<PdmsPart&>(part) = head;
        return ReadBend(children, part) ? Append(branch.bends, part) : -1;
    }
    case kPdmsTee: {
        PdmsTee part;
        static_cast<PdmsPart&>(part) = head;
        return ReadTee(children, part) ? Append(branch.tees, part) : -1;
    }
    case kPdmsCap: {
        PdmsCap part;
        static_cast<PdmsPart&>(part) = head;
        return ReadValue(children, kChildDia, part.diameter) ? Append(branch.caps, part) : -1;
    }
    case kPdmsRedu: {
        PdmsRedu part;
        static_cast<PdmsPart&>(part) = head;
        return ReadRedu(children, part) ? Append(branch.reducers, part) : -1;
    }
    default:
        return -1;
    }
}

// The nodes of a branch being read, found by their place: cells far wider than the tolerance,
// so that the nodes within the tolerance of a point mostly lie in the point's own cell and at
// most in two cells on each axis. The cells are an open hash table of the first node of each
// cell, the further nodes of a cell chained behind it.
class NodeGrid {
public:
    NodeGrid(PdmsBranch& branch, size_t expectedNodes) : m_branch(branch) {
        size_t size = 64;
        while (size < 2 * expectedNodes)
            size *= 2;
        m_slots.assign(size, Slot{});
        m_next.reserve(expectedNodes);
    }

    // The part joins the first node at its point (as PdmsBranch::FindNode takes it), or a new
    // node there.
    void Add(const TmGePoint3d& point, const PdmsPartRef& ref) {
        m_probe.point = point;
        const CellKey cell = CellOf(point);
        const INT found = Find(point, cell);
        if (found >= 0) {
            m_branch.nodes.ElementAt(found).parts.Add(ref);
            return;
        }
        // Made in place: a node copied in would copy its list of parts.
        const INT index = m_branch.nodes.GetSize();
        m_branch.nodes.SetSize(index + 1);
        PdmsNode& node = m_branch.nodes.ElementAt(index);
        node.point = point;
        node.parts.Add(ref);
        Insert(cell, index);
    }

private:
    // The borders are shifted off the round numbers a plant's coordinates are given in: a
    // point on a border would look into the cells on both sides. A cell is far wider than the
    // tolerance, so that the tolerance reaches over one border of an axis at the most.
    static constexpr double kCellShift = 0.3183098861837907;
    // Cells far out share the outermost cell (the nodes there are still told apart by their
    // points), so that no coordinate gives a cell number out of range.
    static constexpr double kFarCell = 1e15;
    struct CellKey {
        long long x = 0, y = 0, z = 0;
        bool operator==(const CellKey&) const = default;
    };
    struct Slot {
        CellKey key;
        INT first = -1;  // -1: an empty slot
    };

    static long long Cell(double coordinate) {
        const double cell = std::clamp(coordinate - kCellShift, -kFarCell, kFarCell);
        // The floor, without a call: truncation rounds negative cells up.
        const long long truncated = static_cast<long long>(cell);
        return truncated - (cell < static_cast<double>(truncated) ? 1 : 0);
    }
    static CellKey CellOf(const TmGePoint3d& point) { return {Cell(point.x), Cell(point.y), Cell(point.z)}; }
    // The neighbour cell of the axis that points within the tolerance may lie in: -1, 1, or 0
    // for none.
    static int Reach(double coordinate, long long cell) {
        if (Cell(coordinate - kPdmsPointTolerance) != cell)
            return -1;
        return Cell(coordinate + kPdmsPointTolerance) != cell ? 1 : 0;
    }

    size_t SlotOf(const CellKey& key) const {
        const unsigned long long hash = (static_cast<unsigned long long>(key.x) * 73856093ull) ^
                                        (static_cast<unsigned long long>(key.y) * 19349663ull) ^
                                        (static_cast<unsigned long long>(key.z) * 83492791ull);
        size_t slot = static_cast<size_t>(hash) & (m_slots.size() - 1);
        while (m_slots[slot].first >= 0 && !(m_slots[slot].key == key))
            slot = (slot + 1) & (m_slots.size() - 1);
        return slot;
    }

    void Insert(const CellKey& key, INT index) {
        if (2 * (m_next.size() + 1) > m_slots.size())
            Grow();
        Slot& slot = m_slots[SlotOf(key)];
        m_next.push_back(slot.first);  // the new node goes in front of its cell's chain
        slot.key = key;
        slot.first = index;
    }

    void Grow() {
        std::vector<Slot> old(m_slots.size() * 2, Slot{});
        old.swap(m_slots);
        for (const Slot& slot : old)
            if (slot.first >= 0)
                m_slots[SlotOf(slot.key)] = slot;
    }

    // The first node of the cell within the tolerance of the probe, or `first` when that is earlier.
    INT FirstInCell(const CellKey& key, INT first) const {
        const Slot& slot = m_slots[SlotOf(key)];
        for (INT index = slot.first; index >= 0; index = m_next[static_cast<size_t>(index)])
            if ((first < 0 || index < first) && m_branch.nodes.ElementAt(index) == m_probe)
                first = index;
        return first;
    }

    // The point's own cell, and the neighbours the tolerance reaches into (mostly none).
    INT Find(const TmGePoint3d& point, const CellKey& cell) const {
        const int reach[] = {Reach(point.x, cell.x), Reach(point.y, cell.y), Reach(point.z, cell.z)};
        INT first = FirstInCell(cell, -1);
        if (reach[0] == 0 && reach[1] == 0 && reach[2] == 0)
            return first;
        for (int i = 1; i < 8; ++i) {
            if (((i & 1) && !reach[0]) || ((i & 2) && !reach[1]) || ((i & 4) && !reach[2]))
                continue;
            const CellKey key{cell.x + ((i & 1) ? reach[0] : 0), cell.y + ((i & 2) ? reach[1] : 0),
                              cell.z + ((i & 4) ? reach[2] : 0)};
            first = FirstInCell(key, first);
        }
        return first;
    }

    PdmsBranch& m_branch;
    PdmsNode m_probe;
    std::vector<Slot> m_slots;
    std::vector<INT> m_next;  // by node index: the next node of the same cell
};

// The first attribute of the name; empty when there is none.
const XmlAttribute* FindAttribute(std::span<const XmlAttribute> attributes, std::string_view name) {
    for (const XmlAttribute& attribute : attributes)
        if (SameName(attribute.name, name))
            return &attribute;
    return nullptr;
}

// The branches read from the file's tags as they come: every "Branch" of the "Pipe" elements at
// the top (when the first element there is one), each "element" of a branch a part, its ends
// joined into the branch's nodes as the part ends. What the reading reports waits until the
// whole file is known to be read, so that a refused file reports only its refusal.
class PdmsReader final : public XmlTagSink {
public:
    PdmsReader(TrmArray<PdmsBranch>& branches, std::vector<TrmStringW>& refusals)
        : m_branches(branches), m_refusals(refusals) {}

    void Open(std::string_view name, std::span<const XmlAttribute> attributes) override {
        const int depth = m_depth++;
        // Below an element the reading passes over, nothing is read.
        if (depth != m_level)
            return;
        switch (depth) {
        case kPipeDepth: OpenPipe(name); break;
        case kBranchDepth: OpenBranch(name, attributes); break;
        case kPartDepth: OpenPart(name, attributes); break;
        default: OpenPartChild(name, attributes); break;
        }
    }

    void Close() override {
        const int depth = --m_depth;
        if (depth >= m_level)
            return;
        m_level = depth;
        if (depth == kPartDepth)
            ClosePart();
        else if (depth == kBranchDepth)
            m_nodes.reset();
    }

    // The reports traced; 1 and the reason in `errorText` when the file holds no pipeline.
    INT Finish(TrmStringW& errorText) const {
        for (const TrmStringW& report : m_reports)
            Trace(report);
        // Another kind of XML file reads as empty; the person who picked it is told why.
        if (m_rootName == "Pipe")
            return 1;
        errorText.Format(ResString(IDS_PDMS_NO_PIPE), Wide(m_rootName).GetString());
        TrmStringW text(u"PDMS ERROR : ");
        text += errorText;
        Trace(text);
        return 1;
    }

private:
    enum : int { kPipeDepth, kBranchDepth, kPartDepth, kChildDepth };

    // The element's attribute of the name; without it the element is passed over, reported.
    const XmlAttribute* RequiredAttribute(std::span<const XmlAttribute> attributes, std::string_view name) {
        const XmlAttribute* found = FindAttribute(attributes, name);
        if (!found)
            m_reports.push_back(u"ERRCONTINUE : ");
        return found;
    }

    void OpenPipe(std::string_view name) {
        if (!m_rootSeen) {
            m_rootSeen = true;
            m_rootName = name;
        }
        if (name == "Pipe" && m_rootName == "Pipe")
            m_level = kBranchDepth;
    }

    void OpenBranch(std::string_view name, std::span<const XmlAttribute> attributes) {
        if (name != "Branch")
            return;
        const XmlAttribute* branchName = RequiredAttribute(attributes, "name");
        PdmsBranch& branch = m_branches.ElementAt(m_branches.Add(PdmsBranch()));
        m_refusals.emplace_back();
        // A branch without its name is kept only to tell the person it was not imported.
        if (!branchName) {
            m_refusals.back() = ResString(IDS_PDMS_BRANCH_NO_NAME);
            m_level = kBranchDepth;
            return;
        }
        branch.name = Wide(branchName->value);
        m_element = 0;
        m_nodes.emplace(branch, kExpectedNodes);
        m_level = kPartDepth;
    }

    void OpenPart(std::string_view name, std::span<const XmlAttribute> attributes) {
        if (name != "element")
            return;
        ++m_element;
        const XmlAttribute* type = RequiredAttribute(attributes, "type");
        if (!type || type->value.empty()) {
            // What the part is cannot be told, and its length would be missing from the branch.
            m_type.clear();
            RefuseBranch(IDS_PDMS_PART_NO_TYPE, "type", "");
            return;
        }
        m_type = type->value;
        const INT kind = CreatePdmsPart(type->value);
        if (kind == kPdmsUnknown) {
            TrmStringW text;
            text.Format(u"Unknown PDMS-part : <%s>!", Wide(type->value).GetString());
            m_reports.push_back(text);
            return;
        }
        m_kind = kind;
        m_children.Clear();
        m_level = kChildDepth;
    }

    void OpenPartChild(std::string_view name, std::span<const XmlAttribute> attributes) {
        const int child = ChildIndex(name);
        if (child >= 0)
            m_children.Take(child, attributes);
    }

    void ClosePart() {
        PdmsBranch& branch = m_branches.ElementAt(m_branches.GetSize() - 1);
        PdmsPart head;
        head.kind = m_kind;
        const INT index = ReadPdmsPart(m_children, head, branch);
        if (index < 0) {
            m_reports.push_back(u"ERRRET : ");
            m_reports.push_back(u"ERRCONTINUE : ");
            if (!m_children.badName.empty())
                RefuseBranch(IDS_PDMS_PART_NOT_A_NUMBER, m_children.badName, m_children.badText);
            else if (!m_children.bigName.empty())
                RefuseBranch(IDS_PDMS_PART_TOO_LARGE, m_children.bigName, m_children.bigText);
            else if (m_kind == kPdmsBend && m_children.read[kChildRadi] && !(m_children.values[kChildRadi][0] > 0))
                RefuseBranch(IDS_PDMS_PART_NOT_POSITIVE, "radi R", RadiusText());
            else if (const int size = m_children.FirstSizeNotPositive(); size >= 0)
                RefuseBranch(IDS_PDMS_SIZE_NOT_POSITIVE, PartChildren::SizeName(size), m_children.SizeText(size));
            else if (m_kind == kPdmsBend && m_children.HoldsBend())
                RefuseBranch(IDS_PDMS_BEND_NOT_BETWEEN_ENDS, "radi R", RadiusText());
            else
                RefuseIncompletePart();
            return;
        }
        if (m_kind == kPdmsTubi && OnePlace(head.start, head.end))
            RefuseBranch(IDS_PDMS_TUBE_NO_LENGTH, PointInWords(head.start), u"");
        NoteValueBeyondReach();
        NoteWallWithoutBore();
        const double length = head.start.distanceTo(head.end);
        if (length > kPdmsLargestValue) {
            char text[32];
            std::snprintf(text, sizeof text, "%.0f", length);
            RefuseBranch(IDS_PDMS_PART_TOO_LONG, "", text);
        }
        const PdmsPartRef ref{m_kind, index};
        m_nodes->Add(head.start, ref);
        m_nodes->Add(head.end, ref);
    }

    // A value of the part read that no pipe can have: the branch is not built, and says why,
    // quoting the value as the file writes it.
    void NoteValueBeyondReach() {
        if (!m_children.bigName.empty())
            RefuseBranch(IDS_PDMS_PART_TOO_LARGE, m_children.bigName, m_children.bigText);
    }

    // A wall that leaves the part no bore: the branch is not built, and says why.
    void NoteWallWithoutBore() {
        double diameter = 0;
        const int wall = m_children.FirstWallTooThick(diameter);
        if (wall >= 0)
            RefuseBranch(IDS_PDMS_WALL_TOO_THICK, PartChildren::SizeName(wall), m_children.SizeText(wall), diameter);
    }

    // A part that lacks a child or a value of one would leave a gap in its branch.
    void RefuseIncompletePart() {
        char letter = '\0';
        const int child = m_children.FirstAbsent(m_kind, letter);
        if (child < 0)
            return;
        const std::string name(kChildNames[child]);
        if (letter == '\0')
            RefuseBranch(IDS_PDMS_PART_NO_CHILD, name, "");
        else
            RefuseBranch(IDS_PDMS_PART_NO_VALUE, name, std::string(1, letter));
    }

    // Two ends one node would take: a tube between them has no length.
    static bool OnePlace(const TmGePoint3d& a, const TmGePoint3d& b) {
        PdmsNode start, end;
        start.point = a;
        end.point = b;
        return start == end;
    }

    std::string RadiusText() const {
        if (!m_children.radiusText.empty())
            return m_children.radiusText;
        char text[32];
        std::snprintf(text, sizeof text, "%g", m_children.values[kChildRadi][0]);
        return text;
    }

    // The first reason the current branch cannot be imported is kept.
    void RefuseBranch(UINT reasonId, const std::string& name, const std::string& value,
                      double figure = kPdmsLargestValue) {
        RefuseBranch(reasonId, Wide(name), Wide(value), figure);
    }

    void RefuseBranch(UINT reasonId, const TrmStringW& name, const TrmStringW& value,
                      double figure = kPdmsLargestValue) {
        TrmStringW& refusal = m_refusals.back();
        if (!refusal.IsEmpty())
            return;
        const PdmsBranch& branch = m_branches.ElementAt(m_branches.GetSize() - 1);
        const TrmStringW shown = branch.name.IsEmpty() ? ResString(IDS_PDMS_UNNAMED_BRANCH) : branch.name;
        refusal.Format(ResString(reasonId), shown.GetString(), Wide(m_type).GetString(), m_element,
                       name.GetString(), value.GetString(), FormatNumberInWords(figure).GetString());
    }

    // The node index starts small and grows with the branch.
    static constexpr size_t kExpectedNodes = 64;

    TrmArray<PdmsBranch>& m_branches;
    int m_depth = 0;  // of the next element to start
    int m_level = 0;  // the depth up to which the elements open are read
    bool m_rootSeen = false;
    std::string m_rootName;
    INT m_kind = kPdmsUnknown;
    PartChildren m_children;
    std::optional<NodeGrid> m_nodes;
    std::vector<TrmStringW> m_reports;
    std::vector<TrmStringW>& m_refusals;
    std::string m_type;  // of the part being read
    INT m_element = 0;   // the part's place among the branch's elements, from 1
};

// The whole file, or false with the reason.
bool ReadWholeFile(const TrmStringW& name, std::string& content, TrmStringW& reason) {
    const HANDLE file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = ResString(IDS_PDMS_CANNOT_OPEN);
        return false;
    }
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    const long long size = (static_cast<long long>(high) << 32) | low;
    bool read = size <= kPdmsMaxFileBytes;
    if (!read) {
        reason = ResString(IDS_PDMS_TOO_LARGE);
    } else {
        content.resize(static_cast<size_t>(size));
        DWORD got = 0;
        read = size == 0 || (ReadFile(file, content.data(), static_cast<DWORD>(size), &got, nullptr) && got == size);
        if (!read)
            reason = ResString(IDS_PDMS_CANNOT_READ);
    }
    CloseHandle(file);
    return read;
}

// The file's text in UTF-8 for the reading, or false with the reason.
bool TakeDeclaredEncoding(std::string& content, TrmStringW& reason) {
    std::string encoding, written;
    switch (ConvertDeclaredEncoding(content, encoding, written)) {
    case XmlEncodingResult::kUnknown:
        reason.Format(ResString(IDS_PDMS_UNKNOWN_ENCODING), Wide(encoding).GetString());
        return false;
    case XmlEncodingResult::kBadBytes:
        reason.Format(ResString(IDS_PDMS_BAD_BYTES), Wide(encoding).GetString());
        return false;
    case XmlEncodingResult::kMarkConflict:
        reason.Format(ResString(IDS_PDMS_MARK_CONFLICT), Wide(encoding).GetString());
        return false;
    case XmlEncodingResult::kFormConflict:
        reason.Format(ResString(IDS_PDMS_FORM_CONFLICT), Wide(written).GetString(), Wide(encoding).GetString());
        return false;
    case XmlEncodingResult::kDoubleMark:
        reason = ResString(IDS_PDMS_DOUBLE_MARK);
        return false;
    default:
        return true;
    }
}

long LineOf(const std::string& content, ptrdiff_t offset) {
    const auto end = content.begin() + std::min<ptrdiff_t>(std::max<ptrdiff_t>(offset, 0), content.size());
    return 1 + static_cast<long>(std::count(content.begin(), end, '\n'));
}

// Why the file is refused, in the session's language; the library's own words follow its
// reason in parentheses.
TrmStringW RefusalText(const XmlFailure& failure, const std::string& content) {
    const long line = LineOf(content, failure.offset);
    const TrmStringW libraryReason = Wide(failure.reason);
    TrmStringW text;
    switch (failure.fault) {
    case XmlFault::kCutShort:
        text.Format(ResString(IDS_PDMS_CUT_SHORT), line, Wide(failure.element).GetString(),
                    LineOf(content, failure.elementOffset));
        break;
    case XmlFault::kTagsMismatch:
        text.Format(ResString(IDS_PDMS_TAGS_MISMATCH), line, libraryReason.GetString());
        break;
    case XmlFault::kNoRoot: text = ResString(IDS_PDMS_NO_ELEMENT); break;
    case XmlFault::kSecondRoot: text.Format(ResString(IDS_PDMS_AFTER_ROOT), line); break;
    case XmlFault::kZeroByte: text.Format(ResString(IDS_PDMS_ZERO_BYTE), line); break;
    case XmlFault::kAttributeTwice:
        text.Format(ResString(IDS_PDMS_ATTRIBUTE_TWICE), line, Wide(failure.element).GetString());
        break;
    default: text.Format(ResString(IDS_PDMS_NOT_XML), line, libraryReason.GetString()); break;
    }
    return text;
}

}  // namespace

bool PdmsPartEnds(const PdmsBranch& branch, const PdmsPartRef& ref, TmGePoint3d& start, TmGePoint3d& end) {
    const auto take = [&](const auto& parts) {
        if (ref.index < 0 || ref.index >= parts.GetSize())
            return false;
        start = parts.ElementAt(ref.index).start;
        end = parts.ElementAt(ref.index).end;
        return true;
    };
    switch (ref.kind) {
    case kPdmsTubi: return take(branch.tubes);
    case kPdmsBend: return take(branch.bends);
    case kPdmsValve: return take(branch.valves);
    case kPdmsTee: return take(branch.tees);
    case kPdmsCap: return take(branch.caps);
    case kPdmsOlet: return take(branch.olets);
    case kPdmsRedu: return take(branch.reducers);
    default: return false;
    }
}

CTmPDMSTool::CTmPDMSTool() : tolerance(1e-4, 1e-4) {}

CTmPDMSTool::~CTmPDMSTool() = default;

bool CTmPDMSTool::ChooseFile(HWND owner) {
    static WCHAR chosen[1024];
    static const WCHAR kFilter[] = u"XML files\0*.xml\0";
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = kFilter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = chosen;
    dialog.nMaxFile = static_cast<DWORD>(std::size(chosen));
    dialog.Flags = OFN_ENABLESIZING | OFN_LONGNAMES | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    if (!GetOpenFileNameW(&dialog)) {
        fileName.Empty();
        return false;
    }
    fileName = chosen;
    return true;
}

INT CTmPDMSTool::Parse() {
    branches.RemoveAll();
    branchRefusals.clear();
    errorText.Empty();
    if (fileName.IsEmpty())
        return E_UNEXPECTED;
    std::string content;
    if (!ReadWholeFile(fileName, content, errorText) || !TakeDeclaredEncoding(content, errorText)) {
        TrmStringW text;
        text.Format(u"PDMS ERROR : %s", errorText.GetString());
        Trace(text);
        return E_FAIL;
    }
    {
        PdmsReader plain(branches, branchRefusals);
        if (ScanPlainXml(content, plain))
            return plain.Finish(errorText);
    }
    // Not plain: the library reads the file again from its start.
    branches.RemoveAll();
    branchRefusals.clear();
    PdmsReader parsed(branches, branchRefusals);
    XmlFailure failure;
    if (!ParseXmlTags(content, parsed, failure)) {
        const long line = LineOf(content, failure.offset);
        errorText = RefusalText(failure, content);
        TrmStringW text;
        text.Format(u"PDMS ERROR : %s; SOURCE = line %ld.", Wide(failure.reason).GetString(), line);
        Trace(text);
        return E_FAIL;
    }
    return parsed.Finish(errorText);
}
