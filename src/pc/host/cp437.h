// Code page 437, the character set of the PC's text screen, in Unicode: the
// glyphs the screen showed, the control-code places 01h-1Fh and 7Fh included.
#pragma once
#include <cstdint>

namespace pc::host {

extern const char16_t cp437_glyphs[256];

// Appends the UTF-8 form of the glyph of a code page 437 byte.
char *put_cp437_utf8(uint8_t c, char *out);

}  // namespace pc::host
