// The commands that build the parameter table of a spur gear ring or of a straight-tooth bevel
// gear from the document's newest analysis and place it in the drawing.
#pragma once

void RegisterGearTableCommands();
