// Resource ids of TRMPipe.
#define IDS_ROUTE_CLASS_NAME 57794
// Pipe options captions.
#define IDS_PIPES 1560
#define IDS_RMIN_TO_DN 1561
#define IDS_LMIN_TO_DN 1562
#define IDS_MIN_FILLET_ANGLE 1571
#define IDS_HIGHLIGHT_COLOR 1603
// Pipe messages.
#define IDS_CANNOT_RESET_PATH 1606
#define IDS_GROW_LIMITS_FIRST 57680
