// `TRMVariant`, the platform's typed value: every parameter, record field and settings value
// of the system travels in one.
//
// Type codes (persisted, never renumbered): 0 empty, 1 int32, 3 double, 5 int32 array,
// 6 double array, 7 text array, 8 boolean, 9 text, 11 byte array (`UnknownData`), 20 object id
// (`trmWorkID`), 21 int64, 22 unsigned int32 (colours and other words).
//
// Conversions (`ToDouble`, `ToInt`, `ToBool`, `ToText`, `ToWorkID`, `ToInt64`, `ToUInt`):
// - numbers convert among themselves by value; a double becomes an integer rounded to the
//   nearest (halves away from zero) and clamped to the target's range, NaN giving 0;
// - a boolean is 1 or 0; a number is true when it is not 0;
// - a text is read as a number: blanks, then the leading decimal number with "." or "," as
//   separator (0 when there is none); it is true when that number is not 0 or the text is
//   "true" (any case); it converts to an id when it is a braced GUID;
// - an id converts to true when it is not null; to numbers it is 0;
// - arrays and the empty value convert to 0, false and the null id.
// Text form (`ToText`): "%d" for int32, "%g" for double, "%lld" and "%u" for the 64-bit and
// unsigned integers, "1" or "0" for a boolean, the text itself, the braced GUID of an id,
// array elements in their own form joined by ";"; empty for the empty value and byte arrays.
// Equality: the same type and the same value (doubles exactly, texts case-sensitively, ids by
// their GUID only, arrays element by element).
#pragma once

#include "tmtyp/ids.h"
#include "utb/trmstring.h"
#include "win/types.h"

enum TRMVariantType : INT {
    TRMVT_EMPTY = 0,
    TRMVT_INT = 1,
    TRMVT_DOUBLE = 3,
    TRMVT_INTARRAY = 5,
    TRMVT_REALARRAY = 6,
    TRMVT_TEXTARRAY = 7,
    TRMVT_BOOL = 8,
    TRMVT_TEXT = 9,
    TRMVT_UNKNOWNDATA = 11,
    TRMVT_WORKID = 20,
    TRMVT_INT64 = 21,
    TRMVT_UINT = 22,
};

class TRMVariant {
public:
    TRMVariant() = default;
    TRMVariant(INT value) { SetInt(value); }
    TRMVariant(UINT value) { SetUInt(value); }
    TRMVariant(LONGLONG value) { SetInt64(value); }
    TRMVariant(double value) { SetDouble(value); }
    TRMVariant(bool value) { SetBool(value); }
    TRMVariant(LPCWSTR text) { SetText(text); }
    TRMVariant(const TrmStringW& text) { SetText(text); }
    TRMVariant(const trmWorkID& id) { SetWorkID(id); }
    TRMVariant(const TrmArray<INT>& values) { SetIntArray(values); }
    TRMVariant(const TrmArray<double>& values) { SetRealArray(values); }
    TRMVariant(const TrmArray<TrmStringW>& values) { SetTextArray(values); }
    TRMVariant(const TRMVariant& other) { *this = other; }
    TRMVariant& operator=(const TRMVariant& other);
    ~TRMVariant() = default;

    INT GetType() const { return m_type; }
    bool IsEmpty() const { return m_type == TRMVT_EMPTY; }
    void SetEmpty() { SetType(TRMVT_EMPTY); }
    // Makes the empty value of `type` (0, false, "", the null id, an empty array). A code that
    // is not a type gives the empty value; returns whether the code was a type.
    bool SetType(INT type);
    static bool IsKnownType(INT type);

    void SetInt(INT value);
    void SetUInt(UINT value);
    void SetInt64(LONGLONG value);
    void SetDouble(double value);
    void SetBool(bool value);
    void SetText(LPCWSTR text);
    void SetText(const TrmStringW& text);
    void SetWorkID(const trmWorkID& id);
    void SetIntArray(const TrmArray<INT>& values);
    void SetRealArray(const TrmArray<double>& values);
    void SetTextArray(const TrmArray<TrmStringW>& values);
    void SetUnknownData(const BYTE* data, INT count);

    // The held value read as the type asked for (the rules at the top of this file).
    double ToDouble() const;
    INT ToInt() const;
    UINT ToUInt() const;
    LONGLONG ToInt64() const;
    bool ToBool() const;
    TrmStringW ToText() const;
    trmWorkID ToWorkID() const;

    explicit operator double() const { return ToDouble(); }
    explicit operator INT() const { return ToInt(); }
    explicit operator UINT() const { return ToUInt(); }
    explicit operator LONGLONG() const { return ToInt64(); }
    explicit operator bool() const { return ToBool(); }

    // Makes a value of `type` from text: int32, int64 and unsigned take an optional sign and
    // decimal digits ("0x" and hexadecimal digits for unsigned); double a decimal number with
    // "." or "," and an optional exponent; boolean "1", "0", "true", "false" (any case); text
    // any text; object id a braced GUID (empty text: the null id); the arrays their elements
    // separated by ";". The value gets the type in any case; false when the text (blanks at
    // both ends aside) is not a whole value of the type, which then holds the type's empty value.
    bool ParseText(INT type, LPCWSTR text);

    // Arrays, for reading and changing in place; each is empty unless the value has its type.
    TrmArray<INT>& IntArray() { return m_ints; }
    const TrmArray<INT>& IntArray() const { return m_ints; }
    TrmArray<double>& RealArray() { return m_reals; }
    const TrmArray<double>& RealArray() const { return m_reals; }
    TrmArray<TrmStringW>& TextArray() { return m_texts; }
    const TrmArray<TrmStringW>& TextArray() const { return m_texts; }
    TrmArray<BYTE>& UnknownData() { return m_bytes; }
    const TrmArray<BYTE>& UnknownData() const { return m_bytes; }
    // The text of a text value (empty for other types).
    const TrmStringW& Text() const { return m_text; }

    bool operator==(const TRMVariant& other) const;
    bool operator!=(const TRMVariant& other) const { return !(*this == other); }

private:
    void Reset(INT type);

    INT m_type = TRMVT_EMPTY;
    union {
        LONGLONG m_int64 = 0;
        INT m_int;
        UINT m_uint;
        double m_double;
        bool m_bool;
    };
    trmWorkID m_id;
    TrmStringW m_text;
    TrmArray<INT> m_ints;
    TrmArray<double> m_reals;
    TrmArray<TrmStringW> m_texts;
    TrmArray<BYTE> m_bytes;
};
