#include "pc/dos/dos_find.h"

#include "pc/dos/dos_files.h"
#include "pc/dos/dos_links.h"
#include "pc/dos/dos_names.h"
#include "pc/dos/dos_watch.h"
#include "pc/dos/parallel_for.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pc {
namespace {

constexpr size_t key_size = 11;

// Its names are those of a record in the directory's table of names, which
// lasts for the run: 13 bytes an entry, as a listing may hold 50,000.
struct __attribute__((packed)) entry {
    uint32_t record = 0;
    int32_t size = 0;             // INT32_MAX for any length past 31 bits
    uint16_t time = 0, date = 0;  // when it was last written, the DOS way
    uint8_t rank : 2;             // "." (0) and ".." (1) come before the others (2)
    bool directory : 1;
    bool hidden : 1;
    bool link : 1;  // what it leads to may change with no change here
    // What the host says of it, asked only once a search has come near it.
    bool looked : 1;
    bool present : 1;
    bool writable : 1;
};
static_assert(sizeof(entry) == 13);

// A directory's listing, shared by every search in it and read again by each
// findfirst there, so that a search sees the directory as it was when it began.
// A slot keeps its directory for the run (unless 65535 others want one), so the
// record of a search always leads back to it, even once the listing is dropped.
struct listing {
    host_dir_id dir{};
    std::string path;  // absolute host path
    std::vector<entry> entries;
    const directory_names *names = nullptr;  // dir's, for the run
    uint32_t snapshot = 0;                   // stamp of the reading in entries; 0: none
    uint32_t assigned = 0;                   // stamp of the moment the slot took this directory
    uint32_t searches = 0;                   // searches begun here that have not reached their end
    dir_watch watch;                         // since the reading in entries
};

struct listing_table {
    std::vector<listing> slots;
    std::map<std::tuple<uint64_t, uint64_t, uint64_t>, uint16_t> by_dir;
    uint32_t stamp = 0;
    int kept = -1;  // the one listing no search walks that is kept while unchanged
};

listing_table &table()
{
    static listing_table listings;
    return listings;
}

// The search in ff_reserved: slot + 1 (0 once ended), the pattern, the
// attribute, the position in the listing and the stamp of the reading it walks.
struct search {
    uint16_t slot = 0;
    char pattern[key_size] = {};
    uint8_t attrib = 0;
    uint32_t position = 0;  // 24 bits
    uint32_t stamp = 0;
};
static_assert(2 + key_size + 1 + 3 + 4 == sizeof ffblk::ff_reserved);

void save(const search &s, ffblk *block)
{
    char *r = block->ff_reserved;
    std::memcpy(r, &s.slot, 2);
    std::memcpy(r + 2, s.pattern, key_size);
    r[13] = static_cast<char>(s.attrib);
    r[14] = static_cast<char>(s.position & 0xFF);
    r[15] = static_cast<char>(s.position >> 8 & 0xFF);
    r[16] = static_cast<char>(s.position >> 16 & 0xFF);
    std::memcpy(r + 17, &s.stamp, 4);
}

search load(const ffblk *block)
{
    const char *r = block->ff_reserved;
    search s;
    std::memcpy(&s.slot, r, 2);
    std::memcpy(s.pattern, r + 2, key_size);
    s.attrib = static_cast<uint8_t>(r[13]);
    s.position = static_cast<uint32_t>(static_cast<uint8_t>(r[14])) |
                 static_cast<uint32_t>(static_cast<uint8_t>(r[15])) << 8 |
                 static_cast<uint32_t>(static_cast<uint8_t>(r[16])) << 16;
    std::memcpy(&s.stamp, r + 17, 4);
    return s;
}

void end_search(ffblk *block)
{
    search ended;
    save(ended, block);
}

char capital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// "A.B" -> "A       B  "; in a pattern "*" fills the rest of its part with "?".
// What does not fit is dropped, as DOS did.
void pack(std::string_view text, char key[key_size], bool pattern)
{
    std::memset(key, ' ', key_size);
    if (text == "." || text == "..") {
        std::memcpy(key, text.data(), text.size());
        return;
    }
    size_t at = 0, end = 8;
    for (char c : text) {
        if (c == '.' && end == 8) {
            at = 8;
            end = key_size;
        } else if (at < end && pattern && c == '*') {
            while (at < end)
                key[at++] = '?';
        } else if (at < end) {
            key[at++] = capital(c);
        }
    }
}

bool matches(const char key[key_size], const char pattern[key_size])
{
    for (size_t i = 0; i < key_size; ++i)
        if (pattern[i] != '?' && pattern[i] != key[i])
            return false;
    return true;
}

// Hidden, system and directory entries only when the search asks for them.
bool excluded(uint8_t attrib, uint8_t wanted) { return (attrib & (FA_HIDDEN | FA_SYSTEM | FA_DIREC) & ~wanted) != 0; }

entry make_entry(uint32_t record, uint8_t rank, bool directory, bool hidden, bool link)
{
    entry e;
    e.record = record;
    e.rank = rank & 3;
    e.directory = directory;
    e.hidden = hidden;
    e.link = link;
    e.looked = e.present = e.writable = false;
    return e;
}

std::string_view dos_name(const listing &l, const entry &e)
{
    return e.rank == 0 ? "." : e.rank == 1 ? ".." : dos_name_at(*l.names, e.record);
}

const char *host_name(const listing &l, const entry &e)
{
    return e.rank == 0 ? "." : e.rank == 1 ? ".." : host_name_at(*l.names, e.record);
}

// The host names of a reading, one after another, each with its terminator, in
// pieces that stay where they are: no name is moved once read, and no copy of
// them all is made as they grow.
class read_names {
public:
    void add(const char *name)
    {
        size_t size = std::strlen(name) + 1;
        if (pieces_.empty() || pieces_.back().size() + size > pieces_.back().capacity())
            pieces_.emplace_back().reserve(std::max(piece_size, size));
        pieces_.back().append(name, size);
        ++count_;
    }
    // The names in the order they came.
    void views(std::vector<std::string_view> &names) const
    {
        names.clear();
        names.reserve(count_);
        for (const std::string &piece : pieces_)
            for (size_t at = 0; at < piece.size(); at += names.back().size() + 1)
                names.emplace_back(piece.c_str() + at);
    }
    void clear() { std::vector<std::string>().swap(pieces_); }

private:
    static constexpr size_t piece_size = 64 * 1024;
    std::vector<std::string> pieces_;
    size_t count_ = 0;
};

void read_listing(listing &l, DIR *d, bool root)
{
    // Made aside, so that memory running out half way leaves the reading before.
    read_names read;
    std::vector<bool> directories, links;
    std::vector<host_dir_id> up;
    bool up_known = false;
    int fd = ::dirfd(d);
    while (dirent *e = ::readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, ".."))
            continue;
        bool directory = e->d_type == DT_DIR;
        bool link = e->d_type == DT_LNK;
        // The type from the directory itself, where it gives one: no stat for
        // plain files and directories, which are nearly all there is.
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st;
            if (!link) {
                if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                link = S_ISLNK(st.st_mode);
            }
            if (link && ::fstatat(fd, e->d_name, &st, 0) != 0)
                continue;  // dangling: there is nothing to show
            directory = S_ISDIR(st.st_mode);
            if (link && directory) {
                if (!up_known) {
                    up = ancestry(l.path);
                    up_known = true;
                }
                if (contains(up, {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}))
                    continue;
            }
        }
        read.add(e->d_name);
        directories.push_back(directory);
        links.push_back(link);
    }
    std::vector<std::string_view> names;
    read.views(names);
    std::vector<uint32_t> records;
    dos_records_in(l.dir, names, true, records);
    const directory_names *table = names_table(l.dir);
    // What the reading needed goes before the entries take their room: the host
    // names are in the table of names now.
    const size_t count = std::min<size_t>(names.size(), 0xFFFFFF - (root ? 0 : 2));
    std::vector<bool> hidden(count);
    for (size_t i = 0; i < count; ++i)
        hidden[i] = names[i][0] == '.';
    std::vector<std::string_view>().swap(names);
    read.clear();
    std::vector<entry> entries;
    entries.reserve(count + (root ? 0 : 2));
    if (!root) {
        entries.push_back(make_entry(0, 0, true, false, false));
        entries.push_back(make_entry(0, 1, true, false, false));
    }
    for (size_t i = 0; i < count; ++i)
        entries.push_back(make_entry(records[i], 2, directories[i], hidden[i], links[i]));
    std::vector<uint32_t>().swap(records);
    // In the order of before(), by keys of the rank and the name's bytes taken as
    // numbers, the position last: the names are zero-padded, so these compare as
    // strcmp does. A DOS name has at most 12 bytes, a listing fewer than 2^24 entries.
    struct order {
        uint64_t high;  // the rank, then bytes 0-6
        uint64_t low;   // bytes 7-11, then the position
    };
    constexpr uint64_t position_bits = 24, position_mask = (uint64_t{1} << position_bits) - 1;
    std::vector<order> orders(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const entry &e = entries[i];
        char name[12] = {};
        std::string_view dos = e.rank == 0 ? "." : e.rank == 1 ? ".." : dos_name_at(*table, e.record);
        std::memcpy(name, dos.data(), std::min(dos.size(), sizeof name));
        uint64_t high = e.rank, low = 0;
        for (size_t b = 0; b < 7; ++b)
            high = high << 8 | static_cast<unsigned char>(name[b]);
        for (size_t b = 7; b < 12; ++b)
            low = low << 8 | static_cast<unsigned char>(name[b]);
        orders[i] = {high, low << position_bits | i};
    }
    std::sort(orders.begin(), orders.end(),
              [](const order &a, const order &b) { return a.high != b.high ? a.high < b.high : a.low < b.low; });
    // Put in that order in place, cycle by cycle, rather than into a copy.
    constexpr uint64_t placed = UINT64_MAX;
    for (size_t i = 0; i < orders.size(); ++i) {
        if (orders[i].low == placed)
            continue;
        entry held = std::move(entries[i]);
        size_t to = i;
        for (;;) {
            size_t from = static_cast<size_t>(orders[to].low & position_mask);
            orders[to].low = placed;
            if (from == i) {
                entries[to] = std::move(held);
                break;
            }
            entries[to] = std::move(entries[from]);
            to = from;
        }
    }
    l.entries = std::move(entries);
    l.names = table;
}

int slot_for(host_dir_id dir)
{
    listing_table &t = table();
    auto found = t.by_dir.find({dir.device, dir.inode, dir.born});
    if (found != t.by_dir.end())
        return found->second;
    size_t slot = t.slots.size();
    if (slot < 0xFFFF) {
        t.slots.emplace_back();
    } else {
        // Full: a directory no search is walking gives its slot up.
        for (slot = 0; slot < t.slots.size() && t.slots[slot].searches; ++slot) {
        }
        if (slot == t.slots.size())
            return -1;
        t.by_dir.erase({t.slots[slot].dir.device, t.slots[slot].dir.inode, t.slots[slot].dir.born});
        if (t.kept == static_cast<int>(slot))
            t.kept = -1;
    }
    listing &l = t.slots[slot];
    stop_watching(l.watch);
    l = listing();
    l.dir = dir;
    l.assigned = ++t.stamp;
    t.by_dir[{dir.device, dir.inode, dir.born}] = static_cast<uint16_t>(slot);
    return static_cast<int>(slot);
}

void forget_listing(listing &l)
{
    l.entries = std::vector<entry>();
    l.snapshot = 0;
    stop_watching(l.watch);
}

// No search is walking the listing any more. The last one so left is kept while
// its directory does not change, as the next search is most often there again
// (the file dialog's directories after its files); the others' memory goes.
// Their slots stay.
void drop_listing(listing &l)
{
    listing_table &t = table();
    int slot = static_cast<int>(&l - t.slots.data());
    if (t.kept >= 0 && t.kept != slot && t.slots[static_cast<size_t>(t.kept)].searches == 0)
        forget_listing(t.slots[static_cast<size_t>(t.kept)]);
    t.kept = -1;
    if (l.watch.watch < 0) {
        forget_listing(l);
        return;
    }
    t.kept = slot;
}

bool is_root(host_dir_id dir)
{
    struct stat st;
    return ::stat("/", &st) == 0 && static_cast<uint64_t>(st.st_dev) == dir.device &&
           static_cast<uint64_t>(st.st_ino) == dir.inode;
}

// Reads the slot's directory again, unless nothing has changed in it since the
// reading it holds; false when it is no longer at its path.
bool read_directory(listing &l)
{
    if (l.snapshot != 0 && unchanged(l.watch)) {
        for (entry &e : l.entries)
            if (e.link)
                e.looked = false;
        return true;
    }
    DIR *d = ::opendir(l.path.c_str());
    if (!d)
        return false;
    host_dir_id now;
    bool same = host_dir_of(::dirfd(d), now) && now.device == l.dir.device && now.inode == l.dir.inode &&
                now.born == l.dir.born;
    if (same) {
        // Watched from before the reading, so that what changes meanwhile counts.
        watch_directory(::dirfd(d), l.watch);
        read_listing(l, d, is_root(l.dir));
        l.snapshot = ++table().stamp;
    }
    ::closedir(d);
    return same;
}

// The local time, from the one of the start of its minute as last found: the
// offset from UTC changes only at the start of a minute.
bool local_time(time_t when, std::tm &local)
{
    thread_local time_t minute = -1;  // the host is asked by several threads at once
    thread_local std::tm at_minute{};
    time_t start = when - ((when % 60) + 60) % 60;
    if (start != minute) {
        if (!::localtime_r(&start, &at_minute)) {
            minute = -1;
            return false;
        }
        minute = start;
    }
    local = at_minute;
    local.tm_sec = static_cast<int>(when - start);
    return true;
}

void dos_stamp(time_t when, uint16_t &time, uint16_t &date)
{
    std::tm local{};
    if (!local_time(when, local) || local.tm_year < 80) {
        time = 0;  // DOS dates begin with 1980
        date = 1 << 5 | 1;
        return;
    }
    if (local.tm_year > 207) {
        time = 23 << 11 | 59 << 5 | 29;
        date = 127 << 9 | 12 << 5 | 31;
        return;
    }
    int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | second / 2);
    date = static_cast<uint16_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
}

bool wanted(const listing &l, const entry &e, const search &s)
{
    if (excluded((e.directory ? FA_DIREC : 0) | (e.hidden ? FA_HIDDEN : 0), s.attrib))
        return false;
    if (!std::memcmp(s.pattern, "???????????", key_size))
        return true;
    std::string_view name = dos_name(l, e);
    if (e.rank < 2) {
        char key[key_size];
        pack(name, key, false);
        return matches(key, s.pattern);
    }
    // A DOS name is in capitals and fits its parts: compared as pack() sets it out.
    size_t dot = std::min(name.find('.'), name.size());
    for (size_t i = 0; i < key_size; ++i) {
        size_t at = i < 8 ? i : dot + 1 + (i - 8);
        char c = i < 8 ? (i < dot ? name[i] : ' ') : (at < name.size() ? name[at] : ' ');
        if (s.pattern[i] != '?' && s.pattern[i] != c)
            return false;
    }
    return true;
}

const std::vector<gid_t> &own_groups()
{
    static const std::vector<gid_t> groups = [] {
        std::vector<gid_t> all(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
        int count = all.empty() ? 0 : ::getgroups(static_cast<int>(all.size()), all.data());
        all.resize(static_cast<size_t>(std::max(count, 0)));
        return all;
    }();
    return groups;
}

bool in_group(gid_t group)
{
    const std::vector<gid_t> &groups = own_groups();
    return group == ::getegid() || std::find(groups.begin(), groups.end(), group) != groups.end();
}

// Whether the program may write the file: from the owner's, the group's or the
// others' bits, as the host decides it (the superuser where any bit lets someone
// write), so that only a file those bits keep from the program needs the host's
// own test, which knows the rest (access lists, files no one may write).
bool may_write(int dir, const char *host, const struct stat &st, uid_t user, bool read_only_mount)
{
    if (read_only_mount)
        return false;
    mode_t bit = user == 0             ? S_IWUSR | S_IWGRP | S_IWOTH
                 : st.st_uid == user   ? S_IWUSR
                 : in_group(st.st_gid) ? S_IWGRP
                                       : S_IWOTH;
    return (st.st_mode & bit) != 0 || ::faccessat(dir, host, W_OK, 0) == 0;
}

// Asks the host about the entry at position and the next ones the search will
// want, in one visit of the directory: one stat each, by names relative to it
// rather than whole paths, and side by side where there are many.
void look_ahead(listing &l, const search &s, size_t position)
{
    // A search far into a large directory is most likely to go on to its end:
    // the further it has come, the more is asked in one visit (as many as it
    // has walked, so that at most half of what is asked goes unused).
    const size_t batch = std::max<size_t>(64, position);
    size_t stop = position;
    for (size_t count = 0; stop < l.entries.size() && count < batch; ++stop) {
        const entry &e = l.entries[stop];
        count += !e.looked && wanted(l, e, s);
    }
    int dir = -1;
    bool read_only = false;
    const uid_t user = ::geteuid();
    if (user != 0)
        own_groups();  // made here, where running out of memory is answered, not on a thread
    const std::function<void(size_t, size_t)> ask = [&](size_t begin, size_t end) {
        for (size_t i = position + begin; i < position + end; ++i) {
            entry &e = l.entries[i];
            if (e.looked || !wanted(l, e, s))
                continue;
            e.looked = true;
            struct stat st;
            const char *host = host_name(l, e);
            e.present = dir >= 0 && ::fstatat(dir, host, &st, 0) == 0;  // else gone since the reading
            if (!e.present)
                continue;
            e.directory = S_ISDIR(st.st_mode);
            e.writable = e.directory || may_write(dir, host, st, user, read_only);
            e.size = static_cast<int32_t>(std::min<int64_t>(st.st_size, INT32_MAX));
            uint16_t time = 0, date = 0;
            dos_stamp(st.st_mtime, time, date);
            e.time = time;
            e.date = date;
        }
    };
    dir = ::open(l.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct statvfs mount;
    read_only = dir >= 0 && ::fstatvfs(dir, &mount) == 0 && (mount.f_flag & ST_RDONLY);
    // A stat costs the host about a microsecond, starting a thread tens of them
    // or more in a virtual machine: a thread for every hundred or more.
    parallel_for(stop - position, 128, ask);
    if (dir >= 0)
        ::close(dir);
}

// The next entry from s.position on that passes, into block.
bool next_match(listing &l, search &s, ffblk *block)
{
    for (; s.position < l.entries.size(); ++s.position) {
        entry &e = l.entries[s.position];
        if (!wanted(l, e, s))
            continue;
        if (!e.looked)
            look_ahead(l, s, s.position);
        uint8_t attrib = e.directory ? FA_DIREC : FA_ARCH;
        if (!e.writable)
            attrib |= FA_RDONLY;
        if (e.hidden)
            attrib |= FA_HIDDEN;
        if (!e.present || excluded(attrib, s.attrib))
            continue;
        block->ff_attrib = attrib;
        block->ff_ftime = e.time;
        block->ff_fdate = e.date;
        block->ff_fsize = e.directory ? 0 : e.size;
        std::string_view name = dos_name(l, e);
        std::memset(block->ff_name, 0, sizeof block->ff_name);
        std::memcpy(block->ff_name, name.data(), std::min(name.size(), sizeof block->ff_name - 1));
        ++s.position;
        return true;
    }
    return false;
}

int fail(int code)
{
    errno = code;
    return -1;
}

int first_match(const char *pathname, ffblk *block, int attrib)
{
    if (!block)
        return fail(EINVAL);
    end_search(block);
    if (!pathname)
        return fail(ENOENT);
    std::string_view whole(pathname);
    size_t cut = whole.find_last_of("\\/");
    std::string dir = ".";
    std::string_view pattern = whole;
    if (cut != std::string_view::npos) {
        dir = std::string(whole.substr(0, cut + 1));
        pattern = whole.substr(cut + 1);
    } else if (whole.size() >= 2 && whole[1] == ':') {
        dir = std::string(whole.substr(0, 2));
        pattern = whole.substr(2);
    }
    std::string host;
    // The attribute of the volume label alone asks for it, and no disk here has one.
    if (pattern.empty() || attrib == FA_LABEL || !dos_host_path(dir.c_str(), false, host))
        return fail(ENOENT);
    char *real = ::realpath(host.c_str(), nullptr);
    if (!real)
        return fail(ENOENT);
    std::string absolute = real;
    std::free(real);
    host_dir_id id;
    if (!host_dir_of(absolute, id))
        return fail(ENOENT);
    int slot = slot_for(id);
    if (slot < 0)
        return fail(ENOMEM);
    listing &l = table().slots[static_cast<size_t>(slot)];
    l.path = absolute;
    if (!read_directory(l))
        return fail(ENOENT);

    search s;
    s.slot = static_cast<uint16_t>(slot + 1);
    pack(pattern, s.pattern, true);
    s.attrib = static_cast<uint8_t>(attrib);
    s.stamp = l.snapshot;
    if (!next_match(l, s, block)) {
        if (l.searches == 0)
            drop_listing(l);
        return fail(ENOENT);
    }
    ++l.searches;
    save(s, block);
    return 0;
}

int next_of(ffblk *block)
{
    if (!block)
        return fail(EINVAL);
    search s = load(block);
    listing_table &t = table();
    if (s.slot == 0 || s.slot > t.slots.size())
        return fail(ENOENT);
    listing &l = t.slots[s.slot - 1u];
    if (s.stamp < l.assigned) {
        end_search(block);  // the slot has gone to another directory
        return fail(ENOENT);
    }
    if (s.stamp != l.snapshot) {
        // The directory has been read again for another search, or its listing
        // dropped when a copy of this record reached the end: go on after the
        // name this search gave last.
        if (l.snapshot == 0 && !read_directory(l)) {
            end_search(block);
            return fail(ENOENT);
        }
        char name[sizeof block->ff_name];
        std::memcpy(name, block->ff_name, sizeof name);
        name[sizeof name - 1] = 0;
        std::string_view last(name);
        int rank = last == "." ? 0 : last == ".." ? 1 : 2;
        s.position = static_cast<uint32_t>(std::upper_bound(l.entries.begin(), l.entries.end(), 0,
                                                            [&](int, const entry &e) {
                                                                return rank != e.rank ? rank < e.rank
                                                                                      : last < dos_name(l, e);
                                                            }) -
                                           l.entries.begin());
        s.stamp = l.snapshot;
    }
    if (next_match(l, s, block)) {
        save(s, block);
        return 0;
    }
    if (l.searches > 0)
        --l.searches;
    if (l.searches == 0)
        drop_listing(l);
    end_search(block);
    return fail(ENOENT);
}

// The host's memory running out while a listing is read: the search finds
// nothing more, and what no search walks is let go.
void out_of_memory(ffblk *block)
{
    for (listing &l : table().slots)
        if (l.searches == 0)
            forget_listing(l);
    table().kept = -1;
    if (block)
        end_search(block);
    errno = ENOMEM;
}

}  // namespace

int findfirst(const char *pathname, ffblk *block, int attrib)
{
    try {
        return first_match(pathname, block, attrib);
    } catch (const std::bad_alloc &) {
        out_of_memory(block);
        return -1;
    }
}

int findnext(ffblk *block)
{
    try {
        return next_of(block);
    } catch (const std::bad_alloc &) {
        out_of_memory(block);
        return -1;
    }
}

}  // namespace pc
