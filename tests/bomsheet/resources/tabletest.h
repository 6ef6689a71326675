// Resource ids of the table control's test dialog.
#define IDD_TABLETEST 29990
#define IDC_TT_TABLE 29991
