#include "pc/dos_names.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace pc {
namespace {

bool is_dos_char(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

char capital(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

std::string capitals(std::string_view name)
{
    std::string out(name);
    for (char &c : out)
        c = capital(c);
    return out;
}

// The first `count` characters of an alias basis, in capitals: spaces and dots
// are dropped, any other character DOS does not allow becomes "_" (a character
// of several UTF-8 bytes one "_").
std::string basis_part(std::string_view text, size_t count)
{
    std::string out;
    for (size_t i = 0; i < text.size() && out.size() < count; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || c == '.')
            continue;
        if (is_dos_char(c)) {
            out += capital(static_cast<char>(c));
            continue;
        }
        out += '_';
        if (c >= 0xC0)
            while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)
                ++i;
    }
    return out;
}

// What is known of one directory for the run. Names whose entries are gone keep
// their DOS names, so a name that comes back finds its old alias and no new name
// takes an alias that was once shown.
struct directory_names {
    std::unordered_map<std::string, std::string> dos_by_host;
    std::unordered_map<std::string, std::string> host_by_dos;
    // The next number to try for each alias basis (prefix "." extension), so
    // that a directory of thousands of similar long names is named in linear time.
    std::unordered_map<std::string, uint32_t> next_number;
};

using dir_key = std::tuple<uint64_t, uint64_t, uint64_t>;

std::map<dir_key, directory_names> &table()
{
    static std::map<dir_key, directory_names> directories;
    return directories;
}

directory_names &names_of(host_dir_id dir)
{
    return table()[{dir.device, dir.inode, dir.born}];
}

bool dir_from(int fd, const char *path, int flags, host_dir_id &id)
{
    struct statx sx;
    if (::statx(fd, path, flags, STATX_TYPE | STATX_INO | STATX_BTIME, &sx) != 0)
        return false;
    if (!S_ISDIR(sx.stx_mode)) {
        errno = ENOTDIR;
        return false;
    }
    id.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    id.inode = sx.stx_ino;
    id.born = sx.stx_mask & STATX_BTIME
                  ? static_cast<uint64_t>(sx.stx_btime.tv_sec) * 1000000000u + sx.stx_btime.tv_nsec
                  : 0;
    return true;
}

const std::string &assign(directory_names &d, const std::string &host_name, std::string dos_name)
{
    d.host_by_dos[dos_name] = host_name;
    std::string &held = d.dos_by_host[host_name];
    held = std::move(dos_name);
    return held;
}

std::string make_alias(directory_names &d, std::string_view host_name)
{
    std::string_view name = host_name;
    while (!name.empty() && name.front() == '.')
        name.remove_prefix(1);  // ".profile" is named for "profile"
    size_t dot = name.rfind('.');
    std::string prefix = basis_part(name.substr(0, dot), 6);
    std::string extension = dot == std::string_view::npos ? "" : basis_part(name.substr(dot + 1), 3);
    uint32_t &number = d.next_number[prefix + "." + extension];
    if (number == 0)
        number = 1;
    for (;; ++number) {
        std::string digits = std::to_string(number);
        size_t keep = digits.size() < 7 ? std::min(prefix.size(), 7 - digits.size()) : 0;
        std::string alias = prefix.substr(0, keep) + "~" + digits;
        if (!extension.empty())
            alias += "." + extension;
        if (!d.host_by_dos.count(alias)) {
            ++number;
            return alias;
        }
    }
}

// The host names in dir, and which directory that is; false when it cannot be read.
bool read_names(const std::string &dir, std::vector<std::string> &names, host_dir_id &id)
{
    DIR *listing = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!listing)
        return false;
    if (!host_dir_of(::dirfd(listing), id)) {
        ::closedir(listing);
        return false;
    }
    while (dirent *entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    return true;
}

// Reads dir again so that names new to it get their DOS names.
void refresh(const std::string &dir)
{
    std::vector<std::string> names, dos;
    host_dir_id id;
    if (read_names(dir, names, id))
        dos_names_in(id, names, true, dos);
}

std::string join(const std::string &dir, const std::string &name)
{
    if (dir.empty())
        return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

}  // namespace

bool host_dir_of(const std::string &path, host_dir_id &id)
{
    return dir_from(AT_FDCWD, path.empty() ? "." : path.c_str(), 0, id);
}

bool host_dir_of(int fd, host_dir_id &id)
{
    return dir_from(fd, "", AT_EMPTY_PATH, id);
}

bool is_dos_name(std::string_view name)
{
    size_t dot = name.find('.');
    size_t base = dot == std::string_view::npos ? name.size() : dot;
    if (base == 0 || base > 8)
        return false;
    if (dot != std::string_view::npos && (name.size() - dot - 1 == 0 || name.size() - dot - 1 > 3))
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (i != dot && !is_dos_char(static_cast<unsigned char>(name[i])))
            return false;  // a second dot among them
    return true;
}

void dos_names_in(host_dir_id dir, const std::vector<std::string> &host_names, bool complete,
                  std::vector<std::string> &dos_names)
{
    directory_names &d = names_of(dir);
    dos_names.assign(host_names.size(), std::string());
    std::vector<size_t> fresh;
    for (size_t i = 0; i < host_names.size(); ++i) {
        auto known = d.dos_by_host.find(host_names[i]);
        if (known != d.dos_by_host.end())
            dos_names[i] = known->second;
        else
            fresh.push_back(i);
    }
    if (fresh.empty())
        return;
    d.dos_by_host.reserve(d.dos_by_host.size() + fresh.size());
    d.host_by_dos.reserve(d.host_by_dos.size() + fresh.size());
    // Byte order, so that of "A.RAW" and "a.raw" the same one keeps the plain
    // name whatever order the directory gives.
    std::sort(fresh.begin(), fresh.end(), [&](size_t a, size_t b) { return host_names[a] < host_names[b]; });

    // Plain names first, so that no alias takes the name of a real entry.
    std::unordered_set<std::string_view> present;
    std::vector<size_t> aliased;
    for (size_t i : fresh) {
        const std::string &name = host_names[i];
        if (!is_dos_name(name)) {
            aliased.push_back(i);
            continue;
        }
        std::string plain = capitals(name);
        auto held = d.host_by_dos.find(plain);
        if (held != d.host_by_dos.end()) {
            if (complete && present.empty())
                present.insert(host_names.begin(), host_names.end());
            if (!complete || present.count(held->second)) {
                aliased.push_back(i);
                continue;
            }
            // Its holder has gone: a file written under that name takes it back.
            d.dos_by_host.erase(held->second);
        }
        dos_names[i] = assign(d, name, std::move(plain));
    }
    for (size_t i : aliased)
        dos_names[i] = assign(d, host_names[i], make_alias(d, host_names[i]));
}

bool dos_name_of(const std::string &dir, const std::string &host_name, std::string &dos_name)
{
    if (host_name == "." || host_name == "..") {
        dos_name = host_name;
        return true;
    }
    host_dir_id id;
    if (!host_dir_of(dir, id))
        return false;
    const directory_names &d = names_of(id);
    auto known = d.dos_by_host.find(host_name);
    if (known == d.dos_by_host.end()) {
        refresh(dir);
        known = d.dos_by_host.find(host_name);
    }
    if (known != d.dos_by_host.end()) {
        dos_name = known->second;
        return true;
    }
    // A directory that cannot be read still names the entries one reaches.
    std::vector<std::string> dos;
    dos_names_in(id, {host_name}, false, dos);
    dos_name = dos[0];
    return true;
}

bool host_name_of(const std::string &dir, std::string_view dos_name, std::string &host_name)
{
    host_dir_id id;
    if (!host_dir_of(dir, id))
        return false;
    const directory_names &d = names_of(id);
    std::string wanted = capitals(dos_name);
    struct stat st;
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto known = d.host_by_dos.find(wanted);
        if (known != d.host_by_dos.end() && ::lstat(join(dir, known->second).c_str(), &st) == 0) {
            host_name = known->second;
            return true;
        }
        if (attempt == 0)
            refresh(dir);
    }
    return false;
}

bool other_holder_of(const std::string &dir, std::string_view dos_name, std::string &host_name)
{
    host_dir_id id;
    if (!host_dir_of(dir, id))
        return false;
    auto known = table().find({id.device, id.inode, id.born});
    if (known == table().end())
        return false;
    auto holder = known->second.host_by_dos.find(capitals(dos_name));
    if (holder == known->second.host_by_dos.end() || holder->second == dos_name)
        return false;
    struct stat st;
    if (::lstat(join(dir, holder->second).c_str(), &st) != 0)
        return false;
    host_name = holder->second;
    return true;
}

}  // namespace pc
