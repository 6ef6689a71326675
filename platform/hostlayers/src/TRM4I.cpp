// The Inventor host layer: the byte that plug-ins set while they remove temporary graphics, so
// that the layer's transaction reactor does not take the removal for a change of the model.
// The 3D server reads it at every removal and records what it found.
#include "hostlayers/hostlayers.h"

extern "C" {
TRM_EXPORT BYTE g_fInTransactionReactor = 0;
}
