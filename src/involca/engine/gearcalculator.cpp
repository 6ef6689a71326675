// The common base of the gear calculators.
#include "gearcalculator.h"

#include <cmath>

#include "gearservices.h"
#include "trmtypes.h"
#include "resource.h"
#include "tmtyp/context.h"
#include "tmtyp/objmanager.h"
#include "win/msgbox.h"

namespace {

// The default comment: two string-table texts joined, every "\n" made "\r\n".
TrmStringW JoinedComment(UINT first, UINT second) {
    TrmStringW text = LoadResourceText(first);
    text += LoadResourceText(second);
    // Done once after joining, so line breaks from both texts are converted.
    text.Replace(u"\n", u"\r\n");
    return text;
}

}  // namespace

CTmGearCalculator::CTmGearCalculator(const GearParamDef* params, INT paramCount, UINT comment1, UINT comment2)
    : m_params(params),
      m_paramCount(paramCount),
      m_name(LoadResourceText(IDS_ANALYSIS)),
      m_comment(JoinedComment(comment1, comment2)) {
    // Builds a table of flags indexed by parameter id, grown to id + 1 as larger ids turn up.
    // Negative ids cannot be an index and are left out, though their rows remain in the catalogue.
    for (INT i = 0; i < paramCount; ++i) {
        const INT id = params[i].id;
        if (id < 0)
            continue;
        if (id >= static_cast<INT>(m_catalogued.size()))
            m_catalogued.resize(id + 1);
        m_catalogued[id] = true;
    }
    addInterface(IID_ITmCalculator, static_cast<ITmGearCalculator*>(this));
    addInterface(IID_ITmGearCalculator, static_cast<ITmGearCalculator*>(this));
}

// A class without its own input dialog gets this nonzero answer, which makes Run return at once
// and makes Edit restore its snapshot after Back.
INT CTmGearCalculator::ShowInputDialog(HWND) {
    return E_FAIL;
}

HRESULT CTmGearCalculator::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Both ids are answered with the same ITmGearCalculator pointer, as in the constructor's
    // registrations. The reference added here belongs to the caller; ids not matched go on to the
    // base class.
    if (IsEqualInterfaceId(iid, IID_ITmGearCalculator) || IsEqualInterfaceId(iid, IID_ITmCalculator)) {
        *object = static_cast<ITmGearCalculator*>(this);
        AddRef();
        return S_OK;
    }
    return ITmObject::QueryInterface(iid, object);
}

// ---------------------------------------------------------------------------------------------
// Dialog loops

void CTmGearCalculator::ShowFailure(HWND parent, HRESULT status) {
    TrmStringW text;
    if (!GetErrorText(text, status))
        text = LoadResourceText(IDS_GEAR_ERROR);
    LPCWSTR caption = gpTmContext ? gpTmContext->getHostTitle() : u"Involca.dll";
    MessageBoxW(parent, text, caption ? caption : u"Involca.dll", MB_OK | MB_ICONERROR);
}

void CTmGearCalculator::ShowFailedNotKept(HWND parent) {
    LPCWSTR caption = gpTmContext ? gpTmContext->getHostTitle() : u"Involca.dll";
    MessageBoxW(parent, LoadResourceText(IDS_FAILED_NOT_KEPT), caption ? caption : u"Involca.dll",
                MB_OK | MB_ICONWARNING);
}

// Stops exceptions from RunCalculation at the interface, so Run, Edit and outside callers see a
// status code only.
HRESULT CTmGearCalculator::Calculate(INT fromId) {
    try {
        return RunCalculation(fromId);
    } catch (...) {
        ERRRET(E_FAIL);
    }
}

// Input, calculation and results form a loop: a nonzero answer of the input dialog ends it, and
// Back in the results starts it over. Any other answer of the results is returned.
HRESULT CTmGearCalculator::Run(HWND parent) {
    for (;;) {
        const INT input = ShowInputDialog(parent);
        if (input != 0)
            return input;
        const HRESULT status = Calculate(0);
        if (FAILED(status)) {
            ShowFailure(parent, status);
            // Normally a failure reopens the input dialog; in debug mode control falls through and
            // the failed values are shown.
            if (!IsCalculatorDebugMode())
                continue;
        }
        const INT result = ShowGearsResultDialog(this, parent);
        if (result != kGearDialogBack)
            return result;
    }
}

// The status passed in is returned unchanged, so the caller learns why editing ended and not how
// the reload went. Only what Save wrote, the stored parameters, can come back.
HRESULT CTmGearCalculator::RestoreSnapshot(ITrmStream* snapshot, HRESULT status) {
    snapshot->seek(0, kTrmSeekStart);
    Load(snapshot);
    return status;
}

// Starts at the results, and reaches the input dialog only through Back. The state is saved to a
// memory of its own first, so that every way out other than an accepted result can put the stored
// values back.
HRESULT CTmGearCalculator::Edit(HWND parent) {
    TComPtr<ITrmStream> snapshot;
    ITrmStream* stream = nullptr;
    if (FAILED(trmCreateStream(&stream, 0)) || !stream)
        return E_FAIL;
    snapshot.p = stream;
    const HRESULT saved = Save(stream);
    if (FAILED(saved))
        return saved;
    // The results go on showing a failed calculation's values, so that Back finds its data to
    // change; they are no analysis, and OK does not keep them.
    bool failedShown = false;
    for (;;) {
        const INT result = ShowGearsResultDialog(this, parent);
        if (result == 0 && !failedShown)
            return 0;
        if (result == 0) {
            ShowFailedNotKept(parent);
            continue;
        }
        if (result != kGearDialogBack)
            return RestoreSnapshot(stream, result);
        const INT input = ShowInputDialog(parent);
        // Answer 1 returns to the results without calculating, and failedShown keeps its value, so
        // a failed calculation still cannot be accepted.
        if (input == 1)
            continue;
        if (input != 0)
            return RestoreSnapshot(stream, input);
        const HRESULT status = Calculate(0);
        // Set anew after each calculation, so a later success makes OK valid again.
        failedShown = FAILED(status);
        if (failedShown) {
            ShowFailure(parent, status);
            if (IsCalculatorDebugMode())
                return RestoreSnapshot(stream, status);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The analysis stream: a block of version 1.1 holding the count and the (id, value) pairs of
// every stored parameter.

HRESULT CTmGearCalculator::Save(ITrmStream* stream) {
    TrmArray<INT> ids;
    if (!stream || !GetParamIds(ids, kGearParamsStored))
        return E_FAIL;
    // The first write that fails ends the save: an analysis reported saved must be whole.
    HRESULT status = stream->writeVersion(1, 1);
    if (SUCCEEDED(status))
        status = stream->writeInt(ids.GetSize());
    // The count already written promises one pair per id. Skipping an id here would make Load take
    // whatever follows the pairs for another pair.
    for (INT i = 0; i < ids.GetSize() && SUCCEEDED(status); ++i) {
        TRMVariant value;
        // A type that came from a stream is written back as it was read, whatever GetParam would
        // answer now.
        if (ids.GetAt(i) == kParamStringType && m_typeStored)
            value = m_storedType;
        else
            GetParam(value, ids.GetAt(i));
        status = stream->writeInt(ids.GetAt(i));
        if (SUCCEEDED(status))
            status = stream->writeVariant(value);
    }
    if (SUCCEEDED(status))
        status = stream->endWrite();
    if (FAILED(status))
        ERRRET(status);
    return S_OK;
}

HRESULT CTmGearCalculator::Load(ITrmStream* stream) {
    if (!stream)
        return E_POINTER;
    WORD major = 0;
    WORD minor = 0;
    HRESULT status = stream->readVersion(major, minor);
    if (FAILED(status))
        return status;
    // Only the major version is compared, so a later minor version is still read.
    if (major > 1)
        return TRM_E_NEWER_VERSION;
    // Every pair is read before anything is stored, so that a damaged or cut stream is refused
    // whole and the analysis keeps the values it had.
    INT count = 0;
    status = stream->readInt(count);
    if (FAILED(status))
        return status;
    if (count < 0)
        return STG_E_INVALIDHEADER;
    TrmArray<INT> ids;
    TrmArray<TRMVariant> values;
    for (INT i = 0; i < count; ++i) {
        INT id = 0;
        TRMVariant value;
        status = stream->readInt(id);
        if (SUCCEEDED(status))
            status = stream->readVariant(value);
        if (FAILED(status))
            return status;
        ids.Add(id);
        values.Add(value);
    }
    // SetParam's status is not checked, so an id the calculator refuses does not stop the rest.
    // Parameters absent from the stream keep their current values.
    for (INT i = 0; i < ids.GetSize(); ++i) {
        if (ids.GetAt(i) == kParamStringType) {
            m_storedType = values.GetAt(i);
            m_typeStored = true;
        }
        SetParam(values.GetAt(i), ids.GetAt(i));
    }
    // Moves past anything left in the block, so the next reader starts behind it.
    stream->seek(0, kTrmSeekBlockEnd);
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Parameters

HRESULT CTmGearCalculator::SetParam(const TRMVariant&, INT) {
    return E_NOTIMPL;
}

HRESULT CTmGearCalculator::GetParam(TRMVariant&, INT) {
    return E_NOTIMPL;
}

HRESULT CTmGearCalculator::SetParamByKey(const TRMVariant& value, LPCWSTR key) {
    // A null key skips the loop and ends as E_INVALIDARG. Wrapping the catalogue key in a string
    // makes this a comparison of text, not of pointers.
    for (INT i = 0; key && i < m_paramCount; ++i) {
        if (TrmStringW(m_params[i].key) == key)
            return SetParam(value, m_params[i].id);
    }
    return E_INVALIDARG;
}

HRESULT CTmGearCalculator::GetParamByKey(TRMVariant& value, LPCWSTR key) {
    for (INT i = 0; key && i < m_paramCount; ++i) {
        if (TrmStringW(m_params[i].key) == key)
            return GetParam(value, m_params[i].id);
    }
    return E_INVALIDARG;
}

// Records the first result that is NaN or infinite in m_notFinite, where zero means none. The
// E_INVALIDARG returned leads GetErrorText to IncorrectDataText, which names that parameter.
// TRMCLC_UNDEFINED is a finite number and passes.
HRESULT CTmGearCalculator::CheckResults() {
    TrmArray<INT> results;
    GetParamIds(results, kGearParamsResults);
    m_notFinite = 0;
    // One value serves the whole walk: GetParam sets it for every result id.
    TRMVariant value;
    for (INT i = 0; i < results.GetSize(); ++i) {
        GetParam(value, results.GetAt(i));
        if (value.GetType() == TRMVT_DOUBLE && !std::isfinite(value.ToDouble())) {
            m_notFinite = results.GetAt(i);
            return E_INVALIDARG;
        }
    }
    return S_OK;
}

bool CTmGearCalculator::GetDisplayValue(TRMVariant& value, INT id) {
    if (GetParam(value, id) != S_OK)
        return false;
    // Has to come before DisplayById, which would otherwise receive the undefined marker or a NaN
    // as an ordinary number.
    if (DisplayUndefinedOrError(value))
        return true;
    return DisplayById(value, id);
}

// The output is nulled first and set only at the end, so an early return leaves null. The
// reference obtained by QueryInterface passes to the caller.
void CTmGearCalculator::GetReportValues(ITmReportDictionary** dictionary) {
    if (!dictionary)
        return;
    *dictionary = nullptr;
    if (!gpTmObjManager)
        return;
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmReportDictionary);
    if (!object.p)
        return;
    ITmReportDictionary* report = nullptr;
    object->QueryInterface(IID_ITmReportDictionary, reinterpret_cast<void**>(&report));
    if (!report)
        return;
    for (INT i = 0; i < m_paramCount; ++i) {
        TRMVariant value;
        // The display form may have turned a number into text, so the type is tested afterwards.
        // With %g a double keeps six significant digits: 12.3456789 becomes 12.3457.
        GetDisplayValue(value, m_params[i].id);
        TrmStringW text;
        if (value.GetType() == TRMVT_INT)
            text.Format(u"%d", value.ToInt());
        else if (value.GetType() == TRMVT_DOUBLE)
            text.Format(u"%g", value.ToDouble());
        else
            text = value.ToText();
        report->setValue(m_params[i].key, text);
    }
    AddReportValues(*report);
    *dictionary = report;
}

// ---------------------------------------------------------------------------------------------
// Catalogue rows

void CTmGearCalculator::AddCatalogueIds(TrmArray<INT>& ids) const {
    for (INT i = 0; i < m_paramCount; ++i)
        ids.Add(m_params[i].id);
}

// Null for an unknown id, which callers must test; with duplicate ids the first row wins.
const GearParamDef* CTmGearCalculator::FindRow(INT id) const {
    for (INT i = 0; i < m_paramCount; ++i) {
        if (m_params[i].id == id)
            return &m_params[i];
    }
    return nullptr;
}

bool CTmGearCalculator::GetSymbolImage(INT& image, INT id) {
    image = 0;
    const GearParamDef* row = FindRow(id);
    if (!row)
        return false;
    image = row->symbol;
    return true;
}

bool CTmGearCalculator::GetParamDescription(TrmStringW& text, INT id) {
    const GearParamDef* row = FindRow(id);
    // The text is filled even when the answer is false, with a general wording for an unknown
    // parameter.
    text = LoadResourceText(row ? row->description : IDS_GEAR_UNKNOWN_PARAMETER);
    return row != nullptr;
}

LPCWSTR CTmGearCalculator::GetParamKey(INT id) {
    const GearParamDef* row = FindRow(id);
    return row ? row->key : nullptr;
}

bool CTmGearCalculator::GetPairId(INT id, INT& partner) {
    partner = 0;
    const GearParamDef* row = FindRow(id);
    if (!row)
        return false;
    partner = row->partner;
    // A zero partner means the parameter stands alone, so false covers both that case and an
    // unknown id.
    return partner != 0;
}

bool CTmGearCalculator::GetErrorText(TrmStringW& text, HRESULT status) {
    text.Empty();
    // Failure codes have the top bit set and are negative as HRESULT; success codes leave the text
    // empty.
    if (status >= 0)
        return false;
    if (status == TRM_E_NEWER_VERSION)
        text = LoadResourceText(IDS_GEAR_NEWER_VERSION);
    else if (status == E_INVALIDARG)
        IncorrectDataText(text);
    else
        text = LoadResourceText(IDS_GEAR_CHECK_DATA);
    return true;
}

// After a run whose results came out not finite, the first of them is named.
void CTmGearCalculator::IncorrectDataText(TrmStringW& text) {
    text = LoadResourceText(IDS_GEAR_INCORRECT_DATA);
    TrmStringW description;
    if (!m_notFinite || !GetParamDescription(description, m_notFinite))
        return;
    TrmStringW named;
    // The resource text is used as a format string with the description as its single argument, so
    // edits to it must keep that placeholder.
    named.Format(LoadResourceText(IDS_GEAR_NOT_COMPUTED), description.GetString());
    text += u" ";
    text += named;
}

bool DisplayUndefinedOrError(TRMVariant& value) {
    if (value.GetType() != TRMVT_DOUBLE)
        return false;
    const double number = value.ToDouble();
    if (!std::isfinite(number)) {
        value = LoadResourceText(IDS_GEAR_ERROR);
        return true;
    }
    // Exact comparison works because -7777777 is represented exactly in a double; a value computed
    // from the marker would not match.
    if (number == TRMCLC_UNDEFINED) {
        value = LoadResourceText(IDS_GEAR_UNDEFINED);
        return true;
    }
    return false;
}

TrmStringW EnumText(INT value, const UINT* ids, INT count, UINT fallback) {
    return LoadResourceText(value >= 0 && value < count ? ids[value] : fallback);
}

TRMVariant TextValue(UINT id) {
    return TRMVariant(LoadResourceText(id));
}

// The slot is a double for every type. A flag becomes 1.0 or 0.0, and Int drops any fraction by
// going through ToInt first.
void StoreTypedValue(double& slot, const TRMVariant& value, GearValueType type) {
    if (type == GearValueType::Flag)
        slot = value.ToBool() ? 1.0 : 0.0;
    else if (type == GearValueType::Int)
        slot = value.ToInt();
    else
        slot = value.ToDouble();
}
