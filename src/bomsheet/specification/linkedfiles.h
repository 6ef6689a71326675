// The linked-file manager, which opens a drawing (a file or the active document) so that its
// title-block fields and properties can be read and written, the editor's dialog reactor, and
// the small value rules shared with them.
#pragma once

#include "tmtyp/document.h"
#include "tmtyp/format.h"
#include "trmtypes.h"
#include "trmspecification/specification.h"
#include "trmspecification/spcservices.h"

class CLinkedFileManager : public ILinkedFileManager {
public:
    CLinkedFileManager() = default;
    ~CLinkedFileManager() override;

    INT OpenFile(LPCWSTR path, ULONGLONG* time, const trmWorkID& formatId, INT useMainFormat) override;
    INT LinkFile(TrmStringW& path) override;
    void CloseFile() override;
    INT GetFileTime(ULONGLONG* time) override;
    TrmStringW GetPath() override { return m_path; }
    INT CheckFormat() override;
    INT SetMass(double mass) override;
    INT GetFileProperty(LPCWSTR key, TRMVariant& value) override;
    INT GetFormatProperty(LPCWSTR caption, TRMVariant& value) override;
    INT GetPropertyNames(TrmArray<TrmStringW>& names) override;
    TrmStringW GetPropertyCaption(LPCWSTR key) override;
    INT CountLeaders() override;
    TrmStringW GetFormatNames(bool all) override;
    INT CallFormatOrStyle(INT a, INT b, INT c) override;
    INT GetDraftingMode() override;

private:
    // The format of that id, else the document's main format when asked for; null for none.
    ITmFormat* FindFormat(ITmDocument* document, const trmWorkID& formatId, INT useMainFormat);
    // The held format and the formats around it, from the last sheet back to the first.
    TrmArray<ITmFormat*> FormatsAroundHeld();

    TrmStringW m_path;
    ULONGLONG m_fileTime = 0;
    INT m_openedHere = 0;
    ITmDocument* m_document = nullptr;
    TComPtr<ITmFormat> m_format;
};

class CSpcDlgReactor : public ISpcDlgReactor {
public:
    INT PickLeader(CSpecification* specification, INT reserved, TRMVariant& leaderId, INT mode) override;
    INT ShowRecordLeader(CSpecification* specification, IRecord* record, TRMVariant& current) override;
    INT ApplyToDrawing(CSpecification* specification) override;
    INT AddStandardParts(CSpecification* specification, const TRMVariant& leaderId) override;

private:
    INT PlaceLeaderForRecord(CSpecification* specification, TRMVariant& leaderId);

    TRMVariant m_value;
};

// A value that says something: not null, and for text more than blanks, tabs and line breaks.
bool HasValue(const TRMVariant& value);
TrmStringW StripLineBreaks(const TrmStringW& text);
TrmStringW StripLeadingDot(const TrmStringW& text);
// The plain text of a formatted text through the platform's text converter; false without one.
bool ConvertFormattedText(const TrmStringW& formatted, TrmStringW& plain);
// Text values lose their line breaks.
INT NormaliseLinkValue(ILinkedFileManager* manager, TRMVariant& value);
// The path of the active document; empty without one.
TrmStringW GetActiveDocumentPath();
// The user chooses the file to link; `relative` (in/out) asks for a path relative to the active
// document's folder.
bool ChooseLinkedFile(TrmStringW& path, INT& relative);
// Fills a link entry from a standard part of the drawing; false for an object that is none.
bool FillLinkEntryFromPart(SpcLinkEntry& entry, const trmWorkID& objectId);
