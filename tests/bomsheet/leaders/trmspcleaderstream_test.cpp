// The leader's stream block: a 4.13 round trip, hand-built older blocks (1.0, 1.3, 1.4, 2.9,
// 4.14) and a newer one (5.0), a leader read with its document, and refused input that leaves
// the leader as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

#include "bomsheetmodule.h"
#include "leadertest.h"
#include "tmtyp/context.h"
#include "tmtyp/document.h"
#include "tmtyp/drawcontext.h"
#include "tmtyp/stream.h"
#include "trmspecification/spcleader.h"
#include "win/text.h"

namespace bomsheet::test {
namespace {

TObjPtr<ITrmStream> NewStream() {
    TObjPtr<ITrmStream> stream;
    trmCreateStream(&stream.p, 0);
    return stream;
}

std::string Bytes(ITrmStream* stream) {
    TrmStringW text;
    stream->toText(text);
    return Utf8(text);
}

// Everything the block keeps, as comparable text.
std::string Describe(CTmSpcLeader* leader) {
    TmGePoint3d origin, shelf;
    leader->GetOriginPoint(origin);
    leader->GetShelfPoint(shelf);
    std::string text = std::to_string(origin.x) + "," + std::to_string(origin.z) + " " + std::to_string(shelf.y) + " m " +
                       std::to_string(leader->GetTextMarginX()) + "/" + std::to_string(leader->GetTextMarginY()) + " flags " +
                       std::to_string(leader->GetNewLeaderFlag()) + std::to_string(leader->GetAutoSort()) + " owner " +
                       Utf8(leader->GetOwnerObjectId().ToString()) + " bound " + Utf8(leader->GetBoundLeaderId().ToString()) +
                       " attached " + Utf8(leader->GetAttachedObjectId().ToString()) + "\n";
    for (INT i = 0; i < leader->GetItemCount(); ++i) {
        SpcLeaderItem item;
        leader->GetItem(i, item);
        text += std::to_string(item.Position) + "/" + std::to_string(item.RecordId) + "/" + Utf8(item.ObjectId.ToText()) + "/" +
                Utf8(item.Label) + "/" + Utf8(item.Name) + "/" + std::to_string(item.Shown) + "/" + std::to_string(item.Pending) +
                "/" + std::to_string(item.Count) + "\n";
    }
    for (const auto& [record, values] : leader->Snapshots()) {
        text += "S " + std::to_string(record);
        for (const auto& [field, value] : values)
            text += " " + std::to_string(field) + "=" + Utf8(value.ToText());
        text += "\n";
    }
    return text;
}

// A block of the given version: fields 2 to 14 with `items` items, then what `more` writes.
TObjPtr<ITrmStream> OldBlock(WORD major, WORD minor, INT items, const std::function<void(ITrmStream*)>& more) {
    TObjPtr<ITrmStream> stream = NewStream();
    stream->beginBlock(major, minor, 0);
    stream->writeGuid(GUID{});
    stream->writePoint(TmGePoint3d(1, 2, 5));
    stream->writePoint(TmGePoint3d(3, 4, 5));
    stream->writeDouble(1.5);   // origin point size
    stream->writeString(TrmStringW(u"dropped"));
    stream->writeDouble(-1.7e308);  // no oblique
    stream->writeDouble(4.0);   // text height
    stream->writeDouble(1.0);
    stream->writeDouble(1.0);
    stream->writeInt(-1);       // no colour
    stream->writeWorkID(trmWorkID());
    stream->writeInt(items);
    for (INT i = 0; i < items; ++i) {
        stream->writeInt(i + 1);
        stream->writeInt(10 + i);
        stream->writeWorkID(trmWorkID());
        stream->writeInt(0);
        stream->writeString(TrmStringW(u"7"));
        stream->writeString(TrmStringW(u"Pin"));
        stream->writeInt(1);
    }
    more(stream.p);
    stream->endBlock();
    stream->seek(0, kTrmSeekStart);
    return stream;
}

class LeaderStreamTest : public LeaderTest {
protected:
    // A leader with everything the block keeps.
    CTmSpcLeader* Full() {
        CSpecification* specification = NewSpec();
        const INT record = Add(specification, {{kSpcFieldName, TRMVariant(u"Gear")}, {kSpcFieldCount, TRMVariant(2.5)}});
        CTmSpcLeader* leader = NewLeader();
        SpcRecordContent content;
        content.LeaderId = TRMVariant(leader->getWorkID());
        SpcLeaderItem item = Item(record, 4, u"4(2)");
        item.ObjectId = TRMVariant(trmWorkID(5, 6));
        item.Name = u"Gear";
        item.Shown = 0;
        item.Pending = 2;
        item.Count = 3;
        content.Items.Add(item);
        content.Items.Add(Item(-1, 9, u""));
        specification->SetRecordContent(content);
        leader->SetAutoSort(0);
        leader->SyncWithSpecification(specification, 0);
        leader->SetOriginPoint(TmGePoint3d(1, 2, 0));
        leader->SetShelfPoint(TmGePoint3d(3, 4, 0));
        leader->SetTextMarginX(1.25);
        leader->SetTextMarginY(0.75);
        leader->SetOwnerObjectId(trmWorkID(7, 8, 3));
        leader->SetBoundLeaderId(trmWorkID(9, 10));
        leader->SetNewLeaderFlag(1);
        leader->SetHeadDiameter(0.0);
        return leader;
    }
};

TEST_F(LeaderStreamTest, RoundTripKeepsEverything) {
    CTmSpcLeader* leader = Full();
    TObjPtr<ITrmStream> stream = NewStream();
    ASSERT_EQ(leader->Save(stream.p), S_OK);
    stream->seek(0, kTrmSeekStart);
    CTmSpcLeader* copy = NewLeader();
    ASSERT_EQ(copy->Load(stream.p), S_OK);
    EXPECT_EQ(Describe(copy), Describe(leader));
    // The saved owner is the owner's GUID with the index of a null id.
    EXPECT_EQ(copy->GetSavedOwnerId(), leader->GetOwnerObjectId());
    EXPECT_EQ(copy->GetSavedOwnerId().index, -1);

    TObjPtr<ITrmStream> again = NewStream();
    copy->Save(again.p);
    EXPECT_EQ(Bytes(again.p), Bytes(stream.p));
}

// Field 19 is the stored diameter, not the one that follows the text height.
TEST_F(LeaderStreamTest, HeadDiameterIsWrittenAsStored) {
    CTmSpcLeader* leader = Full();
    leader->SetTextHeight(5.0);
    TObjPtr<ITrmStream> stream = NewStream();
    leader->Save(stream.p);
    stream->seek(0, kTrmSeekStart);
    WORD major, minor, reserved;
    stream->readBlockHeader(major, minor, reserved);
    EXPECT_EQ(major, 4);
    EXPECT_EQ(minor, 13);
    GUID guid;
    TmGePoint3d point;
    double value;
    TrmStringW text;
    INT number;
    trmWorkID id;
    stream->readGuid(guid);
    stream->readPoint(point);
    stream->readPoint(point);
    stream->readDouble(value);
    stream->readString(text);
    EXPECT_TRUE(text.IsEmpty());
    for (INT i = 0; i < 4; ++i)
        stream->readDouble(value);
    stream->readInt(number);
    stream->readWorkID(id);
    stream->readInt(number);
    ASSERT_EQ(number, 2);
    for (INT i = 0; i < 2; ++i) {
        for (INT k = 0; k < 2; ++k)
            stream->readInt(number);
        stream->readWorkID(id);
        stream->readInt(number);
        stream->readString(text);
        stream->readString(text);
        stream->readInt(number);
    }
    for (INT i = 0; i < 4; ++i)
        stream->readInt(number);
    stream->readDouble(value);
    EXPECT_EQ(value, 0.0);
}

// The block holds the size the leader is drawn with now, not that of its last drawing: a leader
// given a wider item since it was drawn (a record typed for it in the position editor) writes
// the same block before and after it is drawn, as does the leader read back from the block.
TEST_F(LeaderStreamTest, TheStoredSizeIsTheOneTheLeaderIsDrawnWith) {
    const auto draw = [](CTmSpcLeader* leader) {
        ITmGraphics* graphics = nullptr;
        trm::CreateRecordingGraphics(&graphics);
        leader->Draw(graphics);
        graphics->Release();
    };
    const auto saved = [](CTmSpcLeader* leader) {
        TObjPtr<ITrmStream> stream = NewStream();
        EXPECT_EQ(leader->Save(stream.p), S_OK);
        return Bytes(stream.p);
    };
    CTmSpcLeader* leader = NewLeader();
    leader->SetHeadShape(kHeadBalloon);
    leader->AddItem(Item(7, 1, u"1"));
    draw(leader);
    leader->AddItem(Item(8, 12, u"12(3)"));
    const std::string before = saved(leader);
    double laidWidth = 0, laidHeight = 0, width = 0, height = 0;
    ASSERT_TRUE(leader->LaidOutSize(laidWidth, laidHeight));
    draw(leader);
    ASSERT_TRUE(leader->GetExtents(width, height));
    EXPECT_EQ(width, laidWidth);
    EXPECT_EQ(height, laidHeight);
    EXPECT_EQ(saved(leader), before) << "drawing changes nothing of what is stored";

    TObjPtr<ITrmStream> stream = NewStream();
    leader->Save(stream.p);
    stream->seek(0, kTrmSeekStart);
    CTmSpcLeader* copy = NewLeader();
    ASSERT_EQ(copy->Load(stream.p), S_OK);
    ASSERT_TRUE(copy->GetExtents(width, height)) << "read back, it knows its size before it is drawn";
    EXPECT_EQ(width, laidWidth);
    draw(copy);
    EXPECT_EQ(saved(copy), before);
}

// The versions up to 1.5 kept the display values, 1-based; 1.0 had no enumerations (they take
// 1); 1.4 ends after one dropped number per item. Points come back in the plane.
TEST_F(LeaderStreamTest, OlderVersions) {
    struct Case {
        const char* name;
        WORD major, minor;
        std::function<void(ITrmStream*)> more;
        INT shape, mark, orientation, position;
        const char* items;
    };
    const auto display = [](INT shape) {
        return [shape](ITrmStream* s) {
            s->writeInt(shape);
            s->writeInt(3);
            s->writeInt(2);
            s->writeInt(0);  // stays as the platform has it
            s->writeDouble(8.0);
            s->writeDouble(1.0);
            s->writeDouble(2.0);
        };
    };
    const Case cases[] = {
        {"1.0", 1, 0, [](ITrmStream*) {}, 1, 1, 1, 1, "1/10/7 2/11/7"},
        {"1.3", 1, 3, display(4), 3, 2, 1, 0, "1/10/7 2/11/7"},
        {"1.4", 1, 4, [display](ITrmStream* s) {
             display(4)(s);
             s->writeInt(99);
             s->writeInt(98);
         }, 2, 1, 0, 0, "1/10/7 2/11/7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTmSpcLeader* leader = NewLeader();
        TObjPtr<ITrmStream> stream = OldBlock(c.major, c.minor, 2, c.more);
        ASSERT_EQ(leader->Load(stream.p), S_OK);
        EXPECT_EQ(leader->GetHeadShape(), c.shape);
        EXPECT_EQ(leader->GetOriginMark(), c.mark);
        EXPECT_EQ(leader->GetBalloonOrientation(), c.orientation);
        EXPECT_EQ(leader->GetTextPosition(), c.position);
        EXPECT_EQ(Items(leader), c.items);
        TmGePoint3d origin;
        leader->GetOriginPoint(origin);
        EXPECT_EQ(origin.z, 0.0);
    }
    // 1.0 and 1.3 take the old sizes; the 1.4 block is read and nothing applied.
    CTmSpcLeader* old = NewLeader();
    TObjPtr<ITrmStream> stream = OldBlock(1, 3, 0, display(2));
    old->Load(stream.p);
    EXPECT_DOUBLE_EQ(old->GetTextHeight(), 4.0);
    EXPECT_DOUBLE_EQ(old->GetOriginPointSize(), 1.5);
    EXPECT_DOUBLE_EQ(old->GetHeadDiameter(), 8.0);
    EXPECT_DOUBLE_EQ(old->GetTextOblique(), 0.0);
}

// An old block's display values are checked as the drawing takes them: a head diameter below 0,
// or too small to hold a number, draws the default balloon and the leader names it, and the
// default, once it is shown. Choices are read as stored (the drawing has its answer for each),
// an origin mark of the smallest whole number without overflow.
TEST_F(LeaderStreamTest, AnOldHeadDiameterTheLeaderCannotDrawIsNamed) {
    for (const auto& [stored, named] : {std::pair{-8.0, "-8"}, {1e-300, "1e-300"}, {0.001, "0.001"}}) {
        SCOPED_TRACE(named);
        CTmSpcLeader* leader = NewLeader();
        TObjPtr<ITrmStream> stream = OldBlock(1, 3, 2, [stored](ITrmStream* s) {
            s->writeInt(9);
            s->writeInt(std::numeric_limits<INT>::min());
            s->writeInt(6);
            s->writeInt(8);
            s->writeDouble(stored);  // head diameter
            s->writeDouble(1.0);
            s->writeDouble(2.0);
        });
        ASSERT_EQ(leader->Load(stream.p), S_OK);
        EXPECT_DOUBLE_EQ(leader->GetHeadDiameter(), 3 * leader->GetTextHeight());
        EXPECT_EQ(leader->GetHeadShape(), 8) << "a shape the drawing does not know draws no head";
        EXPECT_EQ(leader->GetOriginMark(), std::numeric_limits<INT>::min());
        const std::string drawn = trm::ToUtf8(ShortestNumberText(3 * leader->GetTextHeight()).GetString());
        Script(std::string("answer \"holds the Head diameter \\\"") + named +
               "\\\", which cannot be drawn: a head diameter from 1 to 10000 is drawn, or 0 for the default; it is "
               "drawn with the default, 3 x text height (" + drawn + ")\" ok\n");
        TRMVariant shown;
        leader->GetProperty(u"Text height", shown);
        EXPECT_TRUE(Driver().PlayedOut()) << "each value is named";
    }
}

TEST_F(LeaderStreamTest, NewerMinorIsSkippedAndNewerMajorRefused) {
    CTmSpcLeader* leader = Full();
    TObjPtr<ITrmStream> saved = NewStream();
    leader->Save(saved.p);
    saved->seek(0, kTrmSeekStart);
    WORD major, minor, reserved;
    saved->readBlockHeader(major, minor, reserved);
    // The same fields as a 4.14 block that added one more.
    TObjPtr<ITrmStream> later = NewStream();
    later->beginBlock(4, 14, 0);
    for (BYTE b; SUCCEEDED(saved->readByte(b));)
        later->writeByte(b);
    later->writeInt(12345);
    later->endBlock();
    later->seek(0, kTrmSeekStart);
    CTmSpcLeader* copy = NewLeader();
    ASSERT_EQ(copy->Load(later.p), S_OK);
    EXPECT_EQ(Describe(copy), Describe(leader));
    EXPECT_TRUE(later->isEnd());

    Script("answer * ok\n");
    TObjPtr<ITrmStream> newer = OldBlock(5, 0, 0, [](ITrmStream*) {});
    CTmSpcLeader* fresh = NewLeader();
    const std::string before = Describe(fresh);
    EXPECT_EQ(fresh->Load(newer.p), static_cast<HRESULT>(0x8004BA10));
    EXPECT_EQ(Describe(fresh), before);
    const std::vector<std::string> reports = EventsOf("context");
    EXPECT_NE(std::find(reports.begin(), reports.end(), "reportNewerVersion \"Specification leader\" 5.0"), reports.end());
}

// A cut block, or a count below 0 or beyond what the stream holds, is refused before anything
// is allocated or changed.
TEST_F(LeaderStreamTest, RefusedInputLeavesTheLeader) {
    CTmSpcLeader* leader = Full();
    TObjPtr<ITrmStream> saved = NewStream();
    leader->Save(saved.p);
    saved->seek(0, kTrmSeekStart);
    WORD major, minor, reserved;
    saved->readBlockHeader(major, minor, reserved);
    std::vector<BYTE> content;
    for (BYTE b; SUCCEEDED(saved->readByte(b));)
        content.push_back(b);
    CTmSpcLeader* target = NewLeader({3});
    const std::string before = Describe(target);
    // A well-formed 4.13 block whose content stops early.
    for (size_t cut = 0; cut < content.size(); cut += 5) {
        TObjPtr<ITrmStream> part = NewStream();
        part->beginBlock(4, 13, 0);
        for (size_t i = 0; i < cut; ++i)
            part->writeByte(content[i]);
        part->endBlock();
        part->seek(0, kTrmSeekStart);
        EXPECT_LT(target->Load(part.p), 0) << cut;
        EXPECT_EQ(Describe(target), before) << cut;
    }
    for (INT count : {-1, 0x7FFFFFFF, 1000}) {
        SCOPED_TRACE(count);
        // The item count is the last field of this block: it is rewritten in place.
        TObjPtr<ITrmStream> forged = OldBlock(4, 13, 0, [](ITrmStream*) {});
        ULONGLONG length = 0;
        forged->getSize(length);
        forged->seek(static_cast<LONGLONG>(length) - 4, kTrmSeekStart);
        forged->writeInt(count);
        forged->seek(0, kTrmSeekStart);
        EXPECT_LT(target->Load(forged.p), 0);
        EXPECT_EQ(Describe(target), before);
    }
}

// Inside a document a leader of versions x.7 to x.11 asks for its owner to be found again.
TEST_F(LeaderStreamTest, OldLeaderReadWithItsDocumentIsRegistered) {
    TObjPtr<ITrmStream> block = OldBlock(2, 9, 0, [](ITrmStream* s) {
        s->writeInt(1);  // 15-18
        s->writeInt(1);
        s->writeInt(1);
        s->writeInt(1);
        s->writeDouble(0);  // 19-21
        s->writeDouble(0);
        s->writeDouble(0);
        s->writeGuid(trmWorkID(7, 8).Guid());
        s->writeInt(0);  // no snapshots
        s->writeByte(0);
    });
    CTmSpcLeader* loaded = NewLeader();
    ASSERT_EQ(loaded->Load(block.p), S_OK);
    EXPECT_EQ(loaded->GetSavedOwnerId(), trmWorkID(7, 8));
    ASSERT_EQ(DocumentsWithLoadedLeaders().GetSize(), 1);
    EXPECT_EQ(DocumentsWithLoadedLeaders().GetAt(0), Document()->getId());
}

}  // namespace
}  // namespace bomsheet::test
