// libFuzzer target: zorraw's command line. The input is an argument vector (NUL
// between arguments), run in-process on the headless PC in a scratch folder of
// RAWs, odd names and subfolders, which is put back as it was after each run.
// Checked: no crash or sanitizer report, no exit from within, a result of 0 or 1,
// no temporary file left, the working directory unchanged.
//
// In-process rather than a process per input: libFuzzer sees the coverage and runs
// thousands of inputs a second. The program's file is compiled here, so that its
// own state can be reset between runs as a new process would find it.
#include "pc/host/host.h"
#include "pc/rtl/conio.h"

#include "scratch_folder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#define main zorraw_main
#include "converter/zorraw.cpp"
#undef main

namespace {

namespace fs = std::filesystem;

std::string scratch;

struct kept_file {
    std::string content;
    struct stat st;
};
std::map<std::string, kept_file> baseline;  // by path relative to the scratch folder
std::vector<std::string> baseline_dirs;

std::string raw_content(size_t size, int seed)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i / 7 * 13 + seed) & 0xFF);
    return s;
}

void write_file(const std::string &path, const std::string &content)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()) ||
        ::close(fd) != 0)
        std::abort();
}

void keep(const std::string &path, const std::string &content)
{
    write_file(path, content);
    kept_file &k = baseline[path];
    k.content = content;
    ::lstat(path.c_str(), &k.st);
}

[[noreturn]] void fault(const char *what, const std::string &detail)
{
    std::fprintf(stderr, "zorraw_args_fuzz: %s: '%s'\n", what, detail.c_str());
    std::abort();
}

bool same(const struct stat &a, const struct stat &b)
{
    return a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_mode == b.st_mode;
}

// Removes what the run made, restores what it changed; no temporary file may be there.
void restore()
{
    std::vector<fs::path> extra;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(".", error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        std::string path = it->path().lexically_normal().string();
        std::string name = it->path().filename().string();
        if (name.size() >= 6 && !strncasecmp(name.c_str(), "ZR", 2) &&
            !strcasecmp(name.c_str() + name.size() - 4, ".TMP"))
            fault("a temporary file is left", path);
        if (it->is_symlink())
            it.disable_recursion_pending();
        if (!baseline.count(path) && std::find(baseline_dirs.begin(), baseline_dirs.end(), path) == baseline_dirs.end())
            extra.push_back(it->path());
    }
    for (const fs::path &p : extra)
        fs::remove_all(p, error);
    for (auto &[path, k] : baseline) {
        struct stat now;
        if (S_ISLNK(k.st.st_mode))
            continue;
        if (::lstat(path.c_str(), &now) != 0 || !same(now, k.st)) {
            ::unlink(path.c_str());
            write_file(path, k.content);
            ::chmod(path.c_str(), k.st.st_mode & 07777);
            ::lstat(path.c_str(), &k.st);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    scratch = enter_scratch_folder();
    // What the program prints is of no interest here.
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
    pc::test::force_headless_host();

    for (const char *dir : {"SUB", "SUB/DEEPER", "Long Folder Name", "DIR.RAW"}) {
        ::mkdir(dir, 0755);
        baseline_dirs.push_back(dir);
    }
    keep("PIC001.RAW", raw_content(921600, 1));
    keep("pic002.raw", raw_content(1921, 2));
    keep("EMPTY.RAW", "");
    keep("long picture name.raw", raw_content(5000, 3));
    keep("Two.Dots.Raw", raw_content(3840, 4));
    keep("a.", raw_content(10, 5));
    keep("SHOT", raw_content(1920, 6));
    keep("SUB/SHOT.RAW", raw_content(2000, 7));
    keep("SUB/DEEPER/X.RAW", raw_content(7, 8));
    keep("Long Folder Name/inner.raw", raw_content(100, 9));
    keep("OLD.PCX", "an older picture");
    ::symlink("PIC001.RAW", "LINK.RAW");
    baseline["LINK.RAW"].content = "";
    ::lstat("LINK.RAW", &baseline["LINK.RAW"].st);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::vector<char>> args(1, std::vector<char>{'z', 'o', 'r', 'r', 'a', 'w', 0});
    args.emplace_back();
    for (size_t i = 0; i < size && args.size() <= 16; ++i) {
        if (data[i] == 0) {
            args.back().push_back(0);
            args.emplace_back();
        } else {
            args.back().push_back(static_cast<char>(data[i]));
        }
    }
    args.back().push_back(0);
    if (size == 0)
        args.pop_back();
    std::vector<char *> argv;
    bool display = false;
    for (auto &a : args) {
        argv.push_back(a.data());
        display = display || !strcasecmp(a.data(), "/d") || !strcasecmp(a.data(), "/v");
    }
    argv.push_back(nullptr);
    // The picture stays up until a key comes.
    if (display)
        pc::test::queue_input("x");

    int result = zorraw_main(static_cast<int>(argv.size() - 1), argv.data());

    // What the end of the process would do.
    exit_program();
    pcx_name_given = false;
    close_log_file();
    if (display)
        while (pc::kbhit())
            pc::getch();
    if (result != 0 && result != 1)
        fault("a result other than 0 or 1", std::to_string(result));
    char here[4096];
    if (!::getcwd(here, sizeof here) || scratch != here)
        fault("the working directory changed", here);
    restore();
    return 0;
}
