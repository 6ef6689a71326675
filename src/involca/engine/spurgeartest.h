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
// The common-normal and roller searches of one gear (0 pinion, 1 gear).
void SpurCommonNormalSearch(SpurValues& g, int gear);
void SpurRollerSearch(SpurValues& g, int gear);
