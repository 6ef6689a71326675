// Ids of the common-controls sample dialog.
#define IDD_COMMCTRL 600

#define IDC_C_LIST 1601
#define IDC_C_TREE 1602
#define IDC_C_TAB 1603
#define IDC_C_TOOLBAR 1604
#define IDC_C_RICH 1605
#define IDC_C_NUMBER 1606
#define IDC_C_SPIN 1607
#define IDC_C_PROGRESS 1608
