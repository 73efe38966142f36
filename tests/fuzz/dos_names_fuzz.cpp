// libFuzzer target: the DOS name layer on a directory tree the input builds in a
// scratch folder (files, directories, links up and sideways, names of any bytes),
// then names, aliases, patterns, searches and directory changes on it. Checked:
// the DOS names of a directory are distinct valid 8.3 names, stable, and lead back
// to their entries; a search lists each entry once, in order; chdir by DOS names
// reaches the directory and getcwd names it so.
#include "pc/dos/dos_directory.h"
#include "pc/dos/dos_find.h"
#include "pc/dos/dos_names.h"

#include "scratch_folder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Turns the fuzz input into a run of small operations on one fresh tree per input, and aborts as
// soon as the DOS layer contradicts itself. LLVMFuzzerTestOneInput keeps the tree's directories,
// its files and three open search records, and picks an operation and a directory at each step.
// Host paths in these lists are relative, so the two functions that change directory must go back
// to the scratch folder before they return. The check functions compare the DOS layer's answers
// with one another and with what the host itself reports.
std::string scratch;  // the folder of the trees, the working directory throughout
unsigned long tree_count = 0;

// Aborting is what makes libFuzzer count the input as a crash and keep it. The detail is printed
// as a C string, so a zero byte in it cuts the message short.
[[noreturn]] void fault(const char *what, const std::string &detail)
{
    std::fprintf(stderr, "dos_names_fuzz: %s: '%s'\n", what, detail.c_str());
    std::abort();
}

struct dir_node {
    std::string host;  // relative to the scratch folder
    // 0 for the root of the tree, one more for each directory below it.
    int depth;
};

// Changes ASCII letters only ('a', 97, becomes 'A', 65); bytes above 127 stay as they are,
// whatever the locale.
std::string capitals(std::string text)
{
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return text;
}

std::string host_name(FuzzedDataProvider &in)
{
    std::string name = in.ConsumeRandomLengthString(40);
    // A slash would split the name into two path components, and a zero byte would cut it short at
    // c_str().
    for (char &c : name)
        if (c == '/' || c == 0)
            c = '_';
    // These three would name an existing directory instead of a new entry; they become "n", ".n"
    // and "..n".
    if (name.empty() || name == "." || name == "..")
        name += "n";
    return name;
}

// Gives host names without "." and "..", which the iterator skips; a directory that can't be
// opened gives an empty list.
std::vector<std::string> entries_of(const std::string &dir)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (auto &e : std::filesystem::directory_iterator(dir, ignored))
        names.push_back(e.path().filename().string());
    return names;
}

// The DOS path of a directory of the tree, from the scratch folder, "" for itself.
bool dos_path_of(const std::string &host, std::string &dos)
{
    dos.clear();
    std::string parent = ".";
    size_t start = 0;
    // Walks the path one component at a time, since a DOS name is only known within its parent.
    // For "t1/a" it asks for "t1" in ".", then for "a" in "./t1"; the parent is built from host
    // names, the result from DOS names. On failure the result holds only the components done so
    // far.
    while (start < host.size()) {
        size_t end = host.find('/', start);
        if (end == std::string::npos)
            end = host.size();
        std::string component = host.substr(start, end - start), name;
        if (!pc::dos_name_of(parent, component, name))
            return false;
        dos += (dos.empty() ? "" : "\\") + name;
        parent += "/" + component;
        start = end + 1;
    }
    return true;
}

void check_names(const std::string &dir)
{
    std::vector<std::string> names = entries_of(dir), dos, again;
    pc::host_dir_id id;
    if (!pc::host_dir_of(dir, id))
        fault("no directory", dir);
    pc::dos_names_in(id, names, true, dos);
    // The same list is asked for twice with nothing changed between, so any difference comes from
    // the name layer itself.
    pc::dos_names_in(id, names, true, again);
    if (dos != again)
        fault("DOS names changed between two listings", dir);
    std::set<std::string> seen;
    // dos[i] belongs to names[i]: the two lists run in parallel.
    for (size_t i = 0; i < names.size(); ++i) {
        if (!pc::is_dos_name(dos[i]) || capitals(dos[i]) != dos[i])
            fault("not a DOS name", dos[i]);
        if (!seen.insert(dos[i]).second)
            fault("two entries share a DOS name", dos[i]);
        // An entry whose host name is already a capital DOS name may be listed under another name,
        // but not under one that is the host name of some other entry here. As dos[i] differs from
        // names[i], a match in the list has to be another entry.
        if (pc::is_dos_name(names[i]) && capitals(names[i]) == names[i] && dos[i] != names[i] &&
            std::find(names.begin(), names.end(), dos[i]) != names.end())
            fault("an alias takes the name of another entry", dos[i]);
        std::string one, back;
        if (!pc::dos_name_of(dir, names[i], one) || one != dos[i])
            fault("dos_name_of differs from the listing", names[i]);
        // Looked up in small letters, so the way back must ignore case as well as find the right
        // entry.
        std::string lower = dos[i];
        for (char &c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!pc::host_name_of(dir, lower, back) || back != names[i])
            fault("the DOS name does not lead back to its entry", dos[i]);
    }
}

// Every entry a search can see, in the order it gives them.
std::vector<std::string> search(const std::string &dos_dir, const std::string &pattern, int attrib)
{
    std::vector<std::string> found;
    std::string whole = dos_dir.empty() ? pattern : dos_dir + "\\" + pattern;
    pc::ffblk block;
    for (int r = pc::findfirst(whole.c_str(), &block, attrib); r == 0; r = pc::findnext(&block)) {
        // The length is bounded by the field, so a name without its zero byte can't make the read
        // run on.
        found.emplace_back(block.ff_name, strnlen(block.ff_name, sizeof block.ff_name));
        // At most 40 entries are made per tree, so 200 names can only mean a search that goes
        // round.
        if (found.size() > 200)
            fault("a search does not end", whole);
    }
    return found;
}

bool in_order(const std::vector<std::string> &names)
{
    for (size_t i = 1; i < names.size(); ++i) {
        // "." and ".." come first whatever follows, because a name such as "!A" sorts before them
        // by bytes. ".." followed by "." still fails. Elsewhere the comparison is strict, so a
        // repeated name fails too.
        bool dots = names[i - 1] == "." || (names[i - 1] == ".." && names[i] != ".");
        if (!dots && !(names[i - 1] < names[i]))
            return false;
    }
    return true;
}

void check_search(const std::string &dir, const std::string &pattern, int attrib)
{
    std::string dos_dir;
    if (!dos_path_of(dir, dos_dir))
        fault("no DOS path", dir);
    // The widest search serves as the reference for the narrower one below.
    std::vector<std::string> all = search(dos_dir, "*.*", pc::FA_DIREC | pc::FA_HIDDEN | pc::FA_SYSTEM);
    // The set is needed besides the order check, which would let "." through twice.
    if (!in_order(all) || std::set<std::string>(all.begin(), all.end()).size() != all.size())
        fault("a listing out of order or with doubles", dir);
    std::set<std::string> every(all.begin(), all.end());
    // Each entry one can reach is there, by its DOS name.
    for (const std::string &name : entries_of(dir)) {
        struct stat st;
        std::string dos;
        if (::stat((dir + "/" + name).c_str(), &st) != 0)
            continue;  // a dangling link
        if (!pc::dos_name_of(dir, name, dos))
            fault("no DOS name", name);
        // A directory reached through a link may be absent from the listing; anything else may
        // not. The order matters: S_ISDIR reads what stat found behind the link, then lstat
        // refills st with the link itself for S_ISLNK.
        if (!every.count(dos) &&
            !(S_ISDIR(st.st_mode) && ::lstat((dir + "/" + name).c_str(), &st) == 0 && S_ISLNK(st.st_mode)))
            fault("an entry missing from the listing", dos);
    }
    std::vector<std::string> some = search(dos_dir, pattern, attrib);
    if (!in_order(some))
        fault("a search out of order", pattern);
    // Pattern and attributes may leave entries out but can't add any, so only names foreign to the
    // full listing are faults.
    for (const std::string &name : some)
        if (!every.count(name))
            fault("a search found what the listing has not", name);
}

void check_chdir(const std::string &dir)
{
    std::string dos;
    if (!dos_path_of(dir, dos))
        fault("no DOS path", dir);
    char before[pc::max_directory_length + 1];
    if (!pc::getcwd(before, sizeof before))
        return;  // the scratch folder itself too deep
    int result = pc::chdir(dos.empty() ? "." : dos.c_str());
    char after[pc::max_directory_length + 1];
    // After success the new directory must be the old one with the DOS path added, letter for
    // letter.
    if (result == 0) {
        if (!pc::getcwd(after, sizeof after))
            fault("getcwd fails after chdir", dos);
        std::string expected = std::string(before) + (dos.empty() ? "" : "\\" + dos);
        if (expected != after)
            fault("getcwd names another directory", std::string(after) + " for " + expected);
    } else if (errno != ENAMETOOLONG) {
        // Only a link that leads back up may keep a directory of the tree from being current.
        bool through_link = false;
        std::string path;
        // Tries each leading part of the path: for "t1/a" first "t1", then, when no further slash
        // is found, the whole "t1/a".
        for (size_t at = 0; at != std::string::npos; at = dir.find('/', at + 1)) {
            struct stat st;
            path = dir.substr(0, dir.find('/', at + 1));
            if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
                through_link = true;
        }
        if (!through_link)
            fault("chdir fails by DOS names", dos);
    }
    // Needed after a failed change too, as the paths of later steps start from here.
    if (::chdir(scratch.c_str()) != 0)
        std::abort();
}

// The path is arbitrary, so a refusal is fine; only after a success must both forms of getcwd
// agree.
void free_chdir(const std::string &path)
{
    if (pc::chdir(path.c_str()) == 0) {
        char now[pc::max_directory_length + 1];
        if (!pc::getcwd(now, sizeof now))
            fault("getcwd fails after chdir", path);
        // With a null buffer getcwd allocates one, and the caller has to free it.
        char *allocated = pc::getcwd(nullptr, pc::max_directory_length + 1);
        if (!allocated || std::strcmp(allocated, now) != 0)
            fault("getcwd into its own buffer differs", path);
        std::free(allocated);
    }
    if (::chdir(scratch.c_str()) != 0)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    scratch = enter_scratch_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // A new number for each input ("t1", "t2") keeps a tree from meeting the name of an earlier
    // one in the same process.
    std::string root = "t" + std::to_string(++tree_count);
    if (::mkdir(root.c_str(), 0755) != 0)
        std::abort();
    std::vector<dir_node> dirs{{root, 0}};
    std::vector<std::string> files;
    // Shared by cases 9 and 10 and kept across steps, so a search may go on after the tree has
    // changed, or on a zeroed record that no search has filled.
    std::vector<pc::ffblk> records(3);
    for (pc::ffblk &r : records)
        std::memset(&r, 0, sizeof r);
    int made = 0;
    while (in.remaining_bytes() > 0) {
        // A copy, because adding to dirs may move its elements. With one directory the choice
        // takes no input; the choice of operation below does take a byte, so the loop ends.
        const dir_node dir = dirs[in.ConsumeIntegralInRange<size_t>(0, dirs.size() - 1)];
        switch (in.ConsumeIntegralInRange(0, 11)) {
        case 0:
        case 1: {  // a file, or a directory
            // Counts attempts, failed ones included, over all the cases that create entries.
            if (made++ >= 40)
                break;
            std::string path = dir.host + "/" + host_name(in);
            // The bool is read first, so the input is used up alike at any depth; at depth 5 a
            // file is made instead.
            bool directory = in.ConsumeBool() && dir.depth < 5;
            // If open fails, close(-1) fails as well, so one test covers both. Opening an existing
            // file succeeds, and its path is then listed twice.
            if (directory ? ::mkdir(path.c_str(), 0755) == 0
                          : ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0644)) == 0)
                (directory ? dirs.push_back({path, dir.depth + 1}) : files.push_back(path));
            break;
        }
        case 2: {  // the same name in other capitals, which DOS would not tell apart
            if (files.empty() || made++ >= 40)
                break;
            std::string other = files[in.ConsumeIntegralInRange<size_t>(0, files.size() - 1)];
            size_t slash = other.rfind('/');
            // Only the last component changes, so the path stays in the same directory. Flipping
            // bit 0x20 turns 'a' (0x61) into 'A' (0x41) and back.
            for (size_t i = slash + 1; i < other.size(); ++i)
                if (std::isalpha(static_cast<unsigned char>(other[i])) && in.ConsumeBool())
                    other[i] = static_cast<char>(other[i] ^ 0x20);
            if (::close(::open(other.c_str(), O_CREAT | O_WRONLY, 0644)) == 0)
                files.push_back(other);
            break;
        }
        case 3: {  // a link: up, to itself, sideways, or to nothing
            if (made++ >= 40)
                break;
            static const char *const targets[] = {".", "..", "../..", "nowhere"};
            // A directory of the tree is given with the scratch folder in front, since a relative
            // target would be resolved from the link's own place.
            std::string target = in.ConsumeBool() && dirs.size() > 1
                                     ? scratch + "/" + dirs[in.ConsumeIntegralInRange<size_t>(0, dirs.size() - 1)].host
                                     : targets[in.ConsumeIntegralInRange(0, 3)];
            // Links go into neither list, so no later step picks one as its directory or as a file
            // to remove.
            if (::symlink(target.c_str(), (dir.host + "/" + host_name(in)).c_str()) != 0)
                break;
            break;
        }
        case 4: {  // an entry goes: its DOS name must not pass to another
            if (files.empty())
                break;
            size_t i = in.ConsumeIntegralInRange<size_t>(0, files.size() - 1);
            ::unlink(files[i].c_str());
            files.erase(files.begin() + static_cast<long>(i));
            break;
        }
        case 5: check_names(dir.host); break;
        case 6: {  // a pattern in the directory itself: no path in it
            std::string pattern = in.ConsumeRandomLengthString(16);
            pattern.erase(std::remove_if(pattern.begin(), pattern.end(),
                                         [](char c) { return c == '\\' || c == '/' || c == ':' || c == 0; }),
                          pattern.end());
            check_search(dir.host, pattern, in.ConsumeIntegral<uint8_t>());
            break;
        }
        case 7: check_chdir(dir.host); break;
        case 8: free_chdir(in.ConsumeRandomLengthString(64)); break;
        case 9: {  // a search begun, to be gone on with later
            std::string dos;
            if (!dos_path_of(dir.host, dos))
                fault("no DOS path", dir.host);
            dos += "\\" + in.ConsumeRandomLengthString(12);
            pc::findfirst(dos.c_str(), &records[in.ConsumeIntegralInRange(0, 2)], in.ConsumeIntegral<uint8_t>());
            break;
        }
        case 10: {  // a search gone on with, its record perhaps spoilt by the program
            pc::ffblk &r = records[in.ConsumeIntegralInRange(0, 2)];
            if (in.ConsumeBool()) {
                // May give fewer bytes than asked for when the input runs out; the copy takes just
                // those, and the rest of the field keeps its old content.
                std::string bytes = in.ConsumeBytesAsString(sizeof r.ff_reserved);
                std::memcpy(r.ff_reserved, bytes.data(), bytes.size());
            }
            // Capped, as a record with arbitrary content need not come to an end.
            for (int i = 0; i < 50 && pc::findnext(&r) == 0; ++i) {
                if (strnlen(r.ff_name, sizeof r.ff_name) == sizeof r.ff_name)
                    fault("a name without its end", "");
            }
            break;
        }
        case 11: {
            std::string name = in.ConsumeRandomLengthString(16), found;
            // Not finding the name is no fault; a name that is found must have the DOS name asked
            // for, compared in capitals.
            if (pc::host_name_of(dir.host, name, found)) {
                std::string dos;
                if (!pc::dos_name_of(dir.host, found, dos) || dos != capitals(name))
                    fault("host_name_of gives an entry of another DOS name", name + " -> " + found);
            }
            break;
        }
        }
    }
    // Must come before the tree is removed, as check_names faults on a directory it can't find.
    for (const dir_node &d : dirs)
        check_names(d.host);
    std::error_code ignored;
    // Removes links without following them, so one that leads up or sideways takes nothing else
    // with it.
    std::filesystem::remove_all(root, ignored);
    return 0;
}
