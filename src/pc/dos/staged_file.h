// A new file's whole content, made away from its target where no temporary
// file can be made beside it (dos_fopen_new): in the temporary directory, or in
// memory. Neither has a name, so nothing is left behind whatever ends the program.
#pragma once
namespace pc {

// A handle open for reading and writing; -1 with errno set.
int open_staged_file();

// Writes all that the staged handle holds over the target's handle, from its
// start, and cuts the target to that length, once the room for it is reserved
// (a full disk fails before a byte is written). False with errno set; where the
// file system reserves nothing, the target may then hold part of it.
bool copy_staged_over(int staged, int target);

}  // namespace pc
