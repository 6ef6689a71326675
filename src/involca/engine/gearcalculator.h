// CTmGearCalculator: the common base of the four gear calculators. It implements, once, every
// operation that can be expressed through the parameter catalogue and the per-class operations:
// the run and edit dialog loops, the analysis stream, access by key, report values, the
// catalogue row queries, the failure messages, the name and comment rows, the display of
// undefined values and the check of a run's results.
#pragma once

#include <initializer_list>
#include <vector>

#include "gearcalc.h"
#include "tmtyp/stream.h"

class CTmGearCalculator : public virtual ITmGearCalculator {
public:
    // A calculator over its catalogue; its comment is the two string-table texts joined.
    CTmGearCalculator(const GearParamDef* params, INT paramCount, UINT comment1, UINT comment2);

    // The calculator's input dialog: 0 confirmed, 1 cancelled, anything else a failure.
    virtual INT ShowInputDialog(HWND parent);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT _onResetGrpPtrs() override { return E_NOTIMPL; }
    HRESULT _onAppendGrpObjPtrs() override { return E_NOTIMPL; }
    trmWorkID getWorkID() override { return trmWorkID::kNull; }

    // The calculator's steps through RunCalculation; an exception a step raises (exhausted
    // memory) ends the run with E_FAIL, the values computed before it kept.
    HRESULT Calculate(INT fromId) override;
    HRESULT Run(HWND parent) override;
    HRESULT Edit(HWND parent) override;
    HRESULT Load(ITrmStream* stream) override;
    HRESULT Save(ITrmStream* stream) override;
    HRESULT SetParamByKey(const TRMVariant& value, LPCWSTR key) override;
    HRESULT SetParam(const TRMVariant& value, INT id) override;
    HRESULT GetParamByKey(TRMVariant& value, LPCWSTR key) override;
    HRESULT GetParam(TRMVariant& value, INT id) override;
    void GetReportValues(ITmReportDictionary** dictionary) override;
    bool IsAvailable() override { return true; }

    bool GetDisplayValue(TRMVariant& value, INT id) override;
    bool GetSymbolImage(INT& image, INT id) override;
    bool GetParamDescription(TrmStringW& text, INT id) override;
    bool GetPairId(INT id, INT& partner) override;
    LPCWSTR GetParamKey(INT id) override;
    HRESULT CheckParamChange(INT, const TRMVariant&, const TRMVariant&) override { return S_OK; }
    bool GetErrorText(TrmStringW& text, HRESULT status) override;

protected:
    const GearParamDef* FindRow(INT id) const;
    // Whether the catalogue lists the id; by an index, as every access by id asks.
    bool InCatalogue(INT id) const {
        return id >= 0 && id < static_cast<INT>(m_catalogued.size()) && m_catalogued[id];
    }
    // Every catalogue id, in the catalogue's order.
    void AddCatalogueIds(TrmArray<INT>& ids) const;
    // The name and comment rows; false for any other id. Inline, as every access by id asks.
    bool SetNameOrComment(const TRMVariant& value, INT id) {
        if (id != kParamName && id != kParamComment)
            return false;
        (id == kParamName ? m_name : m_comment) = value.ToText();
        return true;
    }
    bool GetNameOrComment(TRMVariant& value, INT id) const {
        if (id != kParamName && id != kParamComment)
            return false;
        value = id == kParamName ? m_name : m_comment;
        return true;
    }
    // Makes every id of the category undefined: the start of a run from the beginning.
    template <typename Values>
    void MarkUndefined(Values& values, INT category) {
        TrmArray<INT> ids;
        GetParamIds(ids, category);
        for (INT i = 0; i < ids.GetSize(); ++i)
            values[ids.GetAt(i)] = TRMCLC_UNDEFINED;
    }
    // The end of every run: E_INVALIDARG when a result came out not finite.
    HRESULT CheckResults();
    // One run of the calculator's steps from the id, with the final check.
    virtual HRESULT RunCalculation(INT fromId) = 0;
    // The display of a value that is neither undefined nor an error (GetDisplayValue).
    virtual bool DisplayById(TRMVariant& value, INT id) const = 0;
    // The calculator's own report values, after the catalogue's.
    virtual void AddReportValues(ITmReportDictionary&) {}

    const GearParamDef* m_params;
    INT m_paramCount;
    TrmStringW m_name;
    TrmStringW m_comment;

private:
    std::vector<bool> m_catalogued;
    // The kind's name as the document stored it, written back as it was read: the name is the
    // session's language's, and a document read in the other language must save the bytes it
    // was read from. An analysis no document has stored yet takes the session's.
    TRMVariant m_storedType;
    bool m_typeStored = false;
    // The first result of the last run that came out not finite (0: none).
    INT m_notFinite = 0;
    void IncorrectDataText(TrmStringW& text);

    void ShowFailure(HWND parent, HRESULT status);
    // OK on the results of a failed calculation: refused, saying why and what to do instead.
    void ShowFailedNotKept(HWND parent);
    HRESULT RestoreSnapshot(ITrmStream* snapshot, HRESULT status);
};

// The class factory of a calculator: a new one with one reference.
template <typename Calculator>
HRESULT CreateGearCalculator(ITmObject** out) {
    if (!out)
        return E_POINTER;
    *out = static_cast<ITmGearCalculator*>(new Calculator());
    return S_OK;
}

// The shared display of double values: "Error" for a value that is not finite, "-" for the
// undefined value; false when the value is neither.
bool DisplayUndefinedOrError(TRMVariant& value);
// An enumeration's text out of a list of string ids; `fallback` for a value outside the list.
TrmStringW EnumText(INT value, const UINT* ids, INT count, UINT fallback);
// A string-table text as a value.
TRMVariant TextValue(UINT id);

// How a number of the analysis is held and handed out: every value is a double, a flag 0 or 1,
// an enumeration a whole number.
enum class GearValueType { Real, Int, Flag };
void StoreTypedValue(double& slot, const TRMVariant& value, GearValueType type);

inline TRMVariant TypedValue(double slot, GearValueType type) {
    if (type == GearValueType::Flag)
        return TRMVariant(slot != 0);
    if (type == GearValueType::Int)
        return TRMVariant(static_cast<INT>(slot));
    return TRMVariant(slot);
}

// The id lists of the categories; inline, as every run walks them for its results.
inline void AddIdRange(TrmArray<INT>& ids, INT first, INT last) {
    for (INT id = first; id <= last; ++id)
        ids.Add(id);
}

inline void AddIds(TrmArray<INT>& ids, std::initializer_list<INT> list) {
    for (INT id : list)
        ids.Add(id);
}

inline bool IdInList(INT id, std::initializer_list<INT> list) {
    for (INT each : list) {
        if (each == id)
            return true;
    }
    return false;
}
