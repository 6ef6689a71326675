// CTmBevelGearCalc: the design and strength check of a one-stage bevel pair with straight or
// circular teeth.
#pragma once

#include "gearcalculator.h"
#include "gearservices.h"

// The numeric values of a strength analysis by id (results 1 to 186, inputs 300 to 352); the
// ids 52, 57, 85 and 86 are stored at 51, 53, 83 and 84.
struct BevelCalcValues {
    static constexpr INT kCount = 355;
    double v[kCount];
    TrmStringW quality[2];
    TrmStringW comment[2];
    double version = 4.0;

    BevelCalcValues();
    static INT Slot(INT id);
    double& operator[](INT id) { return v[Slot(id)]; }
    double operator[](INT id) const { return v[Slot(id)]; }
    INT Int(INT id) const { return static_cast<INT>(v[Slot(id)]); }
    bool Flag(INT id) const { return v[Slot(id)] != 0; }
    GearMaterial Material(int gear) const;
    void SetMaterial(int gear, const GearMaterial& material);
};

// Runs the chain from the step labelled `fromId` (0: all of it).
void BevelStrengthChain(BevelCalcValues& g, INT fromId);

class CTmBevelGearCalc : public ITmBevelGearCalc, public CTmGearCalculator {
public:
    CTmBevelGearCalc();

    INT ShowInputDialog(HWND parent) override;
    const CLSID* getClassID() override { return &CLSID_TmBevelGearCalc; }

    HRESULT SetParam(const TRMVariant& value, INT id) override;
    HRESULT GetParam(TRMVariant& value, INT id) override;
    HRESULT RunCalculation(INT fromId) override;
    bool GetParamIds(TrmArray<INT>& ids, INT category) override;
    bool SetDisplayValue(const TRMVariant& value, INT id) override;
    bool CanRecalculateFrom(INT id) override;

    const BevelCalcValues& Values() const { return m_values; }

private:
    bool DisplayById(TRMVariant& value, INT id) const override;
    void AddReportValues(ITmReportDictionary& report) override;

    BevelCalcValues m_values;
};
