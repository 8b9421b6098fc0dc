// Stands in for the program's resource tables when resources/ is not part of the build: every
// lookup answers "missing", which the layer's tests that build their own templates do not use.
#include "platform/win/resource_types.h"

const DialogTemplate* find_dialog_template(const char*) { return nullptr; }
const MenuResource* find_menu(const char*) { return nullptr; }
const AcceleratorTable* find_accelerators(const char*) { return nullptr; }
const char* find_string(int16_t) { return nullptr; }
