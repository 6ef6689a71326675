/*
 * Turns stored records into TRMVariant values and holds a few helpers for ids, rounding, text and
 * reporting. ReadFlatValue takes a fixed head, lets a FlatReader walk the payload behind it, and
 * sets a value only after its payload was read. Link ids travel as an array of two INTs, which
 * MakeLinkIdValue splits and ReadLinkId joins again. The functions keep no state of their own:
 * warnings raise a global count, and default parameters come from a global manager that may be
 * absent.
 */
#include "specvalues.h"

#include <cmath>
#include <cstring>
#include <string>

#include "flatbuffer.h"
#include "tmtyp/defparams.h"
#include "trmspecification/specexport.h"
#include "trmtypes.h"
#include "utb/utb.h"

namespace {

// The head holds the type at byte 0 and an eight-byte slot at byte 8; a payload starts at byte 16.
constexpr INT kFlatHead = 16;

bool MarkerSet(const BYTE* slot) {
    for (int i = 0; i < 8; ++i) {
        if (slot[i] != 0)
            return true;
    }
    return false;
}

double DoubleAt(const BYTE* bytes) {
    double value;
    FlatReader(bytes, 8).ReadDouble(value);
    return value;
}

}  // namespace

// On failure `consumed` is still 16, so the caller has to test the result before stepping on.
// Types 1, 3 and 8 lie wholly in the slot; the others may have a payload.
INT ReadFlatValue(TRMVariant& value, const BYTE* data, INT available, INT& consumed) {
    value.SetEmpty();
    consumed = kFlatHead;
    if (!data || available < kFlatHead)
        return 0;
    const INT type = GetLe32(data);
    const BYTE* slot = data + 8;
    const INT count = GetLe32(slot);
    FlatReader payload(data + kFlatHead, available - kFlatHead);
    switch (type) {
    case 1:
        value.SetInt(count);
        return 1;
    case 3:
        value.SetDouble(DoubleAt(slot));
        return 1;
    case 8:
        value.SetBool(slot[0] != 0);
        return 1;
    case 5:
    case 6: {
        TrmArray<INT> ints;
        TrmArray<double> reals;
        // The loop ends at the first failed read, so a damaged, huge count cannot run on past the
        // bytes. A negative count never enters it and is refused below.
        for (INT i = 0; i < count && payload.Ok(); ++i) {
            INT integer = 0;
            double real = 0;
            if (type == 5 ? payload.ReadInt(integer) : payload.ReadDouble(real))
                type == 5 ? (void)ints.Add(integer) : (void)reals.Add(real);
        }
        if (count < 0 || !payload.Ok())
            return 0;
        type == 5 ? value.SetIntArray(ints) : value.SetRealArray(reals);
        break;
    }
    case 7: {
        TrmArray<TrmStringW> texts;
        for (INT i = 0; i < count && payload.Ok(); ++i) {
            TrmStringW text;
            if (payload.ReadText(text))
                texts.Add(text);
        }
        if (count < 0 || !payload.Ok())
            return 0;
        value.SetTextArray(texts);
        break;
    }
    case 9: {
        TrmStringW text;
        // An all-zero slot means no text follows: the value becomes an empty text and no payload
        // is taken.
        if (MarkerSet(slot) && !payload.ReadText(text))
            return 0;
        value.SetText(text);
        break;
    }
    case 11:
        if (count < 0 || !payload.Skip(count))
            return 0;
        value.SetUnknownData(data + kFlatHead, count);
        break;
    case 20:
        if (!MarkerSet(slot)) {
            value.SetType(TRMVT_WORKID);
            break;
        }
        if (!payload.Skip(16))
            return 0;
        {
            GUID guid;
            // Copied rather than cast, since the record may lie at an address not aligned for a
            // GUID.
            std::memcpy(&guid, data + kFlatHead, sizeof guid);
            value.SetWorkID(trmWorkID(guid, -1));
        }
        break;
    // A type not listed counts as read: the value stays empty and only the head is consumed.
    default:
        return 1;
    }
    consumed += payload.Position();
    return 1;
}

// The low half goes first: 0x100000002 becomes {2, 1}.
TRMVariant MakeLinkIdValue(ULONGLONG id) {
    TrmArray<INT> words;
    words.Add(static_cast<INT>(id & 0xFFFFFFFFu));
    words.Add(static_cast<INT>(id >> 32));
    return TRMVariant(words);
}

ULONGLONG ReadLinkId(const TRMVariant& value) {
    if (value.GetType() != TRMVT_INTARRAY || value.IntArray().GetSize() != 2)
        return 0;
    // The casts to UINT stop a negative low half from spreading its sign over the high one: {-1,
    // 0} gives 0xFFFFFFFF.
    return static_cast<ULONGLONG>(static_cast<UINT>(value.IntArray().GetAt(0))) |
           (static_cast<ULONGLONG>(static_cast<UINT>(value.IntArray().GetAt(1))) << 32);
}

// Scales, rounds halves away from zero and scales back: 1.26 to 1 digit is 12.6, then 13, then
// 1.3. Digits outside 0 to 14 return x unchanged.
double RoundToDigits(double x, INT digits) {
    static constexpr double kPowers[15] = {1,    0.1,  0.01, 1e-3,  1e-4,  1e-5,  1e-6, 1e-7,
                                           1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14};
    if (digits < 0 || digits > 14)
        return x;
    return std::round(x / kPowers[digits]) * kPowers[digits];
}

bool GuidToText(const GUID& guid, TrmStringW& text) {
    text.Empty();
    LPOLESTR form = nullptr;
    if (FAILED(StringFromCLSID(guid, &form)) || !form)
        return false;
    text = form;
    // StringFromCLSID hands over the buffer, which the caller must free.
    CoTaskMemFree(form);
    return true;
}

bool EqualsCString(const TrmStringW& a, const TrmStringW& b) {
    // The lengths are compared too, because lstrcmpW stops at the first zero.
    return a.GetLength() == b.GetLength() && lstrcmpW(a, b) == 0;
}

void TrmReportWarning(UINT code, const WCHAR* text, const char* file, INT line) {
    ++gTrmWarningCount;
    TrmStringW message;
    if (code == 0xCCCCCCCC)
        message.Format(u"WARNING '%s'", text ? text : u"");
    else
        message.Format(u"WARNING(%X) '%s'", code, text ? text : u"");
    TrmTraceS(message, kTrmKindStatus, kTrmColourSelfInsert, file, line);
}

HRESULT DefParamGet(TRMVariant& value, INT id, INT scope, INT extra) {
    if (!gpTmDefParamManager)
        return E_FAIL;
    return gpTmDefParamManager->getValue(value, id, scope, extra);
}

TrmStringW MakePositionText(INT position, const TRMVariant& count, bool showCount) {
    TrmStringW text;
    if (position <= 0)
        return text;
    // Position 12 with a shown count of 3 gives "12(3)".
    text.Format(u"%d", position);
    if (showCount) {
        TrmStringW shown;
        shown.Format(u"(%s)", count.ToText().GetString());
        text += shown.GetString();
    }
    return text;
}

TrmStringW RemoveChar(const TrmStringW& text, WCHAR character) {
    // Most texts hold none: they come back as they are, unless a zero ends them early.
    const WCHAR* at = text.GetString();
    while (*at && *at != character)
        ++at;
    if (!*at && at - text.GetString() == text.GetLength())
        return text;
    std::u16string kept;
    kept.reserve(static_cast<size_t>(text.GetLength()));
    for (const WCHAR* c = text.GetString(); *c; ++c) {
        if (*c != character)
            kept += *c;
    }
    return TrmStringW(kept.c_str(), static_cast<int>(kept.size()));
}
