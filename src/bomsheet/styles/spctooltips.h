// Tool tips of the specification dialogs: a control's or a tool-bar button's tip is the
// string-table text under its id.
#pragma once

#include "win/afxcmn.h"

// Creates and activates `tips` over `dialog`, with a tool for every child control that has an
// id; false when the tip window cannot be created.
bool CreateControlToolTips(CToolTipCtrl& tips, CWnd& dialog);

// Answers a tip's text request (TTN_NEEDTEXTW) with the text under the tool's id and brings
// the tip to the top without activating, moving or sizing it.
BOOL AnswerToolTipText(NMHDR* header, LRESULT* result);
