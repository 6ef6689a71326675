// Title fields of an export (the title-block step), '$' groups of names, the order of standard
// designations and standard parts, and the Group type B execution filter.
#include "exporttitles.h"

#include <bit>
#include <cmath>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bomsheetmodule.h"
#include "exportlines.h"
#include "styles/specnamedlg.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/table.h"
#include "resource.h"
#include "specification/specsort.h"
#include "specification/spcutils.h"
#include "specification/titlefields.h"
#include "trmspecification/spcservices.h"
#include "trmspecification/specexport.h"
#include "win/strings.h"
#include "win/text.h"

namespace {

// The title-block dialog of the library behind the export's view of it.
class SpecNameTitleDialog : public ISpcTitleDialog {
public:
    void SetField(const SpcTitleField& field, INT checked) override { m_dialog.SetField(field, checked); }
    INT GetFirstFieldPosition() override { return m_dialog.GetFirstFieldPosition(); }
    void GetNextField(INT& position, SpcTitleField& field, INT& checked) override {
        m_dialog.GetNextField(position, field, checked);
    }
    // The resource scope lives until the modal dialog has closed, so it covers the dialog's
    // creation and its whole run.
    INT DoModal() override {
        BomsheetResourceScope resources;
        return static_cast<INT>(m_dialog.DoModal());
    }

private:
    CSpecNameDlg m_dialog{nullptr};
};

ISpcTitleDialog* MakeSpecNameDialog() {
    return new SpecNameTitleDialog;
}

// A first-sheet template with a repeating row grows without pages, so it has no title block.
bool FirstSheetIsContinuous(ISpecificationStyle* style) {
    // Without a template id or an object manager nothing can be looked up, and the sheet counts as
    // one with pages.
    const SpcTableExportSettings settings = ReadTableExportSettings(style);
    if (settings.firstSheetTemplateId == 0 || !gpTmObjManager)
        return false;
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmTable);
    TComQIPtr<ITmTable, IID_ITmTable> table(object.Get());
    // The bits of the id are handed over unchanged in a double; a numeric conversion would give
    // the table a different id.
    if (!table || !table->loadTemplate(std::bit_cast<double>(settings.firstSheetTemplateId)))
        return false;
    INT row = -1;
    INT column = -1;
    // The search resumes from the row and column of the last hit. A cell counts only when the mark
    // is its whole text, so "$REPEAT" with other text beside it does not make the sheet
    // continuous.
    while (table->findText(u"$REPEAT", row, column, 1) == S_OK) {
        TrmStringW text;
        table->getCellText(row, column, text);
        if (text == u"$REPEAT")
            return true;
    }
    return false;
}

bool IsExcluded(const TrmArray<TrmStringW>& excluded, const TrmStringW& name) {
    for (INT i = 0; i < excluded.GetSize(); ++i) {
        if (excluded.GetAt(i) == name)
            return true;
    }
    return false;
}

// The Designation without the assembly-drawing suffix.
TrmStringW OfferedDesignation(const TrmStringW& value) {
    TrmStringW offered(value);
    offered.Trim(u" ");
    return WithoutAssemblySuffix(offered);
}

}  // namespace

SpcTitleDialogMaker& TitleDialogMaker() {
    static SpcTitleDialogMaker maker = MakeSpecNameDialog;
    return maker;
}

// Fills `names` with the title fields to export, which ExportTitleFields then writes. True with an
// empty list means that there is no title block to fill: the first sheet is continuous or the
// drafting mode is not 1. False comes only from a dialog that was not accepted, and then `names`
// is empty as well.
bool CSpecification::ChooseTitleFields(TrmArray<TrmStringW>& names, bool withVersion) {
    names.RemoveAll();
    ISpecificationStyle* style = GetStyle();
    const bool continuous = FirstSheetIsContinuous(style);
    if (style)
        style->Release();
    if (continuous)
        return true;
    ILinkedFileManager* files = GetLinkedFileManager();
    const INT mode = files ? files->GetDraftingMode() : 0;
    if (files)
        files->Release();
    if (mode != 1)
        return true;
    // The maker hands over ownership, so the dialog is deleted below on both the accepted and the
    // cancelled path. When it makes none, the fields that are not excluded are taken without
    // asking.
    ISpcTitleDialog* dialog = TitleDialogMaker()();
    for (INT i = 0; i < m_titleFields.GetSize(); ++i) {
        // A copy, so the shortened Designation reaches the dialog without touching the stored
        // field.
        SpcTitleField field = m_titleFields.GetAt(i);
        if (field.Key == u"Version" && !withVersion)
            continue;
        if (field.Key == u"Designation")
            field.Value = OfferedDesignation(field.Value);
        // m_reservedTexts holds the keys left unchecked the last time; a field not listed there is
        // offered checked.
        const bool checked = !IsExcluded(m_reservedTexts, field.Key);
        if (dialog)
            dialog->SetField(field, checked ? 1 : 0);
        else if (checked)
            names.Add(field.Key);
    }
    if (!dialog)
        return true;
    const bool accepted = dialog->DoModal() == IDOK;
    if (accepted) {
        // The excluded keys are rebuilt from the dialog, so they are cleared only after
        // acceptance. A cancelled dialog leaves both them and the stored field values as they
        // were.
        m_reservedTexts.RemoveAll();
        for (INT at = dialog->GetFirstFieldPosition(); at != 0;) {
            SpcTitleField field;
            INT checked = 0;
            dialog->GetNextField(at, field, checked);
            (checked ? names : m_reservedTexts).Add(field.Key);
            // Values are stored for unchecked fields too: unchecking keeps a field out of this
            // export but does not lose what was typed.
            SetTitleField(field);
        }
    }
    delete dialog;
    return accepted;
}

bool CSpecification::ExportTitleFields(ISpecificationExport* exporter, const TrmArray<TrmStringW>& names) {
    if (!exporter)
        return false;
    for (INT i = 0; i < names.GetSize(); ++i) {
        SpcTitleField field;
        GetTitleField(names.GetAt(i), field);
        // The caption in the user's language, also for a field stored by an older document.
        exporter->SetTitleField(names.GetAt(i), TitleFieldCaption(names.GetAt(i)), field.Value);
    }
    return true;
}

// Each '$' closes the piece collected so far and switches between fixed and variable text.
// "M$10$-A" gives prefix "M", variable "10" and suffix "-A". With a single mark, as in "M$10", the
// rest of the text is the variable part and `suffix` is not written. Text without a mark returns
// false and leaves all three outputs alone.
bool SplitGroupName(LPCWSTR text, TrmStringW& prefix, TrmStringW& variable, TrmStringW& suffix) {
    if (!text || !std::char_traits<WCHAR>::find(text, trm::StrLen(text), u'$'))
        return false;
    TrmStringW collected;
    bool open = false;
    for (const WCHAR* c = text; *c; ++c) {
        if (*c != u'$') {
            collected += *c;
            continue;
        }
        (open ? variable : prefix) = collected;
        open = !open;
        collected.Empty();
    }
    (open ? variable : suffix) = collected;
    return true;
}

namespace {

constexpr double kNumberTolerance = 1e-5;
// A size without a multiplier letter orders after every size that has one.
constexpr double kNoMultiplier = 1.7e307;
// Both sets hold the Latin letters x and X and the Cyrillic ones that look the same, since names
// may be typed with either.
constexpr const WCHAR* kSizeSeparators = u" -#/xXхХ";
constexpr const WCHAR* kMultipliers = u"xXхХ";

// An empty prefix matches nothing; otherwise a keyword that loaded as empty text would make every
// name look like a designation.
bool StartsWith(LPCWSTR text, const TrmStringW& prefix) {
    return !prefix.IsEmpty() && trm::View(text).substr(0, static_cast<size_t>(prefix.GetLength())) == trm::View(prefix);
}

INT CompareNumbers(double a, double b) {
    if (std::fabs(a - b) <= kNumberTolerance)
        return 0;
    return a < b ? -1 : 1;
}

// The text must already be known to start with `prefix`, because the pointer is moved on by its
// length without a check.
TrmStringW RestAfter(LPCWSTR text, const TrmStringW& prefix) {
    TrmStringW rest(text + prefix.GetLength());
    rest.Trim(u" \t\r\n");
    return rest;
}

// The GOST forms: the parts of "number-year" in turn; a rest without '-' before one with it.
INT CompareGostRests(const TrmStringW& a, const TrmStringW& b) {
    const bool dashA = trm::View(a).find(u'-') != std::u16string_view::npos;
    const bool dashB = trm::View(b).find(u'-') != std::u16string_view::npos;
    // Without a year on both sides there is nothing to compare part by part: the rest that lacks a
    // dash goes first, and two such rests compare as plain numbers.
    if (!dashA || !dashB) {
        if (dashA != dashB)
            return dashA ? -1 : 1;
        return CompareNumbers(_wtof(a), _wtof(b));
    }
    // For "7798-70" and "7798-62" the first parts are equal and 70 against 62 decides, giving 1.
    const std::vector<TrmStringW> partsA = SplitAt(a, u'-');
    const std::vector<TrmStringW> partsB = SplitAt(b, u'-');
    if (partsA.size() != partsB.size())
        return -1;
    for (size_t i = 0; i < partsA.size(); ++i) {
        const bool emptyA = partsA[i].IsEmpty(), emptyB = partsB[i].IsEmpty();
        // An empty part goes before a filled one, and two empty parts count as equal, so the next
        // pair decides.
        if (emptyA != emptyB)
            return emptyA ? -1 : 1;
        if (const INT order = emptyA ? 0 : CompareNumbers(_wtof(partsA[i]), _wtof(partsB[i])))
            return order;
    }
    return 0;
}

bool CompareGost(LPCWSTR a, LPCWSTR b, INT& order) {
    const TrmStringW gost = LoadModuleString(IDS_EXPORT_GOST);
    const TrmStringW gostR = LoadModuleString(IDS_EXPORT_GOST_R);
    const TrmStringW gostRIso = LoadModuleString(IDS_EXPORT_GOST_R_ISO);
    // The ISO prefix is tested before the R one, so a text that starts with both is cut after the
    // ISO prefix.
    const bool isoA = StartsWith(a, gostRIso), isoB = StartsWith(b, gostRIso);
    const bool rA = StartsWith(a, gostR), rB = StartsWith(b, gostR);
    const TrmStringW* prefix = &gost;
    order = -1;
    if (isoA || isoB) {
        if (isoA != isoB)
            return true;
        prefix = &gostRIso;
    } else if (rA || rB) {
        if (rA != rB)
            return true;
        prefix = &gostR;
    }
    order = CompareGostRests(RestAfter(a, *prefix), RestAfter(b, *prefix));
    return true;
}

// The number after the '-' that follows the blanks at `position`; 0 when none follows.
double NextDashNumber(LPCWSTR text, INT& position) {
    SkipSpaces(text, &position);
    if (text[position] != u'-')
        return 0;
    return ParseNumberAt(text, position + 1, &position);
}

bool CompareOst(LPCWSTR a, LPCWSTR b, INT& order) {
    const TrmStringW ost = LoadModuleString(IDS_EXPORT_OST);
    TrmStringW ost1(ost);
    ost1 += u" 1";
    // The closing blank keeps a number that merely begins with 1, such as 10, from being taken for
    // the "1" form.
    TrmStringW ost1Blank(ost1);
    ost1Blank += u" ";
    const bool oneA = StartsWith(a, ost1Blank), oneB = StartsWith(b, ost1Blank);
    order = -1;
    if (oneA != oneB)
        return true;
    // Both texts are of the same form here, so one prefix length serves both. The prefix without
    // its closing blank is used, and the number is read from there.
    const TrmStringW& prefix = oneA ? ost1 : ost;
    INT atA = prefix.GetLength(), atB = prefix.GetLength();
    double numberA = ParseNumberAt(a, atA, &atA), numberB = ParseNumberAt(b, atB, &atB);
    // Up to three numbers decide: the one after the prefix and two more behind dashes. A missing
    // dash reads as 0, so a designation without a year goes before the same one with "-80".
    for (INT round = 0; round < 3; ++round) {
        if (numberA != numberB) {
            order = numberA > numberB ? 1 : -1;
            return true;
        }
        numberA = NextDashNumber(a, atA);
        numberB = NextDashNumber(b, atB);
    }
    order = 0;
    return true;
}

}  // namespace

// The result and `order` are read together. False with a nonzero order means GOST against OST,
// where GOST goes first whatever the numbers are. False with order 0 means that the two cannot be
// ranked here. True means one kind, with `order` ranking them inside it.
bool CompareStandards(LPCWSTR a, LPCWSTR b, INT& order) {
    const TrmStringW gost = LoadModuleString(IDS_EXPORT_GOST);
    const TrmStringW ost = LoadModuleString(IDS_EXPORT_OST);
    const bool gostA = StartsWith(a, gost), gostB = StartsWith(b, gost);
    const bool ostA = StartsWith(a, ost), ostB = StartsWith(b, ost);
    if (gostA && gostB)
        return CompareGost(a, b, order);
    if (ostA && ostB)
        return CompareOst(a, b, order);
    if (gostA && ostB) {
        order = -1;
        return false;
    }
    if (ostA && gostB) {
        order = 1;
        return false;
    }
    order = 0;
    // Texts of other kinds belong together only when they are identical.
    return trm::View(a) == trm::View(b);
}

namespace {

TrmStringW NameOf(IRecord* record) {
    TRMVariant value;
    record->GetField(kSpcFieldName, value);
    return value.GetType() == TRMVT_TEXT ? value.Text() : value.ToText();
}

// Where the standard designation of a name begins (GOST, else OST); -1 when it has none.
INT StandardPosition(const TrmStringW& name) {
    const std::u16string_view text = trm::View(name);
    // GOST is sought through the whole name before OST is tried, so it wins even where OST stands
    // earlier.
    for (UINT id : {IDS_EXPORT_GOST, IDS_EXPORT_OST}) {
        const TrmStringW keyword = LoadModuleString(id);
        const size_t at = keyword.IsEmpty() ? std::u16string_view::npos : text.find(trm::View(keyword));
        if (at != std::u16string_view::npos)
            return static_cast<INT>(at);
    }
    return -1;
}

INT FirstWordEnd(const TrmStringW& name) {
    const size_t blank = trm::View(name).find(u' ');
    return blank == std::u16string_view::npos ? name.GetLength() : static_cast<INT>(blank);
}

// Compares by character code, so case matters. A word that is the beginning of the other goes
// first: "Bolt" before "Bolts".
INT CompareFirstWords(const TrmStringW& a, const TrmStringW& b) {
    const std::u16string_view wordA = trm::View(a).substr(0, static_cast<size_t>(FirstWordEnd(a)));
    const std::u16string_view wordB = trm::View(b).substr(0, static_cast<size_t>(FirstWordEnd(b)));
    for (size_t i = 0;; ++i) {
        if (i == wordA.size() || i == wordB.size())
            return wordA.size() == wordB.size() ? 0 : (i == wordA.size() ? -1 : 1);
        if (wordA[i] != wordB[i])
            return wordA[i] < wordB[i] ? -1 : 1;
    }
}

// The terminating 0 belongs to no set, so callers may test the character at the end of a text.
bool IsOneOf(WCHAR c, LPCWSTR set) {
    return c && std::char_traits<WCHAR>::find(set, trm::StrLen(set), c);
}

// The sizes of a standard part's name, cut before its designation, in the order they decide.
struct PartSize {
    double first = 0;
    double number = 0;
    double earlier = 0;
    double firstMultiplier = kNoMultiplier;
    double secondMultiplier = kNoMultiplier;
    bool zeroBeforeBracket = false;
};

// Moves past the next multiplier letter and reads the number behind it: "x50" gives 50. `position`
// ends after that number, so a second call finds the next multiplier. At the end of the text the
// result is kNoMultiplier.
double NumberAfterMultiplier(LPCWSTR text, INT& position) {
    while (text[position] && !IsOneOf(text[position], kMultipliers))
        ++position;
    if (!text[position])
        return kNoMultiplier;
    ++position;
    return ParseNumberAt(text, position, &position);
}

PartSize ReadPartSize(const TrmStringW& name) {
    const INT standard = StandardPosition(name);
    // The name is cut where its designation begins, so the digits of the standard are never read
    // as sizes.
    const TrmStringW cut(name.GetString(), standard < 0 ? name.GetLength() : standard);
    LPCWSTR text = cut.GetString();
    PartSize size;
    INT end = FirstWordEnd(cut);
    // `first` keeps this number for good, while `number` is replaced below when the size goes on.
    size.first = size.number = ParseNumberAt(text, end, &end);
    size.zeroBeforeBracket = size.number == 0 && text[end] == u'(';
    // A size that goes on after its first number without a separator (M10, 2-x) has its
    // deciding number further on.
    if (!IsOneOf(text[end], kSizeSeparators) && text[SkipToDigit(text, end, nullptr)]) {
        size.earlier = size.number;
        end = SkipToDigit(text, end, nullptr);
        size.number = ParseNumberAt(text, end, &end);
    }
    const double first = NumberAfterMultiplier(text, end);
    const double second = first == kNoMultiplier ? kNoMultiplier : NumberAfterMultiplier(text, end);
    // The last number read always lands in secondMultiplier. "x2x50" gives 2 and 50, while "x50"
    // gives kNoMultiplier and 50, so 50 is compared with 50 in both.
    size.firstMultiplier = second == kNoMultiplier ? kNoMultiplier : first;
    size.secondMultiplier = second == kNoMultiplier ? first : second;
    return size;
}

// Exact comparison is enough for numbers parsed the same way, and two missing multipliers, both
// kNoMultiplier, come out equal.
INT Later(double a, double b) {
    return a == b ? 0 : (a > b ? 1 : -1);
}

INT CompareSizes(const TrmStringW& a, const TrmStringW& b) {
    const PartSize sizeA = ReadPartSize(a), sizeB = ReadPartSize(b);
    // A name whose number is 0 right before a bracket goes after all names with an ordinary size.
    if (sizeA.zeroBeforeBracket != sizeB.zeroBeforeBracket)
        return sizeA.zeroBeforeBracket ? 1 : -1;
    if (const INT order = Later(sizeA.first, sizeB.first))
        return order;
    if (const INT order = Later(sizeA.number, sizeB.number))
        return order;
    // The last multiplier outranks the one before it: "x2x50" goes before "x1x60" because 50 is
    // less than 60.
    if (const INT order = Later(sizeA.secondMultiplier, sizeB.secondMultiplier))
        return order;
    if (const INT order = Later(sizeA.firstMultiplier, sizeB.firstMultiplier))
        return order;
    // `earlier` is either 0 or equal to `first`. With `first` already equal, it separates only a
    // size that went on after its first number from one that did not.
    return Later(sizeA.earlier, sizeB.earlier);
}

}  // namespace

// A negative result puts `a` first. Names without a standard go last, then GOST goes before OST,
// then the first word decides, then the designation, and the sizes only when all of these are
// equal. Neither record may be null.
INT CompareStandardParts(IRecord* a, IRecord* b) {
    const TrmStringW nameA = NameOf(a), nameB = NameOf(b);
    const INT standardA = StandardPosition(nameA), standardB = StandardPosition(nameB);
    if ((standardA < 0) != (standardB < 0))
        return standardA < 0 ? 1 : -1;
    INT order = 0;
    // Only the GOST against OST case returns here. An order found inside one kind waits until the
    // first words have been compared, so parts with the same first word stay together.
    if (standardA >= 0 && !CompareStandards(nameA.GetString() + standardA, nameB.GetString() + standardB, order) && order != 0)
        return order;
    if (const INT words = CompareFirstWords(nameA, nameB))
        return words;
    return order != 0 ? order : CompareSizes(nameA, nameB);
}

namespace {

bool PerformanceKeeps(IRecord* record, INT low, INT high, bool dropUnassigned) {
    TRMVariant performance;
    // A missing record, a missing field, a value that is not an integer and a negative one all
    // count as unassigned, and dropUnassigned alone decides about them.
    const bool assigned = record && record->GetField(kSpcFieldPerformance, performance) &&
                          performance.GetType() == TRMVT_INT && performance.ToInt() >= 0;
    return assigned ? performance.ToInt() >= low && performance.ToInt() <= high : !dropUnassigned;
}

// Removes the first occurrence of each dropped id (as often as it was dropped) in one pass.
void RemoveDropped(SpcIdList& list, const std::vector<INT>& dropped) {
    std::unordered_map<INT, INT> pending;
    for (INT id : dropped)
        ++pending[id];
    // Kept ids move down in place; `kept` never passes `i`, so no unread id is overwritten.
    // Dropping 5 once from 5, 7, 5, 9 leaves 7, 5, 9.
    INT kept = 0;
    for (INT i = 0; i < list.GetSize(); ++i) {
        const INT id = list.GetAt(i);
        auto found = pending.find(id);
        if (found != pending.end() && found->second > 0) {
            --found->second;
            continue;
        }
        list.SetAt(kept++, id);
    }
    list.SetSize(kept);
}

}  // namespace

// Keeps or drops records in groups: with sameItem, the records that the query returns for an id
// share one fate, and one of them within low to high, both included, keeps them all. With
// performances 1 and 4 and the range 3 to 5, both stay. A negative `low` or a reversed range
// leaves the list unchanged.
void CSpecification::FilterExecutionGroup(SpcIdList& list, INT low, INT high, bool sameItem, bool dropUnassigned) {
    if (low < 0 || low > high)
        return;
    // The item queries below then share one index.
    const bool held = HoldQueries();
    std::unordered_set<INT> seen;
    std::vector<INT> dropped;
    for (INT i = 0; i < list.GetSize(); ++i) {
        const INT id = list.GetAt(i);
        if (!seen.insert(id).second)
            continue;
        SpcIdList members;
        if (sameItem)
            QueryRecordIds(members, 4, id);
        // Without sameItem, or when the query finds nothing, the record is judged alone.
        if (members.GetSize() == 0)
            members.Add(id);
        bool keep = false;
        for (INT m = 0; m < members.GetSize(); ++m) {
            // The loop does not stop at the first kept member, because every member has to be
            // marked as seen; otherwise the group would be judged again at its next id.
            seen.insert(members.GetAt(m));
            keep = PerformanceKeeps(GetRecord(members.GetAt(m)), low, high, dropUnassigned) || keep;
        }
        for (INT m = 0; !keep && m < members.GetSize(); ++m)
            dropped.push_back(members.GetAt(m));
    }
    if (held)
        ReleaseQueries();
    // The list is changed only now, since the loop above walks it by index.
    RemoveDropped(list, dropped);
}
