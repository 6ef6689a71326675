// `gpTmStyleManager`: the host's drafting styles as the plug-ins see them: text styles by name
// (with the font, height and width factor, and the width a text takes), the default style of a
// kind, the two line kinds (1 main, 2 thin) with their line type and weight, the current style
// kind, name, scale and drafting mode, and the XML node of the style settings.
//
// A recording stand-in: every call is logged under the source "style". The host's answers are
// settable (text styles, line values, current kind, name, scale, drafting mode, settings node);
// a reset gives the drawing's "Standard" text style alone.
#pragma once

#include "tmtyp/objbase.h"
#include "utb/trmstring.h"
#include "win/com.h"
#include "win/types.h"

class ITmDocument;

// A text style of the drawing, owned by the style manager.
class ITmTextStyle {
public:
    virtual ~ITmTextStyle() = default;

    virtual HRESULT getName(TrmStringW& name) = 0;
    // The font of the style (`styleName` names the style the caller means; a font setter of
    // another style's name is refused with E_INVALIDARG).
    virtual HRESULT setFont(LPCWSTR styleName, LPCWSTR fontName, INT charset, bool bold, INT italic, INT pitch) = 0;
    virtual HRESULT getFont(TrmStringW& fontName) = 0;
    virtual double getHeight() = 0;
    virtual HRESULT setHeight(double height) = 0;
    virtual double getWidthFactor() = 0;
    virtual HRESULT setWidthFactor(double factor) = 0;
    // The width of the text at the style's height, before the width factor: every character
    // advances 0.7 of the height in the stand-in's fixed metric.
    virtual double getTextWidth(LPCWSTR text) = 0;
};

// The values of a line kind.
struct TmLineKind {
    INT lineType = 0;    // 0 continuous
    INT lineWeight = 0;  // hundredths of a millimetre
};

class ITmStyleManager {
public:
    virtual ~ITmStyleManager() = default;

    // The text style of the name, made when the drawing has none.
    virtual ITmTextStyle* ensureStyle(LPCWSTR name) = 0;
    // The style of the name; a null name gives the current text style; null when unknown.
    virtual ITmTextStyle* getStyleByName(LPCWSTR name) = 0;
    // The name of the default text style of a style kind (0 the drawing's own).
    virtual HRESULT getDefaultStyle(INT kind, TrmStringW& name) = 0;
    // The name of the text style of a text kind (1 the drawing text); E_INVALIDARG otherwise.
    virtual HRESULT getStyleName(INT kind, TrmStringW& name) = 0;
    // Line values of a kind (1 main, 2 thin); -1 for another kind.
    virtual INT getLineType(INT kind, ITmDocument* document) = 0;
    virtual INT getLineWeight(INT kind, ITmDocument* document) = 0;
    // The settings node (an IXMLDOMNode of the host's style settings; after a reset the
    // drafting node, whose "../Specification/SpecificationStylesObject" holds the styles
    // object's "UID") with one reference in `*node`; S_FALSE and null when the host has none.
    virtual HRESULT getSettingsNode(IUnknown** node, INT which) = 0;
    virtual INT getCurrentKind() = 0;
    virtual HRESULT getCurrentName(TrmStringW& name) = 0;
    virtual double getScale(bool current) = 0;
    virtual INT getDraftingMode() = 0;
    // The dialog of the drafting styles, opened for `command` with two arguments of the caller:
    // 1 after OK, 0 after Cancel.
    virtual INT editStyles(INT command, INT first, INT second) = 0;

    // Stand-in services for tests and the host.
    virtual ITmTextStyle* addTextStyle(LPCWSTR name, double height, double widthFactor) = 0;
    virtual void setLineKind(INT kind, const TmLineKind& values) = 0;
    virtual void setCurrent(INT kind, LPCWSTR name, double scale, INT draftingMode) = 0;
    // Held with a reference until the next reset or another node.
    virtual void setSettingsNode(IUnknown* node) = 0;
};

extern ITmStyleManager* gpTmStyleManager;
