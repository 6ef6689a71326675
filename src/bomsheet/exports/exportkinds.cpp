// The export kinds of a specification and the destination that serves each.
#include "exportkinds.h"

#include "trmspecification/specification.h"

INT RunSpecificationExport(CSpecification* specification, INT kind) {
    switch (kind) {
    case 0:
        return specification->ExportToDrawing();
    case 1:
        return specification->ExportToExcel();
    case 2:
        return specification->ExportToDbf(0);
    case 3:
        return specification->ExportToDbf(1);
    case 5:
        return specification->ExportToDocumentTree();
    default:
        return 0;
    }
}
