// `gpTmFormatManager` and the drawing formats (`ITmFormat`): the sheets of a drawing with their
// title-block fields. A format is an entity of the document (class `CLSID_TmFormat`, made
// through the object manager and appended like any object); its fields are its properties,
// "DrawingName", "Designation", "Format" (the sheet size, "A4" ...) and "Mass" to begin with.
// The manager steps through the formats of a document in sheet order (the order they were
// appended), lists them, and finds the format and zone under a point.
//
// The sheet of a format lies at its origin (lower left corner) with the size of its "Format"
// field (A0-A4, landscape except A4, 210 x 297 mm): a format takes no other size, from any door
// (its property, its field, a new format, its stored record), and keeps the one it holds; zones are 50 mm squares named by a letter
// counted from the top edge (A the first) and a number counted from the right edge (1 the
// first), "B3". A move takes the sheet's origin with it. Every call is logged under the source
// "format".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tmtyp/objbase.h"
#include "trmgeometry.h"
#include "utb/trmstring.h"
#include "win/types.h"

// The stand-in's own class of formats.
inline constexpr CLSID CLSID_TmFormat = trmMakeClassId(0x20, 0x0004);
inline constexpr IID IID_ITmFormat = CLSID_TmFormat;

// What a format tells of one field: its value, caption first of the three texts, and four
// words that start as 0, -1, 0, 255.
struct FormatFieldInfo {
    TRMVariant value;
    TrmStringW caption;
    TrmStringW text2;
    TrmStringW text3;
    INT word1 = 0;
    INT word2 = -1;
    INT word3 = 0;
    INT word4 = 255;
};

class ITmFormat : public ITmEntity {
public:
    static constexpr IID kIid = IID_ITmFormat;

    // The field keys in order.
    virtual HRESULT getFieldNames(TrmArray<TrmStringW>& names) = 0;
    // E_INVALIDARG (info untouched) for a key the format has not.
    virtual HRESULT getFieldInfo(LPCWSTR key, FormatFieldInfo& info) = 0;
    virtual HRESULT getName(TrmStringW& name) = 0;
    // The sheet size text (the "Format" field).
    virtual TrmStringW getText() = 0;
    // The sheet number (1 the first).
    virtual INT getNumber() = 0;
    // The format's own dialog, opened for `command` with two arguments of the caller: 1 after OK,
    // 0 after Cancel.
    virtual INT editFormat(INT command, INT first, INT second) = 0;

    // Stand-in services: the sheet and its fields.
    virtual void setSheet(LPCWSTR name, INT number, const TmGePoint3d& origin) = 0;
    // Adds the field, or sets the caption and value of a field that exists; a "Format" value
    // that is no sheet size leaves the size held.
    virtual void setField(LPCWSTR key, LPCWSTR caption, const TRMVariant& value) = 0;
    // False when the point is off the sheet.
    virtual bool zoneAt(const TmGePoint3d& point, TrmStringW& zone) = 0;

    // Specification column area n of the sheet as its lower left and upper right corners, or
    // E_INVALIDARG when the sheet has no such area. Areas are 185 mm wide inside the frame (20 mm
    // from the left edge, 5 mm from the others): area 0 at the right edge above the 55 mm title
    // block, the next ones to the left of it over the frame's height.
    virtual HRESULT getColumnArea(INT n, TmGePoint3d& lower, TmGePoint3d& upper) = 0;
};

class ITmDocument;

// The options of getAllFormats: the first byte 1 asks for every sheet.
struct TmFormatListOptions {
    BYTE allSheets = 1;
    BYTE reserved[3] = {0, 0, 0};
};

class ITmFormatManager {
public:
    virtual ~ITmFormatManager() = default;

    // The format after `current` in the document (the first one when `current` is null) into
    // `current`: 0 when it produced one, S_FALSE (current kept) when there is none, E_INVALIDARG
    // without a document.
    virtual HRESULT getNextFormat(ITmFormat*& current, ITmDocument* document, INT mode) = 0;
    // The format before `current` (the last one when `current` is null), the same way.
    virtual HRESULT getPrevFormat(ITmFormat*& current, ITmDocument* document, INT mode) = 0;
    // Every format of the document in sheet order (borrowed pointers).
    virtual HRESULT getAllFormats(TrmArray<ITmFormat*>& formats, ITmDocument* document, INT mode,
                                  const TmFormatListOptions& options) = 0;
    // The format whose sheet holds the point, with the zone text; null (zone empty) when none.
    virtual ITmFormat* getFormatAtPoint(const TmGePoint3d& point, TrmStringW& zone, ITmDocument* document, INT mode) = 0;
};

// Null on hosts without formats (tests may take it away and put it back).
extern ITmFormatManager* gpTmFormatManager;

namespace trm {

// The sheet sizes a format takes, "A0" to "A4", and whether a text is one of them (matched
// exactly): every door that sets a sheet's size asks IsSheetSize.
const std::vector<std::u16string>& SheetSizes();
bool IsSheetSize(std::u16string_view text);

// A new format of the sheet appended to the document (borrowed; the document holds it); null
// when `size` is no sheet size.
ITmFormat* AddFormat(ITmDocument* document, LPCWSTR name, INT number, LPCWSTR size, const TmGePoint3d& origin);
// Fires kTmDocumentEventSheetsChanged when the object is a format: the object manager calls it
// after it appends or erases one, and AddFormat after it adds one. A format of a document fires
// it itself when it is moved or its "Format" field takes another size.
void TellIfSheetChanged(ITmObject* object);
// The platform's format manager (to put it back after a test took it away).
ITmFormatManager* PlatformFormatManager();
// The keys of the fields a title block has, in the order its form shows them ("DrawingName",
// "Designation", "Author", ...); keys are matched exactly.
const std::vector<std::u16string>& TitleBlockFieldKeys();
bool IsTitleBlockFieldKey(std::u16string_view key);

}  // namespace trm
