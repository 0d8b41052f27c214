// Save files.
#include "persist/savefile.h"

int newest_save_slot;
