// The fitting catalogue: reading the connection types and their fitting categories from the
// platform database (through the module-wide cache while the database is unchanged), and the
// built-in connection rules that go with each type.
#include "fitcatalog.h"

#include <cstdio>

#include "pipestartup.h"
#include "resource.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"

namespace {

// A folder name read as a decimal number; 0 for a name that is not one.
INT FolderNumber(ITmDbNode* node) {
    // Leading digits are enough for sscanf, so a folder named "26 bends" would give 26. Both
    // callers rely on the 0: ReadCategories drops numbers below 1, and Read passes the number on
    // to BuildConnectionRules, which refuses it.
    TrmStringW name;
    if (FAILED(node->getName(name)))
        return 0;
    INT number = 0;
    return std::sscanf(trm::ToUtf8(name.GetString()).c_str(), "%d", &number) == 1 ? number : 0;
}

bool Holds(const TrmArray<UINT>& list, INT value) {
    for (INT i = 0; i < list.GetSize(); ++i)
        if (static_cast<INT>(list.GetAt(i)) == value)
            return true;
    return false;
}

// Copies one database element into a catalogue row. The element id goes into value as the key for
// finding the element again, and the stamp is what CacheIsCurrent later compares. The first row of
// a folder starts as the category's default (kind 1), the others as plain rows (kind 0).
FittingReference ReadRow(IDBElement* element, INT category, bool first) {
    FittingReference row;
    element->getName(row.name);
    element->getText(1, row.secondText);
    row.categoryCode = category;
    row.value = element->getId();
    element->getPicture(row.previewImage);
    row.stamp = element->getStamp();
    row.kind = first ? 1 : 0;
    return row;
}

// The rows of one category folder; false when the database gives no element list.
bool ReadCategory(ITmDbNode* node, INT number, FittingCategory& category) {
    node->getCaption(category.name);
    category.code = number;
    category.extra = node->getId();
    TObjPtr<IDBElementList> list;
    list.Attach(node->getElements(u""));
    // Only a null list makes the caller drop the category. An empty list still returns true and
    // leaves a category without rows.
    if (!list.p)
        return false;
    for (LONG i = 0; i < list->getCount(); ++i) {
        TObjPtr<IDBElement> element;
        element.Attach(list->getAt(i));
        if (!element.p)
            ERRCONTINUE;
        category.references.Add(ReadRow(element, number, i == 0));
    }
    return true;
}

// The joints of tubes that a weld-joint route builds itself; they are in no database folder.
void AddTubeJoints(PipelineSettings& type) {
    // The order matters: a row's value is its position plus one, so the simple joint gets 1.0 and
    // the flaring joint 4.0. The loop bound below has to match the length of this array.
    static constexpr UINT kJoints[] = {IDS_SIMPLE_JOINT, IDS_JOINT_BUTT_STRAP, IDS_JOINT_INSERT, IDS_JOINT_FLARING};
    FittingCategory& joints = type.categories.ElementAt(type.categories.Add(FittingCategory()));
    LoadResString(joints.name, IDS_FITTING_CATEGORY_39);
    joints.code = kCategoryTubeJoints;
    for (INT i = 0; i < 4; ++i) {
        FittingReference row;
        LoadResString(row.name, kJoints[i]);
        row.categoryCode = kCategoryTubeJoints;
        row.value = i + 1.0;
        row.kind = i == 0 ? 1 : 0;
        joints.references.Add(row);
    }
}

// Adds the type's category folders in database order. BuildConnectionRules must have filled
// allowedCategories before this, as a folder is taken only when its number lies in 1 to 41 and is
// in that list.
void ReadCategories(ITmDbNode* typeNode, PipelineSettings& type) {
    for (LONG i = 0; i < typeNode->getChildCount(); ++i) {
        TObjPtr<ITmDbNode> node;
        node.Attach(typeNode->getChildAt(i));
        if (!node.p)
            ERRCONTINUE;
        const INT number = FolderNumber(node);
        if (number < 1 || number > kLastFittingCategory || !Holds(type.allowedCategories, number))
            continue;
        FittingCategory category;
        if (!ReadCategory(node, number, category))
            ERRCONTINUE;
        type.categories.Add(category);
    }
}

// True when every cached row is still in the database with the stamp it was read with.
bool CacheIsCurrent(IDBBrowser* database, const TrmArray<PipelineSettings>& cache) {
    // An empty cache never counts as current, so the first Read goes to the database.
    if (cache.GetSize() == 0)
        return false;
    for (INT t = 0; t < cache.GetSize(); ++t) {
        const TrmArray<FittingCategory>& categories = cache.GetAt(t).categories;
        for (INT c = 0; c < categories.GetSize(); ++c) {
            const TrmArray<FittingReference>& rows = categories.GetAt(c).references;
            for (INT r = 0; r < rows.GetSize(); ++r) {
                TObjPtr<IDBElement> element;
                element.Attach(database->getElement(0, rows.GetAt(r).value, 0));
                // A deleted element and a changed stamp are treated alike: one such row makes the
                // whole cache stale, and Read rebuilds every type.
                if (!element.p || element->getStamp() != rows.GetAt(r).stamp)
                    return false;
            }
        }
    }
    return true;
}

}  // namespace

FittingCatalogue::~FittingCatalogue() = default;

// Must succeed before Read, which needs the database pointer. Any database held from an earlier
// call is dropped first, so a failed Open leaves none behind.
HRESULT FittingCatalogue::Open() {
    database.Release();
    ITmDatabase* platformDatabase = gpTmContext ? gpTmContext->getDatabase() : nullptr;
    database = platformDatabase;
    // getDatabase hands over a reference of its own. Once the member holds the database, that
    // extra reference is given back here.
    if (platformDatabase)
        platformDatabase->Release();
    if (!database.p)
        ERRRET(E_FAIL);
    return S_OK;
}

HRESULT FittingCatalogue::Load(TrmArray<PipelineSettings>* target) {
    if (!target)
        ERRRET(E_INVALIDARG);
    if (const HRESULT opened = Open(); FAILED(opened))
        return opened;
    // The catalogue keeps pointing at the caller's array, which therefore has to outlive later
    // calls of Read. It is emptied only after Open has succeeded, so a failed Open leaves its
    // contents alone.
    entries = target;
    entries->RemoveAll();
    return Read();
}

// Fills entries from the module-wide cache or from the database. The database path appends without
// emptying the array first; Load does that beforehand.
HRESULT FittingCatalogue::Read() {
    if (!entries || !database.p)
        return E_FAIL;
    if (gConnectionTypes && CacheIsCurrent(database, *gConnectionTypes)) {
        *entries = *gConnectionTypes;
        return S_OK;
    }
    // The stale cache is emptied before the folders are opened, so an early failure below leaves
    // it empty and the next Read tries the database again.
    if (gConnectionTypes)
        gConnectionTypes->RemoveAll();
    TObjPtr<ITmDbNode> system;
    system.Attach(database->getFolder(kCatalogueFolder));
    if (!system.p)
        ERRRET(E_FAIL);
    TObjPtr<ITmDbNode> table;
    table.Attach(system->getChild(kCatalogueTable));
    if (!table.p) {
        TrmStringW pattern, text;
        LoadResString(pattern, IDS_NO_SPECIAL_FOLDER);
        text.Format(pattern, kCatalogueTable);
        gpTmContext->showMessage(text, 0);
        ERRRET(E_FAIL);
    }
    for (LONG i = 0; i < table->getChildCount(); ++i) {
        TObjPtr<ITmDbNode> node;
        node.Attach(table->getChildAt(i));
        if (!node.p)
            ERRCONTINUE;
        PipelineSettings type;
        // The rules come first because they set the kind and the allowed categories that the steps
        // below depend on. A folder numbered 4, for example, becomes the weld joint type and also
        // gets the tube joints after its database categories.
        if (!BuildConnectionRules(*this, FolderNumber(node), &type))
            continue;
        node->getCaption(type.name);
        type.tableValue = node->getId();
        ReadCategories(node, type);
        if (type.kind == kWeldJoint)
            AddTubeJoints(type);
        entries->Add(type);
    }
    // The cache is filled only after the whole table has been read, so it never holds a partial
    // list from a failed pass.
    if (gConnectionTypes)
        *gConnectionTypes = *entries;
    return S_OK;
}

// Collects, in row order, the values of the category's rows whose kind equals mark; a mark of 1
// gives the default rows. Returns false with an empty out both when the category is absent and
// when no row has that mark.
bool FittingCatalogue::CollectValues(const PipelineSettings& settings, INT category, INT mark,
                                     TrmArray<double>* out) const {
    // A hint shared by every catalogue: the category found last is tried first.
    static INT s_lastIndex = -1;
    out->RemoveAll();
    const TrmArray<FittingCategory>& categories = settings.categories;
    INT index = s_lastIndex;
    // The hint may come from other settings, so it is used only if it is in range and its code
    // matches. With codes 1, 26, 27 and a hint of 2, a request for 26 meets 27 there and falls
    // back to the search, which finds index 1.
    if (index < 0 || index >= categories.GetSize() || categories.ElementAt(index).code != category) {
        index = -1;
        for (INT i = 0; i < categories.GetSize() && index < 0; ++i)
            if (categories.ElementAt(i).code == category)
                index = i;
    }
    if (index < 0)
        return false;
    s_lastIndex = index;
    const TrmArray<FittingReference>& rows = categories.ElementAt(index).references;
    for (INT i = 0; i < rows.GetSize(); ++i)
        if (rows.ElementAt(i).kind == mark)
            out->Add(rows.ElementAt(i).value);
    return out->GetSize() > 0;
}
