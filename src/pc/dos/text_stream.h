// Text-mode streams as the DOS run-time library gave them: "\n" is stored as CR LF,
// CR LF reads back as "\n" and Ctrl-Z ends the text, whatever the host does.
#pragma once
#include <cstdio>
#include <sys/types.h>

namespace pc {

// Takes ownership of the open host handle; null when the stream cannot be made.
// stale: bytes of an old file that the stream replaces, cut at its first write
// (or at its close) rather than at the open.
FILE *open_text_stream(int handle, const char *mode, off64_t stale = 0);

// The host handle under a stream (text or binary), -1 when there is none.
int stream_handle(FILE *stream);

}  // namespace pc
