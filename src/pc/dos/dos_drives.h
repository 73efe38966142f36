// DOS drives (INT 21h functions 19h and 0Eh). "C:" is the root of the host file
// system and the only drive there is.
#pragma once

namespace pc {

constexpr int logical_drives = 5;  // A: to E:, as DOS set them up by default

int getdisk();           // the current drive: 0 for A:, 2 for C:
int setdisk(int drive);  // selects the drive if it exists; the number of logical drives

}  // namespace pc
