// Drawing formats and the format manager, recorded.
#include "tmtyp/format.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "tmtyp/document.h"
#include "tmtyp/events.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/stream.h"
#include "blockread.h"
#include "win/eventlog.h"
#include "win/text.h"
#include "win/userdriver.h"

namespace {

using trm::detail::ReadVersionBlock;

// Implements a drawing sheet as a document object and a manager that finds such sheets in a
// document. A sheet is an origin plus a list of captioned fields, and its measures are not stored:
// they are looked up in kSheets from the text of the field "Format" whenever zones or columns are
// asked for. The manager keeps no list either and walks the document's objects on each call.
// AddFormat creates a sheet and puts it into a document; that, a move and a change of size through
// SetProperty are announced as a document event. Static initialisation registers the class with
// its Create function.
constexpr double kZoneSize = 50.0;
constexpr WORD kFormatVersion = 1;
// The frame and the specification columns of a sheet.
constexpr double kFrameMargin = 5.0;
// Together with the right margin this makes one column fill an A4 sheet exactly: 210 - 5 - 185 =
// 20.
constexpr double kFrameBinding = 20.0;
constexpr double kTitleBlockHeight = 55.0;
constexpr double kColumnWidth = 185.0;

void Log(const std::string& text) {
    trm::LogEvent("format", text);
}

std::string Text(LPCWSTR text) {
    return text ? trm::ToUtf8(text) : std::string("null");
}

struct SheetSize {
    const char16_t* name;
    double width;
    double height;
};

// The order matters: SheetOf falls back on index 4, and SheetSizes lists the names in this order.
constexpr SheetSize kSheets[] = {
    {u"A0", 1189, 841}, {u"A1", 841, 594}, {u"A2", 594, 420}, {u"A3", 420, 297}, {u"A4", 210, 297},
};

// Every format holds one of the sizes (its doors take no other): A4 stands in only for a format
// made before its size was given.
const SheetSize& SheetOf(const TrmStringW& text) {
    for (const SheetSize& sheet : kSheets) {
        if (text == sheet.name)
            return sheet;
    }
    return kSheets[4];
}

bool IsSizeField(LPCWSTR key) {
    // The null test comes first because a string view must not be built from a null pointer.
    return key && std::u16string_view(key) == u"Format";
}

// A sheet's fields and position. setField is the quiet way in, which adds missing keys and
// announces nothing; SetProperty changes existing fields only, reports a refusal and announces a
// new size. Both keep the rule that the size held is one of kSheets.
class TmFormat final : public ITmFormat {
public:
    TmFormat() {
        addInterface(IID_ITmFormat, static_cast<ITmFormat*>(this));
        // This pass adds "Format" with an empty value, which setField lets through because the key
        // is not there yet. The line after the loop then gives it a real size; from there on the
        // size check applies.
        for (const char16_t* key : {u"DrawingName", u"Designation", u"Format", u"Mass"})
            setField(key, key, TRMVariant());
        setField(u"Format", u"Format", TRMVariant(u"A4"));
    }

    const CLSID* getClassID() override { return &CLSID_TmFormat; }

    HRESULT getFieldNames(TrmArray<TrmStringW>& names) override {
        names.RemoveAll();
        for (INT i = 0; i < m_keys.GetSize(); ++i)
            names.Add(m_keys.ElementAt(i));
        return S_OK;
    }

    HRESULT getFieldInfo(LPCWSTR key, FormatFieldInfo& info) override {
        const INT index = Find(key);
        // An unknown key leaves the caller's info untouched; a known one resets it first, so no
        // old contents remain.
        if (index < 0)
            return E_INVALIDARG;
        info = FormatFieldInfo();
        info.value = m_values.ElementAt(index);
        info.caption = m_captions.ElementAt(index);
        return S_OK;
    }

    HRESULT getName(TrmStringW& name) override {
        name = m_name;
        return S_OK;
    }

    // Find cannot give -1 here: the constructor adds the key, no method removes one, and Load
    // takes its arrays from an object built by the same constructor.
    TrmStringW getText() override { return m_values.ElementAt(Find(u"Format")).ToText(); }
    INT getNumber() override { return m_number; }

    // The dialog is a settings page of the platform, titled with the sheet's name.
    INT editFormat(INT command, INT first, INT second) override {
        trm::PageWait wait;
        wait.title = m_name.IsEmpty() ? std::u16string(u"Format") : std::u16string(trm::View(m_name.GetString()));
        const bool confirmed = trm::GetUserDriver().SettingsPage(wait);
        Log("editFormat " + std::to_string(command) + " " + std::to_string(first) + " " + std::to_string(second) + " -> " +
            (confirmed ? "OK" : "Cancel"));
        return confirmed ? 1 : 0;
    }

    // Announces nothing, so a caller that changes a sheet already in a document has to call
    // TellIfSheetChanged itself, as AddFormat does after adding.
    void setSheet(LPCWSTR name, INT number, const TmGePoint3d& origin) override {
        m_name = name ? name : u"";
        m_number = number;
        m_origin = origin;
    }

    void setField(LPCWSTR key, LPCWSTR caption, const TRMVariant& value) override {
        INT index = Find(key);
        // A size outside the table is dropped without a sign, caption included; callers that need
        // to report it check beforehand.
        if (IsSizeField(key) && index >= 0 && !trm::IsSheetSize(trm::View(value.ToText().GetString())))
            return;
        if (index < 0) {
            // The three arrays grow together, so that one index serves key, caption and value.
            index = m_keys.Add(TrmStringW(key));
            m_captions.Add(TrmStringW());
            m_values.Add(TRMVariant());
        }
        m_captions.ElementAt(index) = caption ? caption : key;
        m_values.ElementAt(index) = value;
    }

    // Names the zone under a point, with letters running down from the top edge and numbers
    // running left from the right edge. On an A4 sheet at the origin, the point (0, 0) gives row
    // 297 / 50 = 5 and column 210 / 50 = 4, hence "F5"; the upper right corner gives "A1". Points
    // on the edges count as inside, and outside the sheet the zone is left empty.
    bool zoneAt(const TmGePoint3d& point, TrmStringW& zone) override {
        zone.Empty();
        const SheetSize& sheet = SheetOf(getText());
        const double x = point.x - m_origin.x;
        const double y = point.y - m_origin.y;
        if (x < 0 || y < 0 || x > sheet.width || y > sheet.height)
            return false;
        const INT rows = static_cast<INT>(std::ceil(sheet.height / kZoneSize));
        const INT columns = static_cast<INT>(std::ceil(sheet.width / kZoneSize));
        // The cap matters for a side that is an exact multiple of the zone size: its far edge
        // would otherwise fall into a row or column beyond the last.
        const INT row = std::min(static_cast<INT>((sheet.height - y) / kZoneSize), rows - 1);
        const INT column = std::min(static_cast<INT>((sheet.width - x) / kZoneSize), columns - 1);
        zone.Format(u"%c%d", static_cast<WCHAR>(u'A' + row), column + 1);
        return true;
    }

    // Columns count from 0 at the right edge leftwards. On A3, column 0 spans x 230 to 415 and
    // column 1 spans 45 to 230; column 2 would begin at -140 and is refused. On A4 only column 0
    // fits.
    HRESULT getColumnArea(INT n, TmGePoint3d& lower, TmGePoint3d& upper) override {
        const SheetSize& sheet = SheetOf(getText());
        const double right = sheet.width - kFrameMargin - n * kColumnWidth;
        const double left = right - kColumnWidth;
        Log("getColumnArea " + std::to_string(n));
        // The small tolerance keeps a column that ends exactly on the binding margin, as on A4,
        // from being lost to rounding.
        if (n < 0 || left < kFrameBinding - 1e-9)
            return E_INVALIDARG;
        // Only column 0 stands above the title block, so it begins at 5 + 55 = 60; the others
        // reach down to the frame.
        const double bottom = n == 0 ? kFrameMargin + kTitleBlockHeight : kFrameMargin;
        lower = TmGePoint3d(m_origin.x + left, m_origin.y + bottom, m_origin.z);
        upper = TmGePoint3d(m_origin.x + right, m_origin.y + sheet.height - kFrameMargin, m_origin.z);
        return S_OK;
    }

    HRESULT TransformBy(const TmGeMatrix3d& matrix) override {
        // Only the origin needs to move, since zoneAt and getColumnArea measure from it.
        m_origin.transformBy(matrix);
        TellIfInDocument();
        return S_OK;
    }

    HRESULT GetPropertyNames(TrmArray<TrmStringW>& names) override { return getFieldNames(names); }

    HRESULT GetProperty(LPCWSTR name, TRMVariant& value) override {
        // Emptied before the lookup, so an unknown name does not leave an old value with the
        // caller.
        value.SetEmpty();
        const INT index = Find(name);
        if (index < 0)
            return E_INVALIDARG;
        value = m_values.ElementAt(index);
        return S_OK;
    }

    HRESULT SetProperty(LPCWSTR name, const TRMVariant& value) override {
        Log("setProperty " + Text(name) + " " + trm::ToUtf8(value.ToText().GetString()));
        const INT index = Find(name);
        if (index < 0)
            return E_INVALIDARG;
        // A size no sheet has would be measured as some other sheet: refused, the size held kept.
        if (IsSizeField(name) && !trm::IsSheetSize(trm::View(value.ToText().GetString())))
            return E_INVALIDARG;
        // SheetOf returns references into kSheets, so comparing addresses tells whether the sheet
        // differs. This has to come before the assignment below, because getText reads the size
        // still held.
        const bool resized = IsSizeField(name) && &SheetOf(value.ToText()) != &SheetOf(getText());
        m_values.ElementAt(index) = value;
        if (resized)
            TellIfInDocument();
        return S_OK;
    }

    // The size is a choice of the sheet sizes, so that a refusal can name them.
    HRESULT GetPropertyInfo(LPCWSTR name, TmPropertyInfo* info) override {
        if (!info)
            return E_POINTER;
        if (!IsSizeField(name) || Find(name) < 0) {
            // Fields other than the size have no choices to offer; the flag and E_NOTIMPL both say
            // that the question was not taken up.
            info->notHandled = 1;
            return E_NOTIMPL;
        }
        TrmArray<TrmStringW> sizes;
        for (const std::u16string& size : trm::SheetSizes())
            sizes.Add(TrmStringW(size.c_str()));
        info->kind = kTmPropertyChoice;
        info->caption = u"Format";
        info->choices = TRMVariant(sizes);
        return S_OK;
    }

    HRESULT onEdit(const TmGePoint3d& point, DWORD flags) override {
        char text[64];
        std::snprintf(text, sizeof text, "onEdit %g %g 0x%X", point.x, point.y, static_cast<unsigned>(flags));
        Log(text);
        return S_OK;
    }

    // Writes name, number, origin and field count, then key, caption and value for each field.
    // LoadFields reads in the same order, so the two have to change together. The first failure
    // stops the writing and is returned without closing the block.
    HRESULT Save(ITrmStream* stream) override {
        HRESULT result = stream->beginBlock(kFormatVersion, 0, 0);
        if (SUCCEEDED(result))
            result = stream->writeString(m_name);
        if (SUCCEEDED(result))
            result = stream->writeInt(m_number);
        if (SUCCEEDED(result))
            result = stream->writePoint(m_origin);
        if (SUCCEEDED(result))
            result = stream->writeInt(m_keys.GetSize());
        for (INT i = 0; SUCCEEDED(result) && i < m_keys.GetSize(); ++i) {
            result = stream->writeString(m_keys.ElementAt(i));
            if (SUCCEEDED(result))
                result = stream->writeString(m_captions.ElementAt(i));
            if (SUCCEEDED(result))
                result = stream->writeVariant(m_values.ElementAt(i));
        }
        return SUCCEEDED(result) ? stream->endBlock() : result;
    }

    HRESULT Load(ITrmStream* stream) override {
        // Read into a separate object, so a record that fails halfway leaves this sheet as it was.
        // Its constructor also supplies the standard fields that the record may lack.
        TmFormat loaded;
        const HRESULT result = ReadVersionBlock(stream, kFormatVersion, [&] { return loaded.LoadFields(stream); });
        if (FAILED(result))
            return result;
        m_name = loaded.m_name;
        m_number = loaded.m_number;
        m_origin = loaded.m_origin;
        m_keys = loaded.m_keys;
        m_captions = loaded.m_captions;
        m_values = loaded.m_values;
        return S_OK;
    }

    static HRESULT Create(ITmObject** out) {
        *out = new TmFormat;
        return S_OK;
    }

private:
    HRESULT LoadFields(ITrmStream* stream) {
        INT count = 0;
        HRESULT result = stream->readString(m_name);
        if (SUCCEEDED(result))
            result = stream->readInt(m_number);
        if (SUCCEEDED(result))
            result = stream->readPoint(m_origin);
        if (SUCCEEDED(result))
            result = stream->readInt(count);
        // A count of zero or less reads no fields and leaves the constructor's defaults, with size
        // A4.
        for (INT i = 0; SUCCEEDED(result) && i < count; ++i) {
            TrmStringW key;
            TrmStringW caption;
            TRMVariant value;
            result = stream->readString(key);
            if (SUCCEEDED(result))
                result = stream->readString(caption);
            if (SUCCEEDED(result))
                result = stream->readVariant(value);
            // A stored size no sheet has is a damaged record, not an A4 sheet.
            if (SUCCEEDED(result) && IsSizeField(key) && !trm::IsSheetSize(trm::View(value.ToText().GetString())))
                result = E_FAIL;
            // Replaces a standard field in place and appends other keys; if a key occurs twice,
            // the later entry wins.
            if (SUCCEEDED(result))
                setField(key, caption, value);
        }
        return result;
    }

    // A sheet in no document yet (a copy before it is appended) gives no zone to anything.
    void TellIfInDocument() {
        if (platformPart() && platformPart()->getDocument())
            trm::TellIfSheetChanged(this);
    }

    INT Find(LPCWSTR key) const {
        // A null key is tested in the loop condition and so counts as not found.
        for (INT i = 0; key && i < m_keys.GetSize(); ++i) {
            if (m_keys.ElementAt(i) == key)
                return i;
        }
        return -1;
    }

    TrmStringW m_name;
    INT m_number = 1;
    // The lower left corner of the sheet in document coordinates.
    TmGePoint3d m_origin;
    // Keys, captions and values are parallel: entry i of each belongs to the same field, in the
    // order of adding.
    TrmArray<TrmStringW> m_keys;
    TrmArray<TrmStringW> m_captions;
    TrmArray<TRMVariant> m_values;
};

TrmArray<ITmFormat*> FormatsOf(ITmDocument* document) {
    TrmArray<ITmFormat*> formats;
    const trmWorkIDArray ids = document->objectIds();
    for (INT i = 0; i < ids.GetSize(); ++i) {
        // The cast yields null for other kinds of object and for a null result alike, so both are
        // skipped. The pointers collected carry no reference of their own.
        if (auto* format = dynamic_cast<ITmFormat*>(document->findObject(ids.ElementAt(i))))
            formats.Add(format);
    }
    return formats;
}

INT IndexOf(const TrmArray<ITmFormat*>& formats, ITmFormat* format) {
    for (INT i = 0; i < formats.GetSize(); ++i) {
        if (formats.ElementAt(i) == format)
            return i;
    }
    return -1;
}

// Answers from the document passed in and has no state; mode is only logged.
class TmFormatManager final : public ITmFormatManager {
public:
    HRESULT getNextFormat(ITmFormat*& current, ITmDocument* document, INT mode) override {
        Log("getNextFormat " + std::to_string(mode));
        return Step(current, document, +1);
    }

    HRESULT getPrevFormat(ITmFormat*& current, ITmDocument* document, INT mode) override {
        Log("getPrevFormat " + std::to_string(mode));
        return Step(current, document, -1);
    }

    HRESULT getAllFormats(TrmArray<ITmFormat*>& formats, ITmDocument* document, INT mode,
                          const TmFormatListOptions& options) override {
        Log("getAllFormats " + std::to_string(mode) + " " + std::to_string(options.allSheets));
        formats.RemoveAll();
        if (!document)
            return E_INVALIDARG;
        formats = FormatsOf(document);
        return S_OK;
    }

    ITmFormat* getFormatAtPoint(const TmGePoint3d& point, TrmStringW& zone, ITmDocument* document, INT mode) override {
        char text[64];
        std::snprintf(text, sizeof text, "getFormatAtPoint %g %g %d", point.x, point.y, mode);
        Log(text);
        zone.Empty();
        if (!document)
            return nullptr;
        const TrmArray<ITmFormat*> formats = FormatsOf(document);
        for (INT i = 0; i < formats.GetSize(); ++i) {
            // Where sheets overlap, the first in the document's order wins. zoneAt empties the
            // zone on a miss, so a null result comes with an empty zone.
            if (formats.ElementAt(i)->zoneAt(point, zone))
                return formats.ElementAt(i);
        }
        return nullptr;
    }

private:
    // Moves current one sheet on or back; a null current starts at the first or the last sheet.
    // Beyond either end, or when current is not in the document, it returns S_FALSE and leaves
    // current alone: with three sheets, stepping on from index 2 gives 3 and stops there.
    static HRESULT Step(ITmFormat*& current, ITmDocument* document, INT direction) {
        if (!document)
            return E_INVALIDARG;
        const TrmArray<ITmFormat*> formats = FormatsOf(document);
        INT index = -1;
        if (!current)
            index = direction > 0 ? 0 : formats.GetSize() - 1;
        else if (const INT at = IndexOf(formats, current); at >= 0)
            index = at + direction;
        if (index < 0 || index >= formats.GetSize())
            return S_FALSE;
        current = formats.ElementAt(index);
        return S_OK;
    }
};

TmFormatManager gFormatManager;

const bool gRegistered = [] {
    // A reset puts the built-in manager back in case the global pointer was changed.
    trm::AddResetHook([] { gpTmFormatManager = &gFormatManager; });
    trm::RegisterPlatformClass(CLSID_TmFormat, &TmFormat::Create, u"Format");
    return true;
}();

}  // namespace

ITmFormatManager* gpTmFormatManager = &gFormatManager;

namespace trm {

// Built on the first call and kept, so the reference stays valid for callers.
const std::vector<std::u16string>& SheetSizes() {
    static const std::vector<std::u16string> sizes = [] {
        std::vector<std::u16string> names;
        for (const SheetSize& sheet : kSheets)
            names.emplace_back(sheet.name);
        return names;
    }();
    return sizes;
}

bool IsSheetSize(std::u16string_view text) {
    const std::vector<std::u16string>& sizes = SheetSizes();
    // The match is exact and minds case: "A4" is a size, "a4" is not.
    return std::find(sizes.begin(), sizes.end(), text) != sizes.end();
}

ITmFormat* AddFormat(ITmDocument* document, LPCWSTR name, INT number, LPCWSTR size, const TmGePoint3d& origin) {
    // A null size means A4, while an unknown one is refused before anything is created.
    if (!document || (size && !IsSheetSize(size)))
        return nullptr;
    TmFormat* format = new TmFormat;
    format->setSheet(name, number, origin);
    format->setField(u"Format", u"Format", TRMVariant(size ? size : u"A4"));
    const HRESULT added = document->addObject(format);
    // Gives up the reference held since creation. The pointer is used further only if the document
    // accepted the sheet, and then relies on the document's hold on it.
    format->Release();
    if (FAILED(added))
        return nullptr;
    // Told only now, when the sheet can be found in the document by whoever hears the event.
    TellIfSheetChanged(format);
    return format;
}

void TellIfSheetChanged(ITmObject* object) {
    // A null object or one of another kind fails the cast, so callers may pass any object.
    if (dynamic_cast<ITmFormat*>(object))
        TmFireDocumentEvent(kTmDocumentEventSheetsChanged, nullptr, nullptr);
}

// The constructor creates only the first four of these; setField does not check its keys against
// the list.
const std::vector<std::u16string>& TitleBlockFieldKeys() {
    static const std::vector<std::u16string> keys = {
        u"DrawingName",   u"Designation",       u"Format",            u"Mass",
        u"Material",      u"Author",            u"Control",           u"TechControl",
        u"NormControl",   u"Add.subject",       u"Approve",           u"Add.text",
        u"Enterprise",    u"First use",         u"Author(date)",      u"Control(date)",
        u"TechControl(date)", u"NormControl(date)", u"Add.subject(date)", u"Approve(date)",
        u"Original#",     u"Sign&date 1",       u"Instead#",          u"Duplicate#",
        u"Sign&date 2",   u"Reference#"};
    return keys;
}

bool IsTitleBlockFieldKey(std::u16string_view key) {
    const std::vector<std::u16string>& keys = TitleBlockFieldKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Gives the built-in manager even while gpTmFormatManager points elsewhere.
ITmFormatManager* PlatformFormatManager() {
    return &gFormatManager;
}

}  // namespace trm
