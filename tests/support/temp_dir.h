// A fresh directory for one test, made the working directory while it lives.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace testing_support {

// Makes a uniquely named directory, switches the whole process into it so that relative paths land
// there, and on destruction switches back and deletes the tree. Because the working directory is
// shared by the process, nested objects must end in reverse order. The free functions read and
// write whole files and list a directory.
class temp_dir {
public:
    temp_dir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zortest.XXXXXX").string();
        // mkdtemp overwrites the six X's in place, so it needs the string's own writable buffer.
        path_ = ::mkdtemp(pattern.data());
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~temp_dir()
    {
        // Leave before deleting, so the process does not stand in a removed directory.
        std::filesystem::current_path(old_);
        std::error_code ignored;
        // A test may have taken away its own write permission, which would block the removal; the
        // error code keeps both calls from throwing filesystem errors here.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    temp_dir(const temp_dir &) = delete;
    temp_dir &operator=(const temp_dir &) = delete;

    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path old_;
};

// As a base class ahead of the one holding a terminal, so that the program is
// gone before its directory is.
struct in_temp_dir {
    temp_dir dir;
};

inline std::vector<unsigned char> read_bytes(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty result, just like an empty file.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string read_text(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path &path, const std::vector<unsigned char> &bytes)
{
    // Replaces whatever the file held before.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Directory names, sorted.
inline std::vector<std::string> listing(const std::filesystem::path &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace testing_support
