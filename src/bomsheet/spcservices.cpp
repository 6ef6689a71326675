#include "trmspecification/spcservices.h"

#include <vector>

#include "win/msgbox.h"
#include "win/text.h"

namespace {

INT CancelRemoval(LPCWSTR, INT) { return 4; }
INT LeaveLink(LPCWSTR) { return 1; }
void NoCommand(TRMVariant*) {}
INT NoExport(CSpecification*, INT) { return 0; }

constexpr SpcPositionServices kDefaults{CancelRemoval, LeaveLink, NoCommand, NoCommand, NoExport};

INT CancelTemplate(HWND, TrmStringW&) { return IDCANCEL; }
INT CancelStyle(HWND, ISpecificationStyle*, ISpecificationStyle** edited) {
    *edited = nullptr;
    return IDCANCEL;
}

constexpr SpcWindowServices kWindowDefaults{CancelTemplate, CancelStyle};

// The texts between pairs of '#' marks, in order.
std::vector<TrmStringW> MarkedParts(const TrmStringW& name) {
    std::vector<TrmStringW> parts;
    const WCHAR* text = name.GetString();
    for (const WCHAR* open = text; (open = std::char_traits<WCHAR>::find(open, trm::StrLen(open), u'#'));) {
        const WCHAR* close = std::char_traits<WCHAR>::find(open + 1, trm::StrLen(open + 1), u'#');
        if (!close)
            break;
        parts.emplace_back(open + 1, static_cast<int>(close - open - 1));
        open = close + 1;
    }
    return parts;
}

}  // namespace

SpcPositionServices& PositionServices() {
    static SpcPositionServices services = kDefaults;
    return services;
}

SpcWindowServices& WindowServices() {
    static SpcWindowServices services = kWindowDefaults;
    return services;
}

void ResetPositionServices() {
    PositionServices() = kDefaults;
    WindowServices() = kWindowDefaults;
}

TrmStringW MergeMarkedText(const TrmStringW& newName, const TrmStringW& oldName, INT keepOld) {
    if (keepOld)
        return oldName;
    const std::vector<TrmStringW> kept = MarkedParts(oldName);
    TrmStringW result;
    size_t pair = 0;
    const WCHAR* text = newName.GetString();
    while (*text) {
        const WCHAR* close = *text == u'#' ? std::char_traits<WCHAR>::find(text + 1, trm::StrLen(text + 1), u'#') : nullptr;
        if (!close) {
            result += *text++;
            continue;
        }
        result += u'#';
        if (pair < kept.size())
            result += kept[pair].GetString();
        else
            result += TrmStringW(text + 1, static_cast<int>(close - text - 1)).GetString();
        result += u'#';
        ++pair;
        text = close + 1;
    }
    return result;
}

INT FieldIdOfDocumentProperty(const TrmStringW& name) {
    if (name == u"Designation")
        return 4;
    if (name == u"DrawingName")
        return 5;
    return -1;
}

TrmStringW MakeAbsolutePath(const TrmStringW& path, const TrmStringW& basePath) {
    const WCHAR* text = path.GetString();
    if (path.IsEmpty())
        return TrmStringW();
    if ((path.GetLength() > 1 && text[1] == u':') || (text[0] == u'\\' && text[1] == u'\\'))
        return path;
    TrmStringW folder(basePath);
    const WCHAR* base = folder.GetString();
    int end = folder.GetLength();
    while (end > 0 && base[end - 1] != u'\\')
        --end;
    end = end > 0 ? end - 1 : 0;
    while (text[0] == u'.' && text[1] == u'.' && text[2] == u'\\') {
        while (end > 0 && base[end - 1] != u'\\')
            --end;
        end = end > 0 ? end - 1 : 0;
        text += 3;
    }
    TrmStringW result(base, end);
    if (!result.IsEmpty())
        result += u'\\';
    result += text;
    return result;
}

TrmStringW MakeRelativePath(const TrmStringW& path, const TrmStringW& basePath) {
    if (path.IsEmpty())
        return TrmStringW();
    std::vector<TrmStringW> target = path.Split(u"\\");
    std::vector<TrmStringW> base = basePath.Split(u"\\");
    if (!base.empty())
        base.pop_back();
    if (base.empty() || target.empty() || !target.front().EqualsNoCase(base.front()))
        return path;
    size_t common = 0;
    while (common < base.size() && common + 1 < target.size() && target[common].EqualsNoCase(base[common]))
        ++common;
    TrmStringW result;
    for (size_t i = common; i < base.size(); ++i)
        result += u"..\\";
    for (size_t i = common; i < target.size(); ++i) {
        result += target[i].GetString();
        if (i + 1 < target.size())
            result += u'\\';
    }
    return result;
}
