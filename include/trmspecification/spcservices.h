// The services the specification model reaches in the drawing and in other subsystems: the
// linked-file manager, the editor's dialog reactor, the project-interaction object, and the
// questions and text rules of the positions subsystem, which a later subsystem provides and
// tests replace.
#pragma once

#include "tmtyp/ids.h"
#include "tmtyp/objbase.h"
#include "tmtyp/values.h"
#include "trmtempl.h"
#include "utb/trmstring.h"
#include "win/com.h"

class CSpecification;
class IRecord;
struct SpcEditorParams;

class ILinkedFileManager : public ITObject {
public:
    // 0 opened, 1 unchanged, -2 failed. `time` (in/out) is the file's last-write time that a
    // record keeps as its link id.
    virtual INT OpenFile(LPCWSTR path, ULONGLONG* time, const trmWorkID& formatId, INT useMainFormat) = 0;
    virtual INT LinkFile(TrmStringW& path) = 0;
    virtual void CloseFile() = 0;
    virtual INT GetFileTime(ULONGLONG* time) = 0;
    virtual TrmStringW GetPath() = 0;
    virtual INT CheckFormat() = 0;
    virtual INT SetMass(double mass) = 0;
    virtual INT GetFileProperty(LPCWSTR key, TRMVariant& value) = 0;
    virtual INT GetFormatProperty(LPCWSTR caption, TRMVariant& value) = 0;
    virtual INT GetPropertyNames(TrmArray<TrmStringW>& names) = 0;
    virtual TrmStringW GetPropertyCaption(LPCWSTR key) = 0;
    virtual INT CountLeaders() = 0;
    virtual TrmStringW GetFormatNames(bool all) = 0;
    virtual INT CallFormatOrStyle(INT a, INT b, INT c) = 0;
    // The drafting mode the title-field step of an export asks for (1: it shows its dialog).
    virtual INT GetDraftingMode() = 0;
};

// The editor's way into the drawing. The requests no reactor answers give -1.
class ISpcDlgReactor : public ITObject {
public:
    virtual INT PickLeader(CSpecification* specification, INT reserved, TRMVariant& leaderId, INT mode) = 0;
    virtual INT RecordImage(IRecord*) { return -1; }
    virtual INT Unanswered2() { return -1; }
    virtual INT ShowRecordLeader(CSpecification* specification, IRecord* record, TRMVariant& current) = 0;
    virtual INT Unanswered4() { return -1; }
    virtual INT ApplyToDrawing(CSpecification* specification) = 0;
    // Whether the field of a record may be edited in the grid: 0 allows it, -1 leaves it to
    // the grid's own rule; `list` may be filled with values to offer.
    virtual INT CheckNameEdit(IRecord*, INT /*fieldId*/, TrmArray<TrmStringW>& /*list*/) { return -1; }
    virtual INT AddStandardParts(CSpecification* specification, const TRMVariant& leaderId) = 0;
    virtual INT Unanswered8() { return -1; }
};

// The outside object that holds the specification of a project outside document mode.
inline constexpr IID IID_IProjectInteraction = {0x780380E0, 0x05FC, 0x4F48, {0xB0, 0xBC, 0x10, 0x0C, 0xE8, 0xBE, 0x0C, 0xBA}};

struct IProjectInteraction : virtual IUnknown {
    static constexpr IID kIid = IID_IProjectInteraction;
    virtual HRESULT getSpecificationEntity(trmWorkID& entityId, INT flags) = 0;
    virtual HRESULT recordAdded(const trmWorkID& ownerId, INT recordId) = 0;
    virtual HRESULT recordRemoved(const trmWorkID& entityId, INT recordId) = 0;

protected:
    ~IProjectInteraction() = default;
};

// The editor window's entry (an export of the library, reached through the module table):
// 1 when the user closed it with OK.
using EditBomsheetProc = INT (*)(CSpecification* specification, SpcEditorParams* params, ISpcDlgReactor* reactor);

// Questions and commands of the positions subsystem: its dialogs and commands unless a test
// installs its own.
struct SpcPositionServices {
    // The remove-item question: 0 remove, 1 remove the same (don't ask), 2 keep and break the
    // link, 3 keep the same (don't ask), 4 cancelled; starts on `start`.
    INT (*askRemoveItem)(LPCWSTR text, INT start);
    // The broken-link question: 0 break, 1 leave, 2 leave and don't ask again.
    INT (*askBrokenLink)(LPCWSTR path);
    // The bodies of the commands "Position" and "PosAlign".
    void (*positionCommand)(TRMVariant* argument);
    void (*posAlignCommand)(TRMVariant* argument);
    // The exports: 0 drawing table, 1 spreadsheet, 2 the project system's DBF, 3 DBF file,
    // 5 document tree; each answers its own status.
    INT (*exportSpecification)(CSpecification* specification, INT kind);
};

SpcPositionServices& PositionServices();

class ISpecificationStyle;

// Dialogs of the editor window subsystem that the model opens; tests may put doubles in.
struct SpcWindowServices {
    // The template chooser, preset with `name`; IDOK with the chosen name in `name`.
    INT (*selectSpecTemplate)(HWND parent, TrmStringW& name);
    // The style dialog on a copy of `style`; IDOK with the edited style (a new reference).
    INT (*editStyle)(HWND parent, ISpecificationStyle* style, ISpecificationStyle** edited);
};

SpcWindowServices& WindowServices();
// Back to the defaults (both service tables).
void ResetPositionServices();

// Text rules of the positions subsystem that the model applies to linked values.
// The new name with the texts the old one kept between its '#' marks; the old name unchanged
// when `keepOld` is set (a record tied to a Kordapex item).
TrmStringW MergeMarkedText(const TrmStringW& newName, const TrmStringW& oldName, INT keepOld);
// The position text a leader shows for a record: "P", or "P(C)" with a count shown; empty for
// a position of 0 or less.
TrmStringW FormatLeaderItemText(INT position, const TRMVariant& count, const TRMVariant& showCount);
// A comma-separated zone list made distinct, sorted and grouped by sheet; false (the result
// untouched) for a text of one zone.
bool CompactZoneList(const TrmStringW& text, TrmStringW& result);
// The id the entity owning the specification reports; the null id when there is none.
trmWorkID GetOwnerEntityId(CSpecification* specification);
// The record field a title field mirrors: Mark for "Designation", Name for "DrawingName", else -1.
INT TitleFieldRecordField(const TrmStringW& name);
// A record's file path against the document's path (either may be null): the absolute form of
// a path relative to the document's folder, and back.
TrmStringW MakeAbsolutePath(LPCWSTR path, LPCWSTR basePath);
TrmStringW MakeRelativePath(LPCWSTR path, LPCWSTR basePath);
