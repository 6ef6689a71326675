// The specification copied into the project's document tree: a specification node, a section
// per partition with records, a position per record and a document node per referred file.
#include <vector>

#include "bomsheetmodule.h"
#include "exporttitles.h"
#include "resource.h"
#include "specification/linkedfiles.h"
#include "specification/specvalues.h"
#include "tmtyp/kpx.h"
#include "tmtyp/objmanager.h"
#include "trmspecification/spcservices.h"
#include "trmspecification/specification.h"
#include "win/com.h"
#include "win/msgbox.h"
#include "win/window.h"

namespace {

// Finds the specification's tree node by its designation, or creates it, and refills it. Run first
// collects what later steps read: the title field names, the designation, the drawing path and
// then the column ids, so its order of calls matters. Partition and Position then walk down the
// specification, and each node they append becomes the parent of the next level. The work ends
// with store and commit; a result of 0 means that the export stopped before that.
constexpr UINT kMessageStyle = 0x30;
constexpr INT kFieldKindHidden = 3;
constexpr INT kFieldTypeFile = 11;
constexpr INT kDocumentNodeKind = 162;
constexpr INT kDocumentationPartition = 0;
// The question is asked in Russian whatever the user-interface language.
constexpr const char16_t* kOverwriteQuestion = u"Спецификация уже существует в дереве документов.\nПерезаписать?";

TrmStringW TitleValue(CSpecification& spec, LPCWSTR name) {
    SpcTitleField field;
    spec.GetTitleField(name, field);
    return field.Value;
}

// Empty text stands both for an empty field and for one that GetField cannot deliver; callers
// treat the two alike, as not filled in.
TrmStringW FieldText(IRecord* record, INT id) {
    TRMVariant value;
    if (!record->GetField(id, value))
        return TrmStringW();
    return value.GetType() == TRMVT_TEXT ? value.Text() : value.ToText();
}

TrmStringW GuidText(const GUID& id) {
    LPOLESTR text = nullptr;
    if (FAILED(StringFromCLSID(id, &text)) || !text)
        return TrmStringW();
    TrmStringW result(text);
    CoTaskMemFree(text);
    return result;
}

// Moves the start past each separator of either kind, so the last one wins: docs\old/a.pdf gives
// a.pdf. A path without separators comes back whole, and one that ends in a separator gives empty
// text.
TrmStringW FileNamePart(const TrmStringW& path) {
    const WCHAR* name = path.GetString();
    for (const WCHAR* c = name; *c; ++c) {
        if (*c == u'\\' || *c == u'/')
            name = c + 1;
    }
    return TrmStringW(name);
}

// The returned pointer is borrowed: the reference that QueryInterface adds is given back at once,
// and holder alone keeps the object alive. The caller must keep holder for as long as it uses the
// tree.
IKpxDocumentTree* CreateTree(TComPtr<ITmObject>& holder) {
    if (!gpTmObjManager)
        return nullptr;
    holder = gpTmObjManager->createObject(CLSID_KpxDocumentTree);
    IKpxDocumentTree* tree = nullptr;
    if (!holder || FAILED(holder->QueryInterface(IKpxDocumentTree::kIid, reinterpret_cast<void**>(&tree))) || !tree)
        return nullptr;
    tree->Release();  // the holder keeps the object
    return tree;
}

IKpxTreeNode* AppendNode(IKpxDocumentTree* tree, IKpxTreeNode* parent, LPCWSTR kind, LPCWSTR name) {
    IKpxTreeNode* node = tree->createNode(kind);
    if (!node)
        return nullptr;
    parent->appendChild(node);
    node->setName(name);
    return node;
}

// Serves one run: ChooseColumns appends to m_columns without clearing it, so a second Run on the
// same object would list the columns twice. The specification and the tree are borrowed and must
// outlive it.
class TreeExport {
public:
    TreeExport(CSpecification& spec, IKpxDocumentTree* tree) : m_spec(spec), m_tree(tree) {}
    INT Run();

private:
    IKpxTreeNode* SpecificationNode();
    void TitleFields(IKpxTreeNode* node);
    void ChooseColumns();
    void Partition(IKpxTreeNode* node, INT index);
    void Position(IKpxTreeNode* section, IRecord* record, INT partitionId);
    TrmStringW RecordFilePath(IRecord* record, INT partitionId);

    CSpecification& m_spec;
    IKpxDocumentTree* m_tree;
    TrmArray<TrmStringW> m_titleNames;
    TrmStringW m_designation, m_drawingPath;
    std::vector<INT> m_columns;
};

// Null tells Run to stop, either because no node could be created or because the user declined to
// overwrite. A new node gets an empty name here, as Run names new and found nodes alike.
IKpxTreeNode* TreeExport::SpecificationNode() {
    IKpxTreeNode* node = m_tree->findNode(m_designation);
    if (!node)
        return AppendNode(m_tree, m_tree->getRoot(), u"_SPECIFICATION_", u"");
    if (!node->isEmpty() && ShowSpcMessage(kOverwriteQuestion, MB_YESNO) != IDYES)
        return nullptr;
    // Partition only appends, so sections left from an earlier export would stay beside the new
    // ones.
    node->clearChildren();
    return node;
}

void TreeExport::TitleFields(IKpxTreeNode* node) {
    for (INT i = 0; i < m_titleNames.GetSize(); ++i) {
        const TrmStringW& name = m_titleNames.GetAt(i);
        // Run writes these two itself, as the node's name and its Designation attribute.
        if (name == u"DrawingName" || name == u"Designation")
            continue;
        // Needs both fields filled: the Add.text field only decides whether the attribute is
        // written, and the value comes from Add.subject.
        if (name == u"Add.text") {
            const TrmStringW subject = TitleValue(m_spec, u"Add.subject");
            if (!subject.IsEmpty() && !TitleValue(m_spec, u"Add.text").IsEmpty())
                node->setAttribute(u"Add.text", subject, 1);
            continue;
        }
        const TrmStringW value = TitleValue(m_spec, name);
        if (!value.IsEmpty())
            node->setAttribute(name, value, 1);
    }
}

// The columns a position carries as attributes: what the tree knows, apart from the fields
// that are the node itself (partition, name), hidden ones and files.
void TreeExport::ChooseColumns() {
    for (INT i = 0; i < m_spec.GetFieldCount(); ++i) {
        const INT id = m_spec.GetFieldId(i);
        if (m_spec.GetFieldKind(id) == kFieldKindHidden || m_spec.GetFieldType(id) == kFieldTypeFile)
            continue;
        if (id == kSpcFieldPartition || id == kSpcFieldName || id == kSpcFieldMaterial || id == kSpcFieldShowCount ||
            id == kSpcFieldFile)
            continue;
        if (m_tree->isAttributeKnown(m_spec.GetFieldKeyName(id)))
            m_columns.push_back(id);
    }
}

// The record's own file comes first, made absolute against the drawing path. Without one, a record
// flagged as the drawing gives the drawing's path, but only in the documentation partition. Empty
// text means that the position gets no document node.
TrmStringW TreeExport::RecordFilePath(IRecord* record, INT partitionId) {
    const TrmStringW file = FieldText(record, kSpcFieldFile);
    if (!file.IsEmpty())
        return MakeAbsolutePath(file, m_drawingPath);
    TRMVariant flags;
    if (partitionId == kDocumentationPartition && record->GetField(kSpcFieldFlags, flags) &&
        (flags.ToInt() & kSpcRecordIsDrawing))
        return m_drawingPath;
    return TrmStringW();
}

void TreeExport::Position(IKpxTreeNode* section, IRecord* record, INT partitionId) {
    const TrmStringW name = RemoveChar(FieldText(record, kSpcFieldName), u'#');
    const TrmStringW mark = FieldText(record, kSpcFieldMark);
    if (name.IsEmpty() && mark.IsEmpty())
        return;
    IKpxTreeNode* node = AppendNode(m_tree, section, u"_POSITION_", name);
    if (!node)
        return;
    // A mark equal to the specification's own designation is not looked up, as the position would
    // then refer to the node it is exported under.
    if (!mark.IsEmpty() && mark != m_designation) {
        if (IKpxTreeNode* referred = m_tree->findNode(mark))
            node->setAttribute(u"ObjReference", GuidText(referred->getIdentifier()), 0);
    }
    for (size_t k = 0; k < m_columns.size(); ++k) {
        TRMVariant value;
        if (!record->GetField(m_columns[k], value))
            continue;
        if (m_columns[k] == kSpcFieldPosition && value.ToInt() <= 0)
            continue;
        node->setAttribute(m_spec.GetFieldName(m_columns[k]), FieldText(record, m_columns[k]), 1);
        node->setOrder(static_cast<double>(k));
    }
    const TrmStringW path = RecordFilePath(record, partitionId);
    if (path.IsEmpty())
        return;
    if (IKpxTreeNode* document = AppendNode(m_tree, node, u"_DOCUMENT_", FileNamePart(path))) {
        document->setKind(kDocumentNodeKind);
        document->setAttribute(u"Path", path, 0);
    }
}

void TreeExport::Partition(IKpxTreeNode* node, INT index) {
    const INT partitionId = m_spec.GetPartitionId(index);
    SpcIdList ids;
    m_spec.QueryRecordIds(ids, 1, MakePartitionKey(partitionId, -1));
    if (ids.GetSize() == 0)
        return;
    IKpxTreeNode* section = AppendNode(m_tree, node, u"_SECTION_", m_spec.GetPartitionName(partitionId));
    if (!section)
        return;
    // The order follows the index in the partition list, not the partition id, and partitions
    // without records leave holes: with the second of three empty, the sections get 0 and 2.
    section->setOrder(static_cast<double>(index));
    for (INT i = 0; i < ids.GetSize(); ++i) {
        if (IRecord* record = m_spec.GetRecord(ids.GetAt(i)))
            Position(section, record, partitionId);
    }
}

INT TreeExport::Run() {
    if (m_tree->isBusy() != 0 || !m_spec.ChooseTitleFields(m_titleNames, false))
        return 0;
    const TrmStringW drawingName = TitleValue(m_spec, u"DrawingName");
    m_designation = TitleValue(m_spec, u"Designation");
    // The designation is the key SpecificationNode searches by, so without it the run stops before
    // it touches any node.
    if (m_designation.IsEmpty()) {
        ShowSpcMessage(LoadModuleString(IDS_DESIGNATION_NOT_FILLED), 0);
        return 0;
    }
    m_drawingPath = GetActiveDocumentPath();
    IKpxTreeNode* node = SpecificationNode();
    if (!node)
        return 0;
    // Set only after the overwrite question is answered; no path returns between here and the call
    // that restores the cursor.
    const HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    node->setAttribute(u"Path", m_drawingPath, 0);
    node->setAttribute(u"Designation", m_designation, 0);
    node->setName(RemoveChar(drawingName, u'#'));
    TitleFields(node);
    ChooseColumns();
    for (INT i = 0; i < m_spec.GetPartitionCount(); ++i)
        Partition(node, i);
    node->store();
    m_tree->commit();
    SetCursor(previous);
    ShowSpcMessage(LoadModuleString(IDS_EXPORT_SUCCEEDED), kMessageStyle);
    return 1;
}

}  // namespace

INT CSpecification::ExportToDocumentTree() {
    TComPtr<ITmObject> holder;
    IKpxDocumentTree* tree = CreateTree(holder);
    if (!tree)
        return 0;
    TreeExport run(*this, tree);
    return run.Run();
}
