// Ids of the resource compiler's test scripts.
#define IDD_SETTINGS 100
#define IDM_CONTEXT 200
#define IDM_CONTEXT_EX 201
#define IDB_DIAGONAL 300
#define IDR_TOOLBAR 400

#define IDC_LABEL 1001
#define IDC_VALUE 1002
#define IDC_KIND 1003
#define IDC_ENABLED 1004
#define IDC_MODE_A 1005
#define IDC_MODE_B 1006
#define IDC_LIST 1007
#define IDC_PICTURE 1008
#define IDC_FRAME 1009

#define ID_CUT 50001
#define ID_COPY 50002
#define ID_PASTE 50003

// Strings are stored in blocks of sixteen ids; these two share 57792 to 57807 with 57796, which
// the string test needs to stay undefined in an existing block.
#define IDS_ROUTE 57794
#define IDS_ONLY_ENGLISH 57795
#define IDS_QUOTED 17
#define IDS_LONG 18
#define IDS_BOTH 60000
