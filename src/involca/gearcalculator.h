// CTmGearCalculator: the common base of the four gear calculators. It implements, once, every
// operation that can be expressed through the parameter catalogue and the per-class operations:
// the run and edit dialog loops, the analysis stream, access by key, report values, the
// catalogue row queries and the failure messages.
#pragma once

#include "gearcalc.h"
#include "tmtyp/stream.h"

class CTmGearCalculator : public virtual ITmGearCalculator {
public:
    CTmGearCalculator();

    // The calculator's input dialog: 0 confirmed, 1 cancelled, anything else a failure.
    virtual INT ShowInputDialog(HWND parent);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT _onResetGrpPtrs() override { return E_NOTIMPL; }
    HRESULT _onAppendGrpObjPtrs() override { return E_NOTIMPL; }
    trmWorkID getWorkID() override { return trmWorkID::kNull; }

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

    bool GetSymbolImage(INT& image, INT id) override;
    bool GetParamDescription(TrmStringW& text, INT id) override;
    bool GetPairId(INT id, INT& partner) override;
    bool GetErrorText(TrmStringW& text, HRESULT status) override;

protected:
    const GearParamDef* FindRow(INT id) const;
    // The default comment: two string-table texts joined, every "\n" made "\r\n".
    static TrmStringW JoinedComment(UINT first, UINT second);

    const GearParamDef* m_params = nullptr;
    INT m_paramCount = 0;

private:
    void ShowFailure(HWND parent, HRESULT status);
    HRESULT RestoreSnapshot(ITrmStream* snapshot, HRESULT status);
};

// The shared display of double values: "Error" for a value that is not finite, "-" for the
// undefined value; false when the value is neither.
bool DisplayUndefinedOrError(TRMVariant& value);
// An enumeration's text out of a list of string ids; `fallback` for a value outside the list.
TrmStringW EnumText(INT value, const UINT* ids, INT count, UINT fallback);
