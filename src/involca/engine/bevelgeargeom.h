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
    // One run of the whole calculation, as OK runs it, over `g` cut with `head`: S_OK when the
    // pair passes. The cutter head is not searched for here.
    HRESULT RunWithHead(const BevelGeomValues& g, double head);
    const GearMeshFault& MeshFault() const { return m_meshFault; }

private:
    // The chains, the mesh rule and the check of the results: what OK runs, but the search for
    // the heads the pair takes.
    HRESULT RunOnce(INT fromId);
    // The contact ratio of the pair `g` cut with the shifts given, the rest of its inputs kept.
    double ContactRatioWithShifts(const BevelGeomValues& g, double x1, double x2);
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

// The cutter heads at which the geometry analysis given the circular pair `g` passes its whole
// calculation, found by running it: a coarse scan from the cone's bound up to the largest head,
// each edge of every run of heads that pass then halved down. Heads past the cone's bound
// thicken the teeth at the outer end, and from some size on thin them at the inner end (where
// the face's inner cone distance is short, its tooth line loses its angle there too).
CutterHeadRange CutterHeadsTaken(const BevelGeomValues& g);
// The fault of the circular pair `g` when its cutter head is what fails it: another head would
// pass, or none would and the fault is one a head causes. Kind None otherwise: the head passes,
// or the pair fails for a reason no head mends. One rule for the analysis and the gear part.
GearMeshFault CutterHeadFault(const BevelGeomValues& g);
// The fault the geometry analysis refuses the circular pair `g` for, as its OK judges it: the
// head the pair does not take (CutterHeadFault), else the pair's own fault (a height, a ring
// past the apex); kind None when the pair passes.
GearMeshFault BevelPairFault(const BevelGeomValues& g);
