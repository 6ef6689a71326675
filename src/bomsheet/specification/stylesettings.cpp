// The settings blocks a style keeps as raw bytes, written and read word by word.
#include "flatbuffer.h"
#include "trmspecification/specstyle.h"

namespace {


// The order of this table is the stored layout: entry i is the word at byte 4 * i, so MassDigits,
// at index 9, lies at byte 36. Moving or inserting an entry changes the meaning of blocks already
// stored. The index must be 0 to 16.
INT* SettingsWord(SpcStyleSettings& s, INT index) {
    INT* words[] = {&s.EmptyLinesBetweenPartitions, &s.GroupByGost, &s.OutputThroughLine, &s.ShowPartitionNames,
                    &s.ExportUnclassifiedItems, &s.SkipLineOnNumberingBreak, &s.SkipLineAfterGroup,
                    &s.ZoneExportTarget, &s.FormatExportTarget, &s.MassDigits, &s.SkipFirstAndLastLines,
                    &s.WrapToNextLine, &s.SkipLineAfterPartitionName, &s.OutputAtSameLevel, &s.AutofillZone,
                    &s.SortZones, &s.ShowZoneLocationSheet};
    return words[index];
}

// Both halves pass through UINT before they are widened: a low word of 0xFFFFFFFF taken as the INT
// -1 would sign-extend and fill the upper half with ones.
LONGLONG GetLe64(const BYTE* bytes) {
    return static_cast<LONGLONG>(static_cast<ULONGLONG>(static_cast<UINT>(GetLe32(bytes))) |
                                 (static_cast<ULONGLONG>(static_cast<UINT>(GetLe32(bytes + 4))) << 32));
}

void PutLe64(BYTE* bytes, LONGLONG value) {
    PutLe32(bytes, static_cast<INT>(static_cast<ULONGLONG>(value) & 0xFFFFFFFFu));
    PutLe32(bytes + 4, static_cast<INT>(static_cast<ULONGLONG>(value) >> 32));
}

}  // namespace

void SpcStyleSettings::ToBytes(BYTE (&bytes)[kSize]) const {
    // SettingsWord gives out writable pointers, so this const method takes them from a copy.
    SpcStyleSettings copy = *this;
    for (INT i = 0; i < kSize / 4; ++i)
        PutLe32(bytes + 4 * i, *SettingsWord(copy, i));
}

void SpcStyleSettings::FromBytes(const BYTE (&bytes)[kSize]) {
    for (INT i = 0; i < kSize / 4; ++i)
        *SettingsWord(*this, i) = GetLe32(bytes + 4 * i);
}

void SpcTableExportSettings::ToBytes(BYTE (&bytes)[kSize]) const {
    // The two ids fill bytes 0 to 15 and the six words bytes 16 to 39; FromBytes must keep the
    // same places and order.
    PutLe64(bytes, firstSheetTemplateId);
    PutLe64(bytes + 8, nextSheetTemplateId);
    const INT words[] = {updateExportedSheets, placeByRectangle, exportOnClose, excelForm, materialOnlyForWd, reserved};
    for (INT i = 0; i < 6; ++i)
        PutLe32(bytes + 16 + 4 * i, words[i]);
}

void SpcTableExportSettings::FromBytes(const BYTE (&bytes)[kSize]) {
    firstSheetTemplateId = GetLe64(bytes);
    nextSheetTemplateId = GetLe64(bytes + 8);
    INT* words[] = {&updateExportedSheets, &placeByRectangle, &exportOnClose, &excelForm, &materialOnlyForWd, &reserved};
    for (INT i = 0; i < 6; ++i)
        *words[i] = GetLe32(bytes + 16 + 4 * i);
}

SpcStyleSettings ReadStyleSettings(ISpecificationStyle* style) {
    SpcStyleSettings settings;
    BYTE bytes[SpcStyleSettings::kSize];
    // The call without a buffer asks for the size. A null style or a block of another size leaves
    // the settings as constructed.
    if (style && style->GetDataBlock(kSpcBlockSettings, nullptr, 0) == SpcStyleSettings::kSize) {
        style->GetDataBlock(kSpcBlockSettings, bytes, SpcStyleSettings::kSize);
        settings.FromBytes(bytes);
    }
    return settings;
}

void WriteStyleSettings(ISpecificationStyle* style, const SpcStyleSettings& settings) {
    BYTE bytes[SpcStyleSettings::kSize];
    settings.ToBytes(bytes);
    if (style)
        style->SetDataBlock(kSpcBlockSettings, bytes, SpcStyleSettings::kSize);
}
