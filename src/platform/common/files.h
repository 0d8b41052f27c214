// Hooks of the shared file layer.
#pragma once

#include <cstddef>

// Called after every write with the file's name and the bytes written.
extern void (*file_write_observer)(const char* name, size_t bytes);
