// Our PCX files as independent readers see them: Pillow and ImageMagick must
// decode every sample picture back to the RAW file's pixels.
#include "support/run_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using testing_support::read_bytes;
using testing_support::read_text;
using testing_support::run_process;
using testing_support::temp_dir;

namespace {

// CI sets ZOR_REQUIRE_ORACLES so that a missing reader fails instead of skipping.
bool oracles_required() { return std::getenv("ZOR_REQUIRE_ORACLES") != nullptr; }

// Gives the first line the probe prints, or an empty string if it exits non-zero, which
// check_reader takes as no reader.
std::string find_shell_tool(const std::string &probe)
{
    auto r = run_process("/bin/sh", {"-c", probe});
    return r.status == 0 ? r.out.substr(0, r.out.find('\n')) : "";
}

class PcxOracles : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto made = run_process(ZORSAMPLE_EXE, {".", "3"});
        ASSERT_EQ(made.status, 0) << made.out;
        // Here 1 is the expected exit status, not 0.
        for (const char *name : {"pic001", "pic002", "pic003"})
            ASSERT_EQ(run_process(ZORRAW_EXE, {name, "/c"}).status, 1) << name;
    }
    // The command must contain {}, since replace throws without it, and only the first one is
    // filled in. It must leave its pixels in decoded.rgb.
    void check_reader(const std::string &tool, const std::string &command_for)
    {
        // Both branches return, so a command built on an empty path never runs.
        if (tool.empty()) {
            if (oracles_required())
                FAIL() << "reader not found";
            GTEST_SKIP() << "reader not installed";
        }
        for (const char *name : {"pic001", "pic002", "pic003"}) {
            // pic001 is compared with PIC001.RAW.
            std::string upper = name;
            for (char &c : upper)
                c = static_cast<char>(std::toupper(c));
            std::string command = command_for;
            command.replace(command.find("{}"), 2, name);
            auto r = run_process("/bin/sh", {"-c", command});
            ASSERT_EQ(r.status, 0) << command << "\n" << r.out;
            // Comparing inside EXPECT_TRUE keeps the pixel bytes out of the failure message; a
            // mismatch still lets the next picture run.
            EXPECT_TRUE(read_bytes("decoded.rgb") == read_bytes(upper + ".RAW")) << command;
        }
    }
    temp_dir dir;
};

TEST_F(PcxOracles, PillowDecodesTheRawPixels)
{
    // The first interpreter that can import PIL wins, the fixed path before the one on PATH.
    std::string python = find_shell_tool(
        "for p in /usr/bin/python3 python3; do if $p -c 'import PIL' 2>/dev/null; then command -v $p; exit 0; fi; "
        "done; exit 1");
    check_reader(python, python + " " PIL_DECODER " {}.pcx > decoded.rgb");
}

TEST_F(PcxOracles, ImageMagickDecodesTheRawPixels)
{
    // The version text must match, as another program may be called convert.
    std::string convert = find_shell_tool(
        "convert -version 2>/dev/null | grep -q 'Version: ImageMagick' && command -v convert");
    // The rgb: prefix writes bare samples without a header, 8 bits each.
    check_reader(convert, convert + " {}.pcx -depth 8 rgb:decoded.rgb");
}

}  // namespace
