// The parser functions a route tube's scripts call (exported as URP_* in dllmain.cpp): open the
// tube's route for editing, write the tube's end parameters, test a connection type, and take a
// change of the tube's sizes or ends made outside the piping command. Results: 1 done, 0 nothing
// to do (or a null pointer where an argument belongs), -1 refused or failed.
#pragma once

#include "trmtypes.h"

struct TmParamItem;
struct trmWorkID;

int RouteModifyRoute(int* count, TmParamItem** items, const trmWorkID* objectId, void* extra);
int RouteMakeParameters(int* count, TmParamItem** items, const trmWorkID* objectId, void* extra);
int RouteIsExternalCone(int* count, TmParamItem** items, const trmWorkID* objectId, void* extra);
int RouteChangeParameters(int* count, TmParamItem** items, const trmWorkID* objectId, void* extra);
