// The specification's drawing record and title fields from the drawing, and the exported
// refresh of the links between a specification and the drawing.
#pragma once

#include "tmtyp/nativegate.h"
#include "trmspecification/specification.h"

// Mode 1 reads from the drawing into the specification, 0 writes back; 0 for no specification.
INT UpdateSpcLinks(ISpcBase* specification, INT mode);
bool UpdateDrawingRecord(CSpecification* specification);
// In document mode: mode 1 reads the rows of the host's bill of materials into link entries,
// mode 0 writes positions, marks, names and notes back; false when the host has no bill.
bool SyncWithHostBom(CSpecification* specification, INT mode);
// The GOST partition of a row of the host's bill from its kind and category; `kind` follows
// the partition a category names. The partition stays empty for a kind without one.
void PartitionFromHostKind(IHostBom* bom, INT row, CSpecification* specification, INT& kind, TRMVariant& partition);
// The records that stand for the drawing itself, in storage order.
TrmArray<IRecord*> ListDrawingRecords(CSpecification* specification);
void SetFieldOnRecords(const TrmArray<IRecord*>& records, INT field, const TRMVariant& value);
