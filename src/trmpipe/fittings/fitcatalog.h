// The fitting catalogue and its connection rules: per connection type (1-10) the fitting
// categories that the platform database offers, the default pipeline settings of a new route,
// the categories allowed, the succession chains of a joint and the settings the route wizard
// offers; the texts of types and categories and the part parameters named by type.
#pragma once

#include <3droute/routetypes.h>

// The folders of the catalogue in the platform database.
inline constexpr LPCWSTR kCatalogueFolder = u"TRM System";
inline constexpr LPCWSTR kCatalogueTable = u"Pipe_Route_Fittings_References";

// Connection types and the fitting categories with builders of their own.
inline constexpr INT kFirstConnectionType = 1;
inline constexpr INT kLastConnectionType = 10;
inline constexpr INT kWeldJoint = 4;
inline constexpr INT kCylinderThread = 9;
inline constexpr INT kLastFittingCategory = 41;
inline constexpr INT kCategoryPipes = 1;
inline constexpr INT kCategoryBends = 26;
inline constexpr INT kCategoryVirtual = 27;
inline constexpr INT kCategoryAssembledBend = 38;
inline constexpr INT kCategoryTubeJoints = 39;
inline constexpr INT kCategoryFlangeJoint = 40;
inline constexpr INT kCategoryCuttingIn = 41;

// The settings the route wizard offers for a connection type (ConnectionTypeFlags).
inline constexpr UINT kOfferDiameter = 0x1;
inline constexpr UINT kOfferRouteCaption = 0x10000;

// Fills `out` with the defaults, allowed categories, chains and settings flags of `type`;
// false for a type outside 1-10 (then only the kind, flags 0x10000 and the list {27}).
bool BuildConnectionRules(const FittingCatalogue& catalogue, INT type, PipelineSettings* out);
bool BuildAllowedCategories(const FittingCatalogue& catalogue, INT type, TrmArray<UINT>* out);
// The loose parts of a joint of the type (nipples, nuts, rings).
bool JointPartCategories(const FittingCatalogue& catalogue, INT type, TrmArray<INT>* out);
UINT ConnectionTypeFlags(const FittingCatalogue& catalogue, INT type);

// Whether the pipeline's environment, nipple shape or design admit the category.
bool IsCategoryAllowed(const FittingCatalogue& catalogue, const PipelineSettings& settings, INT category);
// The categories in front of and behind `category` along a joint; 0 where there is none.
bool GetNeighbourCategories(const FittingCatalogue& catalogue, const PipelineSettings& settings, INT category,
                            INT* before, INT* after);
bool IsNonScrewCategory(const FittingCatalogue& catalogue, const PipelineSettings& settings, INT category);

// Parameter names by connection type: the per-port diameter prefix of a fitting ("rDnE" + port
// number), the per-port wall prefix, and the diameter of a tube part. Empty where none.
void FittingDiameterParam(const FittingCatalogue& catalogue, TrmStringW& out, INT type);
void FittingWallParam(const FittingCatalogue& catalogue, TrmStringW& out, INT type);
void TubeDiameterParam(const FittingCatalogue& catalogue, TrmStringW& out, INT type);
// A flat flange or a pipe flange, by the part's type texts.
bool IsFlangeFitting(const FittingCatalogue& catalogue, const TmParamList& parameters);

// "Code = <caption>", or "Code" for a number without a caption.
void ConnectionTypeText(const FittingCatalogue& catalogue, TrmStringW& out, INT type);
void FittingCategoryText(const FittingCatalogue& catalogue, TrmStringW& out, INT category);
