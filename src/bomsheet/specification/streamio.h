// Reading and writing a run of stream values that stops at the first failure and keeps its
// status, so that a layout reads as a list of its fields.
#pragma once

#include "tmtyp/stream.h"

// The stream is held as a plain pointer and used unchecked, so it must be non-null and outlive the
// reader. Calls made after a failure still reach the stream; only the first failing status is
// kept. Loops over stored entries therefore have to test Ok() themselves.
class StreamReader {
public:
    explicit StreamReader(ITrmStream* stream) : m_stream(stream) {}
    HRESULT Status() const { return m_status; }
    bool Ok() const { return SUCCEEDED(m_status); }
    void Int(INT& value) { Step(m_stream->readInt(value)); }
    void Byte(BYTE& value) { Step(m_stream->readByte(value)); }
    void Double(double& value) { Step(m_stream->readDouble(value)); }
    void String(TrmStringW& text) { Step(m_stream->readString(text)); }
    void Bytes(TrmArray<BYTE>& bytes) { Step(m_stream->readBytes(bytes)); }
    void Variant(TRMVariant& value) { Step(m_stream->readVariant(value)); }
    void Guid(GUID& guid) { Step(m_stream->readGuid(guid)); }
    void WorkID(trmWorkID& id) { Step(m_stream->readWorkID(id)); }
    void Point(TmGePoint3d& point) { Step(m_stream->readPoint(point)); }
    void Nested(ITrmStream* target) { Step(m_stream->readStream(target)); }
    void Begin(WORD& major, WORD& minor) {
        // The third header word is read because the call demands it, then dropped.
        WORD reserved = 0;
        Step(m_stream->readBlockHeader(major, minor, reserved));
    }
    void Begin() {
        WORD major, minor;
        Begin(major, minor);
    }
    void End() { Step(m_stream->readBlockEnd()); }
    // A count read from the stream: a negative one is refused.
    void Count(INT& count) {
        // A refused count keeps its negative value, so a loop up to it does not run. After a
        // failed read the count says nothing, and Ok() must be tested.
        Int(count);
        if (Ok() && count < 0)
            m_status = STG_E_INVALIDHEADER;
    }
    // Lets a caller report damage it found itself, without hiding an earlier stream failure.
    void Fail(HRESULT status) {
        if (Ok())
            m_status = status;
    }

private:
    void Step(HRESULT status) {
        // Success codes other than S_OK are not recorded: the status stays S_OK until something
        // fails.
        if (Ok() && FAILED(status))
            m_status = status;
    }
    ITrmStream* m_stream;
    HRESULT m_status = S_OK;
};

// The counterpart of StreamReader, with the same rules for the pointer and the status. Fields must
// be written in the order in which they are read back.
class StreamWriter {
public:
    explicit StreamWriter(ITrmStream* stream) : m_stream(stream) {}
    HRESULT Status() const { return m_status; }
    bool Ok() const { return SUCCEEDED(m_status); }
    void Int(INT value) { Step(m_stream->writeInt(value)); }
    void Byte(BYTE value) { Step(m_stream->writeByte(value)); }
    void Double(double value) { Step(m_stream->writeDouble(value)); }
    void String(const TrmStringW& text) { Step(m_stream->writeString(text)); }
    void Bytes(const TrmArray<BYTE>& bytes) {
        Step(m_stream->writeBytes(bytes.GetData(), static_cast<UINT>(bytes.GetSize())));
    }
    void Variant(const TRMVariant& value) { Step(m_stream->writeVariant(value)); }
    void Guid(const GUID& guid) { Step(m_stream->writeGuid(guid)); }
    void WorkID(const trmWorkID& id) { Step(m_stream->writeWorkID(id)); }
    void Point(const TmGePoint3d& point) { Step(m_stream->writePoint(point)); }
    void Nested(ITrmStream* nested) { Step(m_stream->writeStream(nested)); }
    // The reserved third header word is written as 0.
    void Begin(WORD major, WORD minor) { Step(m_stream->beginBlock(major, minor, 0)); }
    void End() { Step(m_stream->endBlock()); }

private:
    void Step(HRESULT status) {
        if (Ok() && FAILED(status))
            m_status = status;
    }
    ITrmStream* m_stream;
    HRESULT m_status = S_OK;
};
