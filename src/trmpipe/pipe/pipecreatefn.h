// The nipple and nut that close an external-cone joint at a pipe end, shared by the create-pipe
// parser function and the insert-node command.
#pragma once

#include "pipetools.h"

// Whether the database holds both the nipple and the nut.
bool NippleAndNutAvailable();
// Asks whether to build them; false when the user answers No.
bool AskNippleAndNut();

// The outcome of one end: built, a part that could not be made or linked (the caller leaves its
// loop), or an update that failed (the caller returns its status).
enum class NippleOutcome { kBuilt, kNotMade, kUpdateFailed };
// A nipple at `point` along `direction` linked to the pipe, and a nut linked to the nipple.
NippleOutcome BuildNippleAndNut(const trmWorkID& pipeId, const TmGePoint3d& point, const TmGeVector3d& direction,
                                HRESULT& status);
