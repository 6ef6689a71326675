// `EditBomsheet`, the interactive edit of a specification: the update from the drawing, the
// position dialog of one leader or the editor window, and the write-back through the
// specification, its owning entity and the leader. The position dialog is reached through a
// factory, so that tests can stand in for it.
#pragma once

#include "specgrid.h"

// The position dialog of one leader as the entry drives it.
class IPositionDialog {
public:
    virtual ~IPositionDialog() = default;
    virtual CSpecificationTable& Grid() = 0;
    virtual INT_PTR DoModal() = 0;
    // The "Specification dialog" and "Add standart parts" commands closed it.
    virtual bool OpenEditorRequested() = 0;
    virtual bool AddStandardPartsRequested() = 0;
    // The leader whose record content the dialog holds.
    virtual TRMVariant ContentLeaderId() = 0;
};
using PositionDialogFactory = IPositionDialog* (*)(CWnd* parent);
// The position dialog of the leaders (`CPositionEditDlg`), which the module's services provide:
// the factory `EditBomsheet` uses unless another is set.
IPositionDialog* CreateModulePositionDialog(CWnd* parent);
// Null puts back `CPositionEditDlg`.
void SetPositionDialogFactory(PositionDialogFactory factory);

INT EditBomsheet(CSpecification* specification, SpcEditorParams* params, ISpcDlgReactor* reactor);
