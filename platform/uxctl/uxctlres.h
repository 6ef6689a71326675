// Ids of the controls library's own resources.
#define IDD_VX_INPUTTEXT 100
#define IDD_VX_SELECTMATERIAL 101

#define IDC_VX_PROMPT 1001
#define IDC_VX_TEXT 1002
#define IDC_VX_MATERIAL_NAME 1011
#define IDC_VX_MATERIAL_STANDARD 1012
#define IDC_VX_MATERIAL_GRADE 1013

