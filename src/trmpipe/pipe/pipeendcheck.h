// The checks a part must pass before a pipe's end is joined to it, shared by both pipe
// commands: a joinable family, a matching cone, working planes, and for a pipe linked at its
// start the same diameter and series. The end kit of an internal-cone pipe is built only
// after every check, the caller's own included, has passed.
#pragma once

#include "pipetools.h"

struct EndPartCheck {
    bool isPipe = false;
    bool intCone = false;
    bool kitSelected = false;
    // The message of a refusal; 0 for a part the pipe silently does not join.
    UINT refusal = 0;
};

// 0 when the snapped part (the toolkit's found texts, work point, diameter) can be joined;
// 1 when it cannot, with the reason in `check.refusal`.
INT CheckEndPart(CManipulationTools& tools, EndPartCheck& check);
// The end kit of an internal-cone pipe with a chosen kit at the snapped port; S_OK when
// there is none to build.
HRESULT BuildEndKit(CManipulationTools& tools, const EndPartCheck& check, INT options);
// Links the pipe's end to the snapped part (`m_EndPartId`) as a connection at the snapped
// point, marks the pipe changed and removes a pipe merged into it (`merged`, when set).
HRESULT LinkEndToPart(CManipulationTools& tools, const trmWorkID& merged);
