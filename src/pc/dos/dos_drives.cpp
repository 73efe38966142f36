#include "pc/dos/dos_drives.h"

namespace pc {
namespace {

constexpr int drive_c = 2;

}  // namespace

int getdisk() { return drive_c; }

int setdisk(int drive)
{
    // Only C: exists, so it stays current whatever is asked; the answer is what
    // DOS gives, the number of drive letters, real or not.
    (void)drive;
    return logical_drives;
}

}  // namespace pc
