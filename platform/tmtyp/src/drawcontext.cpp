// The recording drawing context and the text context.
#include "tmtyp/drawcontext.h"

#include <cmath>

#include "tmtyp/objmanager.h"
#include "win/text.h"

namespace {

// Records drawing calls as data instead of painting them. The setters keep a current colour,
// weight, text style, height and slant. Each accepted draw call copies the attributes its item
// needs and appends it to one list in call order, so setters must run before the draws they are to
// affect. A draw call with a bad argument returns E_INVALIDARG and appends nothing. The picture
// code later reads such lists of items to build its scene.
constexpr double kCharAdvance = 0.7;

class TmRecordingGraphics final : public ITmGraphics {
public:
    TmRecordingGraphics() { addInterface(IID_ITmGraphics, static_cast<ITmGraphics*>(this)); }

    const CLSID* getClassID() override { return &CLSID_TmTextContext; }

    HRESULT setMode(INT mode) override {
        m_mode = mode;
        return S_OK;
    }
    HRESULT setColor(UINT colour) override {
        m_colour = colour;
        return S_OK;
    }
    HRESULT setWeight(INT weight) override {
        m_weight = weight;
        return S_OK;
    }
    HRESULT setTextStyle(LPCWSTR name) override {
        m_textStyle = name ? name : u"";
        return S_OK;
    }
    HRESULT setTextHeight(double height) override {
        // A refused height leaves the previous one in force, so later texts are still recorded
        // with a positive height.
        if (height <= 0)
            return E_INVALIDARG;
        m_textHeight = height;
        return S_OK;
    }
    HRESULT setTextOblique(double radians) override {
        m_oblique = radians;
        return S_OK;
    }

    double measureText(LPCWSTR text, double) override {
        if (!text || !*text)
            return 0.0;
        // Width is estimated from the character count, without font metrics; a slant adds the
        // sideways shift of the top of the text. Four characters at height 2.5 with no slant give
        // 4 * 0.7 * 2.5 = 7. The picture's extent uses the same 0.7 per character.
        return static_cast<double>(trm::StrLen(text)) * kCharAdvance * m_textHeight + std::tan(m_oblique) * m_textHeight;
    }

    HRESULT drawLine(const TmGePoint3d& from, const TmGePoint3d& to, double width, INT) override {
        TmDrawnItem item = Item(kDrawnLine);
        item.points[0] = from;
        item.points[1] = to;
        // The meaning of each slot in numbers depends on the item's kind, so readers must check
        // kind first. This width is the call's own and stands beside the weight copied from the
        // current state.
        item.numbers[0] = width;
        return Record(item);
    }

    HRESULT drawCircle(const TmGePoint3d& centre, double radius, const TmGeVector3d& normal, INT) override {
        if (radius <= 0)
            return E_INVALIDARG;
        TmDrawnItem item = Item(kDrawnCircle);
        item.points[0] = centre;
        item.axes[0] = normal;
        item.numbers[0] = radius;
        return Record(item);
    }

    HRESULT drawArc(const TmGePoint3d& centre, const TmGeVector3d& xAxis, const TmGeVector3d& yAxis, double radiusX,
                    double radiusY, double start, double end, INT) override {
        if (radiusX <= 0 || radiusY <= 0)
            return E_INVALIDARG;
        TmDrawnItem item = Item(kDrawnArc);
        item.points[0] = centre;
        item.axes[0] = xAxis;
        item.axes[1] = yAxis;
        item.numbers[0] = radiusX;
        item.numbers[1] = radiusY;
        // Angles are stored as given, with no ordering or wrapping.
        item.numbers[2] = start;
        item.numbers[3] = end;
        return Record(item);
    }

    HRESULT drawText(const TmGePoint3d& insertion, const TmGeVector3d& direction, LPCWSTR text, INT, LONGLONG recordId,
                     INT, INT alignment, bool) override {
        if (!text)
            return E_INVALIDARG;
        TmDrawnItem item = Item(kDrawnText);
        item.points[0] = insertion;
        item.axes[0] = direction;
        item.text = text;
        item.recordId = recordId;
        // Height and slant come from the current state, not from the call's arguments, and are
        // frozen here; an empty text is recorded too.
        item.numbers[0] = m_textHeight;
        item.numbers[1] = m_oblique;
        item.numbers[2] = alignment;
        return Record(item);
    }

    HRESULT drawLeader(const TmGePoint3d& from, const TmGePoint3d& to, INT markKind, double markSize, double width, INT,
                       INT) override {
        TmDrawnItem item = Item(kDrawnLeader);
        item.points[0] = from;
        item.points[1] = to;
        item.numbers[0] = markKind;
        item.numbers[1] = markSize;
        item.numbers[2] = width;
        return Record(item);
    }

    // The reference is to the live list: a further draw call can reallocate it and invalidate
    // iterators and element references.
    const std::vector<TmDrawnItem>& drawn() override { return m_drawn; }
    INT mode() override { return m_mode; }

    static HRESULT Create(ITmObject** out) {
        *out = new TmRecordingGraphics;
        return S_OK;
    }

private:
    TmDrawnItem Item(INT kind) const {
        TmDrawnItem item;
        item.kind = kind;
        item.colour = m_colour;
        item.weight = m_weight;
        item.textStyle = m_textStyle;
        return item;
    }

    HRESULT Record(const TmDrawnItem& item) {
        m_drawn.push_back(item);
        return S_OK;
    }

    INT m_mode = 0;
    UINT m_colour = 0;
    INT m_weight = 0;
    TrmStringW m_textStyle;
    // Applies to texts measured or drawn before any height is set.
    double m_textHeight = 2.5;
    double m_oblique = 0.0;
    std::vector<TmDrawnItem> m_drawn;
};

// The comma expression yields a value for the constant, so registration runs as part of its
// initialization.
const bool gRegistered =
    (trm::RegisterPlatformClass(CLSID_TmTextContext, &TmRecordingGraphics::Create, u"Text context"), true);

}  // namespace

namespace trm {

HRESULT CreateRecordingGraphics(ITmGraphics** graphics) {
    if (!graphics)
        return E_POINTER;
    *graphics = new TmRecordingGraphics;
    return *graphics ? S_OK : E_OUTOFMEMORY;
}

}  // namespace trm
