#include "common/fileutil.h"

#include "pc/dos/dos_directory.h"
#include "pc/dos/dos_drives.h"
#include "pc/dos/dos_find.h"

#include <cstring>
#include <string>

namespace {

bool plain_directory(const pc::ffblk &entry) { return entry.ff_attrib == pc::FA_DIREC; }

bool dot_entry(const pc::ffblk &entry)
{
    return std::strcmp(entry.ff_name, ".") == 0 || std::strcmp(entry.ff_name, "..") == 0;
}

}  // namespace

int check_disk(const int drive)
{
    int previous = pc::getdisk();
    pc::setdisk(drive);
    // DOS leaves the current drive as it was when asked for one it does not have.
    pc::ffblk probe;
    if (pc::getdisk() != drive || pc::findfirst("*.*", &probe, pc::FA_DIREC) != 0) {
        pc::setdisk(previous);
        return 0;
    }
    return 1;
}

int fileexists(const char *name)
{
    FILE *f = pc::dos_fopen(name, "r");
    if (!f)
        return 0;
    std::fclose(f);
    return 1;
}

int isdirectory(const char *path)
{
    if (!path)
        return 0;
    // The copy lies outside the far heap: a test that answers 0 or 1 must not
    // end the program when that runs out.
    std::string copy = path;
    rstrip(copy.data());
    return pc::chdir(copy.c_str()) == 0;
}

int iswildcard(const char *name)
{
    if (!name)
        return 0;
    for (; *name; ++name) {
        if (*name == '*' || *name == '?')
            return 1;
    }
    return 0;
}

int search_file(const char *name)
{
    pc::ffblk found;
    return pc::findfirst(name, &found, 0) == 0;
}

int search_dir(const char *name)
{
    pc::ffblk found;
    for (int done = pc::findfirst(name, &found, pc::FA_DIREC); !done; done = pc::findnext(&found)) {
        if (plain_directory(found))
            return 1;
    }
    return 0;
}

int search_dirfile(const char *name, int &count)
{
    // Back out by name, not by "..": a directory reached through a link has
    // another parent than the one it was entered from.
    char here[pc::max_directory_length + 1];
    if (!pc::getcwd(here, sizeof here))
        return 0;
    pc::ffblk entry;
    for (int done = pc::findfirst("*.*", &entry, pc::FA_DIREC); !done; done = pc::findnext(&entry)) {
        if (!plain_directory(entry) || dot_entry(entry))
            continue;
        if (pc::chdir(entry.ff_name) != 0)
            continue;  // stay here and go on with the next one
        ++count;
        pc::ffblk found;
        if (pc::findfirst(name, &found, 0) == 0)
            return 1;
        if (search_dirfile(name, count))
            return 1;
        if (pc::chdir(here) != 0)
            return 0;  // gone meanwhile: nowhere sound to go on from
    }
    return 0;
}
