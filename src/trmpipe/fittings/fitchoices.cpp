// Fitting part choices: every catalogue row of the route's fitting categories turned into a
// template part with the pipeline's sizes written into it and a flag whether it fits the
// pipeline's main size, cached per piping command and module-wide (trusted while the element
// keeps its change stamp); the default row of each category chosen among the fitting ones.
#include "fitcatalog.h"
#include "pipe/pipetools.h"
#include "pipestartup.h"
#include "routing/routecmd.h"

namespace {

using FitPart = trmCmdPiping::FitPart;

// Values of a row's kind, compared as whole numbers and not combined as bits; 0 is a plain row.
// ReadRow and AddTubeJoints set the same 1 for the first row of a category.
constexpr INT kMarkDefault = 1;
constexpr INT kMarkSecond = 2;
constexpr INT kMarkUnfit = 4;
constexpr double kAnyAngle = 360.0;
constexpr double kSizeTol = 1e-4;

FitPart PartOf(ITmObject* object) {
    return FitPart(static_cast<IUnknown*>(object));
}

// Writes the list to the part and reads it back, so that the caller sees the values the part
// really took and not the ones requested. With no part or a failed write, the list stays as it
// was.
bool ReadBack(const FitPart& part, TmParamList& list) {
    if (!part || FAILED(part->setParameters(list, 1)))
        return false;
    list.items.RemoveAll();
    return SUCCEEDED(part->getParameters(list, 1));
}

// The bend angles an element of category 26 offers: its table's "Ug" column, or any angle when
// only its part has an "Ug".
void ReadBendAngles(PartChoice& choice) {
    // The table must not be null here; LoadPartChoice checks that before it calls this.
    IDBTable* table = choice.table;
    const LONG column = table->getColumnIndex(u"Ug");
    if (column >= 0) {
        for (LONG row = 0; row < table->getRowCount(); ++row)
            choice.angles.AddUnique(table->getNumber(row, column));
        // A table with the column but no rows leaves the angles empty; the part's own "Ug" is not
        // consulted then.
        return;
    }
    TmParamItem angle;
    if (choice.parameters.Find(u"Ug", angle))
        choice.angles.Add(kAnyAngle);
}

bool HoldsCategory(const TrmArray<INT>& categories, INT category) {
    INT index = -1;
    return categories.Find(category, index);
}

}  // namespace

// Rebuilds the command's own choices, while the module-wide ones stay and spare unchanged elements
// a new part. The result counts the choices held, not the rows: a row whose element or part cannot
// be loaded adds none. Newly built choices count as unfit until CheckFittingCategories runs with
// update set.
INT trmCmdPiping::LoadPartChoices() {
    m_partChoices.Clear();
    const TrmArray<FittingCategory>& categories = m_route.GetPipelineSettings().categories;
    for (INT c = 0; c < categories.GetSize(); ++c) {
        const FittingCategory& category = categories.GetAt(c);
        if (category.code == kCategoryPipes)
            continue;
        for (INT r = 0; r < category.references.GetSize(); ++r) {
            const FittingReference& row = category.references.GetAt(r);
            LoadPartChoice(row.value, row.categoryCode, false);
        }
    }
    return m_partChoices.GetSize();
}

// A module-wide choice serves while its element still reports the stamp it was read with.
bool trmCmdPiping::AdoptCachedChoice(double key, INT category, INT& index) {
    const INT cached = gPartChoices ? gPartChoices->IndexOf(key) : -1;
    PartChoice choice;
    // Without a module-wide cache the index is -1, so the first test also keeps the null pointer
    // from being used.
    if (cached < 0 || !gPartChoices->GetAt(cached, choice))
        return false;
    TObjPtr<IDBElement> element;
    if (m_catalogue.database.p)
        element.Attach(m_catalogue.database->getElement(0, choice.elementId, 0));
    // With no database the element stays null, and the choice is discarded as if it were stale.
    // Returning false then makes LoadPartChoice build it anew.
    if (!element.p || element->getStamp() != choice.stamp) {
        gPartChoices->RemoveKey(choice.elementId);
        gPartChoices->RemoveKey(key);
        return false;
    }
    m_route.RestoreReferencePart(key, category, choice.part, choice.parameters);
    // The cached part may no longer be registered with the object manager, so it is appended only
    // when its work ID is not found there.
    if (choice.part && !gpTmObjManager->getObject(choice.part->getWorkID()))
        gpTmObjManager->appendObject(choice.part);
    index = m_partChoices.Add(choice);
    return true;
}

// Looks in the command's choices, then in the module-wide ones, and only then builds a part from
// the database. Returns the index in m_partChoices, or -1 when the element, its table or the part
// cannot be had. Failures are not cached, so a later call tries again. The check flag matters only
// for a newly built choice.
INT trmCmdPiping::LoadPartChoice(double key, INT category, bool check) {
    INT index = m_partChoices.IndexOf(key);
    if (index >= 0 || AdoptCachedChoice(key, category, index))
        return index;
    PartChoice choice;
    choice.key = key;
    if (m_catalogue.database.p)
        choice.element.Attach(m_catalogue.database->getElement(0, key, kDbLoadFull));
    if (!choice.element.p)
        return -1;
    choice.elementId = choice.element->getId();
    choice.stamp = choice.element->getStamp();
    choice.table.Attach(choice.element->getTable(0, 0, 0));
    FitPart part;
    if (!choice.table.p || FAILED(CreateParametricPart(choice.element, TmGePoint3d(), TmGeVector3d(1, 0, 0),
                                                       TmGeVector3d(0, 1, 0), nullptr, part, 0)))
        return -1;
    choice.part.Assign(part.p);
    m_route.RestoreReferencePart(key, category, choice.part, choice.parameters);
    choice.category = category;
    choice.fits = 0;
    // Both branches write the pipeline's parameters to the part; only the check also decides
    // whether it fits. The category must be set before this, because the check reads it from the
    // choice.
    if (check)
        CheckPartChoiceFit(choice);
    else
        ApplyPipelineParameters(part, choice.parameters, category, 1);
    if (category == kCategoryBends)
        ReadBendAngles(choice);
    index = m_partChoices.Add(choice);
    if (gPartChoices)
        gPartChoices->Add(choice);
    return index;
}

// A choice fits when one of its ports (any one) takes the pipeline's main size; a part without
// ports has a single size parameter.
bool trmCmdPiping::CheckPartChoiceFit(PartChoice& choice) {
    if (choice.category == kCategoryPipes)
        return true;
    const FitPart part = PartOf(choice.part);
    // Old values are cleared first, so the verdict rests on the pipeline's current settings when
    // the check is repeated after a size change.
    choice.parameters.items.RemoveAll();
    ApplyPipelineParameters(part, choice.parameters, choice.category, 1);
    const PipelineSettings& settings = m_route.GetPipelineSettings();
    const double main = settings.GetMainSize();
    choice.fits = 0;
    TmParamList& list = choice.parameters;
    TrmStringW prefix, wallPrefix, key, wallKey;
    if (IsPassThroughCategory(m_catalogue, choice.category)) {
        FittingDiameterParam(m_catalogue, prefix, settings.kind);
        FittingWallParam(m_catalogue, wallPrefix, settings.kind);
        const INT ports = FittingPortCount(m_catalogue, choice.category);
        // Requests the main size at every port before looking at the result. With the prefix
        // "rDnE" and two ports, this sets rDnE1 and rDnE2.
        for (INT k = 1; k <= ports; ++k) {
            key.Format(u"%s%d", prefix.GetString(), k);
            list.SetDouble(key, main);
        }
        ReadBack(part, list);
        for (INT k = 1; k <= ports && !choice.fits; ++k) {
            TmParamItem diameter, wall;
            key.Format(u"%s%d", prefix.GetString(), k);
            wallKey.Format(u"%s%d", wallPrefix.GetString(), k);
            if (!list.Find(key, diameter))
                continue;
            // For a weld joint the port's diameter and wall are judged together by SizeMatches.
            // Other types, and weld ports without a wall parameter, compare the diameter alone
            // with the main size.
            if (settings.kind == kWeldJoint && list.Find(wallKey, wall))
                choice.fits = SizeMatches(diameter.number, wall.number);
            else
                choice.fits = IsInRange(diameter.number, main, kSizeTol);
        }
        return choice.fits != 0;
    }
    TubeDiameterParam(m_catalogue, key, settings.kind);
    list.SetDouble(key, main);
    ReadBack(part, list);
    TmParamItem size;
    // A part that lacks the size parameter counts as fitting, since there is nothing to compare.
    choice.fits = !list.Find(key, size) || IsInRange(size.number, main, kSizeTol);
    return choice.fits != 0;
}

// Updates the marks of the category's rows and makes sure one fitting row is the default. For
// kinds 1, 0, 2 with the first row unfit, the result is 4, 1, 2: the second row is the first
// usable fallback. False means that no loaded row fits; pipes and categories that are not allowed
// return true untouched.
bool trmCmdPiping::SelectCategoryDefault(FittingCategory& category) {
    if (category.code == kCategoryPipes || !IsCategoryAllowed(m_catalogue, m_route.GetPipelineSettings(), category.code))
        return true;
    bool defaultSeen = false;
    FittingReference* fallback = nullptr;
    for (INT r = 0; r < category.references.GetSize(); ++r) {
        FittingReference& row = category.references.ElementAt(r);
        const PartChoice* choice = m_partChoices.Find(row.value);
        if (!choice)
            continue;
        if (!choice->fits) {
            row.kind = kMarkUnfit;
            continue;
        }
        // A row that fits again comes back as a plain one, even if it was the default before it
        // was marked unfit.
        if (row.kind == kMarkUnfit)
            row.kind = 0;
        if (row.kind == kMarkDefault) {
            // A second default of the category gives way to the first one that fits.
            if (defaultSeen)
                row.kind = 0;
            defaultSeen = true;
        }
        if ((row.kind == 0 || row.kind == kMarkSecond) && !fallback)
            fallback = &row;
    }
    if (defaultSeen)
        return true;
    if (!fallback)
        return false;
    fallback->kind = kMarkDefault;
    return true;
}

// Returns how many joint part categories are left without a fitting row. With update set, every
// loaded choice is first checked against the current main size; otherwise the earlier verdicts are
// used.
INT trmCmdPiping::CheckFittingCategories(bool update) {
    PipelineSettings& settings = m_route.GetPipelineSettings();
    TrmArray<INT> jointParts;
    JointPartCategories(m_catalogue, settings.kind, &jointParts);
    if (update)
        for (INT i = 0; i < m_partChoices.m_entries.GetSize(); ++i)
            CheckPartChoiceFit(m_partChoices.m_entries.ElementAt(i));
    INT missing = 0;
    for (INT c = 0; c < settings.categories.GetSize(); ++c) {
        FittingCategory& category = settings.categories.ElementAt(c);
        // The selection stands first in the condition so that it runs for every category and sets
        // its marks; the joint part test only decides whether a failure is counted.
        if (!SelectCategoryDefault(category) && HoldsCategory(jointParts, category.code))
            ++missing;
    }
    return missing;
}
