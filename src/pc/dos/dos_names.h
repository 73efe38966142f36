// DOS names of host entries: a valid 8.3 name in capitals, any other (long, with
// spaces or several dots, other characters, or taken in capitals by another
// entry) by an alias made the way long-name systems made them, "SCREEN~1.RAW".
// A name keeps its DOS name for the whole run, kept per directory.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// A host directory as the file system knows it: device, inode, and the time it
// was made (nanoseconds, 0 where the file system keeps none), so that a new
// directory on the inode of a removed one is not taken for it.
struct host_dir_id {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t born = 0;
};

// The directory at path, or open as fd; false when it is no directory.
bool host_dir_of(const std::string &path, host_dir_id &id);
bool host_dir_of(int fd, host_dir_id &id);

// 1 to 8 name characters, optionally a dot and 1 to 3 more, all of them ones DOS allows.
bool is_dos_name(std::string_view name);

// The DOS names of a directory's entries ("." and ".." left out), one for each
// host name. complete: host_names is all the directory holds, so a DOS name
// whose holder has gone may pass to a new entry that is that name in capitals.
void dos_names_in(host_dir_id dir, const std::vector<std::string> &host_names, bool complete,
                  std::vector<std::string> &dos_names);

// The same for host names given as views; each DOS name comes as "NAME.EXT"
// and its terminator.
void dos_names_in(host_dir_id dir, const std::vector<std::string_view> &host_names, bool complete,
                  std::vector<std::array<char, 13>> &dos_names);

// A directory's table of names for the run: each host name given to
// dos_names_in with its DOS name, as a record that stays as it is for the run,
// so that a listing may hold the number of the record instead of the names.
struct directory_names;
const directory_names *names_table(host_dir_id dir);  // lives for the run

// The same as dos_names_in, giving the record of each host name.
void dos_records_in(host_dir_id dir, const std::vector<std::string_view> &host_names, bool complete,
                    std::vector<uint32_t> &records);
const char *host_name_at(const directory_names &names, uint32_t record);  // with its terminator
std::string_view dos_name_at(const directory_names &names, uint32_t record);

// The DOS name of one entry of the host directory dir. False when dir is not there.
bool dos_name_of(const std::string &dir, const std::string &host_name, std::string &dos_name);

// The entry of the host directory dir whose DOS name is dos_name (any case).
bool host_name_of(const std::string &dir, std::string_view dos_name, std::string &host_name);

// The same, from the names just read of the directory (all it holds), so that
// it is read once.
bool host_name_among(host_dir_id dir, const std::vector<std::string> &names, std::string_view dos_name,
                     std::string &host_name);

// The same, but only from what is known already of dir's names (nothing is read),
// and only for a host name other than dos_name itself: where "a.raw" is listed as
// A.RAW but names a file of its own, the DOS name must win.
bool other_holder_of(const std::string &dir, std::string_view dos_name, std::string &host_name);

}  // namespace pc
