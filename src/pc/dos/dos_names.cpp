#include "pc/dos/dos_names.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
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

char capital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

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
// Into out, which has room for count; answers how many.
size_t basis_part(std::string_view text, size_t count, char *out)
{
    size_t made = 0;
    for (size_t i = 0; i < text.size() && made < count; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || c == '.')
            continue;
        if (is_dos_char(c)) {
            out[made++] = capital(static_cast<char>(c));
            continue;
        }
        out[made++] = '_';
        if (c >= 0xC0)
            while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)
                ++i;
    }
    return made;
}

// One name known in a directory: the host's, in the directory's text unless it
// is its DOS name letter for letter, and its DOS name, with its terminator.
struct name_record {
    uint32_t host_at = 0;
    uint16_t host_size = 0;
    uint8_t dos_size : 4 = 0;
    bool named : 1 = true;  // the host name still has this DOS name
    bool host_is_dos : 1 = false;
    char dos[13] = {};
};
static_assert(sizeof(name_record) == 20);

// Names looked up by their text: slots of record numbers + 1, open addressing.
class name_index {
public:
    static constexpr uint32_t empty = 0, removed = UINT32_MAX;

    // The slot where key is, or where it would go.
    template <typename Text>
    size_t slot_of(std::string_view key, const Text &text_of) const
    {
        using wide = unsigned __int128;
        const size_t size = slots_.size();
        size_t at = static_cast<size_t>(wide{std::hash<std::string_view>()(key)} * size >> 64);
        size_t free_slot = SIZE_MAX;
        for (;; at = at + 1 == size ? 0 : at + 1) {
            uint32_t held = slots_[at];
            if (held == empty)
                return free_slot != SIZE_MAX ? free_slot : at;
            if (held == removed) {
                if (free_slot == SIZE_MAX)
                    free_slot = at;
            } else if (text_of(held - 1) == key) {
                return at;
            }
        }
    }
    template <typename Text>
    int64_t find(std::string_view key, const Text &text_of) const
    {
        if (slots_.empty())
            return -1;
        uint32_t held = slots_[slot_of(key, text_of)];
        return held == empty || held == removed ? -1 : static_cast<int64_t>(held) - 1;
    }
    // Record r for key, in place of any record there was for it.
    template <typename Text>
    void put(std::string_view key, uint32_t r, const Text &text_of, size_t live)
    {
        if ((taken_ + 1) * 4 > slots_.size() * 3)
            grow((live + 1) * 2, text_of);
        size_t at = slot_of(key, text_of);
        if (slots_[at] == empty)
            ++taken_;
        slots_[at] = r + 1;
    }
    template <typename Text>
    void remove(std::string_view key, const Text &text_of)
    {
        if (slots_.empty())
            return;
        size_t at = slot_of(key, text_of);
        if (slots_[at] != empty && slots_[at] != removed)
            slots_[at] = removed;
    }
    // Room for live records, where a directory's names come all at once: half
    // as many slots again, not twice as many, as an index is a good part of
    // what a listing of a large directory costs.
    template <typename Text>
    void reserve(size_t live, const Text &text_of)
    {
        if (live * 4 > slots_.size() * 3)
            grow(live + live / 2 + 1, text_of);
    }

private:
    // Room for size slots (a hash is scaled onto them, so any number will
    // do), the records that are there put again.
    template <typename Text>
    void grow(size_t size, const Text &text_of)
    {
        std::vector<uint32_t> old;
        old.swap(slots_);
        slots_.assign(std::max<size_t>(size, 16), empty);
        taken_ = 0;
        for (uint32_t held : old) {
            if (held != empty && held != removed) {
                slots_[slot_of(text_of(held - 1), text_of)] = held;
                ++taken_;
            }
        }
    }
    std::vector<uint32_t> slots_;
    size_t taken_ = 0;  // slots not empty, removed ones included
};

}  // namespace

// What is known of one directory for the run. Names whose entries are gone keep
// their DOS names, so a name that comes back finds its old alias and no new name
// takes an alias that was once shown. Kept compact: a folder of 50,000 names
// takes some 60 bytes a name.
struct directory_names {
    std::string host_text;  // every host name, one after another, each with its terminator
    std::vector<name_record> records;
    // by_host holds only host names that are not their own DOS names: the
    // others are found through by_dos, whose slot a named record always holds.
    name_index by_host, by_dos;
    size_t hosted = 0;  // records in by_host
    // The next number to try for each alias basis (prefix "." extension), so
    // that a directory of thousands of similar long names is named in linear time.
    std::unordered_map<std::string, uint32_t> next_number;

    std::string_view host(uint32_t r) const
    {
        const name_record &n = records[r];
        return n.host_is_dos ? std::string_view(n.dos, n.dos_size)
                             : std::string_view(host_text.data() + n.host_at, n.host_size);
    }
    std::string_view dos(uint32_t r) const { return dos(records[r]); }
    static std::string_view dos(const name_record &n) { return {n.dos, n.dos_size}; }
    auto host_key() const
    {
        return [this](uint32_t r) { return host(r); };
    }
    auto dos_key() const
    {
        return [this](uint32_t r) { return dos(r); };
    }
    // The record of the host name's DOS name, or -1.
    int64_t of_host(std::string_view host_name) const
    {
        int64_t r = host_name.size() <= 12 ? of_dos(host_name) : -1;
        if (r >= 0 && records[static_cast<size_t>(r)].host_is_dos && records[static_cast<size_t>(r)].named)
            return r;
        return by_host.find(host_name, host_key());
    }
    // The record of the host name that has the DOS name, or -1.
    int64_t of_dos(std::string_view dos_name) const { return by_dos.find(dos_name, dos_key()); }
    void reserve(size_t more, size_t more_hosted, size_t more_text)
    {
        host_text.reserve(host_text.size() + more_text);
        records.reserve(records.size() + more);
        by_host.reserve(hosted + more_hosted, host_key());
        by_dos.reserve(records.size() + more, dos_key());
    }
    // The host name (new here) has the DOS name from now on, whoever had it before.
    uint32_t assign(std::string_view host_name, std::string_view dos_name)
    {
        name_record r;
        r.host_at = static_cast<uint32_t>(host_text.size());
        r.host_size = static_cast<uint16_t>(std::min<size_t>(host_name.size(), UINT16_MAX));
        r.dos_size = static_cast<uint8_t>(std::min(dos_name.size(), sizeof r.dos - 1));
        std::memcpy(r.dos, dos_name.data(), r.dos_size);
        r.host_is_dos = host_name == dos(r);
        if (!r.host_is_dos)
            host_text.append(host_name.substr(0, r.host_size)).push_back('\0');
        records.push_back(r);
        uint32_t number = static_cast<uint32_t>(records.size() - 1);
        by_dos.put(dos(number), number, dos_key(), records.size());
        if (!r.host_is_dos)
            by_host.put(host(number), number, host_key(), ++hosted);
        return number;
    }
    // The host name loses its DOS name (its entry has gone and another takes it).
    void forget(std::string_view host_name)
    {
        int64_t r = of_host(host_name);
        if (r < 0)
            return;
        name_record &n = records[static_cast<size_t>(r)];
        if (!n.host_is_dos) {
            by_host.remove(host_name, host_key());
            --hosted;
        }
        n.named = false;
    }
};

namespace {

using dir_key = std::tuple<uint64_t, uint64_t, uint64_t>;

std::map<dir_key, directory_names> &table()
{
    static std::map<dir_key, directory_names> directories;
    return directories;
}

directory_names &names_of(host_dir_id dir) { return table()[{dir.device, dir.inode, dir.born}]; }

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

std::string make_alias(directory_names &d, std::string_view host_name)
{
    std::string_view name = host_name;
    while (!name.empty() && name.front() == '.')
        name.remove_prefix(1);  // ".profile" is named for "profile"
    size_t dot = name.rfind('.');
    char basis[6 + 1 + 3];
    size_t prefix = basis_part(name.substr(0, dot), 6, basis);
    basis[prefix] = '.';
    size_t extension = dot == std::string_view::npos ? 0 : basis_part(name.substr(dot + 1), 3, basis + prefix + 1);
    uint32_t &number = d.next_number[std::string(basis, prefix + 1 + extension)];
    if (number == 0)
        number = 1;
    for (;; ++number) {
        char digits[10];
        size_t count = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
        size_t keep = count < 7 ? std::min(prefix, 7 - count) : 0;
        char alias[6 + 1 + 10 + 1 + 3];
        std::memcpy(alias, basis, keep);
        size_t at = keep;
        alias[at++] = '~';
        std::memcpy(alias + at, digits, count);
        at += count;
        if (extension) {
            std::memcpy(alias + at, basis + prefix, 1 + extension);
            at += 1 + extension;
        }
        if (d.of_dos({alias, at}) < 0) {
            ++number;
            return std::string(alias, at);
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

// True when the name is a DOS name in some spelling, no other name has it in
// capitals and no other spelling of it is there: then a reading of the whole
// directory would name it by itself, so none is needed (the names above the
// current directory, each in a directory that may be large). Each spelling is
// asked for, for a name of few letters.
bool plain_and_alone(const std::string &dir, const directory_names &d, const std::string &name)
{
    if (!is_dos_name(name) || name.find('~') != std::string::npos || d.of_dos(capitals(name)) >= 0)
        return false;
    std::vector<size_t> letters;
    for (size_t i = 0; i < name.size(); ++i)
        if ((name[i] >= 'a' && name[i] <= 'z') || (name[i] >= 'A' && name[i] <= 'Z'))
            letters.push_back(i);
    if (letters.size() > 8)
        return false;
    std::string spelling = name;
    struct stat st;
    for (uint32_t choice = 0; choice < (uint32_t{1} << letters.size()); ++choice) {
        for (size_t j = 0; j < letters.size(); ++j) {
            char &c = spelling[letters[j]];
            bool small = (choice >> j) & 1;
            if (small && c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + 32);
            else if (!small && c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 32);
        }
        if (spelling != name && ::lstat(join(dir, spelling).c_str(), &st) == 0)
            return false;
    }
    return true;
}

}  // namespace

bool host_dir_of(const std::string &path, host_dir_id &id)
{
    return dir_from(AT_FDCWD, path.empty() ? "." : path.c_str(), 0, id);
}

bool host_dir_of(int fd, host_dir_id &id) { return dir_from(fd, "", AT_EMPTY_PATH, id); }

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

const directory_names *names_table(host_dir_id dir) { return &names_of(dir); }

const char *host_name_at(const directory_names &names, uint32_t record)
{
    const name_record &n = names.records[record];
    return n.host_is_dos ? n.dos : names.host_text.c_str() + n.host_at;
}

std::string_view dos_name_at(const directory_names &names, uint32_t record) { return names.dos(record); }

void dos_records_in(host_dir_id dir, const std::vector<std::string_view> &host_names, bool complete,
                    std::vector<uint32_t> &records)
{
    directory_names &d = names_of(dir);
    records.assign(host_names.size(), 0);
    auto put = [&](size_t i, uint32_t record) { records[i] = record; };
    std::vector<uint32_t> fresh;
    fresh.reserve(d.records.empty() ? host_names.size() : 0);
    for (size_t i = 0; i < host_names.size(); ++i) {
        int64_t known = d.records.empty() ? -1 : d.of_host(host_names[i]);
        if (known >= 0)
            put(i, static_cast<uint32_t>(known));
        else
            fresh.push_back(static_cast<uint32_t>(i));
    }
    if (fresh.empty())
        return;
    // Text only for names that are not their own DOS names (most in capitals are).
    size_t text = 0, hosted = 0;
    std::vector<bool> dos_form(host_names.size());
    for (uint32_t i : fresh) {
        std::string_view name = host_names[i];
        dos_form[i] = is_dos_name(name);
        if (!dos_form[i] || std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
            text += name.size() + 1;
            ++hosted;
        }
    }
    // Byte order, so that of "A.RAW" and "a.raw" the same one keeps the plain
    // name whatever order the directory gives.
    // The first eight bytes as a number settle most comparisons; a longer key
    // would cost more memory than it saves time.
    constexpr size_t keyed_bytes = 8;
    struct keyed {
        uint64_t head[keyed_bytes / 8];
        uint32_t at;
    };
    std::vector<keyed> order(fresh.size());
    for (size_t i = 0; i < fresh.size(); ++i) {
        std::string_view name = host_names[fresh[i]];
        keyed &k = order[i];
        for (size_t part = 0; part < keyed_bytes / 8; ++part) {
            uint64_t head = 0;
            for (size_t b = part * 8; b < part * 8 + 8; ++b)
                head = head << 8 | (b < name.size() ? static_cast<unsigned char>(name[b]) : 0u);
            k.head[part] = head;
        }
        k.at = fresh[i];
    }
    std::sort(order.begin(), order.end(), [&](const keyed &a, const keyed &b) {
        for (size_t part = 0; part < keyed_bytes / 8; ++part)
            if (a.head[part] != b.head[part])
                return a.head[part] < b.head[part];
        std::string_view x = host_names[a.at], y = host_names[b.at];
        return x.size() > keyed_bytes && y.size() > keyed_bytes ? x.substr(keyed_bytes) < y.substr(keyed_bytes) : x < y;
    });
    for (size_t i = 0; i < fresh.size(); ++i)
        fresh[i] = order[i].at;
    std::vector<keyed>().swap(order);
    // The table's room once the keys have gone, not beside them.
    d.reserve(fresh.size(), hosted, text);
    const size_t reserved = d.host_text.capacity();

    // Plain names first, so that no alias takes the name of a real entry.
    std::unordered_set<std::string_view> present;
    std::vector<uint32_t> aliased;
    for (uint32_t i : fresh) {
        std::string_view name = host_names[i];
        if (!dos_form[i]) {
            aliased.push_back(i);
            continue;
        }
        std::string plain = capitals(name);
        int64_t held = d.of_dos(plain);
        if (held >= 0) {
            std::string holder(d.host(static_cast<uint32_t>(held)));
            if (complete && present.empty())
                present.insert(host_names.begin(), host_names.end());
            if (!complete || present.count(holder)) {
                aliased.push_back(i);
                continue;
            }
            // Its holder has gone: a file written under that name takes it back.
            d.forget(holder);
        }
        put(i, d.assign(name, plain));
    }
    for (uint32_t i : aliased)
        put(i, d.assign(host_names[i], make_alias(d, host_names[i])));
    // Names in capitals that went by aliases after all took more text than was
    // set aside, and the text doubled its room for them.
    if (d.host_text.capacity() != reserved)
        d.host_text.shrink_to_fit();
}

void dos_names_in(host_dir_id dir, const std::vector<std::string_view> &host_names, bool complete,
                  std::vector<std::array<char, 13>> &dos_names)
{
    std::vector<uint32_t> records;
    dos_records_in(dir, host_names, complete, records);
    const directory_names &d = names_of(dir);
    dos_names.assign(host_names.size(), std::array<char, 13>{});
    for (size_t i = 0; i < records.size(); ++i) {
        std::string_view dos = d.dos(records[i]);
        std::memcpy(dos_names[i].data(), dos.data(), std::min(dos.size(), dos_names[i].size() - 1));
    }
}

void dos_names_in(host_dir_id dir, const std::vector<std::string> &host_names, bool complete,
                  std::vector<std::string> &dos_names)
{
    std::vector<std::string_view> views(host_names.begin(), host_names.end());
    std::vector<std::array<char, 13>> dos;
    dos_names_in(dir, views, complete, dos);
    dos_names.clear();
    dos_names.reserve(dos.size());
    for (const auto &name : dos)
        dos_names.emplace_back(name.data());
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
    int64_t known = d.of_host(host_name);
    if (known < 0 && plain_and_alone(dir, d, host_name)) {
        std::vector<std::string> dos;
        dos_names_in(id, {host_name}, false, dos);
        dos_name = dos[0];
        return true;
    }
    if (known < 0) {
        refresh(dir);
        known = d.of_host(host_name);
    }
    if (known >= 0) {
        dos_name = d.dos(static_cast<uint32_t>(known));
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
        int64_t known = d.of_dos(wanted);
        std::string holder = known >= 0 ? std::string(d.host(static_cast<uint32_t>(known))) : std::string();
        if (known >= 0 && ::lstat(join(dir, holder).c_str(), &st) == 0) {
            host_name = std::move(holder);
            return true;
        }
        if (attempt == 0)
            refresh(dir);
    }
    return false;
}

bool host_name_among(host_dir_id id, const std::vector<std::string> &names, std::string_view dos_name,
                     std::string &host_name)
{
    std::vector<std::string_view> views(names.begin(), names.end());
    std::vector<uint32_t> records;
    dos_records_in(id, views, true, records);
    const directory_names &d = names_of(id);
    int64_t known = d.of_dos(capitals(dos_name));
    if (known < 0)
        return false;
    // A name whose entry has gone keeps its DOS name for the run.
    std::string_view holder = d.host(static_cast<uint32_t>(known));
    if (std::find(names.begin(), names.end(), holder) == names.end())
        return false;
    host_name = std::string(holder);
    return true;
}

bool other_holder_of(const std::string &dir, std::string_view dos_name, std::string &host_name)
{
    host_dir_id id;
    // No directory named yet (a conversion), nothing to ask the host.
    if (table().empty() || !host_dir_of(dir, id))
        return false;
    auto known = table().find({id.device, id.inode, id.born});
    if (known == table().end())
        return false;
    int64_t holder = known->second.of_dos(capitals(dos_name));
    if (holder < 0)
        return false;
    std::string holder_name(known->second.host(static_cast<uint32_t>(holder)));
    struct stat st;
    if (holder_name == dos_name || ::lstat(join(dir, holder_name).c_str(), &st) != 0)
        return false;
    host_name = std::move(holder_name);
    return true;
}

}  // namespace pc
