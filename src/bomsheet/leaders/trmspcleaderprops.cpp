// The position leader's named properties for the platform's property grid: its display values
// by name, their descriptors, and one position property per item, through which the user
// renumbers a record (and sets its count) in place.
#include <cmath>
#include <cwchar>
#include <limits>
#include <optional>

#include "bomsheetmodule.h"
#include "resource.h"
#include "specification/positionnumber.h"
#include "specification/tmspecification.h"
#include "startup.h"
#include "tmtyp/defparams.h"
#include "tmtyp/document.h"
#include "tmtyp/stylemanager.h"
#include "trmspcleader.h"
#include "trmspecification/spcentity.h"
#include "win/strings.h"

namespace {

constexpr WCHAR kTextStyle[] = u"Text style";
constexpr WCHAR kOriginPointSize[] = u"Origin point size";
constexpr WCHAR kTextHeight[] = u"Text height";
constexpr WCHAR kTextOblique[] = u"Text oblique";
constexpr WCHAR kTextColor[] = u"Text color";
constexpr WCHAR kBalloonOrientation[] = u"Baloon orientation";
constexpr WCHAR kItemsOrientation[] = u"Items orientation";
constexpr WCHAR kNumberOrientation[] = u"Number orientation";
constexpr WCHAR kPositionPrefix[] = u"TmPropLeaderPos";
constexpr size_t kPositionPrefixLength = 15;
constexpr INT kMaxIndexedProperty = 1000;
constexpr WCHAR kInPlaceEditMark = u'\x0E';

constexpr INT kPropertyIds[] = {5055, 5056, 5057, 5051, 5058, 5059, 5043, 5053, 5046, 5044, 5045, 5065};

// The choice texts, in the order of the start-up table: Horizontal, Vertical, Auto,
// Bottom/Right, Top/Left, Ascending, Descending.
enum Choice { kHorizontal, kVertical, kAuto, kBottomRight, kTopLeft, kAscending, kDescending };
constexpr UINT kChoiceIds[] = {IDS_LEADER_HORIZONTAL, IDS_LEADER_VERTICAL, IDS_LEADER_AUTO, IDS_LEADER_BOTTOM_RIGHT,
                               IDS_LEADER_TOP_LEFT, IDS_SORT_ASCENDING, IDS_SORT_DESCENDING};

TrmStringW ChoiceText(Choice choice) {
    const TrmStringW& loaded = EnumerationTexts()[choice];
    return loaded.IsEmpty() ? LoadModuleString(kChoiceIds[choice]) : loaded;
}

bool Is(LPCWSTR name, LPCWSTR known) {
    return lstrcmpW(name, known) == 0;
}

// "Text style" is compared character by character; a name that ends first differs.
bool IsTextStyle(LPCWSTR name) {
    size_t i = 0;
    while (name[i] && name[i] == kTextStyle[i])
        ++i;
    return name[i] == kTextStyle[i];
}

// The position prefix is compared on its 15 characters only.
bool HasPositionPrefix(LPCWSTR name) {
    for (size_t i = 0; i < kPositionPrefixLength; ++i) {
        if (name[i] != kPositionPrefix[i])
            return false;
    }
    return true;
}

// The record id a position property names: 1 a number n >= 0, 0 a position name with another
// suffix, -1 another name.
INT PositionSuffix(LPCWSTR name, INT& recordId) {
    if (!HasPositionPrefix(name))
        return -1;
    const TrmStringW suffix(name + kPositionPrefixLength);
    if (!suffix.IsNumeric())
        return 0;
    recordId = suffix.ToInt();
    return recordId >= 0 ? 1 : 0;
}

// The index of the choice among `choices` whose text equals the value; -1 for none.
INT ChoiceIndex(const TRMVariant& value, std::initializer_list<Choice> choices) {
    const TrmStringW text = value.ToText();
    INT index = 0;
    for (Choice choice : choices) {
        if (text == ChoiceText(choice))
            return index;
        ++index;
    }
    return -1;
}

TRMVariant ChoiceList(std::initializer_list<Choice> choices) {
    TrmArray<TrmStringW> texts;
    for (Choice choice : choices)
        texts.Add(ChoiceText(choice));
    return TRMVariant(texts);
}

// Why a typed position is refused.
enum class PositionText { Read, NotPosition, OutOfRange, BadCount, Taken };

// A position typed as "P" or "P(C)": P, and C (-1 when none was given). P is a position number
// as every door reads it: 0 takes the number off the record.
PositionText ParsePosition(const TrmStringW& text, INT& position, double& count, bool& hasCount) {
    LPCWSTR open = std::char_traits<WCHAR>::find(text, text.GetLength(), u'(');
    LPCWSTR close = std::char_traits<WCHAR>::find(text, text.GetLength(), u')');
    const bool plain = !open && !close;
    if (!plain && !(open && close && open != text.GetString() && open < close))
        return PositionText::NotPosition;
    const std::vector<TrmStringW> parts = plain ? std::vector<TrmStringW>{text} : text.Split(u"()");
    if (parts.empty() || parts.size() > 2)
        return PositionText::NotPosition;
    const std::optional<INT> number = ReadPositionNumber(parts[0]);
    if (!number)
        return PositionText::OutOfRange;
    position = *number;
    hasCount = parts.size() == 2;
    count = hasCount ? ReadSpecNumber(parts[1]).value_or(-1) : -1;
    return !hasCount || CountWithinBounds(count) ? PositionText::Read : PositionText::BadCount;
}

TRMVariant CountValue(double count) {
    return count == static_cast<INT>(count) ? TRMVariant(static_cast<INT>(count)) : TRMVariant(count);
}

// Whether counts live in the leader's items rather than in the records' Count.
bool CountsInLeader() {
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getDocument() : nullptr;
    ITmDefParamManager* params = document ? document->getParams() : gpTmDefParamManager;
    return params && params->getBool(kLeaderItemCounts, kTmScopeDocument);
}

// A display value the leader cannot be drawn with is refused with a message naming it, and
// the leader keeps the one it has.
void RefuseValue(const TRMVariant& value, UINT message) {
    // A number is named with all its digits: "85.0000001" rounded to "85" would name a value
    // the bounds take.
    const bool number = value.GetType() == TRMVT_DOUBLE && std::isfinite(value.ToDouble());
    TrmStringW text;
    text.Format(LoadModuleString(message).GetString(),
                (number ? ShortestNumberText(value.ToDouble()) : value.ToText()).GetString());
    ShowSpcMessage(text, MB_ICONWARNING);
}

// The finite number a value holds: a number, or a text that reads as a number and nothing else.
bool ReadNumber(const TRMVariant& value, double& number) {
    switch (value.GetType()) {
    case TRMVT_INT:
    case TRMVT_UINT:
    case TRMVT_INT64:
    case TRMVT_DOUBLE:
        number = value.ToDouble();
        break;
    case TRMVT_TEXT:
        if (const std::optional<double> typed = ReadSpecNumber(value.Text()))
            number = *typed;
        else
            return false;
        break;
    default:
        return false;
    }
    return std::isfinite(number);
}

bool TakesNumber(const TRMVariant& value, UINT message, double& number) {
    if (ReadNumber(value, number))
        return true;
    RefuseValue(value, message);
    return false;
}

// A size: a finite number above 0, or not below 0 where 0 draws nothing.
bool TakesSize(const TRMVariant& value, bool zeroTaken, UINT message, double& size) {
    if (ReadNumber(value, size) && (size > 0.0 || (zeroTaken && size == 0.0)))
        return true;
    RefuseValue(value, message);
    return false;
}

// A number the drawing can take only within [least, most]: outside it the message names the
// value and the bounds.
bool WithinBounds(const TRMVariant& value, double number, double least, double most, UINT message) {
    if (number >= least && number <= most)
        return true;
    RefuseValue(value, message);
    return false;
}

// A colour is a whole number of 32 bits (its high byte marks the layer's and the block's
// colours): a fraction would be rounded to another colour, and a text no number read as black.
bool TakesColour(const TRMVariant& value, UINT& colour) {
    double number = 0.0;
    TRMVariant parsed;
    if (value.GetType() == TRMVT_TEXT && parsed.ParseText(TRMVT_UINT, value.Text())) {
        colour = parsed.ToUInt();
        return true;
    }
    if (ReadNumber(value, number) && number >= 0 && number <= std::numeric_limits<UINT>::max() &&
        number == std::floor(number)) {
        colour = static_cast<UINT>(number);
        return true;
    }
    RefuseValue(value, IDS_LEADER_BAD_TEXT_COLOR);
    return false;
}

UINT RefusalMessage(PositionText refusal) {
    switch (refusal) {
    case PositionText::NotPosition:
        return IDS_LEADER_POSITION_NOT_WHOLE;
    case PositionText::BadCount:
        return IDS_LEADER_POSITION_BAD_COUNT;
    case PositionText::OutOfRange:
    case PositionText::Read:
    case PositionText::Taken:
        break;
    }
    return IDS_LEADER_POSITION_TAKEN;
}

// A typed position the leader does not take: the message names it and says why.
HRESULT RefusePosition(const TrmStringW& text, PositionText refusal) {
    if (refusal == PositionText::OutOfRange)
        ShowSpcMessage(PositionRefusal(text, PositionDoor::ZeroTakesNumberOff), MB_ICONWARNING);
    else
        RefuseValue(TRMVariant(text), RefusalMessage(refusal));
    return S_FALSE;
}

// A text style the drawing has; an empty name gives the leader the default style back.
bool TakesTextStyle(const TRMVariant& value) {
    const TrmStringW name = value.ToText();
    if (name.IsEmpty() || !gpTmStyleManager || gpTmStyleManager->getStyleByName(name))
        return true;
    RefuseValue(value, IDS_LEADER_NO_TEXT_STYLE);
    return false;
}

bool PositionTaken(CSpecification* specification, INT recordId, INT position) {
    TrmPosition at = specification->GetFirstRecordPosition();
    while (at) {
        INT id = -1;
        specification->GetNextRecordId(at, id);
        TRMVariant value;
        if (id != recordId && specification->GetRecordField(id, kSpcFieldPosition, value) &&
            value.GetType() == TRMVT_INT && value.ToInt() == position)
            return true;
    }
    return false;
}

}  // namespace

HRESULT CTmSpcLeader::GetPropertyNames(TrmArray<TrmStringW>& names) {
    names.RemoveAll();
    for (LPCWSTR name : {kOriginPointSize, kTextStyle, kTextHeight, kTextOblique, kTextColor, kBalloonOrientation,
                         kItemsOrientation, kNumberOrientation})
        names.Add(TrmStringW(name));
    for (INT i = 0; i < m_items.GetSize(); ++i) {
        TrmStringW name;
        name.Format(u"%s%d", kPositionPrefix, m_items.ElementAt(i).RecordId);
        names.Add(name);
    }
    return S_OK;
}

HRESULT CTmSpcLeader::GetPropertyIds(TrmArray<INT>& ids) {
    ids.RemoveAll();
    for (INT id : kPropertyIds)
        ids.Add(id);
    return S_OK;
}

HRESULT CTmSpcLeader::GetIndexedPropertyName(INT index, TrmStringW& name) {
    if (index >= kMaxIndexedProperty)
        return E_INVALIDARG;
    name.Format(u"%s%d", kPositionPrefix, index);
    return S_OK;
}

HRESULT CTmSpcLeader::GetProperty(LPCWSTR name, TRMVariant& value) {
    value.SetEmpty();
    if (!name)
        return E_NOTIMPL;
    ReportUndrawableValues();
    if (IsTextStyle(name))
        value = TRMVariant(GetTextStyle());
    else if (Is(name, kOriginPointSize))
        value = TRMVariant(GetOriginPointSize());
    else if (Is(name, kTextHeight))
        value = TRMVariant(GetTextHeight());
    else if (Is(name, kTextOblique))
        value = TRMVariant(GetTextOblique());
    else if (Is(name, kTextColor))
        value = TRMVariant(static_cast<UINT>(GetTextColor()));
    else if (Is(name, kBalloonOrientation))
        value = TRMVariant(ChoiceText(GetBalloonOrientation() == 1 ? kVertical : kHorizontal));
    else if (Is(name, kItemsOrientation))
        value = TRMVariant(ChoiceText(GetTextPosition() == 1 ? kBottomRight : GetTextPosition() == 2 ? kTopLeft : kAuto));
    else if (Is(name, kNumberOrientation))
        value = TRMVariant(ChoiceText(GetNumberOrder() == 1 ? kAscending : GetNumberOrder() == 2 ? kDescending : kAuto));
    else
        return GetPositionProperty(name, value);
    return S_OK;
}

HRESULT CTmSpcLeader::GetPositionProperty(LPCWSTR name, TRMVariant& value) {
    INT recordId = -1;
    if (PositionSuffix(name, recordId) != 1)
        return E_NOTIMPL;
    for (INT i = 0; i < m_items.GetSize(); ++i) {
        const SpcLeaderItem& item = m_items.ElementAt(i);
        if (item.RecordId == recordId) {
            value = TRMVariant(item.Label.IsEmpty() ? TrmStringW(u"x") : item.Label);
            return S_OK;
        }
    }
    return E_NOTIMPL;
}

HRESULT CTmSpcLeader::SetProperty(LPCWSTR name, const TRMVariant& value) {
    writeEnabled();
    if (!name)
        return E_NOTIMPL;
    if (IsTextStyle(name) && value.GetType() == TRMVT_TEXT)
        return TakesTextStyle(value) ? SetTextStyle(value.Text()) : S_FALSE;
    double number = 0.0;
    if (Is(name, kOriginPointSize))
        return TakesSize(value, true, IDS_LEADER_BAD_ORIGIN_SIZE, number) &&
                       WithinBounds(value, number, 0, kLargestSize, IDS_LEADER_ORIGIN_SIZE_RANGE)
                   ? SetOriginPointSize(number)
                   : S_FALSE;
    if (Is(name, kTextHeight))
        return TakesSize(value, false, IDS_LEADER_BAD_TEXT_HEIGHT, number) &&
                       WithinBounds(value, number, kLeastTextHeight, kLargestSize, IDS_LEADER_TEXT_HEIGHT_RANGE)
                   ? SetTextHeight(number)
                   : S_FALSE;
    if (Is(name, kTextOblique))
        return TakesNumber(value, IDS_LEADER_BAD_OBLIQUE, number) &&
                       WithinBounds(value, number, -kLargestOblique, kLargestOblique, IDS_LEADER_OBLIQUE_RANGE)
                   ? SetTextOblique(number)
                   : S_FALSE;
    if (UINT colour = 0; Is(name, kTextColor))
        return TakesColour(value, colour) ? SetTextColor(static_cast<INT>(colour)) : S_FALSE;
    if (Is(name, kBalloonOrientation)) {
        const INT choice = ChoiceIndex(value, {kHorizontal, kVertical});
        return choice < 0 ? E_INVALIDARG : SetBalloonOrientation(choice);
    }
    if (Is(name, kItemsOrientation)) {
        const INT choice = ChoiceIndex(value, {kAuto, kBottomRight, kTopLeft});
        return choice < 0 ? E_INVALIDARG : SetTextPosition(choice);
    }
    if (Is(name, kNumberOrientation)) {
        const INT choice = ChoiceIndex(value, {kAuto, kAscending, kDescending});
        return choice < 0 ? E_INVALIDARG : SetNumberOrder(choice);
    }
    INT recordId = -1;
    const INT suffix = PositionSuffix(name, recordId);
    if (suffix < 0)
        return E_NOTIMPL;
    return suffix == 1 ? EditPosition(recordId, value) : S_FALSE;
}

// A text typed in the grid while it is being edited (it holds the mark U+000E) is only shown;
// a finished one renumbers the record and, with "(C)", sets its count. 0 applied, 1 refused.
HRESULT CTmSpcLeader::EditPosition(INT recordId, const TRMVariant& value) {
    InPlaceEditItems().RemoveAll();
    const TrmStringW text = value.ToText();
    if (std::char_traits<WCHAR>::find(text, text.GetLength(), kInPlaceEditMark)) {
        for (INT i = 0; i < m_items.GetSize(); ++i) {
            SpcLeaderItem copy = m_items.ElementAt(i);
            if (copy.RecordId == recordId)
                copy.Label = text;
            InPlaceEditItems().Add(copy);
        }
        return S_FALSE;
    }
    INT position = 0;
    double count = -1;
    bool hasCount = false;
    INT index = -1;
    for (INT i = 0; i < m_items.GetSize() && index < 0; ++i)
        index = m_items.ElementAt(i).RecordId == recordId ? i : -1;
    if (index < 0)
        return S_FALSE;
    const PositionText read = ParsePosition(text, position, count, hasCount);
    if (read != PositionText::Read)
        return RefusePosition(text, read);
    // A leader keeps its items' counts as whole numbers: "7(1.5)" would be cut to 1.
    if (hasCount && count != std::floor(count) && CountsInLeader())
        return RefusePosition(text, PositionText::BadCount);
    CSpecification* specification = LeaderSpecification(*this, GetLeaderDocument());
    if (!specification)
        return S_FALSE;
    if (position > 0 && PositionTaken(specification, recordId, position)) {
        specification->Release();
        return RefusePosition(text, PositionText::Taken);
    }
    // A copy the host has just made may not be known to the specification yet: it joins it,
    // or the record would take the number while its balloon kept the old one.
    SpcRecordContent known;
    if (!specification->GetRecordContent(TRMVariant(getWorkID()), known))
        SyncWithSpecification(specification, 1);
    specification->SetRecordField(recordId, kSpcFieldPosition, TRMVariant(position));
    ApplyPositionCount(specification, index, hasCount ? count : -1);
    specification->UpdateRecordContent(TRMVariant(getWorkID()));
    SyncWithSpecification(specification, 0);
    ShowRecordInOtherLeaders(specification, recordId);
    // The document's specification is read anew from its item once the last user lets it go:
    // the edit lasts only when it is written there (an owner entity keeps its own).
    specification->StoreInDocument(1);
    specification->Release();
    return S_OK;
}

// The leaders that share the record (a leader and its copy) show its new number and count.
void CTmSpcLeader::ShowRecordInOtherLeaders(CSpecification* specification, INT recordId) {
    TrmArray<TRMVariant> sharing;
    INT position = specification->GetFirstRecordContentPosition();
    while (position > 0) {
        SpcRecordContent content;
        specification->GetNextRecordContent(position, content);
        if (content.LeaderId == TRMVariant(getWorkID()))
            continue;
        for (INT i = 0; i < content.Items.GetSize(); ++i) {
            if (specification->GetItemRecordId(content, i) == recordId) {
                sharing.Add(content.LeaderId);
                break;
            }
        }
    }
    for (INT i = 0; i < sharing.GetSize(); ++i) {
        ITmSpcLeader* other = GetSpcLeader(sharing.ElementAt(i).ToWorkID());
        if (!other)
            continue;
        specification->UpdateRecordContent(sharing.ElementAt(i));
        other->SyncWithSpecification(specification, 0);
        other->UpdateGraphics();
        other->Release();
    }
}

// The count of a position edit. A position typed without a count keeps the quantity: only
// when it drops a count that was shown does the count stop being shown.
void CTmSpcLeader::ApplyPositionCount(CSpecification* specification, INT index, double count) {
    SpcLeaderItem& item = m_items.ElementAt(index);
    const INT recordId = item.RecordId;
    const bool inLeader = CountsInLeader();
    if (count < 0) {
        if (std::char_traits<WCHAR>::find(item.Label, item.Label.GetLength(), u'('))
            specification->SetRecordField(recordId, kSpcFieldShowCount, TRMVariant(false));
        return;
    }
    if (inLeader) {
        item.Count = static_cast<INT>(count);
        SyncWithSpecification(specification, 1);
    } else {
        specification->SetRecordField(recordId, kSpcFieldCount, CountValue(count));
    }
    TRMVariant shown;
    specification->GetRecordField(recordId, kSpcFieldShowCount, shown);
    if (!(shown.GetType() == TRMVT_BOOL && shown.ToBool()))
        specification->SetRecordField(recordId, kSpcFieldShowCount, TRMVariant(true));
}

HRESULT CTmSpcLeader::GetPropertyInfo(LPCWSTR name, TmPropertyInfo* info) {
    if (!info)
        return E_POINTER;
    if (!name) {
        info->notHandled = 1;
        return E_NOTIMPL;
    }
    struct Plain {
        LPCWSTR name;
        INT kind;
        UINT caption;
    };
    static const Plain plain[] = {{kOriginPointSize, kTmPropertyNumber, IDS_LEADER_ORIGIN_POINT_SIZE},
                                  {kTextHeight, kTmPropertyTextHeight, IDS_LEADER_TEXT_HEIGHT},
                                  {kTextOblique, kTmPropertyNumber, IDS_LEADER_TEXT_OBLIQUE},
                                  {kTextColor, kTmPropertyColour, IDS_LEADER_TEXT_COLOR}};
    if (IsTextStyle(name)) {
        info->kind = kTmPropertyTextStyle;
        info->caption = LoadModuleString(IDS_LEADER_TEXT_STYLE);
        return S_OK;
    }
    for (const Plain& entry : plain) {
        if (Is(name, entry.name)) {
            info->kind = entry.kind;
            info->caption = LoadModuleString(entry.caption);
            return S_OK;
        }
    }
    return GetChoiceOrPositionInfo(name, info);
}

HRESULT CTmSpcLeader::GetChoiceOrPositionInfo(LPCWSTR name, TmPropertyInfo* info) {
    if (Is(name, kBalloonOrientation) || Is(name, kItemsOrientation) || Is(name, kNumberOrientation)) {
        info->kind = kTmPropertyChoice;
        if (Is(name, kBalloonOrientation)) {
            info->caption = LoadModuleString(IDS_LEADER_MULTI_ORIENTATION);
            info->choices = ChoiceList({kHorizontal, kVertical});
        } else if (Is(name, kItemsOrientation)) {
            info->caption = LoadModuleString(IDS_LEADER_TEXT_POSITION);
            info->choices = ChoiceList({kAuto, kBottomRight, kTopLeft});
        } else {
            info->caption = LoadModuleString(IDS_LEADER_SORT_ORDER);
            info->choices = ChoiceList({kAuto, kAscending, kDescending});
        }
        return S_OK;
    }
    INT recordId = -1;
    const INT suffix = PositionSuffix(name, recordId);
    if (suffix < 0) {
        info->notHandled = 1;
        return E_NOTIMPL;
    }
    if (suffix == 0)
        return E_FAIL;
    for (INT i = 0; i < m_items.GetSize(); ++i) {
        if (m_items.ElementAt(i).RecordId == recordId) {
            info->kind = kTmPropertyRecord;
            info->caption.Format(LoadModuleString(IDS_LEADER_POSITION_N), i + 1);
            info->recordId = recordId;
            return S_OK;
        }
    }
    return S_OK;
}

bool CTmSpcLeader::UsesTextStyle(LPCWSTR name) {
    return lstrcmpiW(GetTextStyle(), name) == 0;
}

HRESULT CTmSpcLeader::RenameTextStyle(LPCWSTR oldName, LPCWSTR newName) {
    if (lstrcmpiW(GetTextStyle(), oldName) != 0)
        return S_FALSE;
    SetTextStyle(newName);
    return S_OK;
}
