// Identifiers of the program's resources and of the options panel's controls.
#pragma once

#define IDS_CLASSNAME 1
#define IDS_TITLE 2
#define IDI_APP 101
#define IDD_OPTIONS 233

#define IDC_STOP 4
#define IDC_CLOSE 1000
#define IDC_PREVIOUS 1002
#define IDC_PATHLIST 1005
#define IDC_FORLAST_MONTHS 1089
#define IDC_FORLAST_DAYS 1090
#define IDC_ALLFILES 1091
#define IDC_PURGEALL 1092
#define IDC_AGECOMBO 1172
#define IDC_MONTHS 1176
#define IDC_DAYS 1177
#define IDC_PROGRESS 1178
#define IDC_MONTHS_LABEL 1179
#define IDC_DAYS_LABEL 1180
#define IDC_PURGE 1195

#define IDC_MONTHS_SPIN 0
#define IDC_DAYS_SPIN 1
