// The platform stream's readers: the input is a tape of an operation byte and the value it
// reads, as a writer of the same operations leaves it. Every read either fails, leaving the
// position where it was, or gives a value that writes and reads back to the same bytes.
#include "../fuzztarget.h"

#include "tmgel/point3d.h"
#include "tmgel/vector3d.h"

namespace {

using trm::fuzz::Bytes;

// The order is part of the tape's format: Step's caller takes the operation byte modulo kOpCount,
// here 16, so byte 18 means kInt64. A value inserted in the middle would change what existing
// tapes mean.
enum Op : BYTE { kInt, kUInt, kInt64, kDouble, kByte, kString, kBytes, kGuid, kWorkID, kWorkIDs, kPoint, kVector,
                 kVariant, kNested, kBlock, kBlockEnd, kOpCount };

// Reads one value of the operation from `in` and writes it to `out`.
HRESULT Copy(BYTE op, ITrmStream* in, ITrmStream* out) {
    // Stays a failure for an operation without a case below; Step handles kBlock and kBlockEnd
    // before they could come here.
    HRESULT status = E_FAIL;
    // The first argument only fixes the type and gives the reader a fresh value to fill; nothing
    // is written when the read fails.
    auto copy = [&](auto value, auto read, auto write) {
        status = (in->*read)(value);
        if (SUCCEEDED(status))
            (out->*write)(value);
    };
    switch (op) {
    // The cast picks the INT& overload, since a generic lambda cannot deduce its parameter from an
    // overloaded name.
    case kInt: copy(INT{}, static_cast<HRESULT (ITrmStream::*)(INT&)>(&ITrmStream::readInt), &ITrmStream::writeInt); break;
    case kUInt: copy(UINT{}, &ITrmStream::readUInt, &ITrmStream::writeUInt); break;
    case kInt64: copy(LONGLONG{}, &ITrmStream::readInt64, &ITrmStream::writeInt64); break;
    case kDouble: copy(double{}, &ITrmStream::readDouble, &ITrmStream::writeDouble); break;
    case kByte: copy(BYTE{}, &ITrmStream::readByte, &ITrmStream::writeByte); break;
    case kString: copy(TrmStringW{}, &ITrmStream::readString, &ITrmStream::writeString); break;
    case kGuid: copy(GUID{}, &ITrmStream::readGuid, &ITrmStream::writeGuid); break;
    case kPoint: copy(TmGePoint3d{}, &ITrmStream::readPoint, &ITrmStream::writePoint); break;
    case kVector: copy(TmGeVector3d{}, &ITrmStream::readVector, &ITrmStream::writeVector); break;
    case kVariant: copy(TRMVariant{}, &ITrmStream::readVariant, &ITrmStream::writeVariant); break;
    case kWorkIDs: copy(trmWorkIDArray{}, &ITrmStream::readWorkIDArray, &ITrmStream::writeWorkIDArray); break;
    case kWorkID: {
        trmWorkID id;
        status = in->readWorkID(id);
        if (SUCCEEDED(status))
            out->writeWorkID(id);
        break;
    }
    // Written out because the writer takes a pointer and a count where the reader fills an array,
    // which does not fit copy.
    case kBytes: {
        TrmArray<BYTE> bytes;
        status = in->readBytes(bytes);
        if (SUCCEEDED(status))
            out->writeBytes(bytes.GetData(), static_cast<UINT>(bytes.GetSize()));
        break;
    }
    // The nested stream is created first, as readStream fills the one it is handed.
    case kNested: {
        TObjPtr<ITrmStream> nested = trm::fuzz::NewStream();
        status = in->readStream(nested);
        if (SUCCEEDED(status))
            out->writeStream(nested);
        break;
    }
    }
    return status;
}

// The value read must be the one a writer reads back: written once more, the bytes agree.
// False when the read was refused.
bool CheckValueRoundTrip(BYTE op, ITrmStream* in) {
    TObjPtr<ITrmStream> first = trm::fuzz::NewStream();
    // The position after the operation byte, to which a failed read has to return.
    const ULONGLONG start = [&] { ULONGLONG p = 0; in->getPosition(p); return p; }();
    const HRESULT status = Copy(op, in, first);
    ULONGLONG end = 0;
    in->getPosition(end);
    if (FAILED(status)) {
        TRM_FUZZ_CHECK(end == start);
        return false;
    }
    // Writing left the position at the end, so the copy has to be read from the start.
    trm::fuzz::Rewind(first);
    TObjPtr<ITrmStream> second = trm::fuzz::NewStream();
    TRM_FUZZ_CHECK(SUCCEEDED(Copy(op, first, second)));
    // A reader that takes less than its own writer put down is caught here.
    TRM_FUZZ_CHECK(first->isEnd());
    // The two written copies are compared, not the input, which may hold the value in a form the
    // writer would not choose.
    TRM_FUZZ_CHECK(trm::fuzz::BytesOf(first) == trm::fuzz::BytesOf(second));
    return true;
}

// Block operations carry no value to write back, so only their success counts; the version numbers
// read are dropped.
bool Step(BYTE op, ITrmStream* in) {
    if (op == kBlock) {
        WORD major = 0, minor = 0;
        return SUCCEEDED(in->readVersion(major, minor));
    }
    if (op == kBlockEnd)
        return SUCCEEDED(in->readBlockEnd());
    return CheckValueRoundTrip(op, in);
}

// A tape of every operation, written through the stream's own writers.
Bytes Tape(bool withBlocks) {
    // Each operation byte goes right before its value, the order in which the target reads them;
    // the comma operator keeps each pair in one statement.
    TObjPtr<ITrmStream> tape = trm::fuzz::NewStream();
    auto op = [&](Op code) { tape->writeByte(code); };
    if (withBlocks) {
        op(kBlock);
        tape->writeVersion(2, 3);
    }
    op(kInt), tape->writeInt(-7);
    // Above the largest INT, so reading it through a signed value would show; the next one needs
    // more than 32 bits.
    op(kUInt), tape->writeUInt(0xFFFFFFFEu);
    op(kInt64), tape->writeInt64(-1234567890123ll);
    op(kDouble), tape->writeDouble(2.5);
    op(kByte), tape->writeByte(0xAB);
    op(kString), tape->writeString(TrmStringW(u"трубa"));
    const BYTE raw[] = {1, 2, 3};
    op(kBytes), tape->writeBytes(raw, 3);
    op(kGuid), tape->writeGuid(GUID{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}});
    op(kWorkID), tape->writeWorkID(trmWorkID().Generate());
    trmWorkIDArray ids;
    ids.Add(trmWorkID().Generate());
    op(kWorkIDs), tape->writeWorkIDArray(ids);
    op(kPoint), tape->writePoint(TmGePoint3d(1, 2, 3));
    op(kVector), tape->writeVector(TmGeVector3d(0, 0, 1));
    // One variant for each of four kinds of value: integer, real, boolean and text.
    for (const TRMVariant& value : {TRMVariant(5), TRMVariant(0.25), TRMVariant(true), TRMVariant(u"text")})
        op(kVariant), tape->writeVariant(value);
    TObjPtr<ITrmStream> nested = trm::fuzz::NewStream();
    nested->writeInt(9);
    op(kNested), tape->writeStream(nested);
    if (withBlocks) {
        op(kBlockEnd);
        tape->endWrite();
        // A value after the block's end shows whether the reader goes on at the right place once
        // the block is closed.
        op(kInt), tape->writeInt(1);
    }
    return trm::fuzz::BytesOf(tape);
}

}  // namespace

TRM_FUZZ_TARGET(stream) {
    trm::fuzz::EnsurePlatform();
    TObjPtr<ITrmStream> in = trm::fuzz::StreamOf(data, size);
    BYTE op = 0;
    bool whole = true;
    // Step stands before whole, so that it still runs after an earlier refusal; the other way
    // round, the short circuit would skip it and the values would be taken for operation bytes.
    // Each turn uses up at least the operation byte, and the limit bounds the work on a long
    // input.
    for (int steps = 0; steps < 4096 && SUCCEEDED(in->readByte(op)); ++steps)
        whole = Step(static_cast<BYTE>(op % kOpCount), in) && whole;
    // One refused step makes the whole tape refused, though the later ones were still checked; an
    // empty input has no steps and counts as taken.
    return whole ? trm::fuzz::Took() : trm::fuzz::Refused();
}

TRM_FUZZ_SEEDS(stream) {
    trm::fuzz::EnsurePlatform();
    return {{"values", Tape(false)}, {"values-in-block", Tape(true)}};
}
