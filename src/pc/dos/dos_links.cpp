/*
 * Directories are told apart by device and inode, not by path text: link_leads_up looks for a
 * link's target among the ids that ancestry gathers while climbing from dir.
 */
#include "pc/dos/dos_links.h"

#include <sys/stat.h>

namespace pc {

std::vector<host_dir_id> ancestry(const std::string &dir)
{
    std::vector<host_dir_id> found;
    // Up by "..", the way the host goes, so the answer holds for relative paths too.
    std::string path = dir.empty() ? "." : dir;
    // From "a/b" the climb asks for "a/b", "a/b/..", "a/b/../.." until stat fails or an id
    // repeats.
    for (int depth = 0; depth < 4096; ++depth) {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0)
            break;
        host_dir_id id{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
        if (contains(found, id))
            break;  // the root is its own parent
        found.push_back(id);
        path += "/..";
    }
    return found;
}

bool contains(const std::vector<host_dir_id> &ancestry, host_dir_id dir)
{
    // Birth times are not compared, as the ids made here from stat are given none.
    for (const host_dir_id &up : ancestry)
        if (up.device == dir.device && up.inode == dir.inode)
            return true;
    return false;
}

bool link_leads_up(const std::string &dir, const std::string &name)
{
    std::string path = (dir.empty() ? std::string(".") : dir) + "/" + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    // stat follows the link, so one that dangles or leads to a file gives false.
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return contains(ancestry(dir), {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
}

}  // namespace pc
