// Sample specifications and styles for the fuzz targets, built through the library's own calls.
#include "bomsheetsamples.h"

#include "specification/flatbuffer.h"
#include "specification/specstyle.h"
#include "specification/specvalues.h"

namespace trm::fuzz {

namespace {

void AddRecord(CSpecification* specification, std::initializer_list<std::pair<INT, TRMVariant>> fields) {
    const INT id = specification->AddRecord(-1);
    for (const auto& [field, value] : fields)
        specification->GetRecord(id)->SetField(field, value);
}

void AddLeaderContent(CSpecification* specification) {
    SpcRecordContent content;
    content.LeaderId = TRMVariant(trmWorkID(3, 4));
    content.Text = u"1";
    content.SheetNumber = 2;
    content.SetZone(0, u"A3");
    SpcLeaderItem item;
    item.Position = 1;
    item.RecordId = 1;
    item.Label = u"1(2)";
    item.Name = u"Bolt M8";
    item.Pending = 1;
    content.Items.Add(item);
    specification->SetRecordContent(content);
}

}  // namespace

CSpecification* NewSpecification(INT type) {
    auto* specification = new CSpecification;
    TRM_FUZZ_CHECK(specification->CreateDefaultStyle(type) == 1);
    return specification;
}

ISpecificationStyle* NewStyle() { return NewSpcStyle(); }

ISpecificationStyle* SampleStyle(INT type) {
    ISpecificationStyle* style = NewSpcStyle();
    style->CreateDefault(type);
    style->SetName(u"Fuzz style");
    style->InsertColumn(99, -1, u"Coating", 9, 0);
    style->InsertPartition(99, -1, u"Kits", 1);
    const SpcExecution lettered{5, u'a'};
    style->InsertExecution(3, &lettered);
    return style;
}

CSpecification* SampleSpecification() {
    CSpecification* specification = NewSpecification(kSpcTypeGroupA);
    ISpecificationStyle* style = specification->GetStyle();
    style->InsertColumn(99, -1, u"Coating", 9, 0);
    style->InsertPartition(99, -1, u"Kits", 1);
    const SpcExecution lettered{5, u'a'};
    style->InsertExecution(3, &lettered);
    style->Release();
    TrmArray<double> sizes;
    sizes.Add(8);
    TrmArray<TrmStringW> words;
    words.Add(u"alpha");
    BYTE raw[3] = {1, 2, 3};
    TRMVariant blob;
    blob.SetUnknownData(raw, 3);
    AddRecord(specification, {{0, TRMVariant(3)}, {3, TRMVariant(1)}, {4, TRMVariant(u"АБВГ.123")}, {5, TRMVariant(u"Bolt #M8#")},
                              {6, TRMVariant(2.5)}, {9, TRMVariant(true)}, {1001, TRMVariant(u"Zn")}, {16, TRMVariant(sizes)},
                              {17, MakeLinkIdValue(0x100000005ull)}, {22, TRMVariant(words)}, {12, blob}});
    AddRecord(specification, {{0, TRMVariant(101)}, {18, TRMVariant(2)}, {999, TRMVariant(trmWorkID(7, 8))}});
    SpcTitleField field{u"Designation", u"Designation", u"Designation", u"АБВГ.000"};
    specification->SetTitleField(field);
    specification->SetDataBlock(u"Specification.bUpdateMass", "\1\0\0\0", 4);
    SpcLinkEntry entry;
    entry.ObjectId = TRMVariant(trmWorkID(1, 2));
    entry.RecordId = 1;
    specification->SetLinkEntry(entry);
    AddLeaderContent(specification);
    specification->SetOpenedByKey(MakePartitionKey(3, -1), true);
    specification->SetOpenedByName(u"Kits", true);
    specification->SetOwnerId(trmWorkID(9, 9, 4));
    return specification;
}

Bytes FlatSpecification(INT version) {
    FlatWriter w;
    w.PutInt(version);
    ISpecificationStyle* style = SampleStyle(kSpcTypeSimple);
    const TrmArray<BYTE> styleBytes = WriteStyleBuffer(style);
    style->Release();
    w.PutInt(styleBytes.GetSize());
    w.PutRaw(styleBytes.GetData(), styleBytes.GetSize());
    w.PutInt(2);
    for (const char16_t* text : {u"Developed", u"Ivanov", u"Unknown caption", u"x"})
        w.PutText(text);
    for (INT value : {2, 4, 2, 5})
        w.PutInt(value);
    BYTE name[20] = {9, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 'N', 'u', 't', 0};
    w.PutRaw(name, 20);
    w.PutInt(12);
    std::vector<BYTE> file(300, 0);
    PutLe32(file.data(), 5);
    PutLe32(file.data() + 4, 1);
    BYTE head[16] = {11, 0, 0, 0, 0, 0, 0, 0};
    PutLe32(head + 8, 300);
    w.PutRaw(head, 16);
    w.PutRaw(file.data(), 300);
    for (INT value : {6, 0, 1})
        w.PutInt(value);
    w.PutText(u"Specification.bUpdateMass");
    w.PutBytes("\1\0\0\0", 4);
    if (version >= 40) {
        w.PutInt(1);
        BYTE id[32] = {20, 0, 0, 0, 0, 0, 0, 0, 1};
        w.PutRaw(id, 32);
        w.PutInt(4);
    }
    if (version >= 41) {
        w.PutInt(-5);
        w.PutInt(6);
        BYTE id[16] = {1, 0, 0, 0, 0, 0, 0, 0, 77};
        w.PutRaw(id, 16);
    }
    return w.Bytes();
}

Bytes SaveToStream(CSpecification* specification) {
    TObjPtr<ITrmStream> stream = NewStream();
    TRM_FUZZ_CHECK(SUCCEEDED(specification->Save(stream)));
    return BytesOf(stream);
}

Bytes SaveToStream(ISpecificationStyle* style) {
    TObjPtr<ITrmStream> stream = NewStream();
    TRM_FUZZ_CHECK(SUCCEEDED(style->Save(stream)));
    return BytesOf(stream);
}

}  // namespace trm::fuzz
