/*
 * Typed values are written to streams, sought back to and read again, or checked as hex text,
 * where fromText and toText stand for the raw bytes. Values carry no type mark of their own apart
 * from variants, so reads must follow the order of the writes. Blocks start with a version and a
 * content length, which lets a reader skip unknown fields and keeps it from reading beyond the
 * block. The refused reads tried here leave the value and the position as they were. Armed faults
 * belong to the platform and reach whichever stream writes next, while logging can be switched for
 * new streams or for one stream.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tmgel/point3d.h"
#include "tmgel/vector3d.h"
#include "tmtyp/stream.h"
#include "trmtest/fixture.h"
#include "win/files.h"
#include "win/text.h"

namespace {

std::string Utf8(const TrmStringW& text) {
    return trm::ToUtf8(trm::View(text));
}

// Owns one reference to a stream.
class Stream {
public:
    Stream() { EXPECT_EQ(trmCreateStream(&m_stream, 0), S_OK); }
    // The reference is taken over without adding one, so the caller must not release the pointer
    // afterwards.
    explicit Stream(ITrmStream* adopted) : m_stream(adopted) {}
    // A copy would release the same reference a second time.
    Stream(const Stream&) = delete;
    ~Stream() {
        if (m_stream)
            m_stream->Release();
    }
    ITrmStream* operator->() const { return m_stream; }
    ITrmStream* get() const { return m_stream; }

    // The text covers the whole content from the first byte, wherever the position stands, and a
    // read can go on from the same place afterwards.
    std::string Text() const {
        TrmStringW text;
        m_stream->toText(text, 0);
        return Utf8(text);
    }

private:
    ITrmStream* m_stream = nullptr;
};

// The fields differ from one another, so swapped bytes or fields would make the comparison fail.
const GUID kGuid = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};

TrmArray<double> Reals(std::initializer_list<double> values) {
    TrmArray<double> array;
    for (double value : values)
        array.Add(value);
    return array;
}

using Streams = trm::test::PlatformTest;

TEST_F(Streams, EveryTypedValueRoundTrips) {
    Stream stream;
    trmWorkIDArray ids;
    ids.Add(trmWorkID(kGuid, 2));
    ids.Add(trmWorkID());
    TrmArray<TrmStringW> texts;
    texts.Add(TrmStringW(u"a"));
    texts.Add(TrmStringW(u"\u0416\u0436"));
    // A zero in the middle and a 255 at the end show that the bytes are carried by count and are
    // not cut at a terminator or changed by sign.
    const BYTE raw[] = {9, 0, 255};
    TRMVariant bytes;
    bytes.SetUnknownData(raw, 3);
    // The list starts with an empty variant and includes a number beyond 32 bits, arrays and raw
    // bytes, so the type stored with each value is tested as well as the value.
    const TRMVariant variants[] = {TRMVariant(), TRMVariant(-5), TRMVariant(0.25), TRMVariant(true), TRMVariant(u"text"),
                                   TRMVariant(trmWorkID(kGuid, 9)), TRMVariant(LONGLONG{-1} << 40),
                                   TRMVariant(UINT{0xFF0000}), TRMVariant(Reals({1.5, -2})), TRMVariant(texts), bytes};

    ASSERT_EQ(stream->writeInt(-7), S_OK);
    ASSERT_EQ(stream->writeUInt(0xFFFFFFFFu), S_OK);
    ASSERT_EQ(stream->writeInt64(-(LONGLONG{1} << 50)), S_OK);
    ASSERT_EQ(stream->writeDouble(-0.1), S_OK);
    ASSERT_EQ(stream->writeByte(200), S_OK);
    ASSERT_EQ(stream->writeString(TrmStringW(u"Route \u0422")), S_OK);
    ASSERT_EQ(stream->writeText(u"abc", -1), S_OK);
    // A count of -1 takes the text up to its terminator, while 2 takes just "ab" of "abcdef". Both
    // are stored in the form readString expects.
    ASSERT_EQ(stream->writeText(u"abcdef", 2), S_OK);
    ASSERT_EQ(stream->writeBytes(raw, 3), S_OK);
    ASSERT_EQ(stream->writeGuid(kGuid), S_OK);
    ASSERT_EQ(stream->writeWorkID(trmWorkID(kGuid, 4)), S_OK);
    // The extra argument writes the id without its index: 4 goes in and -1 comes back, whereas the
    // call before keeps the 4.
    ASSERT_EQ(stream->writeWorkID(trmWorkID(kGuid, 4), true), S_OK);
    ASSERT_EQ(stream->writeWorkIDArray(ids), S_OK);
    ASSERT_EQ(stream->writePoint(TmGePoint3d(1, 2, 3)), S_OK);
    ASSERT_EQ(stream->writeVector(TmGeVector3d(0, -1, 0.5)), S_OK);
    for (const TRMVariant& value : variants)
        ASSERT_EQ(stream->writeVariant(value), S_OK);

    ASSERT_EQ(stream->seek(0, -1), S_OK);
    INT i = 0;
    UINT u = 0;
    LONGLONG l = 0;
    double d = 0;
    BYTE b = 0;
    TrmStringW s;
    TrmArray<BYTE> data;
    GUID guid{};
    trmWorkID id;
    trmWorkIDArray readIds;
    TmGePoint3d point;
    TmGeVector3d vector;
    EXPECT_EQ(stream->readInt(i), S_OK);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(stream->readInt(u), S_OK);  // some readers take an int unsigned
    EXPECT_EQ(u, 0xFFFFFFFFu);
    EXPECT_EQ(stream->readInt64(l), S_OK);
    EXPECT_EQ(l, -(LONGLONG{1} << 50));
    EXPECT_EQ(stream->readDouble(d), S_OK);
    EXPECT_EQ(d, -0.1);
    EXPECT_EQ(stream->readByte(b), S_OK);
    EXPECT_EQ(b, 200);
    EXPECT_EQ(stream->readString(s), S_OK);
    EXPECT_EQ(s, TrmStringW(u"Route \u0422"));
    EXPECT_EQ(stream->readString(s), S_OK);
    EXPECT_EQ(Utf8(s), "abc");
    EXPECT_EQ(stream->readString(s), S_OK);
    EXPECT_EQ(Utf8(s), "ab");
    EXPECT_EQ(stream->readBytes(data), S_OK);
    ASSERT_EQ(data.GetSize(), 3);
    EXPECT_EQ(data.GetData()[2], 255);
    EXPECT_EQ(stream->readGuid(guid), S_OK);
    EXPECT_EQ(guid, kGuid);
    EXPECT_EQ(stream->readWorkID(id), S_OK);
    EXPECT_EQ(id.index, 4);
    EXPECT_EQ(stream->readWorkID(id), S_OK);
    EXPECT_EQ(id, trmWorkID(kGuid));
    EXPECT_EQ(id.index, -1);
    EXPECT_EQ(stream->readWorkIDArray(readIds), S_OK);
    ASSERT_EQ(readIds.GetSize(), 2);
    EXPECT_EQ(readIds.GetData()[0].index, 2);
    EXPECT_TRUE(readIds.GetData()[1].IsNull());
    EXPECT_EQ(stream->readPoint(point), S_OK);
    EXPECT_EQ(point, TmGePoint3d(1, 2, 3));
    EXPECT_EQ(stream->readVector(vector), S_OK);
    EXPECT_EQ(vector, TmGeVector3d(0, -1, 0.5));
    for (const TRMVariant& expected : variants) {
        // The variant starts with a value, so reading an empty one has to clear it rather than
        // leave it alone.
        TRMVariant value(u"old");
        EXPECT_EQ(stream->readVariant(value), S_OK);
        EXPECT_EQ(value.GetType(), expected.GetType());
        EXPECT_EQ(value, expected);
    }
    EXPECT_TRUE(stream->isEnd());
    // The end was reached exactly, so the reads consumed as many bytes as the writes produced, and
    // one more read has nothing to take.
    EXPECT_EQ(stream->readInt(i), STG_E_READFAULT);
}

TEST_F(Streams, EncodingIsLittleEndianFieldByField) {
    Stream stream;
    stream->writeVersion(1, 2);
    stream->writeInt(5);
    stream->writeString(TrmStringW(u"A"));
    // The content length is known only now and is filled into the header: 4 bytes for the int, 4
    // for the text's count and 2 for its one unit make 10, or 0A.
    stream->endWrite();
    // major, minor, content length 10, the int, the text's count and its unit.
    EXPECT_EQ(stream.Text(), "010002000A000000" "05000000" "01000000" "4100");
}

// A writer of version 1.3 whose block and inner block carry fields a 1.1 reader does not know.
void WriteNewerRecord(ITrmStream* stream) {
    stream->beginBlock(1, 3, 0);
    stream->writeInt(10);
    // The inner block sits between two fields of the outer one, so skipping its rest must land
    // exactly on the 20 that follows it.
    stream->beginBlock(2, 5, 0);
    stream->writeDouble(1.5);
    stream->writeString(TrmStringW(u"added in 2.5"));
    stream->endBlock();
    stream->writeInt(20);
    stream->writeVariant(TRMVariant(u"added in 1.3"));
    stream->endBlock();
    stream->writeInt(99);  // the next record
}

TEST_F(Streams, ClosingABlockSkipsFieldsOfLaterMinorVersions) {
    for (const bool bySeek : {true, false}) {
        SCOPED_TRACE(bySeek ? "seek(0, 3)" : "readBlockEnd");
        Stream stream;
        WriteNewerRecord(stream.get());
        stream->seek(0, -1);
        // The 7 is there to be overwritten: finding 0 afterwards proves that readBlockHeader fills
        // in the third value.
        WORD major = 0, minor = 0, reserved = 7;
        INT value = 0;
        double inner = 0;
        ASSERT_EQ(stream->readBlockHeader(major, minor, reserved), S_OK);
        EXPECT_EQ(major, 1);
        EXPECT_EQ(minor, 3);
        EXPECT_EQ(reserved, 0);
        EXPECT_EQ(stream->readInt(value), S_OK);
        EXPECT_EQ(value, 10);
        // readVersion opens a block as readBlockHeader does but does not hand out the reserved
        // value, so it too needs a matching close.
        ASSERT_EQ(stream->readVersion(major, minor), S_OK);
        EXPECT_EQ(stream->readDouble(inner), S_OK);
        EXPECT_EQ(inner, 1.5);
        // Just the double has been read, so the close has to jump over the text. Either way of
        // closing ends the innermost open block and leaves the outer one open.
        EXPECT_EQ(bySeek ? stream->seek(0, 3) : stream->readBlockEnd(), S_OK);
        EXPECT_EQ(stream->readInt(value), S_OK);
        EXPECT_EQ(value, 20);
        // The variant written for 1.3 is still unread in the outer block, so this is not its end.
        // The next close skips it and arrives at the 99.
        EXPECT_FALSE(stream->isEnd());
        EXPECT_EQ(bySeek ? stream->seek(0, 3) : stream->readBlockEnd(), S_OK);
        EXPECT_EQ(stream->readInt(value), S_OK);
        EXPECT_EQ(value, 99);
        EXPECT_TRUE(stream->isEnd());
    }
}

TEST_F(Streams, ReadsStopAtTheEndOfTheBlockBeingRead) {
    Stream stream;
    stream->beginBlock(1, 0);
    stream->writeByte(1);
    stream->endBlock();
    stream->writeInt(5);
    stream->seek(0, -1);
    WORD major, minor;
    BYTE flag = 0;
    INT value = 77;
    ASSERT_EQ(stream->readVersion(major, minor), S_OK);
    EXPECT_EQ(stream->readByte(flag), S_OK);
    // Inside a block, isEnd speaks of the block: its single byte is used up although four more
    // bytes follow in the stream.
    EXPECT_TRUE(stream->isEnd());
    // The int lies outside the block and must not be reachable from inside it. The 77 shows that
    // the variable is left alone.
    EXPECT_EQ(stream->readInt(value), STG_E_READFAULT);
    EXPECT_EQ(value, 77);
    EXPECT_EQ(stream->readBlockEnd(), S_OK);
    // One block was opened and has been closed, so there is nothing left to close, neither for
    // reading nor for writing. These refusals do not move the position, and the int after the
    // block can still be read.
    EXPECT_EQ(stream->readBlockEnd(), E_UNEXPECTED);
    EXPECT_EQ(stream->endBlock(), E_UNEXPECTED);
    EXPECT_EQ(stream->readInt(value), S_OK);
    // With no block open, seek(0, 3) goes to the end.
    stream->seek(0, -1);
    EXPECT_EQ(stream->seek(0, 3), S_OK);
    EXPECT_TRUE(stream->isEnd());
    // The block-closing origin takes no offset other than 0 here, so 1 is an invalid argument and
    // not a distance past the end.
    EXPECT_EQ(stream->seek(1, 3), E_INVALIDARG);
}

// Reads a record of every kind the way a loader does; the first failure ends it.
HRESULT ReadRecord(ITrmStream* stream) {
    WORD major, minor;
    INT count = 0;
    TrmStringW text;
    TRMVariant value;
    trmWorkID id;
    trmWorkIDArray ids;
    // The calls mirror the writes of the truncation test field by field, and each runs only if the
    // one before it succeeded. A change to either side has to be made in both.
    HRESULT status = stream->readVersion(major, minor);
    if (SUCCEEDED(status))
        status = stream->readInt(count);
    if (SUCCEEDED(status))
        status = stream->readString(text);
    if (SUCCEEDED(status))
        status = stream->readVariant(value);
    if (SUCCEEDED(status))
        status = stream->readWorkIDArray(ids);
    if (SUCCEEDED(status))
        status = stream->readWorkID(id);
    // Closing the block is part of loading: a record whose fields were read but whose block cannot
    // be closed counts as failed.
    if (SUCCEEDED(status))
        status = stream->seek(0, 3);
    return status;
}

TEST_F(Streams, TruncationAtEveryByteFailsCleanly) {
    Stream full;
    full->writeVersion(3, 1);
    full->writeInt(2);
    full->writeString(TrmStringW(u"name"));
    TrmArray<TrmStringW> texts;
    texts.Add(TrmStringW(u"xy"));
    full->writeVariant(TRMVariant(texts));
    trmWorkIDArray ids;
    ids.Add(trmWorkID(kGuid));
    full->writeWorkIDArray(ids);
    full->writeWorkID(trmWorkID(kGuid));
    full->endWrite();
    ULONGLONG size = 0;
    full->getSize(size);
    full->seek(0, -1);
    // The uncut record must load first, otherwise the failures below would prove nothing about the
    // cutting.
    ASSERT_EQ(ReadRecord(full.get()), S_OK);

    for (ULONGLONG length = 0; length < size; ++length) {
        SCOPED_TRACE(length);
        Stream cut;
        // A fresh copy is cut on each pass and the original stays whole. copyTo takes the full
        // content although the position of the original stands at its end.
        ASSERT_EQ(full->copyTo(cut.get()), S_OK);
        ASSERT_EQ(cut->setSize(length), S_OK);
        cut->seek(0, -1);
        // A cut within the first 8 bytes leaves an incomplete header, and a longer piece leaves a
        // header whose length reaches past the end. Neither may load.
        EXPECT_TRUE(FAILED(ReadRecord(cut.get())));
    }
}

TEST_F(Streams, MalformedDataIsRefusedAndNothingIsTaken) {
    Stream stream;
    // A block header claiming more content than the stream holds.
    ASSERT_EQ(stream->fromText(u"01000000FF00000001"), S_OK);
    WORD major = 9, minor = 9;
    EXPECT_EQ(stream->readVersion(major, minor), STG_E_INVALIDHEADER);
    EXPECT_EQ(major, 9);
    ULONGLONG position = 1;
    stream->getPosition(position);
    EXPECT_EQ(position, 0u);

    // A value of a type no writer produces.
    ASSERT_EQ(stream->fromText(u"0200000000000000"), S_OK);
    TRMVariant value(4);
    EXPECT_EQ(stream->readVariant(value), STG_E_INVALIDHEADER);
    EXPECT_EQ(value, TRMVariant(4));

    // A text count far beyond the data.
    ASSERT_EQ(stream->fromText(u"FFFFFF7F4100"), S_OK);
    TrmStringW text(u"kept");
    EXPECT_EQ(stream->readString(text), STG_E_READFAULT);
    EXPECT_EQ(Utf8(text), "kept");
    // The count itself had been readable, yet the position goes back in front of it, so a failed
    // text read takes nothing.
    stream->getPosition(position);
    EXPECT_EQ(position, 0u);
}

// A read through the platform's stream class, which callers holding it make without a virtual
// call, at the edges of what the stream holds: its status, the value, and the position after.
struct EdgeRead {
    const char16_t* content;
    LONGLONG start;      // where the read begins
    bool inBlock;        // the content is a block header, then the block of 1 byte, then more
    char kind;           // i int, d double, s text
    HRESULT status;
    // Values are compared as text so that one table can serve three types. A failed read shows the
    // starting value from ReadAtTheEdge.
    std::string value;   // the value read, or the one left as it was
    ULONGLONG position;
};

// The starting values 77, 7.5 and "kept" appear in the table as the results of refused reads, so
// both places must change together. std::to_string writes six decimals, hence "7.500000". A kind
// other than i and d is read as a text.
std::string ReadAtTheEdge(TrmMemStream& stream, char kind, HRESULT& status) {
    if (kind == 'i') {
        INT value = 77;
        status = stream.readInt(value);
        return std::to_string(value);
    }
    if (kind == 'd') {
        double value = 7.5;
        status = stream.readDouble(value);
        return std::to_string(value);
    }
    TrmStringW text(u"kept");
    status = stream.readString(text);
    return Utf8(text);
}

TEST_F(Streams, ThePlatformsStreamClassReadsWithinWhatItHolds) {
    // Some rows start at offset 1, where an int is not aligned. In the row with the count
    // FFFFFFFF, doubling the count to get bytes would overflow 32 bits, and the read must still
    // fail. In the last two rows the 8 header bytes put the position at 8, and one byte of block
    // is too little for an int or a count, even with four more bytes after it.
    const EdgeRead reads[] = {
        {u"", 0, false, 'i', STG_E_READFAULT, "77", 0},
        {u"05000000", 0, false, 'i', S_OK, "5", 4},
        {u"050000", 0, false, 'i', STG_E_READFAULT, "77", 0},
        {u"AA05000000", 1, false, 'i', S_OK, "5", 5},
        {u"000000000000F83F", 0, false, 'd', S_OK, "1.500000", 8},
        {u"0000000000F83F", 0, false, 'd', STG_E_READFAULT, "7.500000", 0},
        {u"00000000", 0, false, 's', S_OK, "", 4},
        {u"AA0200000041004200", 1, false, 's', S_OK, "AB", 9},
        {u"020000004100", 0, false, 's', STG_E_READFAULT, "kept", 0},
        {u"FFFFFFFF4100", 0, false, 's', STG_E_READFAULT, "kept", 0},
        {u"0100000001000000AA05000000", 0, true, 'i', STG_E_READFAULT, "77", 8},
        {u"0100000001000000AA05000000", 0, true, 's', STG_E_READFAULT, "kept", 8},
    };
    for (const EdgeRead& read : reads) {
        SCOPED_TRACE(Utf8(TrmStringW(read.content)) + " " + read.kind);
        Stream stream;
        ASSERT_EQ(stream->fromText(read.content), S_OK);
        // The class is recovered from the interface pointer without a new reference being released
        // here, so own is valid only as long as stream lives.
        TrmMemStream* own = TrmMemStream::Of(stream.get());
        ASSERT_NE(own, nullptr);
        ASSERT_EQ(own->seek(read.start, kTrmSeekStart), S_OK);
        WORD major = 0, minor = 0;
        if (read.inBlock) {
            // Reading the version opens the block, which narrows what the read under test may
            // touch.
            ASSERT_EQ(own->readVersion(major, minor), S_OK);
        }
        HRESULT status = S_OK;
        EXPECT_EQ(ReadAtTheEdge(*own, read.kind, status), read.value);
        EXPECT_EQ(status, read.status);
        ULONGLONG position = 0;
        own->getPosition(position);
        EXPECT_EQ(position, read.position);
    }
    // A null interface gives null back, so callers can pass on what they have without a test of
    // their own.
    EXPECT_EQ(TrmMemStream::Of(nullptr), nullptr);
}

TEST_F(Streams, TextRenderingRoundTripsAndRefusesOtherText) {
    Stream source;
    WriteNewerRecord(source.get());
    const std::string text = source.Text();
    Stream copy;
    // fromText replaces the content and puts the position at 0, ready for reading, as the check
    // below confirms.
    ASSERT_EQ(copy->fromText(trm::FromUtf8(text).c_str()), S_OK);
    EXPECT_EQ(copy.Text(), text);
    ULONGLONG position = 1;
    copy->getPosition(position);
    EXPECT_EQ(position, 0u);

    // The three texts fail for different reasons: an odd number of digits, a character that is no
    // hex digit, and a prefix in front of the digits.
    for (const char16_t* bad : {u"ABC", u"0G", u"TMSTREAM:00"})
        EXPECT_EQ(copy->fromText(bad), E_INVALIDARG);
    EXPECT_EQ(copy->fromText(nullptr), E_INVALIDARG);
    // The refused texts and the null left the earlier content in place. An empty text is valid, in
    // contrast, and empties the stream.
    EXPECT_EQ(copy.Text(), text);
    EXPECT_EQ(copy->fromText(u""), S_OK);
    EXPECT_TRUE(copy->isEmpty());
}

TEST_F(Streams, CopiesOfContentAreIndependentSharedReferencesAreNot) {
    Stream source;
    source->writeInt(1);
    Stream copy;
    copy->writeInt(5);
    // The stream is filled and emptied first, so the copy goes into one that has been used before,
    // and no trace of the 5 may remain.
    ASSERT_EQ(copy->setSize(0), S_OK);
    ASSERT_EQ(source->copyTo(copy.get()), S_OK);
    // The source is changed after the copy was taken, which must not show in the copy.
    source->writeInt(2);
    EXPECT_EQ(copy.Text(), "01000000");

    ITrmStream* shared = nullptr;
    ASSERT_EQ(source->QueryInterface(IID_ITrmStream, reinterpret_cast<void**>(&shared)), S_OK);
    // QueryInterface has added a reference, which the wrapper now owns and releases.
    Stream reference(shared);
    EXPECT_EQ(reference.get(), source.get());
    // Both pointers name one stream with one position, so the 3 lands behind the 2 written through
    // the other pointer.
    reference->writeInt(3);
    EXPECT_EQ(source.Text(), "010000000200000003000000");

    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(source->QueryInterface(IID_IUnknown, &other), S_OK);
    // The successful query added a reference, which must be given back here.
    static_cast<IUnknown*>(other)->Release();
    EXPECT_EQ(source->QueryInterface(trmMakeClassId(0xD, 1), &other), E_NOINTERFACE);
    // The pointer still held the earlier result before the failing query, so the null was set by
    // that call.
    EXPECT_EQ(other, nullptr);
}

TEST_F(Streams, NestedStreamsCarryTheirWholeContent) {
    Stream inner;
    inner->writeInt(42);
    inner->seek(0, -1);  // the position does not matter
    Stream outer;
    // A nested stream is stored as its byte count and its bytes. A null stream is stored as a
    // count of 0, so it reads back as an empty one.
    ASSERT_EQ(outer->writeStream(inner.get()), S_OK);
    ASSERT_EQ(outer->writeStream(nullptr), S_OK);
    // The stream is written into itself: what gets nested is the content before this call, 4 + 4 +
    // 4 = 12 bytes, and not the count being added.
    ASSERT_EQ(outer->writeStream(outer.get()), S_OK);
    outer->seek(0, -1);

    Stream target;
    target->writeInt(7);
    // The target held a 7, which is replaced and not appended to, so reading can start at the
    // nested content's first byte.
    ASSERT_EQ(outer->readStream(target.get()), S_OK);
    EXPECT_EQ(target.Text(), "2A000000");
    INT value = 0;
    EXPECT_EQ(target->readInt(value), S_OK);  // rewound
    EXPECT_EQ(value, 42);
    ASSERT_EQ(outer->readStream(target.get()), S_OK);
    EXPECT_TRUE(target->isEmpty());
    ASSERT_EQ(outer->readStream(target.get()), S_OK);
    // These are the 12 bytes the outer stream held when it was nested: a count of 4, the 42, and
    // the count of 0 for the null stream.
    EXPECT_EQ(target.Text(), "040000002A00000000000000");
    EXPECT_EQ(outer->readStream(nullptr), E_POINTER);
}

TEST_F(Streams, SeekAndSize) {
    Stream stream;
    EXPECT_TRUE(stream->isEmpty());
    EXPECT_TRUE(stream->isEnd());
    stream->writeInt(1);
    stream->writeInt(2);
    EXPECT_FALSE(stream->isEmpty());
    INT value = 0;
    // Origin 2 counts from the end, so 8 - 4 = 4 reaches the second int. Origin 1 counts from the
    // current position, so after that read 8 - 8 = 0 returns to the first.
    EXPECT_EQ(stream->seek(-4, 2), S_OK);
    EXPECT_EQ(stream->readInt(value), S_OK);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(stream->seek(-8, 1), S_OK);
    EXPECT_EQ(stream->readInt(value), S_OK);
    EXPECT_EQ(value, 1);
    // The stream holds 8 bytes, so 9 lies outside. Position 8 itself is allowed, as that is where
    // the writes left off. An offset before the start and an unknown origin are refused in the
    // same way.
    EXPECT_EQ(stream->seek(9, -1), E_INVALIDARG);
    EXPECT_EQ(stream->seek(-1, -1), E_INVALIDARG);
    EXPECT_EQ(stream->seek(0, 5), E_INVALIDARG);
    // Writing in the middle overwrites; truncation keeps the position inside.
    stream->seek(0, 0);
    stream->writeInt(9);
    EXPECT_EQ(stream.Text(), "0900000002000000");
    // The position stood at 4 after the write, which no longer exists in a stream of 2 bytes, so
    // it moves to the new end.
    EXPECT_EQ(stream->setSize(2), S_OK);
    ULONGLONG position = 0;
    stream->getPosition(position);
    EXPECT_EQ(position, 2u);
    // Growing adds zero bytes: the two bytes kept are 09 00 and the third is a new 00, not the old
    // content coming back.
    EXPECT_EQ(stream->setSize(3), S_OK);
    EXPECT_EQ(stream.Text(), "090000");
}

// Numbers are read straight from the stream's bytes while no read needs a check of its own:
// whatever moves, cuts or replaces the bytes between two reads, or closes in on them, must reach
// the next read.
struct ChangeBetweenReads {
    const char* name;
    const char16_t* content;  // its first int is read before the change
    // The change must itself succeed, since the test asserts S_OK before it goes on to the second
    // read.
    std::function<HRESULT(ITrmStream&)> change;
    HRESULT status;           // of the int read after the change
    INT value;                // the value read, or 77 as it was left
};

TEST_F(Streams, ReadsFollowWhatChangesTheBytesBetweenThem) {
    // This makes 4 bytes for the 5 and 500 zero bytes, far more than the 8 bytes it replaces, so
    // the content is likely to need other storage.
    const std::u16string longer = u"05000000" + std::u16string(1000, u'0');
    // A change that replaces the content also rewinds it, so the next int is the first one of the
    // new content: 5 for the longer text, 7 for the nested stream. The others leave or bring back
    // the position to 4, where the 2 is. The opened block has length 0, so the 2 after it must
    // stay out of reach.
    const ChangeBetweenReads changes[] = {
        {"cut at the position", u"0100000002000000", [](ITrmStream& s) { return s.setSize(4); }, STG_E_READFAULT, 77},
        {"grown far past its room", u"0100000002000000", [](ITrmStream& s) { return s.setSize(1 << 20); }, S_OK, 2},
        {"replaced by longer content", u"0100000002000000", [&](ITrmStream& s) { return s.fromText(longer.c_str()); }, S_OK, 5},
        {"replaced by the nested stream it held", u"01000000" u"04000000" u"07000000",
         [](ITrmStream& s) { return s.readStream(&s); }, S_OK, 7},
        {"an empty block opened", u"01000000" u"01000000" u"00000000" u"02000000",
         [](ITrmStream& s) {
             WORD major, minor;
             return s.readVersion(major, minor);
         },
         STG_E_READFAULT, 77},
        {"written on far past its room, then sought back", u"0100000002000000",
         [](ITrmStream& s) {
             s.seek(0, kTrmSeekEnd);
             for (int i = 0; i < 1000; ++i)
                 s.writeDouble(i);
             return s.seek(4, kTrmSeekStart);
         },
         S_OK, 2},
    };
    for (const ChangeBetweenReads& change : changes) {
        SCOPED_TRACE(change.name);
        Stream stream;
        ASSERT_EQ(stream->fromText(change.content), S_OK);
        INT value = 0;
        // This read comes first so that the stream has had the chance to set up its direct reading
        // before the bytes change.
        ASSERT_EQ(stream->readInt(value), S_OK);
        ASSERT_EQ(change.change(*stream.get()), S_OK);
        // The variable is reset so that a refused read shows as 77 and not as the int read
        // earlier.
        value = 77;
        EXPECT_EQ(stream->readInt(value), change.status);
        EXPECT_EQ(value, change.value);
    }
}

// A log switched on or off between reads reaches the very next one.
TEST_F(Streams, ReadsAreLoggedFromTheMomentTheLogStarts) {
    Stream stream;
    stream->writeInt(1);
    stream->writeDouble(2.5);
    stream->writeString(TrmStringW(u"x"));
    stream->writeInt(4);
    stream->seek(0, kTrmSeekStart);
    INT number = 0;
    double real = 0;
    TrmStringW text;
    // This first read happens with the log off and must not appear in it, just as the last one
    // after switching off must not.
    EXPECT_EQ(stream->readInt(number), S_OK);
    trm::LogStream(stream.get(), true);
    EXPECT_EQ(stream->readDouble(real), S_OK);
    EXPECT_EQ(stream->readString(text), S_OK);
    trm::LogStream(stream.get(), false);
    EXPECT_EQ(stream->readInt(number), S_OK);
    EXPECT_EQ(number, 4);
    // Two of the four reads are expected, each with its value and its status, in the order they
    // were made.
    const std::vector<std::string> expected = {"1 readDouble 2.5 -> 0x00000000", "1 readString \"x\" -> 0x00000000"};
    EXPECT_EQ(EventsOf("stream"), expected);
}

TEST_F(Streams, FaultsCanBeInjected) {
    trm::FailNthStreamCreation(2);
    ITrmStream* first = nullptr;
    ITrmStream* second = reinterpret_cast<ITrmStream*>(1);
    EXPECT_EQ(trmCreateStream(&first, 0), S_OK);
    EXPECT_EQ(trmCreateStream(&second, 0), E_OUTOFMEMORY);
    // The pointer was not null before, so the failed creation must have cleared it.
    EXPECT_EQ(second, nullptr);
    Stream stream(first);
    EXPECT_EQ(trmCreateStream(nullptr, 0), E_POINTER);
    EXPECT_EQ(trmCreateStream(&second, 1), E_INVALIDARG);

    // Opening the block counts as the first write and the int as the second, so the text is the
    // one refused.
    trm::FailNthStreamWrite(3);
    EXPECT_EQ(stream->beginBlock(1, 0), S_OK);
    EXPECT_EQ(stream->writeInt(1), S_OK);
    EXPECT_EQ(stream->writeString(TrmStringW(u"x")), STG_E_WRITEFAULT);
    // A fault strikes once and is then used up, so writing can go on.
    EXPECT_EQ(stream->writeInt(2), S_OK);
    EXPECT_EQ(stream->endBlock(), S_OK);
    // The length is 8 for the two ints. The refused text left nothing behind, not even its count.
    EXPECT_EQ(stream.Text(), "0100000008000000" "01000000" "02000000");

    trm::FailNthStreamWrite(1);
    // The reset disarms the fault set just before it, which would otherwise have hit the next
    // write.
    trm::ResetPlatform();
    EXPECT_EQ(stream->writeInt(3), S_OK);
}

// Values written where the stream already has room take the quick path: an armed fault and a
// log switched on later still reach them.
TEST_F(Streams, WritesIntoRoomAlreadyThereAreStillRefusedAndLogged) {
    Stream stream;
    // The first write makes the stream take room, so the small ones after it can fit without
    // growing.
    ASSERT_EQ(stream->writeDouble(1.0), S_OK);
    trm::FailNthStreamWrite(2);
    EXPECT_EQ(stream->writeInt(2), S_OK);
    EXPECT_EQ(stream->writeDouble(3.0), STG_E_WRITEFAULT);
    trm::FailNthStreamWrite(1);
    // A text is made of a count and its units, and the fault must hold back both: the "x" is
    // missing from the bytes checked at the end.
    EXPECT_EQ(stream->writeString(TrmStringW(u"x")), STG_E_WRITEFAULT);
    EXPECT_EQ(stream->writeString(TrmStringW(u"y")), S_OK);
    // The log starts after several writes, so the earlier ones, refused or not, are absent from
    // the expected lines.
    trm::LogStream(stream.get(), true);
    EXPECT_EQ(stream->writeByte(5), S_OK);
    EXPECT_EQ(stream->writeString(TrmStringW(u"z")), S_OK);
    const std::vector<std::string> expected = {"1 writeByte 5 -> 0x00000000", "1 writeString \"z\" -> 0x00000000"};
    EXPECT_EQ(EventsOf("stream"), expected);
    EXPECT_EQ(stream.Text(), "000000000000F03F" "02000000" "010000007900" "05" "010000007A00");
}

// An armed fault reaches the quick writes of every stream still alive, whichever others have
// gone before.
TEST_F(Streams, AnArmedFaultReachesEveryLiveStreamAfterOthersWent) {
    // Removing the first, the middle and the last of three streams covers each place a stream can
    // have among the live ones.
    for (int gone = 0; gone < 3; ++gone) {
        SCOPED_TRACE("stream gone: " + std::to_string(gone));
        std::vector<std::unique_ptr<Stream>> streams;
        for (int i = 0; i < 3; ++i) {
            streams.push_back(std::make_unique<Stream>());
            ASSERT_EQ((*streams.back())->writeDouble(1.0), S_OK);
        }
        streams.erase(streams.begin() + gone);
        for (const auto& stream : streams) {
            // A fault is used up by the first write that meets it, so it has to be armed again for
            // each stream.
            trm::FailNthStreamWrite(1);
            EXPECT_EQ((*stream)->writeDouble(2.0), STG_E_WRITEFAULT);
            EXPECT_EQ((*stream)->writeDouble(3.0), S_OK);
            // The bytes are those of 1.0 and 3.0. The refused 2.0 left no gap between them.
            EXPECT_EQ(stream->Text(), "000000000000F03F" "0000000000000840");
        }
    }
}

TEST_F(Streams, OperationsCanBeLogged) {
    // Switching the log on before the stream is created makes the new stream log from its first
    // call.
    trm::SetStreamLogging(true);
    Stream stream;
    stream->writeVersion(1, 0);
    stream->writeDouble(2.5);
    stream->endWrite();
    INT value = 0;
    // The position is at the end after writing, so this read fails. The log gives the value left
    // in the variable, 0, together with the failure's status.
    stream->readInt(value);
    trm::LogStream(stream.get(), false);
    stream->writeInt(1);
    const std::vector<std::string> expected = {"1 writeVersion 1 0 -> 0x00000000", "1 writeDouble 2.5 -> 0x00000000",
                                               "1 endWrite -> 0x00000000", "1 readInt 0 -> 0x8003001E"};
    EXPECT_EQ(EventsOf("stream"), expected);
}

TEST_F(Streams, FileStreamsReadAndWriteTheirFile) {
    const std::u16string path = trm::ToWindowsPath(TempDir() + "/route.bin");
    ITrmStream* raw = nullptr;
    ASSERT_EQ(trmCreateFileStream(&raw, path.c_str(), kTrmFileCreate), S_OK);
    {
        Stream writer(raw);
        writer->writeInt(17);
        // A commit in the middle does not end the writing: the 18 that follows still reaches the
        // file when the stream goes.
        EXPECT_EQ(trmCommitStream(writer.get()), S_OK);
        writer->writeInt(18);  // written when the last reference goes
    }
    ASSERT_EQ(trmCreateFileStream(&raw, path.c_str(), kTrmFileRead), S_OK);
    Stream reader(raw);
    EXPECT_EQ(reader.Text(), "1100000012000000");
    // Opened for reading, the stream refuses to write and to change its size, so the file cannot
    // be altered through it.
    EXPECT_EQ(reader->writeInt(1), STG_E_ACCESSDENIED);
    EXPECT_EQ(reader->setSize(0), STG_E_ACCESSDENIED);

    // A file that cannot be written is a failed commit, and an event when the stream goes.
    const std::u16string unwritable = trm::ToWindowsPath(TempDir() + "/no/such/folder/route.bin");
    // Creation succeeds although the folder does not exist, so a bad path shows only at the commit
    // or the final release.
    ASSERT_EQ(trmCreateFileStream(&raw, unwritable.c_str(), kTrmFileCreate), S_OK);
    raw->writeInt(1);
    EXPECT_EQ(trmCommitStream(raw), STG_E_WRITEFAULT);
    raw->Release();
    // The release has no status to return, so its failure is reported as an event. The commit
    // returned its failure and added no second event.
    ASSERT_EQ(EventsOf("stream").size(), 1u);
    EXPECT_EQ(EventsOf("stream")[0].rfind("file not written: ", 0), 0u);

    const std::u16string missing = trm::ToWindowsPath(TempDir() + "/missing.bin");
    EXPECT_EQ(trmCreateFileStream(&raw, missing.c_str(), kTrmFileRead), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // A stream opened for reading has nothing to write back, which is S_FALSE and no error.
    EXPECT_EQ(trmCommitStream(reader.get()), S_FALSE);
}

// A nested stream read from a file being read shares the file's bytes: it cannot write into them,
// and they outlive the file's stream, whether the file was read (small) or mapped (large). From a
// memory stream it is a copy of its own.
TEST_F(Streams, NestedStreamsOfAFileShareItsBytesAndOutliveIt) {
    Stream inner;
    inner->writeInt(42);
    inner->writeString(TrmStringW(u"pipe"));
    const std::u16string path = trm::ToWindowsPath(TempDir() + "/nested.bin");
    ITrmStream* raw = nullptr;
    // The padding of 0 bytes and of 20 MiB puts the file on either side of the size at which it is
    // mapped and not read.
    for (const std::size_t padding : {std::size_t{0}, std::size_t{20} << 20}) {
        SCOPED_TRACE("padding " + std::to_string(padding));
        ASSERT_EQ(trmCreateFileStream(&raw, path.c_str(), kTrmFileCreate), S_OK);
        {
            Stream writer(raw);
            const std::vector<BYTE> pad(padding);
            // The count is written even when there is no padding, so the reader can skip this
            // field with one readBytes in both passes.
            writer->writeBytes(pad.data(), static_cast<UINT>(pad.size()));
            writer->writeStream(inner.get());
            writer->writeInt(9);
        }
        ASSERT_EQ(trmCreateFileStream(&raw, path.c_str(), kTrmFileRead), S_OK);
        auto reader = std::make_unique<Stream>(raw);
        TrmArray<BYTE> skipped;
        ASSERT_EQ((*reader)->readBytes(skipped), S_OK);
        ASSERT_EQ(trmReadNestedStream(reader->get(), &raw), S_OK);
        // The nested stream comes with a reference of its own, which this wrapper takes over.
        Stream nested(raw);
        INT value = 0;
        EXPECT_EQ((*reader)->readInt(value), S_OK);
        EXPECT_EQ(value, 9) << "the file's stream moved past the nested one";
        // The file's stream is destroyed before the nested one is looked at, so the checks below
        // fail if the bytes went with it.
        reader.reset();
        EXPECT_EQ(nested.Text(), inner.Text());
        EXPECT_EQ(nested->writeInt(1), STG_E_ACCESSDENIED);
        EXPECT_EQ(nested->setSize(0), STG_E_ACCESSDENIED);
        TrmStringW text;
        EXPECT_EQ(nested->readInt(value), S_OK);
        EXPECT_EQ(nested->readString(text), S_OK);
        EXPECT_EQ(value, 42);
        EXPECT_EQ(text, u"pipe");
        EXPECT_TRUE(nested->isEnd());
        Stream outer;
        ASSERT_EQ(outer->writeStream(nested.get()), S_OK);  // written on as any stream is
        // The first 8 hex digits are the 4 bytes of the count in front of the nested content.
        EXPECT_EQ(outer.Text().substr(8), inner.Text());
    }

    Stream copy;
    copy->writeStream(inner.get());
    copy->seek(0, kTrmSeekStart);
    ASSERT_EQ(trmReadNestedStream(copy.get(), &raw), S_OK);
    Stream fromMemory(raw);
    EXPECT_EQ(fromMemory->writeInt(7), S_OK) << "a copy of its own";
    // The new stream starts at position 0, so the 7 replaces the 42 in the first 4 bytes, and the
    // text behind it stays.
    EXPECT_EQ(fromMemory.Text(), "07000000" + inner.Text().substr(8));

    Stream cut;
    // The count promises 100 bytes and none follow, so the nested read must fail, clear the output
    // pointer and step back in front of the count.
    cut->writeUInt(100);
    cut->seek(0, kTrmSeekStart);
    raw = reinterpret_cast<ITrmStream*>(1);
    EXPECT_EQ(trmReadNestedStream(cut.get(), &raw), STG_E_READFAULT);
    EXPECT_EQ(raw, nullptr);
    UINT count = 0;
    EXPECT_EQ(cut->readUInt(count), S_OK) << "the position is kept";
    EXPECT_EQ(trmReadNestedStream(nullptr, &raw), E_POINTER);
}

}  // namespace
