// Stored styles: the value text of a style record (UTF-16 from the input), in either of its two
// forms, gives a style when the library's export loads it by name, or none when it is no style;
// a style that loads stores a text that loads back and stores the same text.
#include <cstring>

#include "../bomsheetsamples.h"
#include "specification/specstyle.h"
#include "specification/stylestorage.h"

namespace {

constexpr const char16_t* kName = u"Fuzz style";

void StoreText(const TrmStringW& text) {
    TObjPtr<IDBElement> record;
    record.Attach(OpenStyleRecord(kName, true));
    TRM_FUZZ_CHECK(record.p != nullptr);
    record->setValueText(text);
    TRM_FUZZ_CHECK(SUCCEEDED(record->commit()));
}

TrmStringW StoredText() {
    TObjPtr<IDBElement> record;
    record.Attach(OpenStyleRecord(kName, false));
    TRM_FUZZ_CHECK(record.p != nullptr);
    TrmStringW text;
    record->getValueText(text);
    return text;
}

// Saves the style under the name and reads the record's text back.
TrmStringW Store(ISpecificationStyle* style) {
    TRM_FUZZ_CHECK(SaveStyle(kName, style));
    return StoredText();
}

// The older form: three characters, a decimal count, a blank, two hexadecimal digits a byte and
// one more character.
TrmStringW HexText(ISpecificationStyle* style) {
    const TrmArray<BYTE> buffer = WriteStyleBuffer(style);
    TrmStringW text;
    text.Format(u"STY%d ", buffer.GetSize());
    constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    for (INT i = 0; i < buffer.GetSize(); ++i) {
        const BYTE byte = buffer.GetAt(i);
        const char16_t pair[3] = {kDigits[byte >> 4], kDigits[byte & 15], 0};
        text += pair;
    }
    text += u"!";
    return text;
}

trm::fuzz::Bytes Utf16Bytes(const TrmStringW& text) {
    const auto* bytes = reinterpret_cast<const BYTE*>(text.GetString());
    return trm::fuzz::Bytes(bytes, bytes + 2 * static_cast<std::size_t>(text.GetLength()));
}

}  // namespace

TRM_FUZZ_TARGET(styletext) {
    trm::fuzz::EnsurePlatform();
    std::u16string text(size / 2, u'\0');
    if (!text.empty())
        std::memcpy(text.data(), data, text.size() * 2);
    if (text.find(u'\0') != std::u16string::npos)
        return trm::fuzz::Refused();  // a record's text ends at its first null
    StoreText(TrmStringW(text.c_str()));
    // A text that is no style, the empty one among them, gives none: an empty style handed on
    // would clear what it is applied to.
    ISpecificationStyle* style = LoadStoredStyle(kName);
    if (!style)
        return trm::fuzz::Refused();
    const TrmStringW stored = Store(style);
    style->Release();
    ISpecificationStyle* again = LoadStoredStyle(kName);
    TRM_FUZZ_CHECK(again != nullptr);
    TRM_FUZZ_CHECK(Store(again) == stored);
    again->Release();
    return trm::fuzz::Took();
}

TRM_FUZZ_SEEDS(styletext) {
    trm::fuzz::EnsurePlatform();
    ISpecificationStyle* style = trm::fuzz::SampleStyle(kSpcTypeGroupA);
    std::vector<trm::fuzz::Seed> seeds = {{"stream-form", Utf16Bytes(Store(style))},
                                          {"hex-form", Utf16Bytes(HexText(style))}};
    style->Release();
    return seeds;
}
