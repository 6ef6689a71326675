// CTmBevelGearGeom: the geometry of a one-stage bevel pair with straight or circular teeth.
#pragma once

#include "bevelgeomchains.h"
#include "gearmesh.h"
#include "gearcalculator.h"

class CTmBevelGearGeom : public ITmBevelGearGeom, public CTmGearCalculator {
public:
    CTmBevelGearGeom();

    INT ShowInputDialog(HWND parent) override;
    virtual INT CalcStraight(INT fromId);
    virtual INT CalcCircular(INT fromId);

    const CLSID* getClassID() override { return &CLSID_TmBevelGearGeom; }

    HRESULT SetParam(const TRMVariant& value, INT id) override;
    HRESULT GetParam(TRMVariant& value, INT id) override;
    HRESULT RunCalculation(INT fromId) override;
    bool GetParamIds(TrmArray<INT>& ids, INT category) override;
    bool SetDisplayValue(const TRMVariant& value, INT id) override;
    bool GetParamDescription(TrmStringW& text, INT id) override;
    bool CanRecalculateFrom(INT id) override;
    bool GetErrorText(TrmStringW& text, HRESULT status) override;

    const BevelGeomValues& Values() const { return m_values; }

private:
    bool Straight() const { return m_values.Int(kGeoGearType) == 0; }
    bool OneSide() const { return m_values.Int(kGeoFinishing) == 0; }
    bool MeasuredAtOuterFace() const { return m_values[kGeoLx1] == 0 && m_values[kGeoLx2] == 0; }
    void AddStraightResults(TrmArray<INT>& ids) const;
    void AddCircularResults(TrmArray<INT>& ids) const;
    bool DisplayById(TRMVariant& value, INT id) const override;
    void AddReportValues(ITmReportDictionary& report) override;

    BevelGeomValues m_values;
    GearMeshFault m_meshFault;
};
