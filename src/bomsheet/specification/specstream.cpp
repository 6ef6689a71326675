// The persisted forms of a specification: the versioned stream (7.10, readable from 1) and the
// older flat buffer that streams of major version 1 wrap. A load reads into a staged
// specification and takes its content over only when the whole input was read, so that a
// refused or damaged input leaves the specification as it was.
#include <cstring>
#include <memory>

#include "bomsheetmodule.h"
#include "trmspecification/spcleader.h"
#include "flatbuffer.h"
#include "specvalues.h"
#include "streamio.h"
#include "stylestorage.h"
#include "titlefields.h"
#include "tmtyp/document.h"
#include "trmspecification/specification.h"
#include "trmtypes.h"

namespace {

// Save stamps every stream with this version. A new stored field goes at the end of what Save
// writes, raises the minor number and gets its own From test in Stream::Read, or streams already
// saved would be read out of step.
constexpr WORD kSpecMajor = 7;
constexpr WORD kSpecMinor = 10;
constexpr INT kFlatNewestVersion = 49;
constexpr INT kFileTextOffset = 268;

// Major and minor are compared each on its own: 7.10 passes a test for 5.4, but 6.0 would fail one
// for 5.1 because 0 < 1. The steps tested in Stream::Read (5.1 to 5.4, 6.5, 6.6, 7.7 to 7.10)
// therefore keep counting the minor upwards when the major changes, and a next version has to do
// the same.
bool From(WORD major, WORD minor, WORD wantMajor, WORD wantMinor) {
    return major >= wantMajor && minor >= wantMinor;
}

// Appends a copy of `value` that the list owns; the copy is freed if the list refuses it.
template <class T>
void AddOwned(TrmArray<T*>& list, const T& value) {
    auto copy = std::make_unique<T>(value);
    list.Add(copy.get());
    copy.release();
}

// A File value of older data: a raw block whose first two words are the link id and whose
// text 268 bytes in is the path.
void ConvertFileBlob(CRecord* record, const TRMVariant& blob) {
    const TrmArray<BYTE>& data = blob.UnknownData();
    const INT size = data.GetSize();
    TrmStringW path;
    // A block of 268 bytes or fewer has no text part; the File field is then still set, to an
    // empty path.
    if (size > kFileTextOffset) {
        const BYTE* text = data.GetData() + kFileTextOffset;
        // The search for the closing zero stays inside the block. With 300 bytes and no zero the
        // path is the last 32 bytes, and the copy below adds the zero that the string constructor
        // needs.
        const void* end = std::memchr(text, 0, static_cast<std::size_t>(size - kFileTextOffset));
        const INT length = end ? static_cast<INT>(static_cast<const BYTE*>(end) - text) : size - kFileTextOffset;
        std::vector<char> ansi(text, text + length);
        ansi.push_back(0);
        path = TrmStringW(ansi.data());
    }
    record->SetField(kSpcFieldFile, TRMVariant(path));
    // Blocks too short for both words leave the link id field unset.
    if (size >= 8) {
        // Going through UINT widens each word without its sign, so a low word with its top bit set
        // doesn't spill into the high half. The words 5 and 1 give 0x100000005.
        const ULONGLONG low = static_cast<UINT>(GetLe32(data.GetData()));
        const ULONGLONG high = static_cast<UINT>(GetLe32(data.GetData() + 4));
        record->SetField(kSpcFieldLinkId, MakeLinkIdValue(low | (high << 32)));
    }
}

}  // namespace

// Being nested in CSpecification, these helpers can reach its members directly. Load and
// LoadFromBuffer both use them in the same order: Seed, then a reader that works on the staged
// copy alone, then Adopt.
struct CSpecification::Stream {
    // What a load keeps or adds to: everything that is not dropped by the clearing.
    static void Seed(CSpecification& staged, CSpecification& from) {
        // Records, style, title fields and data blocks are not seeded, so the staged copy begins
        // with those of a new specification. The members below matter for older inputs: whatever
        // such an input doesn't hold comes back from Adopt with the value it had before the load.
        // Only m_behaviour isn't handed back, as the readers assign nothing to it.
        staged.m_behaviour = from.m_behaviour;
        staged.m_reserved1 = from.m_reserved1;
        staged.m_reserved2 = from.m_reserved2;
        staged.m_id = from.m_id;
        staged.m_ownerId = from.m_ownerId;
        staged.m_openedKeys = from.m_openedKeys;
        staged.m_openedNames = from.m_openedNames;
        staged.m_modified = from.m_modified;
        staged.m_editMode = from.m_editMode;
        staged.m_initialised = from.m_initialised;
        staged.m_reservedTexts = from.m_reservedTexts;
        // Both lists hold pointers they own, so the entries are copied one by one; sharing the
        // pointers would give each entry two owners.
        for (INT i = 0; i < from.m_linkEntries.GetSize(); ++i)
            AddOwned(staged.m_linkEntries, *from.m_linkEntries.ElementAt(i));
        for (INT i = 0; i < from.m_recordContents.GetSize(); ++i)
            AddOwned(staged.m_recordContents, *from.m_recordContents.ElementAt(i));
    }

    // Takes the staged content over in exchange for the old, which goes with `staged`. Only the
    // identifier is copied (first, so that a refusal there changes nothing); the rest is
    // exchanged without allocating.
    static void Adopt(CSpecification& to, CSpecification& staged) {
        // A member that a reader fills has to be listed here too, or its loaded value is lost with
        // the staged copy.
        to.m_id = staged.m_id;
        TrmSwap(to.m_style, staged.m_style);
        to.m_records.Swap(staged.m_records);
        to.m_recordsById.Swap(staged.m_recordsById);
        to.m_lastRecordId = staged.m_lastRecordId;
        // The records are other ones now, so what this flag marks as known no longer holds for
        // them.
        to.m_largestKnown = false;
        to.m_dataBlocks.Swap(staged.m_dataBlocks);
        to.m_titleFields.Swap(staged.m_titleFields);
        to.m_linkEntries.Swap(staged.m_linkEntries);
        to.m_recordContents.Swap(staged.m_recordContents);
        to.m_reserved1 = staged.m_reserved1;
        to.m_reserved2 = staged.m_reserved2;
        to.m_ownerId = staged.m_ownerId;
        to.m_openedKeys.Swap(staged.m_openedKeys);
        to.m_openedNames.Swap(staged.m_openedNames);
        to.m_modified = staged.m_modified;
        to.m_editMode = staged.m_editMode;
        to.m_initialised = staged.m_initialised;
        to.m_reservedTexts.Swap(staged.m_reservedTexts);
    }

    // The style lies in the outer stream as a nested stream. It is first taken out whole into a
    // stream of its own, so that whatever the style reads or leaves unread can't shift the place
    // where the title fields begin.
    static HRESULT ReadStyle(CSpecification& s, StreamReader& in) {
        TObjPtr<ITrmStream> copy;
        if (FAILED(trmCreateStream(&copy.p, 0)) || !copy)
            return E_NOINTERFACE;
        in.Nested(copy);
        if (!in.Ok())
            return in.Status();
        s.m_style = CreateStyleObject(BomsheetModule());
        if (!s.m_style)
            return kSpcNoStyle;
        return s.m_style->Load(copy);
    }

    // Each entry is a block with its own version, and that one decides here, not the version of
    // the whole stream. An entry of 1.0 holds only name and value, so key and caption are worked
    // out from the name.
    static void ReadTitleFields(CSpecification& s, StreamReader& in) {
        INT count = 0;
        in.Count(count);
        for (INT i = 0; i < count && in.Ok(); ++i) {
            WORD major = 0, minor = 0;
            SpcTitleField field;
            in.Begin(major, minor);
            in.String(field.Name);
            in.String(field.Value);
            if (From(major, minor, 1, 1)) {
                in.String(field.Key);
                in.String(field.Caption);
            } else {
                field.Key = TitleFieldNameFromCaption(field.Name.GetString());
                field.Caption = TitleFieldCaption(field.Key.GetString());
                // A name that the lookups don't know stands in for its own key and caption;
                // without this the test for empty texts below would drop the field.
                if (field.Key.IsEmpty())
                    field.Key = field.Name;
                if (field.Caption.IsEmpty())
                    field.Caption = field.Name;
            }
            in.End();
            // Tested after End, so that an entry cut short isn't stored half read.
            if (in.Ok() && !field.Key.IsEmpty() && !field.Caption.IsEmpty())
                s.SetTitleField(field);
        }
    }

    static void ReadRecords(CSpecification& s, StreamReader& in) {
        INT count = 0;
        in.Count(count);
        for (INT i = 0; i < count && in.Ok(); ++i) {
            INT id = -1, fields = 0;
            in.Begin();
            in.Int(id);
            in.Count(fields);
            // -1 stands for two cases, a read that failed and an id that AddRecord refused; either
            // ends the load. The record is then looked up by the id AddRecord returned rather than
            // by the stored one.
            const INT added = in.Ok() ? s.AddRecord(id) : -1;
            if (added == -1)
                return in.Fail(E_NOINTERFACE);
            CRecord* record = s.Find(added);
            TRMVariant value;
            for (INT f = 0; f < fields && in.Ok(); ++f) {
                INT field = 0;
                in.Int(field);
                in.Variant(value);
                // The same variant serves all the fields of a record, so after a failed read it
                // must not be stored under the next field.
                if (in.Ok())
                    record->SetField(field, value);
            }
            in.End();
        }
    }

    static void ReadDataBlocks(CSpecification& s, StreamReader& in) {
        INT count = 0;
        in.Count(count);
        for (INT i = 0; i < count && in.Ok(); ++i) {
            TrmStringW name;
            TrmArray<BYTE> bytes;
            in.Begin();
            in.String(name);
            in.Bytes(bytes);
            in.End();
            if (in.Ok())
                s.SetDataBlock(name, bytes.GetData(), bytes.GetSize());
        }
    }

    static void ReadLinkEntries(CSpecification& s, StreamReader& in) {
        INT count = 0;
        in.Count(count);
        // The seeded entries go before the stored ones are added: the stream's list replaces the
        // old one instead of extending it.
        s.RemoveAllLinkEntries();
        for (INT i = 0; i < count && in.Ok(); ++i) {
            SpcLinkEntry entry;
            in.Begin();
            in.Variant(entry.ObjectId);
            in.Int(entry.RecordId);
            in.End();
            if (in.Ok())
                AddOwned(s.m_linkEntries, entry);
        }
    }

    // Contents are written without a block of their own, so an entry has no version to test and
    // can't grow. That is why the sheet numbers, which came with 5.3, follow as a second run after
    // all the entries.
    static void ReadRecordContents(CSpecification& s, StreamReader& in, WORD major, WORD minor) {
        INT count = 0;
        in.Count(count);
        for (INT i = 0; i < count && in.Ok(); ++i) {
            SpcRecordContent content;
            INT zones = 0, items = 0;
            in.Variant(content.LeaderId);
            in.String(content.Text);
            in.Count(zones);
            for (INT z = 0; z < zones && in.Ok(); ++z) {
                INT item = 0;
                TrmStringW zone;
                in.Int(item);
                in.String(zone);
                content.SetZone(item, zone);
            }
            in.Count(items);
            for (INT k = 0; k < items && in.Ok(); ++k) {
                SpcLeaderItem item;
                in.Int(item.Position);
                in.Int(item.RecordId);
                in.Variant(item.ObjectId);
                in.String(item.Label);
                in.String(item.Name);
                in.Int(item.Shown);
                in.Int(item.Pending);
                content.Items.Add(item);
            }
            if (in.Ok())
                AddOwned(s.m_recordContents, content);
        }
        if (!From(major, minor, 5, 3) || count == 0)
            return;
        // The numbers are matched to the contents by place. This needs a list that was empty
        // before the first entry was added, which Read sees to, and one content per counted entry,
        // which holds as long as the reader is Ok; after a failed read the loop doesn't start.
        for (INT i = 0; i < count && in.Ok(); ++i)
            in.Int(s.m_recordContents.ElementAt(i)->SheetNumber);
    }

    // The block header has already been read by Load, which passes its version on; the End at the
    // bottom closes that block. The order of the reads must match the order of the writes in Save
    // step by step. After the style, the failures gather in the reader and are reported once, by
    // the last line.
    static HRESULT Read(CSpecification& s, ITrmStream* stream, WORD major, WORD minor) {
        StreamReader in(stream);
        if (HRESULT status = ReadStyle(s, in); FAILED(status))
            return status;
        ReadTitleFields(s, in);
        ReadRecords(s, in);
        ReadDataBlocks(s, in);
        ReadLinkEntries(s, in);
        in.Int(s.m_reserved1);
        in.Int(s.m_reserved2);
        in.Variant(s.m_id);
        // The owner's GUID is read only to get past it. m_ownerId is filled from the WorkID that
        // follows from 6.5 on, and an older stream leaves the seeded owner.
        if (From(major, minor, 5, 1)) {
            GUID owner;
            in.Guid(owner);
        }
        // Contents held before the load are dropped whatever the version: an older stream had
        // none, and its leaders are refreshed from the drawing instead.
        s.RemoveAllRecordContents();
        if (From(major, minor, 5, 2))
            ReadRecordContents(s, in, major, minor);
        // The stored keys and names join the seeded ones without doubles: keys 1, 2 held before
        // and 2, 3 in the stream leave 1, 2, 3.
        if (From(major, minor, 5, 4)) {
            INT count = 0;
            in.Count(count);
            for (INT i = 0; i < count && in.Ok(); ++i) {
                INT key = 0;
                in.Int(key);
                if (in.Ok())
                    s.m_openedKeys.AddUnique(key);
            }
            in.Count(count);
            for (INT i = 0; i < count && in.Ok(); ++i) {
                TrmStringW name;
                in.String(name);
                if (in.Ok())
                    s.m_openedNames.AddUnique(name);
            }
        }
        if (From(major, minor, 6, 5))
            in.WorkID(s.m_ownerId);
        if (From(major, minor, 6, 6))
            in.Byte(s.m_modified);
        if (From(major, minor, 7, 7))
            in.Int(s.m_editMode);
        // This byte has no member behind it. It must still be read, as Save writes a 1 in its
        // place and m_initialised comes right after it.
        if (From(major, minor, 7, 8)) {
            BYTE unused = 0;
            in.Byte(unused);
        }
        // Set before the test, so that a stream older than 7.9, which has no such byte, counts as
        // initialised whatever was seeded.
        s.m_initialised = 1;
        if (From(major, minor, 7, 9))
            in.Byte(s.m_initialised);
        if (From(major, minor, 7, 10)) {
            INT count = 0;
            in.Count(count);
            for (INT i = 0; i < count && in.Ok(); ++i) {
                TrmStringW text;
                in.String(text);
                if (in.Ok())
                    s.m_reservedTexts.Add(text);
            }
        }
        in.End();
        return in.Status();
    }

    // The stored style of the same name keeps the newer table export settings.
    static void RefreshTableExport(ISpecificationStyle* style) {
        TrmTraceA("Replace old export tableId for specification to new.", kTrmKindStatus, kTrmColourWarning, __FILE__, __LINE__);
        ISpecificationStyle* stored = LoadStyleByName(style->GetName(), BomsheetModule());
        if (!stored)
            return;
        // The buffer starts out with the bytes of default settings. If the stored style has no
        // such block, or a shorter one, the bytes it doesn't fill keep their defaults, and a
        // full-size block is set in every case.
        SpcTableExportSettings settings;
        BYTE bytes[SpcTableExportSettings::kSize];
        settings.ToBytes(bytes);
        stored->GetDataBlock(kSpcBlockTableExport, bytes, SpcTableExportSettings::kSize);
        style->SetDataBlock(kSpcBlockTableExport, bytes, SpcTableExportSettings::kSize);
        stored->Release();
    }

    // Gives 1 when the reader stands behind the style, 0 for a bad length, and otherwise the
    // style's own result below 1, which ReadFlat hands on to its caller.
    static INT ReadFlatStyle(CSpecification& s, FlatReader& in) {
        INT length = 0;
        // The length is checked against what is left before the style gets a bare pointer into the
        // buffer.
        if (!in.ReadInt(length) || length < 0 || length > in.Remaining())
            return 0;
        // No stored style: the newly created one stays as it is, and its table export settings
        // aren't refreshed either.
        if (length == 0)
            return 1;
        const INT result = s.m_style->LoadFromBuffer(in.Current(), length);
        if (result < 1)
            return result;
        RefreshTableExport(s.m_style);
        // The reader moves on by the stored length, not by what the style says it used, so the
        // next part starts at the right place in either case.
        return in.Skip(length) ? 1 : 0;
    }

    // ReadFlatValue works on a bare pointer and only reports how much it used; the reader is moved
    // here. A value that can't be read also fails the reader, which ends the loops that test Ok.
    static bool ReadFlatValueAt(FlatReader& in, TRMVariant& value) {
        INT consumed = 0;
        if (!in.Ok() || !ReadFlatValue(value, in.Current(), in.Remaining(), consumed))
            return in.Fail();
        return in.Skip(consumed);
    }

    // A positive result is the number of bytes read. 0 means a buffer cut short or damaged, -1 a
    // version above 49, -2 that no style could be made and -3 a record id that was refused;
    // results of the style below 1 come through unchanged. Callers need only test for more than 0.
    static INT ReadFlat(CSpecification& s, const BYTE* buffer, INT size) {
        FlatReader in(buffer, size);
        INT version = 0;
        if (!in.ReadInt(version))
            return 0;
        TrmStringW trace;
        trace.Format(u"SpecificationVersion %d", version);
        TrmTraceS(trace, kTrmKindStatus, kTrmColourWarning, __FILE__, __LINE__);
        if (version > kFlatNewestVersion)
            return -1;
        s.m_style = CreateStyleObject(BomsheetModule());
        if (!s.m_style)
            return -2;
        if (const INT style = ReadFlatStyle(s, in); style < 1)
            return style;
        // The counts are read without a test of their own: if one fails, the reader is no longer
        // Ok, the loops don't run, and the last line turns that into 0.
        INT count = 0;
        in.ReadInt(count);
        for (INT i = 0; i < count && in.Ok(); ++i) {
            SpcTitleField field;
            if (!in.ReadText(field.Name) || !in.ReadText(field.Value))
                break;
            field.Key = TitleFieldNameFromCaption(field.Name.GetString());
            field.Caption = TitleFieldCaption(field.Key.GetString());
            // There is no fallback to the name as in ReadTitleFields: a field whose name leads to
            // no key or no caption is left out.
            if (!field.Key.IsEmpty() && !field.Caption.IsEmpty())
                s.SetTitleField(field);
        }
        in.ReadInt(count);
        for (INT i = 0; i < count && in.Ok(); ++i) {
            INT id = -1, fields = 0;
            if (!in.ReadInt(id) || !in.ReadInt(fields))
                break;
            const INT added = s.AddRecord(id);
            if (added == -1)
                return -3;
            CRecord* record = s.Find(added);
            for (INT f = 0; f < fields && in.Ok(); ++f) {
                INT field = 0;
                TRMVariant value;
                if (!in.ReadInt(field) || !ReadFlatValueAt(in, value))
                    break;
                // Only a raw block in the File field takes the conversion; a File value of any
                // other type is stored as it is.
                if (field == kSpcFieldFile && value.GetType() == TRMVT_UNKNOWNDATA)
                    ConvertFileBlob(record, value);
                else
                    record->SetField(field, value);
            }
        }
        in.ReadInt(count);
        for (INT i = 0; i < count && in.Ok(); ++i) {
            TrmStringW name;
            TrmArray<BYTE> bytes;
            if (in.ReadText(name) && in.ReadBytes(bytes))
                s.SetDataBlock(name, bytes.GetData(), bytes.GetSize());
        }
        // Buffers before version 40 hold no link entries, so the seeded ones are kept; from 40 on
        // the stored list takes their place.
        if (version >= 40) {
            in.ReadInt(count);
            s.RemoveAllLinkEntries();
            for (INT i = 0; i < count && in.Ok(); ++i) {
                SpcLinkEntry entry;
                if (ReadFlatValueAt(in, entry.ObjectId) && in.ReadInt(entry.RecordId))
                    AddOwned(s.m_linkEntries, entry);
            }
        }
        if (version >= 41) {
            in.ReadInt(s.m_reserved1);
            in.ReadInt(s.m_reserved2);
            ReadFlatValueAt(in, s.m_id);
        }
        // The version number at least has been read by now, so a good load can't be mistaken for
        // the failure value 0.
        return in.Ok() ? in.Position() : 0;
    }

    // Records by id and data blocks by name: a load fills the maps in another order than they
    // were saved in, and an unchanged specification must save to the same bytes.
    static void WriteRecords(StreamWriter& out, CSpecification& from) {
        out.Int(from.GetRecordCount());
        for (const auto& [id, record] : TrmSortedEntries(from.m_records)) {
            out.Begin(1, 0);
            out.Int(*id);
            // ReadRecords reads exactly this many fields, so the count has to agree with what the
            // GetNextField loop below yields, starting from -1.
            out.Int((*record)->GetFieldCount());
            INT field = -1;
            TRMVariant value;
            while ((*record)->GetNextField(field, value)) {
                out.Int(field);
                out.Variant(value);
            }
            out.End();
        }
    }

    static void WriteDataBlocks(StreamWriter& out, const CSpecification& from) {
        out.Int(from.m_dataBlocks.GetCount());
        for (const auto& [name, block] : TrmSortedEntries(from.m_dataBlocks)) {
            out.Begin(1, 0);
            out.String(*name);
            out.Bytes(*block);
            out.End();
        }
    }
};

// Writes the parts in the order in which Stream::Read takes them back, always in the newest
// version. The style goes into a stream of its own first, so a missing style or a failed style
// save returns before anything has been written to the caller's stream.
HRESULT CSpecification::Save(ITrmStream* stream) {
    if (!m_style)
        return kSpcNoStyle;
    if (!stream)
        return E_POINTER;
    TObjPtr<ITrmStream> styleStream;
    if (FAILED(trmCreateStream(&styleStream.p, 0)) || !styleStream)
        return E_NOINTERFACE;
    if (HRESULT status = m_style->Save(styleStream); FAILED(status))
        return status;
    StreamWriter out(stream);
    out.Begin(kSpecMajor, kSpecMinor);
    out.Nested(styleStream);
    out.Int(m_titleFields.GetSize());
    for (INT i = 0; i < m_titleFields.GetSize(); ++i) {
        const SpcTitleField& field = m_titleFields.ElementAt(i);
        // Version 1.1 tells ReadTitleFields that key and caption follow and needn't be derived
        // from the name.
        out.Begin(1, 1);
        out.String(field.Name);
        out.String(field.Value);
        out.String(field.Key);
        out.String(field.Caption);
        out.End();
    }
    Stream::WriteRecords(out, *this);
    Stream::WriteDataBlocks(out, *this);
    out.Int(m_linkEntries.GetSize());
    for (INT i = 0; i < m_linkEntries.GetSize(); ++i) {
        out.Begin(1, 0);
        out.Variant(m_linkEntries.ElementAt(i)->ObjectId);
        out.Int(m_linkEntries.ElementAt(i)->RecordId);
        out.End();
    }
    out.Int(m_reserved1);
    out.Int(m_reserved2);
    out.Variant(m_id);
    // Fills the place that streams have had since 5.1; a load skips it and takes the owner from
    // the WorkID further down.
    out.Guid(m_ownerId.Guid());
    out.Int(m_recordContents.GetSize());
    for (INT i = 0; i < m_recordContents.GetSize(); ++i) {
        const SpcRecordContent& content = *m_recordContents.ElementAt(i);
        out.Variant(content.LeaderId);
        out.String(content.Text);
        out.Int(content.ZoneKeys.GetSize());
        for (INT z = 0; z < content.ZoneKeys.GetSize(); ++z) {
            out.Int(content.ZoneKeys.GetAt(z));
            out.String(content.ZoneTexts.GetAt(z));
        }
        out.Int(content.Items.GetSize());
        for (INT k = 0; k < content.Items.GetSize(); ++k) {
            const SpcLeaderItem& item = content.Items.ElementAt(k);
            out.Int(item.Position);
            out.Int(item.RecordId);
            out.Variant(item.ObjectId);
            out.String(item.Label);
            out.String(item.Name);
            out.Int(item.Shown);
            out.Int(item.Pending);
        }
    }
    // Written apart from the contents and in the same order, because the load gives them out by
    // index.
    for (INT i = 0; i < m_recordContents.GetSize(); ++i)
        out.Int(m_recordContents.ElementAt(i)->SheetNumber);
    out.Int(m_openedKeys.GetSize());
    for (INT i = 0; i < m_openedKeys.GetSize(); ++i)
        out.Int(m_openedKeys.GetAt(i));
    out.Int(m_openedNames.GetSize());
    for (INT i = 0; i < m_openedNames.GetSize(); ++i)
        out.String(m_openedNames.GetAt(i));
    out.WorkID(m_ownerId);
    out.Byte(m_modified);
    out.Int(m_editMode);
    // A fixed byte for the place that a load reads and drops.
    out.Byte(1);
    out.Byte(m_initialised);
    out.Int(m_reservedTexts.GetSize());
    for (INT i = 0; i < m_reservedTexts.GetSize(); ++i)
        out.String(m_reservedTexts.GetAt(i));
    out.End();
    // The writes above aren't tested one by one; the writer is asked once, at the end, whether
    // they went well.
    return out.Status();
}

// Reads the block header itself, since the major number decides which form follows: 1 wraps a flat
// buffer, 2 to 7 are read by Stream::Read, and anything above 7 is refused.
HRESULT CSpecification::Load(ITrmStream* stream, WORD* majorOut, WORD* minorOut) {
    if (!stream)
        return E_POINTER;
    WORD major = 0, minor = 0, reserved = 0;
    if (HRESULT status = stream->readBlockHeader(major, minor, reserved); FAILED(status))
        return status;
    // Handed out before the content is read, so the caller learns the version even when the load
    // is then refused or fails.
    if (majorOut)
        *majorOut = major;
    if (minorOut)
        *minorOut = minor;
    if (major == 1) {
        TrmArray<BYTE> bytes;
        HRESULT status = stream->readBytes(bytes);
        if (SUCCEEDED(status))
            status = stream->readBlockEnd();
        if (FAILED(status))
            return status;
        // A flat buffer that cannot be read is a failed load, not an empty specification.
        return LoadFromBuffer(bytes.GetData(), bytes.GetSize()) > 0 ? S_OK : E_FAIL;
    }
    // Only a larger major number is refused. A later minor such as 7.11 goes on and is read as far
    // as the fields known here.
    if (major > kSpecMajor)
        return kSpcNewerVersion;
    CSpecification staged;
    try {
        Stream::Seed(staged, *this);
        if (HRESULT status = Stream::Read(staged, stream, major, minor); FAILED(status))
            return status;
    } catch (HRESULT raised) {
        return raised;  // only the staged copy is lost; this specification is untouched
    }
    Stream::Adopt(*this, staged);
    // Streams such as 5.2 or 5.4 put the current document on this list; 7.10 doesn't, as its minor
    // is above 4. It happens after Adopt, so a failed load adds nothing.
    if (major >= 5 && minor >= 1 && minor <= 4 && gpTmDocManager) {
        if (ITmDocument* document = gpTmDocManager->getCurrentDocument())
            DocumentsWithLoadedLeaders().AddUnique(document->getId());
    }
    return S_OK;
}

// Returns what ReadFlat returns, and 0 when a call inside raised an HRESULT. The staged content is
// taken over only for a result above 0; in the other cases it goes away with the local copy.
INT CSpecification::LoadFromBuffer(const BYTE* buffer, INT size) {
    CSpecification staged;
    INT result;
    try {
        Stream::Seed(staged, *this);
        result = Stream::ReadFlat(staged, buffer, size);
    } catch (HRESULT) {
        return 0;
    }
    if (result > 0)
        Stream::Adopt(*this, staged);
    return result;
}
