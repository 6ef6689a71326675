// Specifications and styles for the fuzz targets of Bomsheet's loaders: a sample with something
// in every part, and the saved forms the targets compare.
#pragma once

#include "fuzztarget.h"
#include "trmspecification/specification.h"

namespace trm::fuzz {

// A specification owned by the caller (Release), with its default style of that type.
CSpecification* NewSpecification(INT type = kSpcTypeSimple);
// A specification with columns, partitions, executions, records of every value kind, a title
// field, a data block, a link entry, leader contents and opened sets.
CSpecification* SampleSpecification();
// A style owned by the caller (Release): empty, or the default of a type with an added column,
// partition and execution.
ISpecificationStyle* NewStyle();
ISpecificationStyle* SampleStyle(INT type);

// The flat buffer of older specifications, of that version: a style, title fields, records, a
// data block and, by version, link entries and the leader words.
Bytes FlatSpecification(INT version);

Bytes SaveToStream(CSpecification* specification);
Bytes SaveToStream(ISpecificationStyle* style);

}  // namespace trm::fuzz
