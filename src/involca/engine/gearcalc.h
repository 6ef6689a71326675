// The interface family of the gear calculators: ITmGearCalculator (over the platform's
// ITmCalculator, calccatalog.h) and one interface per calculator class, the catalogue row
// GearParamDef, the id categories and the status codes the family answers.
#pragma once

#include "tmtyp/calccatalog.h"
#include "tmtyp/objbase.h"
#include "tmtyp/values.h"
#include "trmtempl.h"
#include "utb/trmstring.h"
#include "win/types.h"

inline constexpr IID IID_ITmGearCalculator = trmMakeClassId(0x2, 0x000A);
inline constexpr CLSID CLSID_TmGearMaterialManager = trmMakeClassId(0x4, 0x000A);
inline constexpr CLSID CLSID_TmBevelGearCalc = trmMakeClassId(0x6, 0x000A);
inline constexpr CLSID CLSID_TmBevelGearGeom = trmMakeClassId(0x7, 0x000A);
inline constexpr CLSID CLSID_TmSpurGearCalc = trmMakeClassId(0x8, 0x000A);
inline constexpr CLSID CLSID_TmSpurGearTest = trmMakeClassId(0x9, 0x000A);

// Status codes of the family.
inline constexpr HRESULT TRM_E_NEWER_VERSION = static_cast<HRESULT>(0x8004BA10);
inline constexpr HRESULT TRM_E_NO_HELIX_ANGLE = static_cast<HRESULT>(0x8004BA18);
inline constexpr HRESULT TRM_E_TOOTH_SUM_CHANGE = static_cast<HRESULT>(0x8004BA19);
inline constexpr HRESULT TRM_E_TOOTH_SUM_KEPT = static_cast<HRESULT>(0x8004BA1A);
inline constexpr HRESULT TRM_E_SHIFT_SUM_KEPT = static_cast<HRESULT>(0x8004BA1B);
inline constexpr HRESULT TRM_E_NO_TOOTH_SUM = static_cast<HRESULT>(0x8004BA22);
// A spur pair no wheel maker could cut or run: its text names the value (gearmesh.h).
inline constexpr HRESULT TRM_E_CANNOT_MESH = static_cast<HRESULT>(0x8004BA30);
// A gear dialog's answer that sends its caller back one dialog.
inline constexpr INT kGearDialogBack = 0x4BA04;

inline constexpr double TRMCLC_UNDEFINED = -7777777.0;

// Categories of GetParamIds.
enum GearParamCategory : INT {
    kGearParamsStored = 1000,
    kGearParamsResults = 1001,
    kGearParamsInputs = 1002,
    kGearParamsResetOnRun = 1003,
};

// General rows of every catalogue.
enum GearGeneralParam : INT {
    kParamVersion = 1000,
    kParamName = 1001,
    kParamStringType = 1003,
    kParamComment = 1006,
    kParamParentId = 1010,
};

// One row of a calculator's static parameter catalogue.
struct GearParamDef {
    INT id;
    LPCWSTR key;
    INT description;
    INT symbol;
    INT partner;
};

class ITmGearCalculator : public ITmCalculator {
public:
    virtual HRESULT Calculate(INT fromId) = 0;
    // Appends the ids of the category; false (nothing added) for a category not answered.
    virtual bool GetParamIds(TrmArray<INT>& ids, INT category) = 0;
    virtual bool SetDisplayValue(const TRMVariant& value, INT id) = 0;
    virtual bool GetDisplayValue(TRMVariant& value, INT id) = 0;
    virtual bool GetSymbolImage(INT& image, INT id) = 0;
    virtual bool GetParamDescription(TrmStringW& text, INT id) = 0;
    virtual bool GetPairId(INT id, INT& partner) = 0;
    virtual HRESULT CheckParamChange(INT id, const TRMVariant& value, const TRMVariant& partnerValue) = 0;
    virtual bool GetErrorText(TrmStringW& text, HRESULT status) = 0;
    virtual bool CanRecalculateFrom(INT id) = 0;
    // The catalogue key of the id ("trm_N_K1"); null for an id the catalogue does not list.
    virtual LPCWSTR GetParamKey(INT id) = 0;
};

// One interface per calculator class; its id is the class id.
class ITmBevelGearCalc : public virtual ITmGearCalculator {};
class ITmBevelGearGeom : public virtual ITmGearCalculator {};
class ITmSpurGearCalc : public virtual ITmGearCalculator {};
class ITmSpurGearTest : public virtual ITmGearCalculator {};

// The class factories registered with the object manager.
HRESULT CreateBevelGearCalc(ITmObject** out);
HRESULT CreateBevelGearGeom(ITmObject** out);
HRESULT CreateSpurGearCalc(ITmObject** out);
HRESULT CreateSpurGearTest(ITmObject** out);
