// What the glyph layer resolved, for diagnostics and tests.
#pragma once

#include <string>

// The family and file of the face that draws text; empty when none was
// found (text then draws nothing). Resolves the face on first use.
const std::string& glyph_font_family();
const std::string& glyph_font_file();
