// Ids of the window system's sample dialog.
#define IDD_SAMPLE 500
#define IDD_SAMPLE_INNER 501
#define IDM_SAMPLE 502
#define IDB_SAMPLE_PICTURE 503

#define IDC_S_LABEL 1101
#define IDC_S_NAME 1102
#define IDC_S_COUNT 1103
#define IDC_S_KIND 1104
#define IDC_S_EDITCOMBO 1105
#define IDC_S_ENABLED 1106
#define IDC_S_MIXED 1107
#define IDC_S_GROUP 1108
// The dialog code passes this id and the next to CheckRadioButton as a range, which clears the
// buttons between them, so the two must stay in ascending order with no unrelated button between.
#define IDC_S_FAST 1109
#define IDC_S_SLOW 1110
#define IDC_S_LIST 1111
#define IDC_S_SCROLL 1112
#define IDC_S_PICTURE 1113
#define IDC_S_NESTED 1114
#define IDC_S_HIDDEN 1115
#define IDC_S_OFF 1116
#define IDC_S_INNER_TEXT 1120

#define ID_S_COPY 40001
#define ID_S_PASTE 40002
#define ID_S_DELETE 40003
