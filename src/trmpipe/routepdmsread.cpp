// Reading a PDMS XML file into branch records. The file comes from outside: its size is
// bounded, it is parsed without document types or external entities, every number is checked,
// and a file that is not well-formed XML is refused as a whole (nothing of it is kept).
#include "routepdms.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "resource.h"
#include "routeobj.h"
#include "routetypes.h"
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

TrmStringW Wide(const char* text) {
    return TrmStringW(trm::FromUtf8(text).c_str());
}

INT CreatePdmsPart(const char* type) {
    if (!type)
        return kPdmsUnknown;
    // The first letter, in capitals (a letter's case is one bit), tells most names apart
    // without a call.
    const char first = static_cast<char>(type[0] & ~0x20);
    for (INT kind = 0; kind < static_cast<INT>(std::size(kTypeNames)); ++kind)
        if (kTypeNames[kind][0] == first && strcasecmp(type, kTypeNames[kind]) == 0)
            return kind + 1;
    return kPdmsUnknown;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Powers of ten that a double holds exactly.
constexpr double kExactTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr int kExactDigits = 15;

// The digits from `at` on taken into `digits`, two at a time while there are two (the text ends
// in a '\0', so that the character after a digit can always be looked at); the first character
// after them.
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
bool ParsePlainDecimal(const char* text, double& value) {
    const char* at = text + (*text == '+' ? 1 : 0);
    const bool negative = *at == '-';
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
    if (*at != '\0')
        return false;
    // Most coordinates are whole: they need no division, the slowest step of the reading.
    const double number = static_cast<double>(digits);
    const double magnitude = decimals == 0 ? number : number / kExactTens[decimals];
    value = negative ? -magnitude : magnitude;
    return true;
}

// Any number that is not plain, read by the library; apart, so that the plain reading needs no
// room for its copy.
[[gnu::noinline]] bool ParseUnusualNumber(const char* text, double& value) {
    while (IsBlank(*text))
        ++text;
    size_t length = std::strlen(text);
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
    const char* end = digits + length;
    const auto [stop, error] = std::from_chars(begin, end, value);
    return error == std::errc() && stop == end && std::isfinite(value);
}

// A decimal number with "." or "," as separator and nothing else around it but blanks; false
// for anything that is no finite number (or longer than any number needs to be).
bool ParseNumber(const char* text, double& value) {
    // A number as the files mostly write it: no blank before it, few digits.
    return ParsePlainDecimal(text, value) || ParseUnusualNumber(text, value);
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
constexpr const char* kChildNames[kChildCount] = {"start",  "end",    "Pos",   "PosOut", "dia",   "thk",
                                                  "radi",   "diaOut", "thkOut", "india", "inthk", "outthk"};

// The names are short: compared here rather than by a call per name.
bool SameName(const char* name, const char* wanted) {
    while (*name && *name == *wanted) {
        ++name;
        ++wanted;
    }
    return *name == *wanted;
}

// The child's kind by its name: picked by the first letter, then compared whole.
int ChildIndex(const char* name) {
    const auto either = [name](PartChild first, PartChild second) -> int {
        if (SameName(name, kChildNames[first]))
            return first;
        return SameName(name, kChildNames[second]) ? second : -1;
    };
    switch (name[0]) {
    case 's': return either(kChildStart, kChildStart);
    case 'e': return either(kChildEnd, kChildEnd);
    case 'P': return either(kChildPos, kChildPosOut);
    case 'd': return either(kChildDia, kChildDiaOut);
    case 't': return either(kChildThk, kChildThkOut);
    case 'r': return either(kChildRadi, kChildRadi);
    case 'i': return either(kChildIndia, kChildInthk);
    case 'o': return either(kChildOutthk, kChildOutthk);
    default: return -1;
    }
}

// The first child of each name, found in one walk over the element's children instead of one
// walk per name. The parser's nodes are made only for the children found: their constructor is
// a call into the library.
struct PartChildren {
    explicit PartChildren(pugi::xml_node element) {
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
            const int index = ChildIndex(child.name());
            if (index >= 0 && !of[index])
                of[index].emplace(child);
        }
    }
    std::optional<pugi::xml_node> of[kChildCount];
};

// The child's numeric attributes (the first of each name) read in one walk over its
// attributes; false when the child or one of them is missing or no number.
template <size_t N>
bool ReadChildAttributes(const PartChildren& children, PartChild child, const char* const (&names)[N],
                         double* values) {
    if (!children.of[child])
        return false;
    const char* texts[N] = {};
    size_t found = 0;
    for (pugi::xml_attribute attribute = children.of[child]->first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        const char* name = attribute.name();
        size_t i = 0;
        while (i < N && (texts[i] || !SameName(name, names[i])))
            ++i;
        if (i == N)
            continue;
        texts[i] = attribute.value();
        // The attributes after the last one wanted are not looked at.
        if (++found == N)
            break;
    }
    if (found < N)
        return false;
    for (size_t i = 0; i < N; ++i)
        if (!ParseNumber(texts[i], values[i]))
            return false;
    return true;
}

bool ReadPoint(const PartChildren& children, PartChild child, TmGePoint3d& point) {
    static constexpr const char* kAxes[] = {"X", "Y", "Z"};
    double xyz[3];
    if (!ReadChildAttributes(children, child, kAxes, xyz))
        return false;
    point = TmGePoint3d(xyz[0], xyz[1], xyz[2]);
    return true;
}

bool ReadValue(const PartChildren& children, PartChild child, const char* name, double& value) {
    const char* const names[] = {name};
    return ReadChildAttributes(children, child, names, &value);
}

bool ReadSizes(const PartChildren& children, PdmsTubi& part) {
    return ReadValue(children, kChildDia, "d", part.diameter) && ReadValue(children, kChildThk, "s", part.wall);
}

bool ReadBend(const PartChildren& children, PdmsBend& bend) {
    return ReadPoint(children, kChildPos, bend.corner) && ReadValue(children, kChildDia, "d", bend.diameter) &&
           ReadValue(children, kChildThk, "s", bend.wall) && ReadValue(children, kChildRadi, "R", bend.radius);
}

bool ReadTee(const PartChildren& children, PdmsTee& tee) {
    return ReadValue(children, kChildDia, "d", tee.diameter) && ReadValue(children, kChildThk, "s", tee.wall) &&
           ReadValue(children, kChildDiaOut, "d", tee.outletDiameter) &&
           ReadValue(children, kChildThkOut, "s", tee.outletWall) && ReadPoint(children, kChildPosOut, tee.outletPosition);
}

// The reducer has no child of its outlet diameter; it is left 0 (not the inlet's again), so
// that the size check does not take the inlet for the outlet.
bool ReadRedu(const PartChildren& children, PdmsRedu& reducer) {
    return ReadValue(children, kChildIndia, "d", reducer.inletDiameter) &&
           ReadValue(children, kChildInthk, "s", reducer.inletWall) &&
           ReadValue(children, kChildOutthk, "s", reducer.outletWall);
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
INT ReadPdmsPart(pugi::xml_node element, PdmsPart& head, PdmsBranch& branch) {
    const PartChildren children(element);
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
        return ReadValue(children, kChildDia, "d", part.diameter) ? Append(branch.caps, part) : -1;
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

void ReadElement(pugi::xml_node element, PdmsBranch& branch, NodeGrid& nodes) {
    const pugi::xml_attribute type = element.attribute("type");
    if (!type) {
        Trace(u"ERRCONTINUE : ");
        return;
    }
    const INT kind = CreatePdmsPart(type.value());
    if (kind == kPdmsUnknown) {
        TrmStringW text;
        text.Format(u"Unknown PDMS-part : <%s>!", Wide(type.value()).GetString());
        Trace(text);
        return;
    }
    PdmsPart head;
    head.kind = kind;
    const INT index = ReadPdmsPart(element, head, branch);
    if (index < 0) {
        Trace(u"ERRRET : ");
        Trace(u"ERRCONTINUE : ");
        return;
    }
    const PdmsPartRef ref{kind, index};
    nodes.Add(head.start, ref);
    nodes.Add(head.end, ref);
}

// The parts of the branch element and the nodes where their ends meet.
void ReadBranch(pugi::xml_node branchNode, PdmsBranch& branch) {
    // Every child counts: the tables only need room for the elements among them.
    size_t children = 0;
    for (pugi::xml_node child = branchNode.first_child(); child; child = child.next_sibling())
        ++children;
    branch.nodes.SetSize(0, static_cast<INT>(children + 1));
    NodeGrid nodes(branch, children + 1);
    for (pugi::xml_node element : branchNode.children("element"))
        ReadElement(element, branch, nodes);
}

// The whole file, or false with the reason.
bool ReadWholeFile(const TrmStringW& name, std::string& content, TrmStringW& reason) {
    const HANDLE file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = u"The file cannot be opened.";
        return false;
    }
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    const long long size = (static_cast<long long>(high) << 32) | low;
    bool read = size <= kPdmsMaxFileBytes;
    if (!read) {
        reason = u"The file is larger than 64 MB.";
    } else {
        content.resize(static_cast<size_t>(size));
        DWORD got = 0;
        read = size == 0 || (ReadFile(file, content.data(), static_cast<DWORD>(size), &got, nullptr) && got == size);
        if (!read)
            reason = u"The file cannot be read.";
    }
    CloseHandle(file);
    return read;
}

long LineOf(const std::string& content, ptrdiff_t offset) {
    const auto end = content.begin() + std::min<ptrdiff_t>(std::max<ptrdiff_t>(offset, 0), content.size());
    return 1 + static_cast<long>(std::count(content.begin(), end, '\n'));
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
    errorText.Empty();
    if (fileName.IsEmpty())
        return E_UNEXPECTED;
    std::string content;
    if (!ReadWholeFile(fileName, content, errorText)) {
        TrmStringW text;
        text.Format(u"PDMS ERROR : %s", errorText.GetString());
        Trace(text);
        return E_FAIL;
    }
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(content.data(), content.size(), pugi::parse_default);
    if (!parsed) {
        errorText.Format(u"%s (line %ld)", Wide(parsed.description()).GetString(), LineOf(content, parsed.offset));
        TrmStringW text;
        text.Format(u"PDMS ERROR : %s; SOURCE = line %ld.", Wide(parsed.description()).GetString(),
                    LineOf(content, parsed.offset));
        Trace(text);
        return E_FAIL;
    }
    // Another kind of XML file reads as empty; the person who picked it is told why.
    const pugi::xml_node root = document.document_element();
    if (std::strcmp(root.name(), "Pipe") != 0) {
        errorText.Format(ResString(IDS_PDMS_NO_PIPE), Wide(root.name()).GetString());
        TrmStringW text(u"PDMS ERROR : ");
        text += errorText;
        Trace(text);
        return 1;
    }
    for (pugi::xml_node pipe : document.children("Pipe")) {
        for (pugi::xml_node branchNode : pipe.children("Branch")) {
            const pugi::xml_attribute name = branchNode.attribute("name");
            if (!name)
                ERRCONTINUE;
            PdmsBranch& branch = branches.ElementAt(branches.Add(PdmsBranch()));
            branch.name = Wide(name.value());
            ReadBranch(branchNode, branch);
        }
    }
    return 1;
}
