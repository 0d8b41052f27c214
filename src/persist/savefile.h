// Save files.
#pragma once

extern int newest_save_slot;
