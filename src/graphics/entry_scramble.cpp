// The one constant of the entry scramble, shared by pictures, music, sounds
// and the archive writer: each stored byte is the file's byte plus it.
#include "graphics/archive.h"

const uint8_t entry_scramble_constant = 0x5B;
