// What a user does, as the bytes a terminal sends for it: named keys, typed
// text and SGR mouse reports at 1-based cells. A piece is what the program
// finds waiting at one read; a script is pieces in turn, as tests feed them one
// pass at a time. Pieces join with +, scripts with braces: {key::tab, click(50, 14)}.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

namespace testing_support {

namespace key {
inline const std::string escape = "\x1b";
inline const std::string enter = "\r";
inline const std::string tab = "\t";
inline const std::string space = " ";
inline const std::string backspace = "\x7f";
inline const std::string up = "\x1b[A";
inline const std::string down = "\x1b[B";
inline const std::string right = "\x1b[C";
inline const std::string left = "\x1b[D";
inline const std::string home = "\x1b[H";
inline const std::string end = "\x1b[F";
inline const std::string page_up = "\x1b[5~";
inline const std::string page_down = "\x1b[6~";
inline const std::string del = "\x1b[3~";
inline std::string alt(char letter) { return escape + letter; }
// A letter's control code: ctrl('z') is 0x1A.
inline std::string ctrl(char letter) { return std::string(1, static_cast<char>(letter & 0x1F)); }
}  // namespace key

inline std::string type(const std::string &text) { return text; }
inline std::string repeat(const std::string &piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

inline std::string sgr(int code, int column, int row, char end)
{
    return "\x1b[<" + std::to_string(code) + ";" + std::to_string(column) + ";" + std::to_string(row) + end;
}
inline std::string press(int column, int row) { return sgr(0, column, row, 'M'); }
inline std::string release(int column, int row) { return sgr(0, column, row, 'm'); }
inline std::string drag_to(int column, int row) { return sgr(32, column, row, 'M'); }
inline std::string hover(int column, int row) { return sgr(35, column, row, 'M'); }

struct script : std::vector<std::string> {
    script() = default;
    script(const char *piece) : vector{piece} {}
    script(const std::string &piece) : vector{piece} {}
    script(std::initializer_list<script> parts)
    {
        for (const script &part : parts)
            insert(end(), part.begin(), part.end());
    }
    // The pieces as one, all waiting at once.
    std::string joined() const
    {
        std::string out;
        for (const std::string &piece : *this)
            out += piece;
        return out;
    }
};

// A press and a release, each a piece of its own.
inline script click(int column, int row) { return {press(column, row), release(column, row)}; }

}  // namespace testing_support
