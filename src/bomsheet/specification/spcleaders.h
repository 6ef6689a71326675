// The position leaders of the drawing as the specification sees them: a leader through its
// interface, and a new one the person places, which the leaders' placement provides.
#pragma once

#include "tmtyp/ids.h"
#include "trmspecification/spcleader.h"

// The leader of an object id as its interface, with a reference; null for another object.
ITmSpcLeader* GetSpcLeader(const trmWorkID& id);

// The person places a new position leader in the drawing, or picks one there; its id, the null
// id when none was placed. The leaders' interactive placement, wired in by the module's services.
trmWorkID PlaceNewLeader();
