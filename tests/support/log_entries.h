// The entries of a log file as texts, time stamps cut off.
#pragma once
#include "support/temp_dir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// Each "%2d:%02d:%02d.%02d - " stamp is 14 characters; the opening and closing
// entries every log has are left out.
inline std::vector<std::string> log_entries(const std::filesystem::path &log)
{
    std::string text = read_text(log);
    std::vector<std::string> entries;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        std::string entry = text.substr(start, end - start);
        entry = entry.size() >= 14 ? entry.substr(14) : entry;
        if (entry.rfind("Opened Log File ", 0) != 0 && entry != "Closing log file...")
            entries.push_back(entry);
    }
    return entries;
}

}  // namespace testing_support
