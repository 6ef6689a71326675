// The specification's drawing record and title fields from the drawing, and the exported
// refresh of the links between a specification and the drawing.
#pragma once

#include "trmspecification/specification.h"

// Mode 1 reads from the drawing into the specification, 0 writes back; 0 for no specification.
INT UpdateSpcLinks(ISpcBase* specification, INT mode);
bool UpdateDrawingRecord(CSpecification* specification);
// Rows of the host's bill of materials; false while the platform offers none.
bool SyncWithHostBom(CSpecification* specification, INT mode);
// The records that stand for the drawing itself, in storage order.
TrmArray<IRecord*> ListDrawingRecords(CSpecification* specification);
void SetFieldOnRecords(const TrmArray<IRecord*>& records, INT field, const TRMVariant& value);
// A title field of that key with its caption and the value as text.
SpcTitleField MakeTitleField(const TrmStringW& name, const TRMVariant& value);
