// Directory search (INT 21h functions 4Eh and 4Fh, findfirst and findnext of
// the run-time library). The whole state of a search is in the caller's record,
// so searches nest and may be given up at any point.
//
// Entries come in a fixed order, by the bytes of their DOS names, with "." and
// ".." first outside the root. Names are DOS names: a host name that is a valid
// 8.3 name in capitals, any other by its alias. Attributes: a directory 10h alone;
// a file 20h (archive), with 01h when the user cannot write it; a name starting
// with a dot is hidden (02h). Symbolic links are followed; a link that leads back
// to its own directory or one above it is not listed.
#pragma once
#include <cstdint>

namespace pc {

constexpr uint8_t FA_RDONLY = 0x01;
constexpr uint8_t FA_HIDDEN = 0x02;
constexpr uint8_t FA_SYSTEM = 0x04;
constexpr uint8_t FA_LABEL = 0x08;
constexpr uint8_t FA_DIREC = 0x10;
constexpr uint8_t FA_ARCH = 0x20;

struct ffblk {
    char ff_reserved[21];  // the search: where, what, and how far it has come
    uint8_t ff_attrib;
    uint16_t ff_ftime;  // DOS time: hour << 11 | minute << 5 | second / 2
    uint16_t ff_fdate;  // DOS date: (year - 1980) << 9 | month << 5 | day
    int32_t ff_fsize;
    char ff_name[13];  // "NAME.EXT"
};

// The first entry matching the wildcard pattern (a directory may lead it: "C:\\DATA\\*.RAW").
// Files always match the attribute test; hidden and system entries and directories
// only when attrib asks for them; FA_LABEL alone asks for the volume label only,
// which no drive has. 0, or -1 with errno ENOENT when nothing matches.
int findfirst(const char *pathname, ffblk *block, int attrib);
// The next one; -1 with errno ENOENT at the end.
int findnext(ffblk *block);

}  // namespace pc
