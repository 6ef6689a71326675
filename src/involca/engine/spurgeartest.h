// CTmSpurGearTest: the strength check of a given one-stage cylindrical pair, with its control
// dimensions (constant chord, common normal, dimension over rollers) and their tolerances.
#pragma once

#include "gearcalculator.h"
#include "gearmesh.h"
#include "spurvalues.h"

class CTmSpurGearTest : public ITmSpurGearTest, public CTmGearCalculator {
public:
    CTmSpurGearTest();

    INT ShowInputDialog(HWND parent) override;
    const CLSID* getClassID() override { return &CLSID_TmSpurGearTest; }

    HRESULT SetParam(const TRMVariant& value, INT id) override;
    HRESULT GetParam(TRMVariant& value, INT id) override;
    HRESULT RunCalculation(INT fromId) override;
    bool GetParamIds(TrmArray<INT>& ids, INT category) override;
    bool SetDisplayValue(const TRMVariant& value, INT id) override;
    bool CanRecalculateFrom(INT id) override;
    bool GetErrorText(TrmStringW& text, HRESULT status) override;

    const SpurValues& Values() const { return m_values; }

private:
    bool DisplayById(TRMVariant& value, INT id) const override;
    void AddReportValues(ITmReportDictionary& report) override;

    SpurValues m_values;
    GearMeshFault m_meshFault;
};

// The steps of the check: geometry and strength of the given pair, then tooth thickness and
// the control dimensions.
std::span<const GearChainStep<SpurValues>> SpurTestGeometrySteps();
std::span<const GearChainStep<SpurValues>> SpurTestControlSteps();
// The fault the check finds in the pair a design gave (its geometry ids in design.geo), typed
// into a new check as it is: what the design must refuse so that no pair it gives is one the
// check refuses.
GearMeshFault SpurMeshFaultAsChecked(const SpurValues& design);
// The common-normal and roller searches of one gear (0 pinion, 1 gear).
void SpurCommonNormalSearch(SpurValues& g, int gear);
void SpurRollerSearch(SpurValues& g, int gear);
