// The temporary files new files are written under (dos_fopen_new): ZR000001.TMP
// on, in the target's folder, each locked by its writer while it lives. One that
// can be locked was left by a writer that ended without its cleanup (SIGKILL, a
// crash, a power cut), and the next writer in that folder removes it, so none
// piles up; no folder is read for it.
#pragma once
#include <string>
#include <sys/types.h>

namespace pc {

// Makes and holds (create_pending_file) the first free temporary file in dir,
// removing on the way those no live writer holds; counts them in removed. Its
// handle with its path, or -1 with errno set.
int make_temporary_file(const std::string &dir, mode_t mode, std::string &path, int &removed);

}  // namespace pc
