// The numbers that tie the resource tables to the code that uses them: control ids of the dialog
// templates.
#pragma once

// The Controls bar's controls.
enum : int {
    IDC_BAR_MODIFY = 10024,
    IDC_BAR_DELETE = 10025,
    IDC_BAR_ADD = 10026,
    IDC_BAR_SEARCH = 10028,
};
