// Small helpers for writing JSON text.
#pragma once

#include <string>

// A JSON string literal of UTF-8 text.
std::string json_string(const std::string& utf8);
