// CTmBevelGearGeom: the geometry of a one-stage bevel pair with straight or circular teeth.
#pragma once

#include "bevelgeomchains.h"
#include "gearcalculator.h"

// Calculate picks the chain by tooth type, and both chains work on the one set of values that
// SetParam, GetParam and the report share.
class CTmBevelGearGeom : public ITmBevelGearGeom, public CTmGearCalculator {
public:
    CTmBevelGearGeom();

    INT ShowInputDialog(HWND parent) override;
    // Calculate runs either this or CalcCircular; both being virtual, a derived class can replace
    // a chain. A nonzero return ends the calculation.
    virtual INT CalcStraight(INT fromId);
    virtual INT CalcCircular(INT fromId);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const CLSID* getClassID() override { return &CLSID_TmBevelGearGeom; }

    HRESULT SetParam(const TRMVariant& value, INT id) override;
    HRESULT GetParam(TRMVariant& value, INT id) override;
    void GetReportValues(ITmReportDictionary** dictionary) override;
    HRESULT Calculate(INT fromId) override;
    bool GetParamIds(TrmArray<INT>& ids, INT category) override;
    bool SetDisplayValue(const TRMVariant& value, INT id) override;
    bool GetDisplayValue(TRMVariant& value, INT id) override;
    bool GetParamDescription(TrmStringW& text, INT id) override;
    // Accepts any change without looking at it.
    HRESULT CheckParamChange(INT, const TRMVariant&, const TRMVariant&) override { return S_OK; }
    bool CanRecalculateFrom(INT id) override;

    const BevelGeomValues& Values() const { return m_values; }

private:
    // Code 0 alone is straight; each other code takes the circular path.
    bool Straight() const { return m_values.Int(kGeoGearType) == 0; }
    bool OneSide() const { return m_values.Int(kGeoFinishing) == 0; }
    // Both must be exactly zero; one nonzero distance is enough for false.
    bool MeasuredAtOuterFace() const { return m_values[kGeoLx1] == 0 && m_values[kGeoLx2] == 0; }
    void AddStraightResults(TrmArray<INT>& ids) const;
    void AddCircularResults(TrmArray<INT>& ids) const;
    bool DisplayById(TRMVariant& value, INT id) const;

    // Indexed by parameter id, with angles in radians. Version, parent and accuracy are separate
    // members of it.
    BevelGeomValues m_values;
    TrmStringW m_name;
    TrmStringW m_comment;
};
