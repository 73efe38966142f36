// Text-mode streams as the DOS run-time library gave them: "\n" is stored as CR LF,
// CR LF reads back as "\n" and Ctrl-Z ends the text, whatever the host does.
#pragma once
#include <cstdio>

namespace pc {

// Takes ownership of the open host handle; null when the stream cannot be made.
FILE *open_text_stream(int handle, const char *mode);

// The host handle under a stream (text or binary), -1 when there is none.
int stream_handle(FILE *stream);

}  // namespace pc
