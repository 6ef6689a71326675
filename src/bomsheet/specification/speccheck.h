// What the document's specification must be after every command: every record's value of a
// typed field reads as the field's type, and the user fields' ids and names are each their own.
#pragma once

class CSpecification;
class CTmSpecification;
class ITmDocument;
class TmInvariantReport;

// The specification the document holds, read afresh from its item as the file would hold it
// (nothing mapped, no question asked), with a reference; null when it holds none or this
// version cannot read it.
CTmSpecification* ReadStoredSpecification(ITmDocument& document);

// The invariants the specification breaks, said to the report.
void CheckSpecification(CSpecification& specification, TmInvariantReport& report);
// Registers the check of the specification the document holds, or takes it back.
void RegisterSpecificationCheck(bool on);
