// The system-data file.
#include "persist/sysdata.h"

void sys_save() {}
void sys_load() {}
void apply_settings() {}
