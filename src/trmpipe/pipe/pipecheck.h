// What a pipe must be after every command: its drawing is its path (on the DWG-type host, which
// draws a pipe from its plan path), its rPipeLen is its path's length, and an end joined to a
// part lies on the port of that part it was joined at. What a nipple or nut must be: it sits on
// the end of the pipe it is fitted to.
#pragma once

#include "tmtyp/parametricpart.h"

// The port an end of the pipe (its start, or its end when `atEnd`) is joined at: the work point
// ("WP<n>", its point and axis) of the part it was joined to, and that part. False for a free
// end, and for one whose part or port is gone. The check and the host's move and copy of a pipe
// read the joins through it.
bool JoinedPort(const ITmIfaceEB98CA4F& pipe, bool atEnd, TmParamItem& port, trmWorkID& partId);

// Registers the checks of the pipe parts (the parts whose scripts name the behaviour "pipe") and
// of the kit parts ("kit"), or takes them back.
void RegisterPipeCheck(bool on);
