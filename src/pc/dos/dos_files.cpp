#include "pc/dos/dos_files.h"

#include "pc/dos/dos_names.h"
#include "pc/dos/pending_file.h"
#include "pc/dos/staged_file.h"
#include "pc/dos/temporary_files.h"
#include "pc/dos/text_stream.h"
#include "pc/host/host.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace pc {
namespace {

bool same_letters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

std::string join(const std::string &dir, std::string_view name)
{
    if (dir.empty())
        return std::string(name);
    if (dir.back() == '/')
        return dir + std::string(name);
    return dir + "/" + std::string(name);
}

bool exists(const std::string &path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string in_case(std::string_view name, bool upper)
{
    std::string out(name);
    for (char &c : out)
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        else if (!upper && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return out;
}

// Components of names as the user typed them (dos_typed_spelling).
std::vector<std::string> &typed()
{
    static std::vector<std::string> components;
    return components;
}

// Names found by a reading of their folder, so that the next lookup of one reads
// it again only where the folder has changed since: "folder/name" as asked, and
// the spelling found.
struct found_by_reading {
    std::string spelling;
    bool by_alias;
    dev_t device;
    ino_t inode;
    timespec changed;
};
std::unordered_map<std::string, found_by_reading> &found_before()
{
    static std::unordered_map<std::string, found_by_reading> found;
    return found;
}

bool same_folder(const struct stat &st, const found_by_reading &known)
{
    return st.st_dev == known.device && st.st_ino == known.inode && st.st_mtim.tv_sec == known.changed.tv_sec &&
           st.st_mtim.tv_nsec == known.changed.tv_nsec;
}

// The spelling the user typed, then those DOS programs and tools write: in
// capitals (of all spellings the first in byte order, so where it is there a
// reading would find it too), in lower case.
bool spelled_otherwise(const std::string &dir, std::string_view name, std::string &found)
{
    std::string tried[2] = {in_case(name, true), in_case(name, false)};
    auto there = [&](const std::string &spelling) {
        if (spelling == name || !exists(join(dir, spelling)))
            return false;
        found = spelling;
        return true;
    };
    for (const std::string &spelling : typed())
        if (spelling != tried[0] && spelling != tried[1] && same_letters(spelling, name) && there(spelling))
            return true;
    return there(tried[0]) || there(tried[1]);
}

// One reading of the folder: the first entry in byte order (so the choice never
// depends on the directory's order) that differs from name only in case (where
// letters), else, for a name with a tilde (every alias has one), the entry that
// has it as its alias.
bool read_folder_for(const std::string &dir, std::string_view name, bool letters, std::string &found)
{
    const std::string here = dir.empty() ? "." : dir;
    bool alias = name.find('~') != std::string_view::npos, any = false;
    if (!letters && !alias)
        return false;
    DIR *listing = ::opendir(here.c_str());
    if (!listing)
        return false;
    struct stat before;
    bool dated = ::fstat(::dirfd(listing), &before) == 0;
    std::vector<std::string> names;
    while (dirent *entry = ::readdir(listing)) {
        std::string_view candidate(entry->d_name);
        if (letters && same_letters(candidate, name) && (!any || candidate < std::string_view(found))) {
            found = std::string(candidate);
            any = true;
        }
        if (alias && candidate != "." && candidate != "..")
            names.emplace_back(candidate);
    }
    host_dir_id id;
    bool by_alias = !any && alias && host_dir_of(::dirfd(listing), id) && host_name_among(id, names, name, found);
    ::closedir(listing);
    any = any || by_alias;
    if (any && dated)
        found_before()[join(dir, name)] = {found, by_alias, before.st_dev, before.st_ino, before.st_mtim};
    return any;
}

// The spelling of `name` in `dir`: as given, as typed, in capitals or in lower
// case; else the folder is read, once, but for a name to be created in other
// letters than these.
bool find_entry(const std::string &dir, std::string_view name, bool to_create, std::string &found)
{
    // A name given as it was listed (a DOS name in other letters) means the listed file.
    if (is_dos_name(name) && other_holder_of(dir.empty() ? "." : dir, name, found))
        return true;
    std::string asked = join(dir, name);
    if (exists(asked)) {
        found = std::string(name);
        return true;
    }
    if (spelled_otherwise(dir, name, found))
        return true;
    auto known = found_before().find(asked);
    struct stat st;
    if (known != found_before().end() && ::stat(dir.empty() ? "." : dir.c_str(), &st) == 0 &&
        same_folder(st, known->second) && (!to_create || known->second.by_alias)) {
        found = known->second.spelling;
        return true;
    }
    return read_folder_for(dir, name, !to_create, found);
}

bool is_root(const std::string &dir)
{
    struct stat here, root;
    return ::stat(dir.empty() ? "." : dir.c_str(), &here) == 0 && ::stat("/", &root) == 0 &&
           here.st_dev == root.st_dev && here.st_ino == root.st_ino;
}

std::vector<std::string_view> split_components(std::string_view path)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/' || path[i] == '\\') {
            if (i > start)
                parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

struct open_mode {
    int flags = 0;
    bool text = true;
    std::string host;  // the mode for the host stream, without "t"
};

bool parse_mode(const char *mode, open_mode &m)
{
    if (!mode || !*mode)
        return false;
    bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r': m.flags = plus ? O_RDWR : O_RDONLY; break;
    case 'w': m.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': m.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: return false;
    }
    m.text = std::strchr(mode, 'b') == nullptr;
    m.host = mode[0];
    if (plus)
        m.host += '+';
    return true;
}

FILE *stream_over(int handle, const open_mode &m)
{
    if (m.text)
        return open_text_stream(handle, m.host.c_str());
    FILE *stream = ::fdopen(handle, m.host.c_str());
    if (!stream)
        ::close(handle);
    return stream;
}

// A FIFO opened for reading waits for a writer, and for writing for a reader: the
// wait goes through the host, so that the interactive program still answers keys
// (Escape gives up: EINTR). Once open it reads and writes as a plain open would.
// known: what stat() told of the path, null where it is not there. Without
// wait, a FIFO with no other end yet is not waited for (ENXIO for a writer).
int open_handle(const std::string &path, int flags, const struct stat *known, bool wait = true)
{
    if (!wait)
        return ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    int access = flags & O_ACCMODE;
    if (access == O_RDWR || !known || !S_ISFIFO(known->st_mode))
        return ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    int handle;
    for (;;) {
        handle = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
        if (handle >= 0 || errno != ENXIO)
            break;
        // No reader yet, and no call tells when one comes: looked for ten times a second.
        if (!host::wait_for_file(-1, 0, 100)) {
            errno = EINTR;
            return -1;
        }
    }
    if (handle < 0)
        return -1;
    // A reader's poll tells nothing until a writer has come: then its data, or its end.
    if (access == O_RDONLY && !host::wait_for_file(handle, POLLIN, -1)) {
        ::close(handle);
        errno = EINTR;
        return -1;
    }
    ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK);
    return handle;
}

int open_handle(const std::string &path, int flags)
{
    struct stat st;
    return open_handle(path, flags, ::stat(path.c_str(), &st) == 0 ? &st : nullptr);
}

std::string directory_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool host_path_of(const char *name, bool for_create, std::string &host_path)
{
    if (!name || !*name) {
        errno = ENOENT;
        return false;
    }
    std::string_view rest(name);
    std::string dir;
    if (rest.size() >= 2 && rest[1] == ':') {
        if (rest[0] != 'c' && rest[0] != 'C') {
            errno = ENODEV;  // the only drive there is
            return false;
        }
        rest.remove_prefix(2);
        if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/'))
            dir = "/";
    } else if (rest[0] == '\\' || rest[0] == '/') {
        dir = "/";
    }
    std::vector<std::string_view> parts = split_components(rest);
    if (parts.empty()) {
        host_path = dir.empty() ? "." : dir;
        return true;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        std::string_view part = parts[i];
        // "LOWER." is LOWER, as DOS reads it; failing that, a host name that has
        // the dot is still found by it.
        std::string_view given = part;
        if (part.find_first_not_of('.') != std::string_view::npos)
            while (part.back() == '.')
                part.remove_suffix(1);
        // DOS finds no directory above a root.
        if (part == ".." && is_root(dir)) {
            errno = ENOENT;
            return false;
        }
        std::string spelling;
        bool to_create = last && for_create;
        if (!find_entry(dir, part, to_create, spelling) &&
            (given == part || !find_entry(dir, given, to_create, spelling))) {
            if (!(last && for_create)) {
                errno = ENOENT;
                return false;
            }
            spelling = std::string(part);
        }
        dir = join(dir, spelling);
    }
    host_path = dir;
    return true;
}

FILE *open_file(const char *name, const char *mode, bool wait = true)
{
    open_mode m;
    if (!parse_mode(mode, m)) {
        errno = EINVAL;
        return nullptr;
    }
    std::string path;
    if (!dos_host_path(name, (m.flags & O_CREAT) != 0, path))
        return nullptr;
    // DOS opens no directory as a file, in any mode: access denied.
    struct stat st;
    bool there = ::stat(path.c_str(), &st) == 0;
    if (there && S_ISDIR(st.st_mode)) {
        errno = EACCES;
        return nullptr;
    }
    // A text file written afresh (the log) is cut at its first write instead.
    bool cut_later = m.text && (m.flags & O_TRUNC) && (m.flags & O_ACCMODE) == O_WRONLY;
    int handle = open_handle(path, cut_later ? m.flags & ~O_TRUNC : m.flags, there ? &st : nullptr, wait);
    if (handle < 0)
        return nullptr;
    if (cut_later) {
        struct stat opened;
        bool regular = ::fstat(handle, &opened) == 0 && S_ISREG(opened.st_mode);
        return open_text_stream(handle, m.host.c_str(), regular ? opened.st_size : 0);
    }
    return stream_over(handle, m);
}

}  // namespace

// Where the host's memory runs out, the call fails as DOS fails for want of memory.
bool dos_host_path(const char *name, bool for_create, std::string &host_path)
{
    try {
        return host_path_of(name, for_create, host_path);
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return false;
    }
}

FILE *dos_fopen(const char *name, const char *mode)
{
    try {
        return open_file(name, mode);
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return nullptr;
    }
}

FILE *dos_fopen_at_once(const char *name, const char *mode)
{
    try {
        return open_file(name, mode, false);
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return nullptr;
    }
}

int32_t dos_filelength(FILE *stream)
{
    struct stat st;
    int handle = stream ? stream_handle(stream) : -1;
    // A pipe or a device tells no length (its st_size is 0, not what it holds).
    if (handle < 0 || ::fstat(handle, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    // A length past 31 bits stays the largest there is rather than wrap to a small one.
    return st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);
}

bool dos_same_file(const char *name1, const char *name2)
{
    std::string path1, path2;
    struct stat st1, st2;
    return dos_host_path(name1, false, path1) && dos_host_path(name2, true, path2) &&
           ::stat(path1.c_str(), &st1) == 0 && ::stat(path2.c_str(), &st2) == 0 && st1.st_dev == st2.st_dev &&
           st1.st_ino == st2.st_ino;
}

void dos_typed_spelling(const char *name)
{
    try {
        for (std::string_view part :
             split_components(name && std::strlen(name) >= 2 && name[1] == ':' ? name + 2 : name))
            if (std::find(typed().begin(), typed().end(), part) == typed().end())
                typed().emplace_back(part);
    } catch (const std::bad_alloc &) {
        // Only a lookup that reads its folder is lost.
    }
}

namespace {

// How a new file takes the place of its target.
struct replacement {
    std::string path;       // where the temporary file's name goes: links followed
    bool exists = false;    // a regular file, whose mode and owner the new one keeps
    bool in_place = false;  // written where it is, as a plain open would
    struct stat status {};
};

// The file a dangling symbolic link points to, made by the open.
bool follow_dangling(std::string &path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            return errno == ENOENT;
        if (!S_ISLNK(st.st_mode))
            return false;
        char link[PATH_MAX];
        ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
        if (n < 0)
            return false;
        link[n] = '\0';
        path = link[0] == '/' ? std::string(link) : join(directory_of(path), link);
    }
    errno = ELOOP;
    return false;
}

// A file mounted on its own over a name (a bind mount) is no entry of its
// directory that a rename could replace.
bool mounted_alone(const std::string &path)
{
    struct statx file, dir;
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_MNT_ID, &file) != 0)
        return false;
    if (file.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        return (file.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    if (::statx(AT_FDCWD, directory_of(path).c_str(), 0, STATX_MNT_ID, &dir) != 0)
        return false;
    if (file.stx_mask & dir.stx_mask & STATX_MNT_ID)
        return file.stx_mnt_id != dir.stx_mnt_id;
    // Older systems tell no mount: another device says it. (Not first: an overlay
    // may give its files the devices of its layers.)
    return file.stx_dev_major != dir.stx_dev_major || file.stx_dev_minor != dir.stx_dev_minor;
}

bool plan_replacement(const std::string &target, replacement &plan)
{
    // A name that is no link needs no more asking where it leads.
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0) {
        plan.path = target;
        return errno == ENOENT;
    }
    bool link = S_ISLNK(st.st_mode);
    if (link && ::stat(target.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return false;
        plan.path = target;
        return follow_dangling(plan.path);
    }
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (::access(target.c_str(), W_OK) != 0)
        return false;
    // Only a regular file with one name can be replaced whole: a FIFO or a device is
    // written to, and a second hard link would split off.
    if (!S_ISREG(st.st_mode) || st.st_nlink > 1) {
        plan.in_place = true;
        return true;
    }
    plan.path = target;
    if (link) {
        char *real = ::realpath(target.c_str(), nullptr);
        struct stat real_st;
        // A link that leads no path to the same file (/proc/self/fd/...) is written through.
        if (!real || ::stat(real, &real_st) != 0 || real_st.st_dev != st.st_dev || real_st.st_ino != st.st_ino) {
            std::free(real);
            plan.in_place = true;
            return true;
        }
        plan.path = real;
        std::free(real);
    }
    if (mounted_alone(plan.path)) {
        plan.in_place = true;
        return true;
    }
    plan.exists = true;
    plan.status = st;
    return true;
}

FILE *open_in_place(const std::string &target, const open_mode &m, dos_new_file &file)
{
    int handle = open_handle(target, m.flags);
    if (handle < 0)
        return nullptr;
    FILE *stream = stream_over(handle, m);
    if (stream) {
        file.stream = stream;
        file.temp_path.clear();
        file.target_path = target;
    }
    return stream;
}

// The target opened now, so that what would refuse it refuses at once, but
// written only once the staged file is complete.
FILE *open_staged(const std::string &target, const open_mode &m, dos_new_file &file)
{
    int out = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (out < 0)
        return nullptr;
    int staged = open_staged_file();
    int kept = staged >= 0 ? ::dup(staged) : -1;
    FILE *stream = kept >= 0 ? stream_over(staged, m) : nullptr;
    if (!stream) {
        int saved = errno;
        if (kept >= 0)
            ::close(kept);
        else if (staged >= 0)
            ::close(staged);
        ::close(out);
        errno = saved;
        return nullptr;
    }
    file.stream = stream;
    file.temp_path.clear();
    file.target_path = target;
    file.staged = kept;
    file.staged_target = out;
    return stream;
}

void discard(int handle, const std::string &temp)
{
    int saved = errno;
    ::close(handle);
    ::unlink(temp.c_str());
    release_pending_file();
    errno = saved;
}

}  // namespace

FILE *dos_fopen_new(const char *name, const char *mode, dos_new_file &file)
{
    open_mode m;
    if (!parse_mode(mode, m) || mode[0] != 'w') {
        errno = EINVAL;
        return nullptr;
    }
    std::string target;
    replacement plan;
    if (!dos_host_path(name, true, target) || !plan_replacement(target, plan))
        return nullptr;
    if (plan.in_place)
        return open_in_place(target, m, file);
    std::string temp;
    // Private until it has the old file's mode: one who opened it earlier would
    // read the new content past a mode that denied it.
    int handle = make_temporary_file(directory_of(plan.path), plan.exists ? 0600 : 0666, temp, file.stale_removed);
    if (handle >= 0 && plan.exists) {
        // The replacement keeps owner and mode, or it is written in place: the file
        // stays whose it was. The owner goes first, as a change of owner clears
        // the set-ID bits; the mode is set whole, past the umask.
        const struct stat &st = plan.status;
        if (::fchown(handle, st.st_uid, st.st_gid) != 0 || ::fchmod(handle, st.st_mode & 07777) != 0) {
            discard(handle, temp);
            handle = -1;
        }
    }
    if (handle < 0)
        return plan.exists ? open_staged(plan.path, m, file) : nullptr;
    FILE *stream = stream_over(handle, m);
    if (!stream) {
        int saved = errno;
        ::unlink(temp.c_str());
        release_pending_file();
        errno = saved;
        return nullptr;
    }
    file.stream = stream;
    file.temp_path = temp;
    file.target_path = plan.path;
    return stream;
}

int dos_close_new(dos_new_file &file, bool keep)
{
    if (!file.stream)
        return EOF;
    int result = std::fclose(file.stream);
    file.stream = nullptr;
    if (file.staged >= 0) {
        bool written = result == 0 && keep && copy_staged_over(file.staged, file.staged_target);
        int saved = errno;
        int closed = ::close(file.staged_target);
        ::close(file.staged);
        file.staged = file.staged_target = -1;
        if (written && closed != 0)
            saved = errno;
        errno = saved;
        return (written && closed == 0) || (!keep && result == 0) ? 0 : EOF;
    }
    if (file.temp_path.empty())
        return result == 0 ? 0 : EOF;
    int saved = errno;
    bool replaced = result == 0 && keep && ::rename(file.temp_path.c_str(), file.target_path.c_str()) == 0;
    if (result == 0 && keep && !replaced)
        saved = errno;
    if (!replaced)
        ::unlink(file.temp_path.c_str());
    release_pending_file();
    errno = saved;
    return replaced || (!keep && result == 0) ? 0 : EOF;
}

}  // namespace pc
