// The sizes a single pipe (with external or internal cones, drawn by the pipe command) takes
// from outside its dialogs: the host's property grid and a plug-in's parameter set reach the
// pipe part through its behaviour, which refuses what no pipe can have.
#pragma once

#include "tmtyp/parametricpart.h"

// The pipe parts' behaviour: on "SetParameters" the proposed values are checked against the
// pipe's other sizes and its path; a refusal is told to the user, naming the value and its
// bounds, and answered E_INVALIDARG (the part keeps what it held). A value the pipe sets itself
// (its kind's names, its length, its dialog's outcome) given another value is answered
// kTmPropertyNotTaken. Every other event, and every part that is not such a pipe, is left to the
// part (S_FALSE).
HRESULT PipeSizeBehaviour(ITmIfaceEB98CA4F& part, LPCWSTR event, TmParamList* list);
// The pipe parts' behaviour as registered: a single pipe read from a document or an undo
// snapshot ("Loaded") is drawn again (DrawLoadedPipe); every other event goes to PipeSizeBehaviour.
HRESULT PipeBehaviour(ITmIfaceEB98CA4F& part, LPCWSTR event, TmParamList* list);
// The fittings' behaviour: on "SetParameters" a diameter or length of a fitting (rDn, rDnE1..,
// rLE1..) that is no number, 0 or below, or beyond 10 m is refused in words (E_INVALIDARG).
HRESULT FittingSizeBehaviour(ITmIfaceEB98CA4F& part, LPCWSTR event, TmParamList* list);
// Registers PipeBehaviour and FittingSizeBehaviour under the pipe parts' and the fittings'
// behaviour names, or takes them back.
void RegisterPipeSizeCheck(bool on);
