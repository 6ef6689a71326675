// The armature step's changes of the route's parts: a catalogue element added as a part of a
// category, a part erased from the route, a part's own parameter dialog and the joint record of
// a joint of tubes. The shared catalogue in the platform database is written only while the
// catalogue-maintenance switch is on, so that cancelling the wizard or another route using the
// element never loses a part definition.
#include "fittings/fitcatalog.h"
#include "pipestartup.h"
#include "resource.h"
#include "routecmd.h"
#include "routedlgtools.h"
#include "route/routeobj.h"
#include "fittings/jointdlg.h"
#include "routepagearmature.h"
#include "routewiz.h"
#include "tmtyp/context.h"
#include "tmtyp/database.h"
#include "tmtyp/stream.h"
#include "utb/services.h"
#include "win/msgbox.h"

namespace {

// Set in the route header's state by EraseReference when the erased part was its category's
// default.
constexpr UINT kStateDefaultChanged = 0x2;

bool CatalogueMaintenance() {
    return TrmGetIntSwitch(u"TrmPipe", u"EnableSetFittingCode", 0) != 0;
}

// The pointer comes back empty without a platform context, so the result needs a test of its p
// member before it is used.
TObjPtr<ITmDatabase> PlatformDatabase() {
    TObjPtr<ITmDatabase> database;
    if (gpTmContext)
        database.Attach(gpTmContext->getDatabase());
    return database;
}

void ShowText(UINT id) {
    TrmStringW text;
    LoadResString(text, id);
    if (gpTmContext)
        gpTmContext->showMessage(text.GetString());
}

// Returns a pointer into the array itself, so changes through it reach the catalogue, and it must
// not be kept across a change of the array's size. The first category with the code wins; nullptr
// means there is none.
FittingCategory* CategoryOf(TrmArray<FittingCategory>& categories, INT code) {
    for (INT i = 0; i < categories.GetSize(); ++i)
        if (categories.GetAt(i).code == code)
            return &categories.ElementAt(i);
    return nullptr;
}

// The same category of every pipeline of that kind in the library-wide catalogue.
void ForCachedCategories(INT kind, INT code, void (*action)(FittingCategory&, const FittingReference&),
                         const FittingReference& reference) {
    if (!gConnectionTypes)
        return;
    // Several pipeline types can share one kind, so the loop does not stop at the first match.
    // Types of that kind without the category are passed over.
    for (INT t = 0; t < gConnectionTypes->GetSize(); ++t) {
        PipelineSettings& type = gConnectionTypes->ElementAt(t);
        FittingCategory* category = type.kind == kind ? CategoryOf(type.categories, code) : nullptr;
        if (category)
            action(*category, reference);
    }
}

void AppendReference(FittingCategory& category, const FittingReference& reference) {
    category.references.Add(reference);
}

void RemoveReference(FittingCategory& category, const FittingReference& reference) {
    // Running from the end keeps the indices still to be visited valid after RemoveAt, and every
    // entry with the same value goes, duplicates included. The reference passed in must not be an
    // element of this array, as the removal would shift or destroy it during the loop.
    for (INT j = category.references.GetSize() - 1; j >= 0; --j)
        if (category.references.GetAt(j).value == reference.value)
            category.references.RemoveAt(j);
}

FittingReference NewReference(IDBElement* element, INT code, double key) {
    FittingReference reference;
    element->getName(reference.name);
    element->getText(1, reference.secondText);
    element->getPicture(reference.previewImage);
    // The database id is the key by which PartChoices is searched and by which RemoveReference
    // later finds this entry in the other lists.
    reference.value = key;
    reference.categoryCode = code;
    reference.kind = kStatusExchange;
    reference.stamp = element->getStamp();
    return reference;
}

// A memory stream held by its only holder.
TmStreamHolder NewStream() {
    TmStreamHolder holder;
    ITrmStream* created = nullptr;
    if (trmCreateStream(&created, 0) >= 0 && created) {
        holder = created;
        // The holder has taken its own reference by the assignment, so the one from the creation
        // is given back here. Without this the stream would outlive its holder.
        created->Release();
    }
    return holder;
}

// Items of different kinds are unequal, and so are two items of a kind not listed here, which
// therefore count as changed each time. Numbers within 1e-4 are equal: 10 and 10.00005 match, 10
// and 10.001 do not.
bool IsEqualItem(const TmParamItem& a, const TmParamItem& b) {
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case kTmParamPoint: return a.point.isEqualTo(b.point, gPvTol);
    case kTmParamVector: return a.vector.isEqualTo(b.vector, gPvTol);
    case kTmParamNumber: return std::abs(a.number - b.number) <= 1e-4;
    case kTmParamText: return a.text == b.text;
    case kTmParamPointVector: return a.vector.isEqualTo(b.vector, gPvTol) && a.point.isEqualTo(b.point, gPvTol);
    default: return false;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Adding

void ArmaturePage::AddReference() {
    INT categoryIndex = -1, referenceIndex = -1;
    // Works on a category node only; a reference index of 0 or more means that a part is selected.
    if (!ItemIndices(selectedItem, categoryIndex, referenceIndex) || referenceIndex >= 0)
        return;
    TObjPtr<ITmDatabase> database = PlatformDatabase();
    if (!database.p)
        return;
    FittingCategory& category = Settings().categories.ElementAt(categoryIndex);
    TObjPtr<IDBElement> start, picked;
    // The browser opens at the category's first part, or without a starting element when the
    // category is empty.
    if (category.references.GetSize() > 0)
        start.Attach(database->getElement(0, category.references.GetAt(0).value, 0));
    picked.Attach(database->browseElements(start));
    if (!picked.p)
        return;
    double key = picked->getId();
    // The table covers the parts of the whole command, so an element already used in another
    // category is refused as well. The test has to come before the copying, because the copy gets
    // an id of its own and would not be found.
    if (command->PartChoices().IndexOf(key) >= 0) {
        ShowText(IDS_PS_REFERENCE_EXISTS);
        return;
    }
    if (CatalogueMaintenance() && !CopyIntoCatalogue(category, key))
        return;
    // Read by key again rather than taken from the picked element, since under catalogue
    // maintenance the key now names the copy.
    TObjPtr<IDBElement> element;
    element.Attach(database->getElement(0, key, 0));
    if (!element.p)
        return;
    const FittingReference reference = NewReference(element, category.code, key);
    // The new part goes into three lists: the route's settings, the command's catalogue entry and
    // the cached library types of the same kind. EraseFromCatalogue takes it out of the same
    // three, so a change to one method needs its counterpart in the other.
    category.references.Add(reference);
    if (PipelineSettings* entry = CatalogueEntry())
        if (FittingCategory* own = CategoryOf(entry->categories, category.code))
            own->references.Add(reference);
    ForCachedCategories(Settings().kind, category.code, AppendReference, reference);
    if (command->LoadPartChoice(key, category.code, true) >= 0)
        command->SelectCategoryDefault(category);
    SelectReference(categoryIndex, category.references.GetSize() - 1);
}

// Catalogue maintenance: the picked element is copied into the category's own table.
bool ArmaturePage::CopyIntoCatalogue(FittingCategory& category, double& key) {
    TObjPtr<ITmDatabase> database = PlatformDatabase();
    TObjPtr<IDBElement> source, copy;
    source.Attach(database->getElement(0, key, kDbLoadFull));
    copy.Attach(database->newElement());
    // The steps depend on each other: the copy is filled, put under the category's node and then
    // stored. The key changes only after all of them succeed, and on failure AddReference stops
    // before any list is touched.
    if (!source.p || !copy.p || FAILED(database->copyElement(copy, source, nullptr)) ||
        FAILED(database->setNodeId(copy, category.extra)) || FAILED(database->storeElement(copy)))
        return false;
    key = copy->getId();
    return true;
}

void ArmaturePage::SelectReference(INT categoryIndex, INT referenceIndex) {
    // The tree is rebuilt first, so item handles from before the call are no longer usable and the
    // nodes are searched by their data.
    FillTree();
    const HTREEITEM root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    // A category node carries 0xFFFF in the high word and its index in the low word; a part
    // carries the category index high and its own index low. Category 2 is 0xFFFF0002 and its part
    // 3 is 0x00020003.
    const HTREEITEM node = FindTreeItemByParam(tree, root, static_cast<LPARAM>((0xFFFFu << 16) | categoryIndex), 0);
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(node));
    const LPARAM data = static_cast<LPARAM>((static_cast<UINT>(categoryIndex) << 16) | static_cast<UINT>(referenceIndex));
    // With a reference index of -1 the category node itself is selected, as EraseReference asks
    // after a removal.
    const HTREEITEM item = referenceIndex >= 0 ? FindTreeItemByParam(tree, node, data, 1) : node;
    SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    if (previewOn)
        RefreshPreview();
}

// ---------------------------------------------------------------------------------------------
// Erasing

void ArmaturePage::EraseReference() {
    INT categoryIndex = -1, referenceIndex = -1;
    if (!ItemIndices(selectedItem, categoryIndex, referenceIndex) || referenceIndex < 0)
        return;
    FittingCategory& category = Settings().categories.ElementAt(categoryIndex);
    // The last part of a category cannot be erased. This also guarantees that element 0 exists
    // when a new default is chosen below.
    if (category.references.GetSize() == 1) {
        ShowText(IDS_PS_LAST_REFERENCE);
        return;
    }
    TrmStringW text, caption;
    LoadResString(text, IDS_PS_ARE_YOU_SURE);
    LoadResString(caption, ID_PS_ERASE_REFERENCE);
    const HWND master = GetParent(window);
    if (MessageBoxW(master, text.GetString(), caption.GetString(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    // Read before the erasing, because afterwards the index names the following part or nothing.
    const bool wasDefault = category.references.GetAt(referenceIndex).kind == kStatusDefault;
    EraseFromCatalogue(categoryIndex, referenceIndex);
    // The first remaining part inherits the default: with parts A, B and C and B as default,
    // erasing B makes A the default. The command's own catalogue entry gets the same change,
    // guarded by a size test because its list is a separate one.
    if (wasDefault) {
        category.references.ElementAt(0).kind = kStatusDefault;
        if (PipelineSettings* entry = CatalogueEntry())
            if (FittingCategory* own = CategoryOf(entry->categories, category.code); own && own->references.GetSize())
                own->references.ElementAt(0).kind = kStatusDefault;
        command->Route().GetHeader().state |= kStateDefaultChanged;
    }
    SelectReference(categoryIndex, -1);
}

// The part leaves the route, the command's catalogue and the library's cache; its database
// element goes only under catalogue maintenance.
void ArmaturePage::EraseFromCatalogue(INT categoryIndex, INT referenceIndex) {
    FittingCategory& category = Settings().categories.ElementAt(categoryIndex);
    // A copy, not a reference into the array: the entry is removed from the route below, while its
    // value is still needed for the choice table, the cache and the database.
    const FittingReference reference = category.references.GetAt(referenceIndex);
    if (PipelineSettings* entry = CatalogueEntry())
        if (FittingCategory* own = CategoryOf(entry->categories, category.code))
            RemoveReference(*own, reference);
    category.references.RemoveAt(referenceIndex);
    PartChoiceTable& choices = command->PartChoices();
    PartChoice choice;
    // The record is copied out first, so that its element id is still at hand once the entry under
    // its key has been removed.
    if (choices.GetAt(choices.IndexOf(reference.value), choice)) {
        choices.RemoveKey(choice.key);
        choices.RemoveKey(choice.elementId);
    }
    ForCachedCategories(Settings().kind, category.code, RemoveReference, reference);
    TObjPtr<ITmDatabase> database = PlatformDatabase();
    if (CatalogueMaintenance() && database.p)
        database->deleteElement(reference.value);
}

// ---------------------------------------------------------------------------------------------
// Editing

void ArmaturePage::EditParameters() {
    INT categoryIndex = -1, referenceIndex = -1;
    if (!ItemIndices(selectedItem, categoryIndex, referenceIndex) || referenceIndex < 0)
        return;
    FittingReference& reference = Settings().categories.ElementAt(categoryIndex).references.ElementAt(referenceIndex);
    // Joints of tubes have no part object with a dialog of its own; their parameters live as a
    // record in the reference's stream.
    if (reference.categoryCode == kCategoryTubeJoints) {
        EditJointReference(reference);
        return;
    }
    PartChoiceTable& choices = command->PartChoices();
    const INT index = choices.IndexOf(reference.value);
    PartChoice& choice = choices.m_entries.ElementAt(index < 0 ? 0 : index);
    TComQIPtr<ITmIfaceEB98CA4F> part(index < 0 ? nullptr : static_cast<IUnknown*>(choice.part.p));
    if (!part)
        return;
    // Both lists are copied by value before the dialog runs, since the part changes its own lists
    // in place and there would be nothing left to compare with.
    const TmParamList parametersBefore = part->parameters, stateBefore = part->stateList;
    if (FAILED(part->fireEvent(u"OnDialog", nullptr)))
        return;
    TmParamList changed;
    // The collected items serve only as a yes or no here. The state list is compared only when no
    // parameter has changed, and with no difference in either list nothing is saved.
    if (!CollectChangedParameters(part->parameters, changed, parametersBefore) &&
        !CollectChangedParameters(part->stateList, changed, stateBefore))
        return;
    // The choice's parameters are refreshed from the part before it is saved into the reference;
    // the page's list is refilled only after the saving has succeeded.
    part->getParameters(choice.parameters, 1);
    if (!SavePartInto(*part, reference))
        return;
    FillParameters();
}

// Returns 1 when the record was written, and 0 when the dialog was not confirmed or the stream
// could not be read or written.
INT ArmaturePage::EditJointReference(FittingReference& reference) {
    TubeJointDialog dialog;
    TubeJointParams& joint = dialog.Params();
    ULONGLONG size = 0;
    // A missing stream, one whose size cannot be read and one of length zero all count as a new
    // joint. Its type then comes from the reference's value, and the dialog's defaults are set
    // once the bounds are known.
    const bool empty = !reference.data || FAILED(reference.data->getSize(size)) || size == 0;
    if (empty) {
        joint.jointType = static_cast<INT>(reference.value);
    } else {
        // Reading must start at the beginning, wherever the last use of the stream left its
        // position.
        reference.data->seek(0, kTrmSeekStart);
        if (FAILED(TubeJointParams::ReadFromStream(joint, reference.data)))
            return 0;
    }
    const PipelineSettings& settings = Settings();
    SetJointBounds(joint, settings.GetMainSize(), settings.s, 100.0 * settings.GetMainSize(), 0.0);
    if (empty)
        dialog.SetJointDefaults();
    const HWND master = GetParent(window);
    // The dialog is given the main window as its parent, not the wizard, so the wizard is disabled
    // by hand. It is enabled again before the answer is looked at, so that no return leaves it
    // locked.
    EnableWindow(master, FALSE);
    const INT answer = dialog.Run(gpTmContext ? gpTmContext->getMainWindow() : nullptr, nullptr);
    EnableWindow(master, TRUE);
    if (answer != 1)
        return 0;
    if (!reference.data)
        reference.data = NewStream();
    // Emptied first, so that a shorter record leaves no tail of the former one.
    if (reference.data)
        reference.data->setSize(0);
    return SUCCEEDED(TubeJointParams::WriteToStream(joint, reference.data)) ? 1 : 0;
}

// Creates the reference's stream on first use and replaces its content with the part's saved form.
// False means that there was no stream or that the part failed to save.
bool SavePartInto(ITmIfaceEB98CA4F& part, FittingReference& reference) {
    if (!reference.data)
        reference.data = NewStream();
    if (!reference.data)
        return false;
    reference.data->setSize(0);
    return SUCCEEDED(part.Save(reference.data));
}

bool CollectChangedParameters(const TmParamList& current, TmParamList& out, const TmParamList& saved) {
    out.items.RemoveAll();
    TrmArray<bool> matched;
    // One flag for each saved item, so that items with equal names are paired in order. Saved A=1,
    // A=2 against current A=1, A=3 reports only the second A, with its current value 3.
    matched.SetSize(saved.items.GetSize());
    for (INT i = 0; i < matched.GetSize(); ++i)
        matched.ElementAt(i) = false;
    // Only items found by name in both lists can be reported; an item that was added or has
    // disappeared does not count as a change.
    for (INT i = 0; i < current.items.GetSize(); ++i) {
        const TmParamItem& item = current.items.GetData()[i];
        for (INT j = 0; j < saved.items.GetSize(); ++j) {
            if (matched.GetAt(j) || saved.items.GetAt(j).name != item.name)
                continue;
            matched.ElementAt(j) = true;
            if (!IsEqualItem(item, saved.items.GetAt(j)))
                out.items.Add(item);
            break;
        }
    }
    return out.items.GetSize() > 0;
}
