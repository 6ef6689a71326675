/*
 * Defines the shared tolerances; only gTol can be modified.
 */
#include "tmgel/tol.h"

constinit TmGeTol TmGeContext::gTol;
constinit const TmGeTol gDefPolTol;
constinit const TmGeTol gPvTol;
