// What a pipe must be after every command: its drawing is its path (on the DWG-type host, which
// draws a pipe from its plan path), its rPipeLen is its path's length, and an end joined to a
// part lies on the port of that part it was joined at.
#pragma once

// Registers the check of the pipe parts (the parts whose scripts name the behaviour "pipe"), or
// takes it back.
void RegisterPipeCheck(bool on);
