// The texts of a gear material: its coded fields and the description generated from it.
#include "gearmaterial.h"

#include <algorithm>

#include "gearservices.h"

namespace {

constexpr UINT kDescriptionTextId = 40038;

// The range check comes before the id is formed, so a negative or too large code can't load some
// other field's text: with a count of 7, code 7 gives an empty text.
TrmStringW CodeText(UINT firstId, INT count, INT code) {
    if (code < 0 || code >= count)
        return TrmStringW();
    return LoadResourceText(firstId + static_cast<UINT>(code));
}

// Loads the candidate texts in code order and stops at the first equal one, so the lowest code
// wins if two texts match. The -1 it gives otherwise is turned into an empty text by CodeText.
INT CodeOf(UINT firstId, INT count, const TrmStringW& text) {
    for (INT code = 0; code < count; ++code) {
        if (LoadResourceText(firstId + static_cast<UINT>(code)) == text)
            return code;
    }
    return -1;
}

}  // namespace

TrmStringW HalfProductText(INT code) {
    return CodeText(kHalfProductTextId, kHalfProductCount, code);
}

TrmStringW HeatTreatmentText(INT code) {
    return CodeText(kHeatTreatmentTextId, kHeatTreatmentCount, code);
}

TrmStringW HardnessUnitText(INT code) {
    return CodeText(kHardnessUnitTextId, kHardnessUnitCount, code);
}

INT HalfProductCode(const TrmStringW& text) {
    return CodeOf(kHalfProductTextId, kHalfProductCount, text);
}

INT HeatTreatmentCode(const TrmStringW& text) {
    return CodeOf(kHeatTreatmentTextId, kHeatTreatmentCount, text);
}

INT HardnessUnitCode(const TrmStringW& text) {
    return CodeOf(kHardnessUnitTextId, kHardnessUnitCount, text);
}

// A code without a text shows as an empty text in the description.
void DescribeGearMaterial(const GearMaterial& material, TrmStringW& text, bool force) {
    text.Empty();
    if (!force && !material.Comment.IsEmpty()) {
        text = material.Comment;
        return;
    }
    const TrmStringW pattern = LoadResourceText(kDescriptionTextId);
    // The argument order is bound to the placeholders of the loaded pattern, so the two must
    // change together. The temporaries behind the GetString pointers live until this statement
    // ends.
    text.Format(pattern.GetString(), HeatTreatmentText(material.TT).GetString(), FormatDouble(material.H_0).GetString(),
                HardnessUnitText(material.H_0U).GetString(), FormatDouble(material.H_K).GetString(),
                HardnessUnitText(material.H_KU).GetString(), HalfProductText(material.BM).GetString());
}

namespace {

// `at` must be inside the text. A high half at the very end, or without a low half after it, is no
// pair and counts as one character.
bool StartsPair(const TrmStringW& text, INT at) {
    const char16_t unit = text.GetString()[at];
    return unit >= 0xD800 && unit <= 0xDBFF && at + 1 < text.GetLength() && text.GetString()[at + 1] >= 0xDC00 &&
           text.GetString()[at + 1] <= 0xDFFF;
}

}  // namespace

INT CommentCharacterOffset(const TrmStringW& comment, INT start, INT count) {
    INT at = start;
    for (INT i = 0; i < count && at < comment.GetLength(); ++i)
        at += StartsPair(comment, at) ? 2 : 1;
    return at;
}

INT CommentCharacters(const TrmStringW& comment) {
    INT characters = 0;
    for (INT at = 0; at < comment.GetLength(); ++characters)
        at = CommentCharacterOffset(comment, at, 1);
    return characters;
}

namespace {

bool IsLowHalf(const TrmStringW& text, INT at) {
    const char16_t unit = text.GetString()[at];
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

bool CommentOverflow(const TrmStringW& before, const TrmStringW& after, INT& start, INT& count) {
    start = count = 0;
    if (CommentCharacters(after) <= kMostMaterialComment)
        return false;
    // What the edit inserted lies between the text it kept in front and the text it kept behind,
    // each ended between characters.
    const INT shorter = std::min(before.GetLength(), after.GetLength());
    // Length in UTF-16 units of the common beginning.
    INT front = 0;
    while (front < shorter && before.GetString()[front] == after.GetString()[front])
        ++front;
    // Two pairs may share their high half and differ in the low one; stepping back puts the whole
    // pair into the insertion.
    if (front < after.GetLength() && IsLowHalf(after, front))
        front = std::max(0, front - 1);
    INT back = 0;
    // Bounding the sum by the shorter length keeps the two kept stretches from overlapping when
    // text repeats: "aa" to "aaa" gives front 2, back 0 and one inserted unit.
    while (front + back < shorter &&
           before.GetString()[before.GetLength() - 1 - back] == after.GetString()[after.GetLength() - 1 - back])
        ++back;
    if (back > 0 && IsLowHalf(after, after.GetLength() - back))
        --back;
    const INT insertedEnd = after.GetLength() - back;
    const TrmStringW inserted(after.GetString() + front, insertedEnd - front);
    // With 244 characters kept and 3 inserted, room is 1: the first inserted character stays and
    // the other two are reported.
    const INT kept = CommentCharacters(after) - CommentCharacters(inserted);
    const INT room = std::max(0, kMostMaterialComment - kept);
    start = front + CommentCharacterOffset(inserted, 0, room);
    count = insertedEnd - start;
    // Zero after a pure deletion that still leaves the text too long.
    return count > 0;
}
