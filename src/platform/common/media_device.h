// The music device's command language, shared by both backends.
//
// One device plays one file under one alias:
//   open FILE [type TYPE] [alias ALIAS]   (alias defaults to FILE)
//   play ALIAS [notify] [wait]            (from the beginning)
//   status ALIAS mode                     ("playing" or "stopped")
//   close ALIAS
// Words are case-insensitive. A command on an alias that is not open fails.
// A file that failed to open fails again at once, without being read, as
// long as it is unchanged on disk: the engine retries every frame.
#pragma once

#include <cstddef>

enum MediaError : int {
  media_ok = 0,
  media_unknown_command = 261,
  media_not_open = 263,
  media_bad_parameter = 274,
  media_file_missing = 275,
  media_alias_in_use = 289,
  media_bad_file = 296,
};

// What a backend provides. open returns media_ok or an error; play starts
// the open file from its beginning; playing is 1 while it plays.
struct MediaBackend {
  int (*open)(const char* file);
  int (*play)();
  int (*playing)();
  void (*close)();
};

// Carries out one command on the backend; the answer text goes to reply
// (always terminated when reply_size > 0). Returns media_ok or an error.
int media_device_command(const MediaBackend& backend, const char* command, char* reply, size_t reply_size);
