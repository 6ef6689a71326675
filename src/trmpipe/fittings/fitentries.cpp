// Pipeline entries: a tube element's size table read once into memory with a template part,
// cached per piping command and module-wide (trusted while the element keeps its change stamp);
// the sizes moved between an entry and the route's settings, the size lists of the wizard, the
// outside diameter of a reference tube, and the tube parts and reference pipes made from them.
#include <algorithm>

#include "fitcatalog.h"
#include "pipe/pipetools.h"
#include "pipestartup.h"
#include "routing/routecmd.h"
#include "tmtyp/context.h"

namespace {

// The library elements the piping command makes tubes and reference pipes from.
constexpr double kPipeElementKey = 8.667547593518002e+108;
constexpr double kReferenceTube1Key = 19540205924362.0;
constexpr double kReferenceTube3Key = 5.06694148459e+65;
constexpr DWORD kLoadForParts = kDbLoadFull;
// Largest difference at which a table size still counts as equal to the route's setting when
// GetEntryWallThicknesses picks rows.
constexpr double kSizeTol = 1e-5;

using FitPart = trmCmdPiping::FitPart;

// On false `value` keeps what it held before, so a caller either tests the result or sets a
// default first, as ReadTubeParameters does for d and Passage.
bool Number(const TmParamList& list, LPCWSTR name, double& value) {
    TmParamItem item;
    if (!list.Find(name, item))
        return false;
    value = item.number;
    return true;
}

// A missing name leaves `text` untouched; NamesTube and CreatePipelineTube rely on this, passing
// the still empty strings on to IsTubeKind.
bool Text(const TmParamList& list, LPCWSTR name, TrmStringW& text) {
    TmParamItem item;
    if (!list.Find(name, item))
        return false;
    text = item.text;
    return true;
}

void SetPartNumber(const FitPart& part, LPCWSTR name, double value) {
    TmParamItem item;
    item.SetName(name);
    item.SetDouble(value);
    part->setParam(item);
}

void SetPartText(const FitPart& part, LPCWSTR name, const TrmStringW& text) {
    TmParamItem item;
    item.SetName(name);
    item.SetText(text);
    part->setParam(item);
}

// The part of an entry or a choice through its library-part interface.
FitPart PartOf(ITmObject* object) {
    return FitPart(static_cast<IUnknown*>(object));
}

// The list is emptied before the part is tested, so a null part leaves an empty list and not the
// values of an earlier read.
bool ReadParameters(const FitPart& part, TmParamList& list, INT mode = 1) {
    list.items.RemoveAll();
    return part && SUCCEEDED(part->getParameters(list, mode));
}

// Writes the list into the part and reads it back, as the part's script may change it.
bool WriteParameters(const FitPart& part, TmParamList& list, INT mode = 1) {
    // A failed write returns before the read, so the list then still holds the values the caller
    // wanted and not those of the part.
    if (!part || FAILED(part->setParameters(list, mode)))
        return false;
    return ReadParameters(part, list, mode);
}

bool NamesTube(const TmParamList& list) {
    TrmStringW name, type, subType;
    Text(list, u"strTheName", name);
    Text(list, u"strTheType", type);
    Text(list, u"strTheSubType", subType);
    return IsTubeKind(name, type, subType);
}

// The caller owns the returned reference and attaches it to a TObjPtr; a null database gives null,
// which callers treat like an element that was not found.
IDBElement* FetchElement(IDBBrowser* database, double key, DWORD flags) {
    return database ? database->getElement(0, key, flags) : nullptr;
}

// The distinct values, ascending.
void SortUnique(TrmArray<double>& values) {
    // Equality is exact here, without kSizeTol: 21.3, 17.2, 21.3 becomes 17.2, 21.3, while two
    // values that differ in the last digit both stay.
    std::vector<double> sorted(values.GetData(), values.GetData() + values.GetSize());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    values.RemoveAll();
    for (const double value : sorted)
        values.Add(value);
}

// The part is made at the origin with the x and y axes as its directions; it serves as a source of
// parameters and copies, so its place carries no meaning.
bool MakeTemplatePart(IDBElement* element, FitPart& part) {
    return SUCCEEDED(CreateParametricPart(element, TmGePoint3d(), TmGeVector3d(1, 0, 0), TmGeVector3d(0, 1, 0),
                                          nullptr, part, 0));
}

// A template part that was taken out of the document (an undo, a closed drawing) goes back in.
void KeepInDocument(ITmObject* part) {
    if (part && !gpTmObjManager->getObject(part->getWorkID()))
        gpTmObjManager->appendObject(part);
}

}  // namespace

// Loads the part from the stream that the route's settings keep for this key and category, then
// writes `parameters` over it and reads them back. False also covers the ordinary case of a route
// that stores no such row; FindPipelineEntry and AdoptCachedEntry carry on with the part as it is.
bool TmRouteManager::RestoreReferencePart(double key, INT category, ITmObject* part, TmParamList& parameters) {
    FitPart libraryPart = PartOf(part);
    if (!libraryPart)
        return false;
    // The rows are read in place: a copy of each (its picture, its stream) costs more than the
    // part's load. The part loads from a copy of the matching row, so that the row's own stream
    // keeps its place.
    const TrmArray<FittingCategory>& categories = GetPipelineSettings().categories;
    for (INT c = 0; c < categories.GetSize(); ++c) {
        if (categories.ElementAt(c).code != category)
            continue;
        const TrmArray<FittingReference>& rows = categories.ElementAt(c).references;
        for (INT r = 0; r < rows.GetSize(); ++r) {
            ULONGLONG size = 0;
            // Keys are compared by their bits, with no tolerance, because they identify elements
            // and do not measure anything. A matching row without data, or with an empty stream,
            // is passed over and the search goes on.
            if (TrmKeyBits(rows.ElementAt(r).value) != TrmKeyBits(key) || !rows.ElementAt(r).data ||
                FAILED(rows.ElementAt(r).data->getSize(size)) || size == 0)
                continue;
            const FittingReference row = rows.GetAt(r);
            // The stream may have been read before, so it is wound back; otherwise the load would
            // start wherever the last reader stopped.
            row.data->seek(0, kTrmSeekStart);
            // A stream that fails to load ends the search: later rows are not tried and
            // `parameters` stays as the caller passed it.
            if (FAILED(libraryPart->load(row.data)))
                return false;
            return WriteParameters(libraryPart, parameters);
        }
    }
    return false;
}

// The key is the first value the settings give for the pipe category; 0.0 means that none was
// collected.
double trmCmdPiping::GetPipelineKey() {
    TrmArray<double> keys;
    if (!m_catalogue.CollectValues(m_route.GetPipelineSettings(), kCategoryPipes, 1, &keys))
        return 0.0;
    return keys.GetAt(0);
}

// The entry joins both caches, but the index returned is the one in the command's own list, which
// is what GetAt on m_pipelineEntries needs. The module-wide list may be absent.
INT trmCmdPiping::AddPipelineEntry(const PartSelection& entry) {
    const INT index = m_pipelineEntries.Add(entry);
    if (gPartSelections)
        gPartSelections->Add(entry);
    return index;
}

// A module-wide entry serves while its element still reports the stamp it was read with.
bool trmCmdPiping::AdoptCachedEntry(double key, INT& index) {
    const INT cached = gPartSelections ? gPartSelections->IndexOf(key) : -1;
    PartSelection entry;
    if (cached < 0 || !gPartSelections->GetAt(cached, entry))
        return false;
    // The element is fetched with no load flags, since only its stamp is needed to decide whether
    // the cached sizes still hold.
    TObjPtr<IDBElement> element;
    element.Attach(FetchElement(m_catalogue.database, entry.elementId, 0));
    if (!element.p || element->getStamp() != entry.stamp) {
        // The stale entry is removed under the element's own id as well as under the key asked
        // for. FindPipelineEntry then reads the element afresh and caches it again.
        gPartSelections->RemoveKey(entry.elementId);
        gPartSelections->RemoveKey(key);
        return false;
    }
    // The template may still carry the sizes of an earlier route. This route's stored row goes in
    // first and its settings second, so where both give B, s or a length limit, the settings win.
    m_route.RestoreReferencePart(key, kCategoryPipes, entry.part, entry.parameters);
    KeepInDocument(entry.part);
    ApplyTubeParameters(entry);
    // Added to the command's list alone: AddPipelineEntry would put a second copy into the
    // module-wide list the entry came from.
    index = m_pipelineEntries.Add(entry);
    return true;
}

// Steps 4 and 5 of reading an entry: the size rows of the element's table, or without rows the
// template part's own "B" and "s".
bool trmCmdPiping::ReadEntrySizes(PartSelection& entry) {
    IDBTable* table = entry.table;
    // Without size rows the diameter and wall arrays stay empty, so the size lists for such an
    // entry come back false. The part made here is kept in the entry, which stops
    // FindPipelineEntry from making another.
    if (!table->hasSizeRows()) {
        FitPart part;
        if (!MakeTemplatePart(entry.element, part))
            return false;
        entry.part.Assign(part.p);
        // The number itself is dropped; the two look-ups only make sure that the part has both
        // parameters.
        double value;
        return ReadParameters(part, entry.parameters) && Number(entry.parameters, u"B", value) &&
               Number(entry.parameters, u"s", value);
    }
    TrmArray<TrmStringW> names;
    if (FAILED(table->getColumnNames(names)))
        return false;
    const LONG wall = table->getColumnIndex(u"s"), line = table->getColumnIndex(u"line");
    const LONG passage = table->getColumnIndex(u"Passage");
    // "Dn" is preferred as the diameter column and "B" stands in when it is absent. A wall column
    // and one of these two are required, while "line" and "Passage" are optional.
    LONG diameter = table->getColumnIndex(u"Dn");
    if (diameter < 0)
        diameter = table->getColumnIndex(u"B");
    if (wall < 0 || diameter < 0)
        return false;
    // The arrays run parallel, one item per table row. An optional column is either complete or
    // empty: 12 rows give 12 diameters, 12 walls and 12 or 0 lines. GetEntryWallThicknesses
    // compares the lengths to tell which.
    for (LONG row = 0; row < table->getRowCount(); ++row) {
        entry.diameters.Add(table->getNumber(row, diameter));
        entry.walls.Add(table->getNumber(row, wall));
        if (line >= 0)
            entry.lines.Add(static_cast<LONG>(table->getNumber(row, line)));
        if (passage >= 0)
            entry.passages.Add(table->getNumber(row, passage));
    }
    return true;
}

// Looks in the command's own list, then in the module-wide one, and reads the database last. A
// failure returns -1 and is not remembered, so the next call with the same key reads the element
// again.
INT trmCmdPiping::FindPipelineEntry(double key) {
    INT index = m_pipelineEntries.IndexOf(key);
    if (index >= 0 || AdoptCachedEntry(key, index))
        return index;
    PartSelection entry;
    entry.key = key;
    entry.element.Attach(FetchElement(m_catalogue.database, key, kLoadForParts));
    if (!entry.element.p)
        return -1;
    entry.elementId = entry.element->getId();
    entry.stamp = entry.element->getStamp();
    entry.table.Attach(entry.element->getTable(0, 0, 0));
    FitPart part = PartOf(entry.part);
    // ReadEntrySizes has to run first: for a table without rows it already makes the template
    // part, and only an entry still without one gets it here.
    const bool made = entry.table.p && ReadEntrySizes(entry) && (entry.part || MakeTemplatePart(entry.element, part));
    if (made && !entry.part)
        entry.part.Assign(part.p);
    if (made) {
        // This must precede the NamesTube test below. For an element with size rows the parameter
        // list is still empty here, and these two calls fill it from the part.
        m_route.RestoreReferencePart(key, kCategoryPipes, entry.part, entry.parameters);
        ApplyTubeParameters(entry);
    }
    if (!made || !NamesTube(entry.parameters)) {
        // A discarded entry takes its template part out of the document with it.
        if (entry.part)
            gpTmObjManager->eraseObject(entry.part);
        return -1;
    }
    return AddPipelineEntry(entry);
}

// Brings the entry's part in line with the route's settings; ReadTubeParameters goes the other
// way. True means that the part could be read, not that the final write succeeded.
bool trmCmdPiping::ApplyTubeParameters(PartSelection& entry) {
    const FitPart part = PartOf(entry.part);
    if (!part || !ReadParameters(part, entry.parameters))
        return false;
    PipelineSettings& settings = m_route.GetPipelineSettings();
    double value;
    // A route begun at a threaded port with a known passage takes its size from that port, so the
    // passage decides B and not the setting.
    const bool threadedTouch = !m_startTouch.objectId.IsNull() && m_startTouch.pipelineKind == kCylinderThread &&
                               m_startTouch.passage > 0.0;
    // Writing the passage lets the part's script work out the matching B, which the read-back
    // inside WriteParameters brings into the list.
    if (threadedTouch && entry.parameters.SetDouble(u"Passage", m_startTouch.passage) &&
        WriteParameters(part, entry.parameters) && Number(entry.parameters, u"B", value)) {
        settings.B = value;
        // The touched port gets the derived B only if its own is still practically zero; a size it
        // already has is kept.
        if (IsInRange(m_startTouch.B, 0.0, 1e-4))
            m_startTouch.B = value;
    }
    // These come after the threaded case so that settings.B already holds the size derived from
    // the passage; earlier, the old B would overwrite it.
    entry.parameters.SetDouble(u"B", settings.B);
    entry.parameters.SetDouble(u"s", settings.s);
    entry.parameters.SetDouble(u"Lmax", settings.Lmax);
    entry.parameters.SetDouble(u"l_min", settings.l_min);
    entry.parameters.SetDouble(u"Tube_Type", settings.Tube_Type);
    entry.parameters.SetDouble(u"Tube_Series", settings.Tube_Series);
    WriteParameters(part, entry.parameters);
    return true;
}

// Takes the entry's parameters over into the route's settings. A size, limit or type that the list
// lacks leaves its setting alone, whereas the thread values are reset each time.
bool trmCmdPiping::ReadTubeParameters(PartSelection& entry) {
    if (!entry.part && entry.parameters.items.GetSize() == 0)
        return false;
    PipelineSettings& settings = m_route.GetPipelineSettings();
    const TmParamList& list = entry.parameters;
    double value;
    if (Number(list, u"B", value))
        settings.B = value;
    if (Number(list, u"s", value))
        settings.s = value;
    // The route's pipe length limits only narrow to what the tube allows.
    if (Number(list, u"Lmax", value) && IsGreaterOrEqualTol(value, 1.0, 1e-5) && IsGreaterTol(settings.Lmax, value, 1e-4))
        settings.Lmax = value;
    // The lower limit can only rise: with a setting of 30, a tube value of 50 gives 50 and one of
    // 20 changes nothing. Values below 1 count as not given.
    if (Number(list, u"l_min", value) && IsGreaterOrEqualTol(value, 1.0, 1e-5) && IsLessTol(settings.l_min, value, 1e-4))
        settings.l_min = value;
    if (Number(list, u"Tube_Type", value)) {
        const INT type = static_cast<INT>(value);
        // A type outside 1 to 5 falls back to 1, so 7 becomes 1; the fraction is cut off before
        // the test.
        settings.Tube_Type = type >= 1 && type <= 5 ? type : 1;
    }
    if (Number(list, u"Tube_Series", value)) {
        const INT series = static_cast<INT>(value);
        // The series has its own range and default: anything outside 1 to 4 becomes 2.
        settings.Tube_Series = series >= 1 && series <= 4 ? series : 2;
    }
    // Cleared before the kind is tested, so that a route changed from threaded to another
    // connection keeps no thread values of the former tube.
    settings.Rezb.Empty();
    settings.d = settings.l2 = settings.l2Second = settings.Passage = 0.0;
    if (settings.kind != kCylinderThread)
        return true;
    Text(list, u"Rezb", settings.Rezb);
    Number(list, u"d", settings.d);
    if (Number(list, u"l2", value))
        settings.l2 = settings.l2Second = value;
    Number(list, u"Passage", settings.Passage);
    return true;
}

// Serves only entries already in the command's list and does not load one: an unknown key gives
// index -1, GetAt fails and `out` stays empty. A table without a "Passage" column also gives
// false.
bool trmCmdPiping::GetEntryPassages(double key, TrmArray<double>& out) {
    out.RemoveAll();
    PartSelection entry;
    if (!m_pipelineEntries.GetAt(m_pipelineEntries.IndexOf(key), entry))
        return false;
    out = entry.passages;
    // The sorting is done on `out`; the entry's own array must keep the table's row order, since
    // its items are matched by row with the walls and lines.
    SortUnique(out);
    return out.GetSize() > 0;
}

bool trmCmdPiping::GetEntryDiameters(double key, TrmArray<double>& out) {
    out.RemoveAll();
    PartSelection entry;
    if (!m_pipelineEntries.GetAt(m_pipelineEntries.IndexOf(key), entry))
        return false;
    out = entry.diameters;
    SortUnique(out);
    return out.GetSize() > 0;
}

bool trmCmdPiping::GetEntryWallThicknesses(double key, TrmArray<double>& out) {
    out.RemoveAll();
    PartSelection entry;
    if (!m_pipelineEntries.GetAt(m_pipelineEntries.IndexOf(key), entry))
        return false;
    const PipelineSettings& settings = m_route.GetPipelineSettings();
    // Threaded tubes are chosen by passage and series (the table's line), others by diameter.
    const bool byPassage = settings.kind == kCylinderThread && entry.lines.GetSize() == entry.diameters.GetSize() &&
                           entry.passages.GetSize() == entry.diameters.GetSize() && settings.Passage > 0.0 &&
                           settings.Tube_Series > 0;
    for (INT row = 0; row < entry.walls.GetSize(); ++row) {
        const bool matches = byPassage ? IsInRange(entry.passages.GetAt(row), settings.Passage, kSizeTol) &&
                                             entry.lines.GetAt(row) == settings.Tube_Series
                                       : row < entry.diameters.GetSize() &&
                                             IsInRange(entry.diameters.GetAt(row), settings.B, kSizeTol);
        if (matches)
            out.Add(entry.walls.GetAt(row));
    }
    SortUnique(out);
    return out.GetSize() > 0;
}

// The reference tube of connection type 1 or 3, made on first use.
trmCmdPiping::FitPart& trmCmdPiping::ReferenceTube(INT type) {
    // Type 1 has the first slot and every other type shares the second, but only types 1 and 3 get
    // a tube made. If that fails the slot stays empty, so the next call tries again.
    FitPart& tube = m_referenceTubes[type == 1 ? 0 : 1];
    if (tube || (type != 1 && type != 3))
        return tube;
    TObjPtr<ITmDatabase> database;
    database.Attach(gpTmContext->getDatabase());
    TObjPtr<IDBElement> element;
    if (database.p)
        element.Attach(database->getElement(0, type == 1 ? kReferenceTube1Key : kReferenceTube3Key, kLoadForParts));
    if (element.p)
        MakeTemplatePart(element, tube);
    return tube;
}

double trmCmdPiping::GetReferenceTubeDiameter(INT type, double dn) {
    // The fallback when no reference tube can be read or written is the nominal size plus one: dn
    // 20 gives 21.
    double result = dn + 1.0;
    TmParamList list;
    const FitPart& source = type == 1 || type == 3 ? ReferenceTube(type) : m_referenceTubes[1];
    if (!ReadParameters(source, list))
        return result;
    // The size parameter goes by "Dn" or "rDn"; the second name is tried only when the list does
    // not accept the first.
    if (!list.SetDouble(u"Dn", dn))
        list.SetDouble(u"rDn", dn);
    const FitPart& target = m_referenceTubes[0] ? m_referenceTubes[0] : m_referenceTubes[1];
    double diameter;
    // "D" is looked up after the write because the list then holds what the part made of the new
    // nominal size.
    if (WriteParameters(target, list) && Number(list, u"D", diameter))
        result = diameter;
    return result;
}

IDBElement* trmCmdPiping::FetchPipeElement() {
    return FetchElement(m_catalogue.database, kPipeElementKey, kLoadForParts);
}

// A caller may pass a `pipe` element it already holds and keeps owning it; with null the element
// is fetched here and released on return.
bool trmCmdPiping::CreatePipelineTube(const TmGePoint3d& point, const TmGeVector3d& direction, FitPart& part,
                                      IDBElement* pipe) {
    TObjPtr<IDBElement> fetched;
    if (!pipe) {
        fetched.Attach(FetchPipeElement());
        pipe = fetched.p;
    }
    if (!pipe)
        return false;
    // A straight made from a stream brings its entry key in the request's nominalSize; other
    // requests take it from the route's pipe category.
    const double key = m_request.kind == kPipingStraightFromStream ? m_request.params.nominalSize : GetPipelineKey();
    PartSelection entry;
    // A failed search passes -1 to GetAt, which then fails too, so no separate test of the index
    // is needed.
    if (!m_pipelineEntries.GetAt(FindPipelineEntry(key), entry) || !entry.part ||
        entry.parameters.items.GetSize() == 0)
        return false;
    if (FAILED(CreateParametricPart(pipe, point, direction, direction.perpVector(), nullptr, part, 0))) {
        TrmTraceW(u"ERRBREAK : ", kTrmKindError, kTrmColourError, __FILE__, __LINE__);
        return false;
    }
    // The tube part records which pipeline entry it stands for, adding what its element lacks.
    const PipelineSettings& settings = m_route.GetPipelineSettings();
    SetPartNumber(part, u"uidReferencePipe", key);
    SetPartNumber(part, u"PipelineType", settings.kind);
    SetPartNumber(part, u"Tube_Type", settings.Tube_Type);
    TrmStringW name, type, subType;
    if (Text(entry.parameters, u"strTheName", name))
        SetPartText(part, u"sRefPipeName", name);
    if (Text(entry.parameters, u"strTheType", type))
        SetPartText(part, u"sRefPipeType", type);
    if (Text(entry.parameters, u"strTheSubType", subType))
        SetPartText(part, u"sRefPipeSubType", subType);
    double value;
    // The names shift here: the entry's "B" becomes the tube part's "Dn". GetReferencePipeName
    // reverses this by passing "Dn" back as B.
    if (Number(entry.parameters, u"B", value))
        SetPartNumber(part, u"Dn", value);
    if (Number(entry.parameters, u"s", value))
        SetPartNumber(part, u"s", value);
    // The entry's own outside diameter has priority; without one it is taken from the reference
    // tube of the connection type, or is B plus one if that fails too.
    SetPartNumber(part, u"D", Number(entry.parameters, u"D", value)
                                  ? value
                                  : GetReferenceTubeDiameter(settings.kind, settings.B));
    if (Number(entry.parameters, u"Passage", value))
        SetPartNumber(part, u"Passage", value);
    // The part exists by now in either case; the result tells whether the entry's texts name a
    // kind of tube.
    return IsTubeKind(name, type, subType);
}

bool trmCmdPiping::CreateReferencePipe(double key, TObjPtr<IDBElement>& element, FitPart& part, INT /*type*/,
                                       INT tubeType, INT tubeSeries, double B, double s, double passage,
                                       TmParamList& params) {
    // All outputs are emptied first, so an early return leaves nothing of a former pipe in them.
    params.items.RemoveAll();
    element.Release();
    part.Release();
    if (!m_catalogue.database.p) {
        ITmDatabase* database = gpTmContext->getDatabase();
        // getDatabase hands over a reference. The catalogue's pointer takes one of its own on
        // assignment, so the first is released afterwards; the other order could free the database
        // in between.
        m_catalogue.database = database;
        if (database)
            database->Release();
        if (!m_catalogue.database.p)
            return false;
    }
    element.Attach(FetchElement(m_catalogue.database, key, kLoadForParts));
    // Mode 3 is used for this read and for the write at the end, so that the list goes back in the
    // mode it came from. A part made before a later step fails stays in `part`, and the caller has
    // to erase it.
    if (!element.p || !MakeTemplatePart(element, part) || !ReadParameters(part, params, 3))
        return false;
    params.SetDouble(u"Tube_Type", tubeType);
    params.SetDouble(u"Tube_Series", tubeSeries);
    params.SetDouble(u"B", B);
    params.SetDouble(u"s", s);
    params.SetDouble(u"Passage", passage);
    return WriteParameters(part, params, 3);
}

// Rebuilds the reference pipe from what CreatePipelineTube recorded on the tube part and asks its
// element for the name. If one of the eight numbers is missing the result is an empty name.
TrmStringW trmCmdPiping::GetReferencePipeName(FitPart part) {
    TmParamList list;
    if (!ReadParameters(part, list))
        return TrmStringW();
    double values[8];
    // The order matters, as the values are passed on by index: 4 is "Dn", 5 is "s" and 7 is
    // "Passage". "D" at index 6 must be present but is not handed on.
    const LPCWSTR names[8] = {u"uidReferencePipe", u"PipelineType", u"Tube_Type", u"Tube_Series",
                              u"Dn",               u"s",            u"D",         u"Passage"};
    for (INT i = 0; i < 8; ++i)
        if (!Number(list, names[i], values[i]))
            return TrmStringW();
    TObjPtr<IDBElement> element;
    FitPart pipe;
    TmParamList pipeParameters;
    TrmStringW name;
    if (CreateReferencePipe(values[0], element, pipe, static_cast<INT>(values[1]), static_cast<INT>(values[2]),
                            static_cast<INT>(values[3]), values[4], values[5], values[7], pipeParameters))
        element->getName(name);
    // The pipe was made only to be named.
    if (pipe)
        gpTmObjManager->eraseObject(pipe);
    return name;
}
