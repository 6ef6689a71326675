// The sizes a single pipe (with external or internal cones, drawn by the pipe command) takes
// from outside its dialogs: the host's property grid and a plug-in's parameter set reach the
// pipe part through its behaviour, which refuses what no pipe can have.
#pragma once

#include <vector>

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
// The fittings' behaviour takes a nipple, a ring or a nut as fitted at an end of the pipe
// PipeFittedWith names: its move alone is refused in words, and a copy of it is fitted to
// nothing. A fitting's move takes the internal-cone kits seated on its ports along.

// Whether the part is a kit part (a nipple, a nut, a ring: the behaviour "kit").
bool IsKitPart(const ITmIfaceEB98CA4F& part);
// The single pipe at whose end the kit part sits: the pipe an external-cone nipple is fitted to,
// the pipe joined to an internal-cone nipple (seated on the port of the part at the pipe's end),
// that of the nipple a ring or a nut is fitted to, or the pipe joined at the port a ring or a nut
// sits on once its nipple was erased; null for a kit part at no pipe's end.
ITmIfaceEB98CA4F* PipeFittedWith(const ITmIfaceEB98CA4F& fitting);
// The kit parts fitted on the part, which its move takes along: the external-cone nipples on a
// pipe's ends, the internal-cone nipples seated on a fitting's ports, the rings and nuts on a
// nipple.
std::vector<ITmIfaceEB98CA4F*> FittingsOn(ITmIfaceEB98CA4F& part);
// A kit part about to be erased hands what it held to the part it sat on, so that both kinds of
// kit lose a nipple alike: the pipe's end joined to an internal-cone nipple is joined to the port
// of the part the nipple sat on (as an external-cone pipe's end is), and the rings and nuts on the
// erased part sit on that part (a nut on an external-cone nipple then on the pipe). The route's
// own erases are left to it.
void HandOverErasedKit(const trmWorkID& id);
// Whether the part is a pipe of its own (drawn with the pipe tools), not a route's tube.
bool IsSinglePipe(const ITmIfaceEB98CA4F& part);
// Where an end of the pipe is (its start, or its end when `atEnd`) and the direction that looks
// into the pipe there, as the pipe keeps them: the nipple and the nut of that end sit there.
void PipeEndPlace(const ITmIfaceEB98CA4F& pipe, bool atEnd, TmGePoint3d& point, TmGeVector3d& direction);
// How far a fitting may lie off the axis of the end it sits on.
constexpr double kFittingOnEnd = 1e-4;
// Whether the fitting sits on the pipe's end at the point looking along the direction: on that
// end's axis, where an external cone sets the pipe's end into the port it is fitted at.
bool SitsOnEnd(const ITmIfaceEB98CA4F& fitting, const TmGePoint3d& point, const TmGeVector3d& direction);
// The fittings on the pipe (FittingsOn) that sit on its end at `point`, looking along `direction`.
std::vector<ITmIfaceEB98CA4F*> FittingsOnEnd(ITmIfaceEB98CA4F& pipe, const TmGePoint3d& point,
                                             const TmGeVector3d& direction);
// The fitting fitted to the part `to` where it was fitted to `from`: a pipe cut in two hands the
// nipple at its far end to the pipe that holds that end now.
void RefitFitting(ITmIfaceEB98CA4F& fitting, const trmWorkID& from, const trmWorkID& to);
// The fittings that sit on the pipe's end at `from`, looking along `fromDirection`, taken along
// to where that end is now.
void TakeFittingsAlong(ITmIfaceEB98CA4F& pipe, const TmGePoint3d& from, const TmGeVector3d& fromDirection,
                       const TmGePoint3d& to, const TmGeVector3d& toDirection);
// The pipe script's ResetPipePathEnd: PipeResetPathEnd, then the nipple and the nut on the end
// it refitted taken along to where that end is now.
int PipeResetPathEndWithFittings(int* count, TmParamItem** items, const trmWorkID* objectId, void* extra);
// A point as a message says it, each number with printf's `format`: "(40.5, 0, 0)", in Russian
// "(40,5; 0; 0)".
TrmStringW PointInWords(const TmGePoint3d& point, LPCWSTR format = u"%.10g");
// Registers PipeBehaviour and FittingSizeBehaviour under the pipe parts' and the fittings'
// behaviour names, or takes them back.
void RegisterPipeSizeCheck(bool on);
