// The command "specexport KIND [FIRST NEXT [place]]": the editor's export commands on the active
// document's specification, for host scripts: 0 drawing tables, 1 Excel, 2 Kordapex, 3 DBF,
// 5 document tree. For drawing tables the two template keys, when given, are the style's
// choice of sheet templates, and "place" its choice of asking where the sheets go, as its
// export settings would hold them.
#include <bit>
#include <cstdio>

#include "exportcommand.h"
#include "exportlines.h"
#include "specification/specstyle.h"
#include "specification/tmspecification.h"
#include "win/text.h"

namespace {

std::vector<TrmStringW> Arguments(const TRMVariant* argument) {
    std::vector<TrmStringW> args;
    if (!argument)
        return args;
    if (argument->GetType() == TRMVT_TEXT)
        return {argument->Text()};
    if (argument->GetType() != TRMVT_TEXTARRAY)
        return args;
    const TrmArray<TrmStringW>& texts = argument->TextArray();
    for (INT i = 0; i < texts.GetSize(); ++i)
        args.push_back(texts.GetAt(i));
    return args;
}

LONGLONG TemplateKey(const TrmStringW& text) {
    double key = 0;
    std::sscanf(trm::ToUtf8(text.GetString()).c_str(), "%lf", &key);
    return std::bit_cast<LONGLONG>(key);
}

void ChooseTemplates(CSpecification* specification, const std::vector<TrmStringW>& args) {
    ISpecificationStyle* style = specification->GetStyle();
    if (!style || args.size() < 2)
        return;
    SpcTableExportSettings settings = ReadTableExportSettings(style);
    settings.firstSheetTemplateId = TemplateKey(args[1]);
    settings.nextSheetTemplateId = args.size() > 2 ? TemplateKey(args[2]) : 0;
    settings.placeByRectangle = args.size() > 3 && args[3] == u"place" ? 1 : 0;
    BYTE bytes[SpcTableExportSettings::kSize];
    settings.ToBytes(bytes);
    style->SetDataBlock(kSpcBlockTableExport, bytes, SpcTableExportSettings::kSize);
}

}  // namespace

void OnSpecExportCommand(TRMVariant* argument) {
    const std::vector<TrmStringW> args = Arguments(argument);
    if (args.empty())
        return;
    CTmSpecification* specification = TRM_GetDocSpecification(nullptr);
    if (!specification)
        return;
    specification->InitializeStyle();
    const INT kind = args[0].ToInt();
    if (kind == 0)
        ChooseTemplates(specification, args);
    // An export that wrote nothing (answered No, cancelled, refused) leaves the document as it
    // was: what it read from the drawing, or the title it began, is not stored, and so the
    // person's undo reaches the command before it.
    if (specification->Export(kind))
        specification->StoreInDocument(1);
    specification->Release();
}
