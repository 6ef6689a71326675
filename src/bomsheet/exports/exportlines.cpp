// The output lines of one specification record: footnotes of formats and zones, names and
// texts wrapped to the exporter's columns, and the cells of one line.
#include "exportlines.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

#include "bomsheetmodule.h"
#include "resource.h"
#include "specification/spcutils.h"
#include "tmtyp/numbertext.h"
#include "trmspecification/specexport.h"
#include "win/text.h"

namespace {

// A missing field and an empty text both come back as an empty string, so callers need no separate
// test for absence. `scratch` must outlive `value`, which may point into it.
TrmStringW FieldText(IRecord* record, INT id) {
    TRMVariant scratch;
    const TRMVariant* value = LineFieldValue(record, id, scratch);
    if (!value)
        return TrmStringW();
    return value->GetType() == TRMVT_TEXT ? value->Text() : value->ToText();
}

// Calls `visit(id, value)` for each field of a record in its order; a model record lends its
// values in place. `visit` may set the field it is given to another non-empty value, and
// change nothing else of the record.
template <class Visit>
void ForEachField(IRecord* record, Visit visit) {
    // The count and the field are fetched anew at each step instead of being held across the call,
    // because `visit` may replace the value of the field it was given.
    if (CRecord* stored = AsModelRecord(record)) {
        for (INT i = 0; i < stored->GetFieldCount(); ++i)
            visit(stored->FieldAt(i).id, stored->FieldAt(i).value);
        return;
    }
    // Here `visit` gets a local value filled by GetNextField, not the record's own storage. The
    // walk starts before the first field with id -1, and each id found leads to the next one.
    TRMVariant value;
    for (INT id = -1; record->GetNextField(id, value);)
        visit(id, static_cast<const TRMVariant&>(value));
}

bool Contains(const TrmStringW& text, WCHAR c) {
    for (const WCHAR* at = text.GetString(); *at; ++at) {
        if (*at == c)
            return true;
    }
    return false;
}

// Gives the first position at or after `from`, or -1. The comparison may run up to the terminating
// null of `text`, where it mismatches and stops, so a partial match at the end reads no further.
// In "A4x3", looking for "x" gives 2.
INT IndexOf(const TrmStringW& text, LPCWSTR what, INT from = 0) {
    const INT length = text.GetLength();
    const WCHAR* data = text.GetString();
    for (INT i = from; i < length; ++i) {
        INT k = 0;
        while (what[k] && data[i + k] == what[k])
            ++k;
        if (!what[k])
            return i;
    }
    return -1;
}

// `count` must lie between 0 and the length of the text; nothing is checked here, and the callers
// pass positions they have found in the same text.
TrmStringW Left(const TrmStringW& text, INT count) {
    return TrmStringW(text.GetString(), count);
}

// An `index` equal to the length lands on the terminating null and gives an empty string; a larger
// one would point outside the text.
TrmStringW From(const TrmStringW& text, INT index) {
    return TrmStringW(text.GetString() + index);
}

TrmStringW Joined(const TrmStringW& a, const TrmStringW& b) {
    TrmStringW result(a);
    result += b.GetString();
    return result;
}

TrmStringW TrimmedLeft(const TrmStringW& text) {
    const WCHAR* at = text.GetString();
    while (*at == u' ' || *at == u'\t' || *at == u'\r' || *at == u'\n')
        ++at;
    return TrmStringW(at);
}

INT CompareCodes(const TrmStringW& a, const TrmStringW& b) {
    return trm::View(a).compare(trm::View(b));
}

// A list of sheet formats in the footnote order: distinct, descending, with the runs of a
// multiple format (A4x3 and the A4 formats after it) ascending in place.
TrmStringW OrderFormats(const TrmStringW& format) {
    // For example, "A4,A3,A4x3,A4" loses its second A4, sorts descending to A4x3, A4, A3, and then
    // the run that begins at A4x3 is turned round, which gives "A4,A4x3,A3".
    std::vector<TrmStringW> parts;
    for (const TrmStringW& part : format.Split(u",")) {
        if (std::find(parts.begin(), parts.end(), part) == parts.end())
            parts.push_back(part);
    }
    // Descending order puts a multiple format ahead of its plain base, since a longer code
    // compares greater than its own prefix. The run search below relies on this: it looks for
    // related formats only after the entry with the "x".
    std::stable_sort(parts.begin(), parts.end(), [](const TrmStringW& a, const TrmStringW& b) { return CompareCodes(a, b) > 0; });
    for (size_t i = 0; i < parts.size(); ++i) {
        const INT x = IndexOf(parts[i], u"x");
        if (x < 0)
            continue;
        const TrmStringW base = Left(parts[i], x);
        size_t end = i + 1;
        // Formats belong to the run as long as they begin with the part before the "x"; the first
        // one that does not ends it.
        while (end < parts.size() && IndexOf(parts[end], base) == 0)
            ++end;
        std::stable_sort(parts.begin() + static_cast<std::ptrdiff_t>(i), parts.begin() + static_cast<std::ptrdiff_t>(end),
                         [](const TrmStringW& a, const TrmStringW& b) { return CompareCodes(a, b) < 0; });
        // The run is now ascending and may hold its "x" entry at a later index, so the loop
        // continues behind the run and does not treat that entry as the start of another.
        i = end - 1;
    }
    TrmStringW joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            joined += u',';
        joined += parts[i].GetString();
    }
    return joined;
}

// The footnote line of the Format; empty when one plain format stays in its column.
TrmStringW FormatFootnote(const TrmStringW& format) {
    TrmStringW listed;
    // A comma takes precedence over "x", so a list with multiple formats goes through the
    // ordering. A text with a comma that splits into fewer than two parts is kept as written.
    if (Contains(format, u','))
        listed = format.Split(u",").size() < 2 ? format : OrderFormats(format);
    else if (Contains(format, u'x'))
        listed = format;
    if (listed.IsEmpty())
        return listed;
    TrmStringW line(u"*) ");
    line += listed.GetString();
    line += u"\n";
    return line;
}

// Moves the values to the front of the Note and leaves markers in their columns. With both targets
// at 1, Format "A4,A3", Zone "B2,C1" and Note "See", the cells become "*)" and "**)", and the Note
// reads "*) A4,A3", "**) B2,C1" and "See" on three lines.
void AddFootnotes(IRecord* line, const SpcStyleSettings& settings) {
    TrmStringW footnotes;
    if (settings.FormatExportTarget == 1) {
        footnotes = FormatFootnote(FieldText(line, kSpcFieldFormat));
        if (!footnotes.IsEmpty())
            line->SetField(kSpcFieldFormat, TRMVariant(u"*)"));
    }
    const TrmStringW zone = FieldText(line, kSpcFieldZone);
    // A single zone stays in its column unless ShowZoneLocationSheet is set. The double marker is
    // used only when the Format has already taken the single one, so the two footnotes can be told
    // apart.
    if (settings.ZoneExportTarget == 1 && !zone.IsEmpty() && (Contains(zone, u',') || settings.ShowZoneLocationSheet)) {
        const LPCWSTR marker = footnotes.IsEmpty() ? u"*)" : u"**)";
        footnotes += marker;
        footnotes += u" ";
        footnotes += zone.GetString();
        footnotes += u"\n";
        line->SetField(kSpcFieldZone, TRMVariant(marker));
    }
    if (footnotes.IsEmpty())
        return;
    footnotes += FieldText(line, kSpcFieldNote).GetString();
    // Each footnote ends in a line break; with an empty original Note the last one would be left
    // hanging and would later cause a needless split in the wrapping.
    footnotes.TrimRight(u" \t\r\n");
    line->SetField(kSpcFieldNote, TRMVariant(footnotes));
}

bool IsBlank(WCHAR c) {
    return c == u' ';
}

// Where a name longer than its column breaks: at the last blank within the column, never
// inside its standard designation; -1 when it cannot break.
INT NameSplitPoint(const TrmStringW& name, INT width) {
    // The result is the index of the last character that stays on the line. For "Bolt long steel"
    // and width 8 the search goes back from index 7 to the blank at 4, so the line keeps "Bolt "
    // and "long steel" moves on.
    const WCHAR* text = name.GetString();
    const INT length = name.GetLength();
    // If no designation is found and both stay -1, none of the tests on `b` and `e` below can
    // hold, and blanks alone decide.
    INT b = -1, e = -1;
    FindStandardDesignation(text, &b, &e);
    INT s = width - 1 < length ? width - 1 : length - 1;
    for (; s >= 0; --s) {
        // The start of the designation counts as a break as well, even without a blank before it:
        // the line then ends at the character in front of it.
        if (s == b && b > 0)
            return b - 1;
        if (IsBlank(text[s]))
            break;
    }
    // No break lies within the column, so the first one beyond it is taken. The line is then
    // longer than the column, but no word is cut.
    if (s < 0) {
        for (s = width > 0 ? width : 0; s < length; ++s) {
            if (s == b && b > 0)
                return b - 1;
            if (IsBlank(text[s]))
                break;
        }
        if (s >= length)
            return -1;
    }
    // A blank found inside the designation moves the break in front of it, or to `e` when the name
    // begins with the designation. A break on the very last character is let through, because
    // SplitName refuses it anyway.
    if (b < s && s < e && s != length - 1)
        return b > 0 ? b - 1 : e;
    return s;
}

}  // namespace

SpcTableExportSettings ReadTableExportSettings(ISpecificationStyle* style) {
    SpcTableExportSettings settings;
    BYTE bytes[SpcTableExportSettings::kSize];
    // The size is asked for first, and the block is read only when it matches exactly. Without a
    // style, or with a block of another size, the default settings are returned.
    if (style && style->GetDataBlock(kSpcBlockTableExport, nullptr, 0) == SpcTableExportSettings::kSize) {
        style->GetDataBlock(kSpcBlockTableExport, bytes, SpcTableExportSettings::kSize);
        settings.FromBytes(bytes);
    }
    return settings;
}

SpcLineCache::SpcLineCache(CSpecification* specification) : m_spec(specification) {
    ISpecificationStyle* style = specification->GetStyle();
    // The setting is read once for the life of the cache, so a cache must not be kept across a
    // change of style settings. The WD format is loaded only when the material check will need it.
    m_materialOnlyForWd = style && ReadTableExportSettings(style).materialOnlyForWd != 0;
    if (m_materialOnlyForWd)
        m_wdFormat = LoadModuleString(IDS_EXPORT_WD);
}

const SpcLineCache::FieldNames& SpcLineCache::LookUpNames(INT id) {
    if (id >= 0 && id < kNearIds) {
        // Small ids use a flag and an array slot, others the map below. The flag, not an empty
        // name, tells that the lookup was made, so a field without names is not asked for again.
        if (!m_nearKnown[id])
            m_nearNames[id] = FieldNames{m_spec->GetFieldKeyName(id), m_spec->GetFieldName(id)};
        m_nearKnown[id] = true;
        return m_nearNames[id];
    }
    const auto known = m_names.find(id);
    if (known != m_names.end())
        return known->second;
    return m_names[id] = FieldNames{m_spec->GetFieldKeyName(id), m_spec->GetFieldName(id)};
}

SpcLineCache::~SpcLineCache() {
    if (m_spareLine)
        m_spareLine->Release();
}

// Ownership passes to the caller, who either adds the line to a list or gives it back through
// KeepLine. The result may be null when no record can be created.
CRecord* SpcLineCache::TakeLine() {
    CRecord* line = m_spareLine ? m_spareLine : CreateSpcRecord();
    m_spareLine = nullptr;
    return line;
}

// Takes over the caller's reference. The line must come back unwritten, since TakeLine hands it
// out again without clearing it.
void SpcLineCache::KeepLine(CRecord* line) {
    if (m_spareLine)
        m_spareLine->Release();
    m_spareLine = line;
}

INT SpcLineCache::MaxExecution() {
    if (!m_maxExecutionKnown) {
        m_maxExecution = m_spec->GetMaxExecution();
        m_maxExecutionKnown = true;
    }
    return m_maxExecution;
}

void CopyLineRecord(CSpecification* specification, CRecord* line, IRecord* source) {
    // The records of the model copy whole; others field by field.
    if (const CRecord* stored = AsModelRecord(source)) {
        *line = *stored;
        return;
    }
    *line = CRecord();
    specification->CopyFields(line, source);
    line->SetId(source->GetId());
}

// The list owns one reference to each of its lines, and this is where they are given up.
void ReleaseLines(TrmArray<CRecord*>& lines) {
    for (INT i = 0; i < lines.GetSize(); ++i)
        lines.GetAt(i)->Release();
    // The list is filled again for the next record: it keeps its block.
    lines.SetSize(0);
}

CRecord* AsModelRecord(IRecord* record) {
    // Asked for every field of every line: the exact type is one comparison, where a cast
    // searches the class tree (nothing derives from CRecord).
    return typeid(*record) == typeid(CRecord) ? static_cast<CRecord*>(record) : nullptr;
}

// The result points either into the record or into `scratch`. It must not be used after the field
// has been changed or `scratch` reused; null means the record has no such field.
const TRMVariant* LineFieldValue(IRecord* record, INT id, TRMVariant& scratch) {
    if (const CRecord* stored = AsModelRecord(record))
        return stored->FieldValue(id);
    return record->GetField(id, scratch) ? &scratch : nullptr;
}

bool CSpecification::PrepareRecordLines(ISpecificationExport* exporter, IRecord* record, TrmArray<CRecord*>& lines,
                                        const SpcStyleSettings& settings, SpcLineCache* cache) {
    // The list is emptied before anything can fail, so a false result never leaves lines of the
    // previous record in it. False also stands for a record that fits on one line.
    ReleaseLines(lines);
    CRecord* line = CreateSpcRecord();
    if (!line)
        return false;
    if (record)
        CopyLineRecord(this, line, record);
    const bool wrapped = PrepareOwnLines(this, exporter, line, lines, settings, cache);
    // This drops the reference from creation; the list holds its own, taken in PrepareOwnLines.
    line->Release();
    return wrapped;
}

// Works on `line` itself: footnotes, cleared fields and wrapping change the caller's record, which
// is why PrepareRecordLines passes a copy.
bool PrepareOwnLines(CSpecification* specification, ISpecificationExport* exporter, CRecord* line,
                     TrmArray<CRecord*>& lines, const SpcStyleSettings& settings, SpcLineCache* cache) {
    ReleaseLines(lines);
    line->AddRef();
    lines.Add(line);
    // Target 1 moves a value to the Note, 0 drops it, and another value leaves it in its column.
    // Wrapping comes last because the footnotes lengthen the Note, which then has to be fitted to
    // its own column.
    if (settings.FormatExportTarget == 1 || settings.ZoneExportTarget == 1)
        AddFootnotes(line, settings);
    if (settings.FormatExportTarget == 0)
        line->SetField(kSpcFieldFormat, TRMVariant());
    if (settings.ZoneExportTarget == 0)
        line->SetField(kSpcFieldZone, TRMVariant());
    if (settings.WrapToNextLine)
        specification->WrapRecordLines(exporter, lines, settings, cache);
    return lines.GetSize() > 1;
}

namespace {

// Splits the Name of `last` into `next`; false when it stays on one line.
bool SplitName(SpcLineCache& cache, ISpecificationExport* exporter, IRecord* last, IRecord* next,
               const SpcStyleSettings& settings) {
    TrmStringW name = RemoveChar(FieldText(last, kSpcFieldName), u'#');
    const INT width = exporter->GetFitLength(cache.Key(kSpcFieldName), cache.Caption(kSpcFieldName), name);
    // The mark is two characters, a backslash and an "n", not a line break. It forces a split even
    // when the name fits, while a "|" keeps the name whole in either case.
    const INT mark = IndexOf(name, u"\\n");
    if ((name.GetLength() <= width && mark < 0) || Contains(name, u'|'))
        return false;
    INT s;
    if (mark >= 0) {
        // The mark itself is cut out and the split falls where it stood. "Cover\nleft" has it at
        // 5, becomes "Coverleft", and with `s` at 4 divides into "Cover" and "left".
        name = Joined(Left(name, mark), From(name, mark + 2));
        s = mark - 1;
    } else {
        s = NameSplitPoint(name, width);
    }
    // Covers a name that cannot break, a mark at the very start, and a break on the last
    // character, which would leave the next line empty. The record still holds its original name
    // here.
    if (s < 0 || s >= name.GetLength() - 1)
        return false;
    next->SetField(kSpcFieldName, TRMVariant(From(name, s + 1)));
    last->SetField(kSpcFieldName, TRMVariant(Left(name, s + 1)));
    if (settings.OutputAtSameLevel)
        return true;
    // The count and the note stand on the last line of a wrapped name.
    for (INT id : {kSpcFieldCount, kSpcFieldNote, kSpcFieldPartition}) {
        // Count and Note move and are cleared on the upper line. The Partition stays on both,
        // since EmitRecordLine reads it from each line to find the quantity symbol.
        TRMVariant value;
        if (last->GetField(id, value))
            next->SetField(id, value);
        if (id != kSpcFieldPartition)
            last->SetField(id, TRMVariant());
    }
    // The id goes with the count. The -1 left behind makes EmitRecordLine skip the execution
    // counts on the upper line, so they come out once for a wrapped name.
    next->SetId(last->GetId());
    last->SetId(-1);
    return true;
}

// The fitting length of a text field after the exporter's answer: over a break character,
// then back to just after the first line break.
INT TextFitLength(TrmStringW& text, INT fit) {
    const INT length = text.GetLength();
    const WCHAR* chars = text.GetString();
    // A blank right after the fitting part may end the line. In "a red paint" with a fit of 5, the
    // blank at index 5 raises it to 6 and the line keeps "a red "; without this step the search
    // would go back to the blank at 1.
    if (fit >= 0 && fit < length - 1 && (chars[fit] == u' ' || chars[fit] == u'\n'))
        ++fit;
    // The fit was measured on the text with its two-character marks, so the test above must come
    // before this replacement, which shortens the text and outdates `chars`.
    text.Replace(u"\\n", u"\n");
    // A line break ends the line: it becomes the split point.
    const INT lineBreak = IndexOf(text, u"\n");
    if (lineBreak >= 0 && lineBreak < fit)
        fit = lineBreak + 1;
    return fit;
}

// The last blank or line break before `fit`, else the first at or after fit - 1; -1 when none.
INT TextSplitPoint(const TrmStringW& text, INT fit) {
    const INT length = text.GetLength();
    const WCHAR* chars = text.GetString();
    for (INT s = (fit < length ? fit : length) - 1; s >= 0; --s) {
        if (chars[s] == u' ' || chars[s] == u'\n')
            return s;
    }
    // Reached when the first word is wider than the column: the word stays whole and the line runs
    // over.
    for (INT s = fit > 1 ? fit - 1 : 0; s < length; ++s) {
        if (chars[s] == u' ' || chars[s] == u'\n')
            return s;
    }
    return -1;
}

// `text` is taken by value for two reasons: TextFitLength rewrites it, and the caller's value
// belongs to the very field that is overwritten in `last` at the end.
bool SplitTextField(SpcLineCache& cache, ISpecificationExport* exporter, IRecord* last, IRecord* next, INT id,
                    TrmStringW text) {
    INT fit = exporter->GetFitLength(cache.Key(id), cache.Caption(id), text);
    fit = TextFitLength(text, fit);
    // A text short enough for the column is still split when it contains a line break.
    if (text.GetLength() <= fit && IndexOf(text, u"\n") < 0)
        return false;
    const INT s = TextSplitPoint(text, fit);
    if (s < 0 || s >= text.GetLength() - 1)
        return false;
    const WCHAR* chars = text.GetString();
    // The check above guarantees a character at s + 1. A line break directly behind the split
    // point is skipped, and TrimmedLeft removes further blanks and breaks, so the next line does
    // not begin with them.
    const INT rest = s + 1 + (chars[s + 1] == u'\n' ? 1 : 0);
    next->SetField(id, TRMVariant(TrimmedLeft(From(text, rest))));
    // A line break at the split point is dropped, a blank stays at the end of the line. "one", a
    // break and "two" give `s` = 3, leaving "one" here and "two" for the next line.
    last->SetField(id, TRMVariant(Left(text, chars[s] == u'\n' ? s : s + 1)));
    return true;
}

bool SplitTextFields(CSpecification& spec, SpcLineCache& cache, ISpecificationExport* exporter, IRecord* last,
                     IRecord* next) {
    ISpecificationStyle* style = spec.GetStyle();
    if (!style)
        return false;
    bool split = false;
    // A split writes a text of the same field again: the walk goes on as it was.
    ForEachField(last, [&](INT id, const TRMVariant& value) {
        // Name has its own split in SplitName, and Format and Zone are not wrapped. Numbers and
        // cleared fields drop out through the type test.
        if (id == kSpcFieldName || id == kSpcFieldFormat || id == kSpcFieldZone || value.GetType() != TRMVT_TEXT)
            return;
        if (style->FindColumn(id) < 0)
            return;
        // The call stands before the "||" on purpose: the other way round, the first split would
        // stop the remaining fields from being wrapped.
        split = SplitTextField(cache, exporter, last, next, id, value.Text()) || split;
    });
    return split;
}

}  // namespace

bool CSpecification::WrapRecordLines(ISpecificationExport* exporter, TrmArray<CRecord*>& lines,
                                     const SpcStyleSettings& settings, SpcLineCache* cache) {
    if (!cache) {
        // One cache made here serves the whole recursion, so names and the spare line are shared
        // by the rounds.
        SpcLineCache own(this);
        return WrapRecordLines(exporter, lines, settings, &own);
    }
    // The recursion ends here at the latest; text that still does not fit then stays on the last
    // line at its full length.
    if (lines.GetSize() >= kSpcMaxRecordLines || lines.GetSize() == 0)
        return false;
    CRecord* last = lines.GetAt(lines.GetSize() - 1);
    CRecord* next = cache->TakeLine();
    if (!next)
        return false;
    // The name goes first. When it splits with OutputAtSameLevel off, the Note has already moved
    // to `next` and is cleared in `last`, so the text walk passes over it and the next round wraps
    // it.
    bool split = SplitName(*cache, exporter, last, next, settings);
    split = SplitTextFields(*this, *cache, exporter, last, next) || split;
    if (!split) {
        // Nothing was written to it.
        cache->KeepLine(next);
        return false;
    }
    // The list takes over the reference from TakeLine, so there is no AddRef. The next round then
    // tries to split this new line in turn.
    lines.Add(next);
    WrapRecordLines(exporter, lines, settings, cache);
    return true;
}

namespace {

// What the cell writers share while one line is written. `settings` may be null. A non-empty
// `partitionCode` is written in place of the counts.
struct LineContext {
    CSpecification* spec;
    ISpecificationExport* exporter;
    const SpcStyleSettings* settings;
    SpcLineCache& cache;
    TrmStringW partitionCode;
};

// Accepts integer fields only, without conversion; on false, `value` keeps what the caller put
// there.
bool IntValue(IRecord* record, INT id, INT& value) {
    TRMVariant scratch;
    const TRMVariant* field = LineFieldValue(record, id, scratch);
    if (!field || field->GetType() != TRMVT_INT)
        return false;
    value = field->ToInt();
    return true;
}

TrmStringW Formatted(LPCWSTR pattern, ...) {
    TrmStringW text;
    va_list args;
    va_start(args, pattern);
    text.FormatV(pattern, args);
    va_end(args);
    return text;
}

// "%i" of a positive number, without the formatter: positions are written on every line.
TrmStringW DecimalText(INT number) {
    // Digits are written from the end of the buffer backwards: 120 stores 0, 2, 1 and reads "120".
    // The `at == end` test makes zero give one digit, and 12 places are enough for a 32-bit
    // number.
    WCHAR digits[12];
    WCHAR* end = digits + 12;
    WCHAR* at = end;
    for (UINT rest = static_cast<UINT>(number); at == end || rest; rest /= 10)
        *--at = static_cast<WCHAR>(u'0' + rest % 10);
    return TrmStringW(at, static_cast<int>(end - at));
}

TrmStringW PlainText(const TRMVariant& value) {
    switch (value.GetType()) {
    case TRMVT_TEXT:
        return value.Text();
    case TRMVT_INT:
    case TRMVT_DOUBLE:
    case TRMVT_BOOL:
        return value.ToText();
    default:
        return TrmStringW();
    }
}

// A count is written in full: 1234567 pieces, not "1.23457e+06".
TrmStringW CountText(const TRMVariant& value) {
    if (value.GetType() != TRMVT_DOUBLE)
        return PlainText(value);
    return GeneralNumberText(value.ToDouble(), 15);
}

TrmStringW MassText(const TRMVariant& value, const SpcStyleSettings* settings) {
    double mass = value.ToDouble();
    // Null settings or a negative MassDigits leave the mass unrounded.
    if (settings && settings->MassDigits >= 0)
        mass = RoundToDigits(mass, settings->MassDigits);
    return GeneralNumberText(mass, 14);
}

// Material is written for WD details only, when the style asks for it.
bool IsWdDetail(IRecord* line, const TrmStringW& wdFormat) {
    INT partition = -1;
    return IntValue(line, kSpcFieldPartition, partition) && partition == kSpcPartitionParts &&
           FieldText(line, kSpcFieldFormat) == wdFormat;
}

void Cell(const LineContext& c, INT id, const TrmStringW& text, INT alignment) {
    c.exporter->SetCell(c.cache.Key(id), c.cache.Caption(id), text, alignment);
}

void WriteField(const LineContext& c, IRecord* line, INT id, const TRMVariant& value, LPCWSTR prefix) {
    switch (id) {
    case kSpcFieldPartition:
        return Cell(c, id, c.spec->GetPartitionName(value.ToInt()), kSpcAlignTemplate);
    case kSpcFieldPosition:
        // A position below 1 gets no cell at all, which also keeps negative numbers away from
        // DecimalText.
        if (value.ToInt() >= 1)
            Cell(c, id, DecimalText(value.ToInt()), kSpcAlignTemplate);
        return;
    case kSpcFieldName: {
        const TrmStringW name = RemoveChar(PlainText(value), u'#');
        // A prefix "2" and the name "Bolt" give "2. Bolt".
        if (!prefix || !*prefix)
            return Cell(c, id, name, kSpcAlignName);
        TrmStringW prefixed = Formatted(u"%ls. ", prefix);
        prefixed += name.GetString();
        return Cell(c, id, prefixed, kSpcAlignName);
    }
    case kSpcFieldCount:
        return Cell(c, id, c.partitionCode.IsEmpty() ? CountText(value) : c.partitionCode, kSpcAlignTemplate);
    case kSpcFieldMass:
        return Cell(c, id, MassText(value, c.settings), kSpcAlignTemplate);
    case kSpcFieldMaterial:
        if (c.cache.MaterialOnlyForWd() && !IsWdDetail(line, c.cache.WdFormat()))
            return;
        break;
    default:
        break;
    }
    Cell(c, id, PlainText(value), kSpcAlignTemplate);
}

// The fields whose text form is fixed, written once more over the plain form.
void WriteFixedForms(const LineContext& c, IRecord* line) {
    TRMVariant value;
    if (line->GetField(kSpcFieldFile, value))
        Cell(c, kSpcFieldFile, value.ToText(), kSpcAlignTemplate);
    if (line->GetField(kSpcFieldGost, value))
        Cell(c, kSpcFieldGost, GeneralNumberText(value.ToDouble(), 15), kSpcAlignTemplate);
    for (INT id : {kSpcFieldKod, kSpcFieldParam, kSpcFieldKpxId}) {
        if (line->GetField(id, value))
            Cell(c, id, Formatted(u"%ld", static_cast<long>(value.ToInt())), kSpcAlignTemplate);
    }
}

void ExecutionCell(const LineContext& c, INT column, const TRMVariant& count) {
    // The key doubles as the caption: column 0 is "00" and column 9 is "09".
    const TrmStringW key = Formatted(u"0%i", column);
    const TrmStringW text = c.partitionCode.IsEmpty() ? GeneralNumberText(count.ToDouble(), 15) : c.partitionCode;
    c.exporter->SetCell(key, key, text, kSpcAlignTemplate);
}

// Group type B: the counts of the item in the ten execution columns of the group.
void WriteExecutionCounts(const LineContext& c, IRecord* line, INT group) {
    SpcIdList item;
    c.spec->QueryRecordIds(item, 4, line->GetId());
    // Group 1 covers executions 10 to 19, so execution 12 goes to column 2, with the key "02".
    const INT low = 10 * group;
    for (INT i = 0; i < item.GetSize(); ++i) {
        IRecord* record = c.spec->GetRecord(item.GetAt(i));
        TRMVariant count;
        if (!record || !record->GetField(kSpcFieldCount, count))
            continue;
        INT performance = -1;
        // A record with its own execution is finished here, inside the group or not; letting it
        // fall through would count it in the whole group.
        if (IntValue(record, kSpcFieldPerformance, performance) && performance >= 0) {
            if (performance >= low && performance < low + 10)
                ExecutionCell(c, performance - low, count);
            continue;
        }
        // An item common to all executions counts in each of them.
        const INT largest = std::max(c.cache.MaxExecution(), 0);
        for (INT execution = low; execution <= std::min(largest, low + 9); ++execution)
            ExecutionCell(c, execution - low, count);
    }
}

}  // namespace

void EmitRecordLine(ISpecificationExport* exporter, CSpecification* specification, IRecord* line,
                    const SpcStyleSettings* settings, INT executionGroup, LPCWSTR prefix) {
    // This cache lasts for one line. A caller with many lines should pass its own to the overload
    // below, so that names and settings are not looked up again for each.
    SpcLineCache cache(specification);
    EmitRecordLine(exporter, specification, line, settings, executionGroup, prefix, cache);
}

void EmitRecordLine(ISpecificationExport* exporter, CSpecification* specification, IRecord* line,
                    const SpcStyleSettings* settings, INT executionGroup, LPCWSTR prefix, SpcLineCache& cache) {
    LineContext c{specification, exporter, settings, cache, TrmStringW()};
    INT partition = -1;
    if (ISpecificationStyle* style = specification->GetStyle(); style && IntValue(line, kSpcFieldPartition, partition))
        c.partitionCode = style->GetQuantitySymbol(partition);
    ForEachField(line, [&](INT id, const TRMVariant& value) { WriteField(c, line, id, value, prefix); });
    // Must follow the walk above, because it writes the same cells again and the later text has to
    // stand.
    WriteFixedForms(c, line);
    if (specification->GetSpecificationType() == kSpcTypeGroupB && line->GetId() != -1)
        WriteExecutionCounts(c, line, executionGroup);
    exporter->SkipLines(settings ? settings->SkipFirstAndLastLines : 0, 1, 1);
}
