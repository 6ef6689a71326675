// The built-in connection rules of the fitting catalogue: default settings, allowed categories,
// succession chains, loose joint parts and wizard settings per connection type; the
// admissibility and neighbours of a category; part parameter names and captions by number.
#include <initializer_list>

#include "fitcatalog.h"
#include "resource.h"
#include "route/routeobj.h"

namespace {

using IntList = std::initializer_list<INT>;

// The bodies a joint starts from, all of them and those of the types without a 135° angle.
constexpr INT kAllBodies[] = {6, 5, 4, 3, 2, 30, 29, 28};
// Leaves 5 out of kAllBodies and otherwise keeps its order. The order matters: chains are added
// body by body and ChainNeighbours stops at the first hit, so a part that follows several bodies
// reports 6, the first one.
constexpr INT kBodiesNo135[] = {6, 4, 3, 2, 30, 29, 28};

// Appends one chain and leaves those already there alone. Since lookups take the first chain that
// holds a category, the order of the calls decides which neighbours win.
void AddChain(PipelineSettings& settings, IntList chain) {
    ConnectionRange range;
    for (const INT category : chain)
        range.values.Add(static_cast<UINT>(category));
    settings.sizeRanges.Add(range);
}

// One chain per body: the body followed by `tail`.
template <size_t N>
void AddBodyChains(PipelineSettings& settings, const INT (&bodies)[N], IntList tail) {
    // Each body gets a chain of its own, so with tail {1, 7, 8} the first two are {6, 1, 7, 8} and
    // {5, 1, 7, 8}. Looking up 5 passes over the first and finds 1 after it in the second.
    for (const INT body : bodies) {
        ConnectionRange range;
        range.values.Add(static_cast<UINT>(body));
        for (const INT category : tail)
            range.values.Add(static_cast<UINT>(category));
        settings.sizeRanges.Add(range);
    }
}

// The tails keep two families apart: nipples 17 and 18 lead through 12 to 21, while 19 and 20 lead
// straight to 22. IsCategoryAllowed splits the same numbers by nipple shape, so a change here has
// to be matched there.
void AddInternalConeChains(PipelineSettings& settings) {
    for (const INT body : kAllBodies) {
        AddChain(settings, {body, 17, 12, 21});
        AddChain(settings, {body, 18, 12, 21});
        AddChain(settings, {body, 19, 22});
        AddChain(settings, {body, 20, 22});
    }
    // These short chains must follow the body chains. Looking up 17 then finds {6, 17, 12, 21}
    // first and gives 6 and 12; with the order reversed it would give nothing before and 1 after.
    for (const INT nipple : {17, 18, 19, 20})
        AddChain(settings, {nipple, 1});
}

void AddBallNippleChains(PipelineSettings& settings) {
    for (const INT body : kAllBodies) {
        AddChain(settings, {body, 37, 8});
        AddChain(settings, {body, 36, 8});
    }
    // Added last for the same reason: 37 and 36 take their neighbours from the body chains, while
    // 1, which occurs in no body chain of this type, finds 37 in front of it here.
    AddChain(settings, {37, 1});
    AddChain(settings, {36, 1});
}

// Only appends, so it relies on the fresh settings from BuildConnectionRules; a second call on the
// same object would double the chains. A type without a case gets just the closing chain.
void AddSuccessionChains(PipelineSettings& settings, INT type) {
    switch (type) {
    case 1: case 3:
        AddBodyChains(settings, kAllBodies, {1, 7, 8});
        break;
    case 2:
        AddInternalConeChains(settings);
        break;
    case 4:
        // 26 stands first, so it is what a lookup of 1 reports in front of it, whichever of these
        // bodies the joint really has.
        for (const INT body : {26, 38, 39, 40, 3, 2})
            AddChain(settings, {body, 1});
        break;
    case 5:
        // The chains through 31 come before the direct ones to 1, so a body reports 31 as its
        // successor, not 1.
        AddBodyChains(settings, kBodiesNo135, {31, 8});
        AddBodyChains(settings, kBodiesNo135, {1});
        break;
    case 6:
        AddBodyChains(settings, kBodiesNo135, {32, 12, 8});
        AddBodyChains(settings, kBodiesNo135, {1});
        break;
    case 7:
        AddBallNippleChains(settings);
        break;
    case 8:
        AddBodyChains(settings, kBodiesNo135, {34, 8});
        // 33 occurs only in this longer chain, so its neighbours are 35 and 8. For 8 the first
        // chain would say 34 whatever the design, which is why TakesNippleBefore handles that
        // category separately.
        AddBodyChains(settings, kBodiesNo135, {35, 33, 8});
        AddBodyChains(settings, kBodiesNo135, {1});
        break;
    case 9:
        AddBodyChains(settings, kAllBodies, {1});
        break;
    default:
        break;
    }
    // Added for every type and always last, so an earlier chain that holds either category takes
    // precedence.
    AddChain(settings, {kCategoryVirtual, kCategoryPipes});
}

// SetTypeDefaults fills this by position, so the order of the members is part of the table: {10,
// 1, 20, 20, 75, 1250} means l_min 75 and Lmax 1250. Swapping two members would still compile and
// shift the values silently.
struct TypeDefaults {
    double B, s, Rmin, Lmin, l_min, Lmax;
};

void SetDefaults(PipelineSettings& settings, const TypeDefaults& values) {
    settings.B = values.B;
    settings.s = values.s;
    settings.minBendRadius = values.Rmin;
    settings.minSegmentLength = values.Lmin;
    settings.l_min = values.l_min;
    settings.Lmax = values.Lmax;
    settings.Tube_Type = 1;
}

// The defaults a new route of the type starts from; type 10 keeps every value 0.
void SetTypeDefaults(PipelineSettings& settings, INT type) {
    // Each case writes only what differs from a freshly constructed PipelineSettings, so the
    // object has to be reset beforehand.
    switch (type) {
    case 1: case 3: SetDefaults(settings, {10, 1, 20, 20, 75, 1250}); break;
    case 2:
        SetDefaults(settings, {20, 1, 40, 40, 75, 1250});
        // With both values at 1 a new route starts with nipple 18, and IsCategoryAllowed then
        // leaves 18, 12 and 21 of the joint parts.
        settings.tubeInt3 = 1;  // environment
        settings.tubeInt4 = 1;  // nipple shape
        break;
    case 4: SetDefaults(settings, {10, 1, 20, 100, 100, 1250}); break;
    case 5:
        SetDefaults(settings, {10, 1, 20, 20, 450, 900});
        settings.tubeInt2 = 1;  // mounting
        settings.tubeInt5 = 2;  // group
        break;
    case 6: SetDefaults(settings, {10, 1, 20, 20, 100, 600}); settings.tubeInt5 = 2; break;
    case 7:
        SetDefaults(settings, {10, 1, 20, 20, 100, 600});
        // Selects nipple 36 in ChosenNipple and thereby rules out 37.
        settings.tubeInt3 = 1;
        settings.tubeInt5 = 2;
        break;
    case 8:
        SetDefaults(settings, {10, 1, 20, 20, 100, 600});
        settings.tubeInt5 = 2;
        // Selects nipple 34 in ChosenNipple; 33 and 35 are then refused.
        settings.tubeInt6 = 1;  // design
        break;
    case 9:
        SetDefaults(settings, {10, 2, 20, 20, 400, 1200});
        settings.Tube_Series = 2;
        settings.tubeInt6 = 1;
        break;
    default:
        break;
    }
}

// Appends without clearing, which lets BuildAllowedCategories put the virtual category in first.
// Emptying the array is up to the caller.
void Fill(TrmArray<UINT>* out, IntList values) {
    for (const INT value : values)
        out->Add(static_cast<UINT>(value));
}

void Fill(TrmArray<INT>* out, IntList values) {
    for (const INT value : values)
        out->Add(value);
}

bool IsOneOf(INT value, IntList values) {
    for (const INT candidate : values)
        if (candidate == value)
            return true;
    return false;
}

// The first chain holding the category gives its neighbours.
bool ChainNeighbours(const PipelineSettings& settings, INT category, INT* before, INT* after) {
    // Neighbours come from one chain only and are never combined across chains. For type 1,
    // category 7 is found in {6, 1, 7, 8} and yields 1 and 8.
    for (INT c = 0; c < settings.sizeRanges.GetSize(); ++c) {
        const TrmArray<UINT>& chain = settings.sizeRanges.GetAt(c).values;
        for (INT i = 0; i < chain.GetSize(); ++i) {
            if (static_cast<INT>(chain.GetAt(i)) != category)
                continue;
            // At either end of a chain the matching output is left untouched, so the caller must
            // have set both to 0 beforehand.
            if (i > 0)
                *before = static_cast<INT>(chain.GetAt(i - 1));
            if (i + 1 < chain.GetSize())
                *after = static_cast<INT>(chain.GetAt(i + 1));
            return true;
        }
    }
    return false;
}

// The nipple of an internal-cone joint chosen by environment and nipple shape; 0 for none.
INT InternalConeNipple(const PipelineSettings& settings) {
    // Environment 1 gives 18 or 20 and environment 2 gives 17 or 19, for shape 1 or 2. Each result
    // is a nipple that IsCategoryAllowed accepts for the same pair; the two tables must change
    // together.
    const INT environment = settings.tubeInt3, shape = settings.tubeInt4;
    if (environment == 1)
        return shape == 1 ? 18 : shape == 2 ? 20 : 0;
    if (environment == 2)
        return shape == 1 ? 17 : shape == 2 ? 19 : 0;
    return 0;
}

// The nipple the settings choose for kinds 2, 7 and 8; 0 for other kinds.
INT ChosenNipple(const PipelineSettings& settings) {
    // Any setting other than 1 or 2 yields 0, which callers pass on as no neighbour.
    switch (settings.kind) {
    case 2: return InternalConeNipple(settings);
    case 7: return settings.tubeInt3 == 1 ? 36 : settings.tubeInt3 == 2 ? 37 : 0;
    case 8: return settings.tubeInt6 == 1 ? 34 : settings.tubeInt6 == 2 ? 35 : 0;
    default: return 0;
    }
}

// The category whose nipple is the one in front of it: the tube, and for conic nipples the nut.
bool TakesNippleBefore(const PipelineSettings& settings, INT category) {
    return category == kCategoryPipes || (settings.kind == 8 && category == 8);
}

struct Caption {
    INT number;
    UINT stringId;
};

// Entries are found by number, not by position, so gaps and reordering do no harm.
constexpr Caption kTypeCaptions[] = {
    {1, IDS_CONNECTION_TYPE_1}, {2, IDS_CONNECTION_TYPE_2}, {3, IDS_CONNECTION_TYPE_3}, {4, IDS_CONNECTION_TYPE_4},
    {5, IDS_CONNECTION_TYPE_5}, {6, IDS_CONNECTION_TYPE_6}, {7, IDS_CONNECTION_TYPE_7}, {8, IDS_CONNECTION_TYPE_8},
    {9, IDS_CONNECTION_TYPE_9}, {10, IDS_CONNECTION_TYPE_10},
};

constexpr Caption kCategoryCaptions[] = {
    {1, IDS_FITTING_CATEGORY_1},   {2, IDS_FITTING_CATEGORY_2},   {3, IDS_FITTING_CATEGORY_3},
    {4, IDS_FITTING_CATEGORY_4},   {5, IDS_FITTING_CATEGORY_5},   {6, IDS_FITTING_CATEGORY_6},
    {7, IDS_FITTING_CATEGORY_7},   {8, IDS_FITTING_CATEGORY_8},   {9, IDS_FITTING_CATEGORY_9},
    {10, IDS_FITTING_CATEGORY_10}, {11, IDS_FITTING_CATEGORY_11}, {12, IDS_FITTING_CATEGORY_12},
    {13, IDS_FITTING_CATEGORY_13}, {14, IDS_FITTING_CATEGORY_14}, {15, IDS_FITTING_CATEGORY_15},
    {16, IDS_FITTING_CATEGORY_16}, {17, IDS_FITTING_CATEGORY_17}, {18, IDS_FITTING_CATEGORY_18},
    {19, IDS_FITTING_CATEGORY_19}, {20, IDS_FITTING_CATEGORY_20}, {21, IDS_FITTING_CATEGORY_21},
    {22, IDS_FITTING_CATEGORY_22}, {23, IDS_FITTING_CATEGORY_23}, {24, IDS_FITTING_CATEGORY_24},
    {25, IDS_FITTING_CATEGORY_25}, {26, IDS_FITTING_CATEGORY_26}, {27, IDS_FITTING_CATEGORY_27},
    {28, IDS_FITTING_CATEGORY_28}, {29, IDS_FITTING_CATEGORY_29}, {30, IDS_FITTING_CATEGORY_30},
    {31, IDS_FITTING_CATEGORY_31}, {32, IDS_FITTING_CATEGORY_32}, {33, IDS_FITTING_CATEGORY_33},
    {34, IDS_FITTING_CATEGORY_34}, {35, IDS_FITTING_CATEGORY_35}, {36, IDS_FITTING_CATEGORY_36},
    {37, IDS_FITTING_CATEGORY_37}, {39, IDS_FITTING_CATEGORY_39},
};

// A number without an entry leaves just the IDS_CODE text. The loop does not stop at a match, so a
// number listed twice would have both captions appended.
template <size_t N>
void CodeText(TrmStringW& out, const Caption (&captions)[N], INT number) {
    LoadResString(out, IDS_CODE);
    for (const Caption& caption : captions) {
        if (caption.number != number)
            continue;
        TrmStringW text;
        LoadResString(text, caption.stringId);
        out += u" = ";
        out += text;
    }
}

}  // namespace

// The reset comes first because the later steps append chains or set only some fields. For an
// unknown type the result is false, yet the output has already been overwritten: it holds the
// kind, the flags and the virtual category, but no defaults or chains.
bool BuildConnectionRules(const FittingCatalogue& catalogue, INT type, PipelineSettings* out) {
    *out = PipelineSettings();
    out->kind = type;
    out->typeFlags = static_cast<INT>(ConnectionTypeFlags(catalogue, type));
    if (!BuildAllowedCategories(catalogue, type, &out->allowedCategories))
        return false;
    SetTypeDefaults(*out, type);
    AddSuccessionChains(*out, type);
    return true;
}

// The virtual category is added before the type is examined, so it is present even when false is
// returned. Type 10 succeeds with nothing else. Nothing checks these lists against the succession
// chains; a part added to a chain needs adding here too.
bool BuildAllowedCategories(const FittingCatalogue&, INT type, TrmArray<UINT>* out) {
    out->RemoveAll();
    out->Add(kCategoryVirtual);
    switch (type) {
    case 1: case 3: Fill(out, {1, 2, 3, 4, 5, 6, 7, 8, 28, 29, 30}); return true;
    case 2: Fill(out, {1, 2, 3, 4, 5, 6, 17, 18, 19, 20, 21, 22, 12, 28, 29, 30}); return true;
    case 4: Fill(out, {1, 26, 25, 3, 38, 39, 40, 41}); return true;
    case 5: Fill(out, {1, 2, 3, 4, 6, 8, 31, 28, 29, 30}); return true;
    case 6: Fill(out, {1, 2, 3, 4, 6, 8, 32, 12, 28, 29, 30}); return true;
    case 7: Fill(out, {1, 2, 3, 4, 6, 8, 36, 37, 28, 29, 30}); return true;
    case 8: Fill(out, {1, 2, 3, 4, 6, 8, 33, 34, 35, 28, 29, 30}); return true;
    case 9: Fill(out, {1, 2, 3, 4, 5, 6, 28, 29, 30}); return true;
    case 10: return true;
    default: return false;
    }
}

// An empty list with true means a known type without loose parts, as for 4, 9 and 10; false means
// the type is unknown.
bool JointPartCategories(const FittingCatalogue&, INT type, TrmArray<INT>* out) {
    out->RemoveAll();
    switch (type) {
    case 1: case 3: Fill(out, {7, 8}); return true;
    case 2: Fill(out, {17, 18, 19, 20, 21, 22, 12}); return true;
    case 5: Fill(out, {8, 31}); return true;
    case 6: Fill(out, {8, 32, 12}); return true;
    case 7: Fill(out, {8, 36, 37}); return true;
    case 8: Fill(out, {8, 34, 35}); return true;
    case 4: case 9: case 10: return true;
    default: return false;
    }
}

UINT ConnectionTypeFlags(const FittingCatalogue&, INT type) {
    switch (type) {
    case 1: case 3: return 0x1004F;
    case 2: return 0x101CF;
    case 4: return 0x3026F;
    case 5: return 0x10C4F;
    case 6: return 0x1084F;
    case 7: return 0x108CF;
    case 8: return 0x1184F;
    case 9: return 0x1E04E;
    case 10: return 0x1000F;
    default: return kOfferRouteCaption;
    }
}

// Only rules out parts that contradict the chosen options. It does not consult allowedCategories,
// so a category foreign to the type also returns true.
bool IsCategoryAllowed(const FittingCatalogue&, const PipelineSettings& settings, INT category) {
    const INT environment = settings.tubeInt3, shape = settings.tubeInt4, design = settings.tubeInt6;
    switch (settings.kind) {
    case 2:
        if ((environment == 1 && IsOneOf(category, {17, 19})) || (environment == 2 && IsOneOf(category, {18, 20})))
            return false;
        // The shape test works on top of the environment test. Environment 1 with shape 2 loses 17
        // and 19 above and 12, 17, 18 and 21 here, which leaves 20 and 22. A value other than 1 or
        // 2 excludes nothing.
        return !((shape == 1 && IsOneOf(category, {19, 20, 22})) || (shape == 2 && IsOneOf(category, {12, 17, 18, 21})));
    case 7:
        return !((environment == 1 && category == 37) || (environment == 2 && category == 36));
    case 8:
        // 33 goes together with 35, because it appears only in the chain behind that nipple.
        return !((design == 1 && IsOneOf(category, {33, 35})) || (design == 2 && category == 34));
    default:
        return true;
    }
}

bool GetNeighbourCategories(const FittingCatalogue& catalogue, const PipelineSettings& settings, INT category,
                            INT* before, INT* after) {
    *before = 0;
    *after = 0;
    // For these kinds the options decide the nipple, so they are asked before the chains, which
    // would always return the first nipple listed. With kind 7 and tubeInt3 at 2, the tube gets 37
    // in front of it and 0 behind.
    if (IsOneOf(settings.kind, {2, 7, 8})) {
        // Only the side facing the nipple is filled. The answer is true even if the options choose
        // no nipple and both neighbours stay 0.
        if (IsPassThroughCategory(catalogue, category)) {
            *after = ChosenNipple(settings);
            return true;
        }
        if (TakesNippleBefore(settings, category)) {
            *before = ChosenNipple(settings);
            return true;
        }
    }
    return ChainNeighbours(settings, category, before, after);
}

bool IsNonScrewCategory(const FittingCatalogue&, const PipelineSettings&, INT category) {
    return !IsOneOf(category, {28, 29, 30});
}

void FittingDiameterParam(const FittingCatalogue&, TrmStringW& out, INT type) {
    // Every branch assigns the output, so a type without a diameter parameter clears whatever name
    // the caller passed in.
    if (IsOneOf(type, {1, 2, 3, 10}))
        out = u"rDnE";
    else if (type == 4)
        out = u"rdE";
    else if (IsOneOf(type, {5, 6, 7, 8}))
        out = u"Dtr";
    else
        out = type == kCylinderThread ? u"DN" : u"";
}

void FittingWallParam(const FittingCatalogue&, TrmStringW& out, INT type) {
    out = type == kWeldJoint ? u"rS" : u"";
}

void TubeDiameterParam(const FittingCatalogue&, TrmStringW& out, INT type) {
    if (type >= 1 && type <= 3)
        out = u"rDn";
    else
        out = type >= 4 && type <= kLastConnectionType ? u"Dtr" : u"";
}

// The results of Find are not used; an item whose name is still empty counts as not found. Either
// parameter is enough on its own, and the values are compared without regard to case.
bool IsFlangeFitting(const FittingCatalogue&, const TmParamList& parameters) {
    TmParamItem type, subType;
    parameters.Find(u"strTheType", type);
    parameters.Find(u"strTheSubType", subType);
    return (!type.name.IsEmpty() && type.text.EqualsNoCase(u"vaFlatFlange")) ||
           (!subType.name.IsEmpty() && subType.text.EqualsNoCase(u"vaPipeFlange"));
}

void ConnectionTypeText(const FittingCatalogue&, TrmStringW& out, INT type) {
    CodeText(out, kTypeCaptions, type);
}

void FittingCategoryText(const FittingCatalogue&, TrmStringW& out, INT category) {
    CodeText(out, kCategoryCaptions, category);
}
