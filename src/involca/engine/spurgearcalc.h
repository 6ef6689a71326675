// CTmSpurGearCalc: the design calculation of a one-stage cylindrical pair with straight or
// helical teeth: module, centre distance, tooth numbers, helix angle, shifts and widths, then the
// strength checks.
#pragma once

#include "gearcalculator.h"
#include "gearmesh.h"
#include "spurvalues.h"

class CTmSpurGearCalc : public ITmSpurGearCalc, public CTmGearCalculator {
public:
    CTmSpurGearCalc();

    INT ShowInputDialog(HWND parent) override;
    const CLSID* getClassID() override { return &CLSID_TmSpurGearCalc; }

    HRESULT SetParam(const TRMVariant& value, INT id) override;
    HRESULT GetParam(TRMVariant& value, INT id) override;
    HRESULT RunCalculation(INT fromId) override;
    bool GetParamIds(TrmArray<INT>& ids, INT category) override;
    bool SetDisplayValue(const TRMVariant& value, INT id) override;
    HRESULT CheckParamChange(INT id, const TRMVariant& value, const TRMVariant& partnerValue) override;
    bool GetErrorText(TrmStringW& text, HRESULT status) override;
    bool CanRecalculateFrom(INT id) override;

    const SpurValues& Values() const { return m_values; }

    // The working pressure angle and centre distance of a shift sum, tooth sum, helix angle and
    // module.
    static void CalcCentreDistance(double& workingAngle, double& distance, double xs, double z, double beta,
                                   double m, double alpha);

private:
    bool DisplayById(TRMVariant& value, INT id) const override;
    void AddReportValues(ITmReportDictionary& report) override;
    // Runs the chain again from the shifts as they stand; the mesh fault of the design then.
    GearMeshFault RunFromShifts();
    // The total contact ratio of the design given the shifts, the design itself kept.
    double ContactRatioWithShifts(double x1, double x2);

    SpurValues m_values;
    GearMeshFault m_meshFault;
    // A run from the inputs (not from a result the person edited) is refused in the words of the
    // inputs, which have no teeth to change.
    GearMeshDoor m_meshDoor = GearMeshDoor::Pair;
};

// The display and storage rules the two spur calculators share.
bool SpurDisplayEnumeration(const SpurValues& g, TRMVariant& value, INT id);
// The dash for a value of reverse loading when the drive does not reverse.
bool SpurDisplayReverseOnly(const SpurValues& g, TRMVariant& value, INT id);
// The version, the material names and comments and every number, which both spur calculators
// keep alike.
void SpurSetValue(SpurValues& g, const TRMVariant& value, INT id);
TRMVariant SpurGetValue(const SpurValues& g, INT id);
// The warning of the report on surface-hardened teeth of a small module.
TrmStringW SpurHardeningWarning(const SpurValues& g, double module);
