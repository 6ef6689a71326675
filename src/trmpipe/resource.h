// Resource ids of TRMPipe.
#define IDS_ROUTE_CLASS_NAME 57794
