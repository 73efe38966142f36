// VESA detection and mode setting.
#pragma once
#include <cstdint>

// The controller information block of VBE function 00h (256 bytes).
struct __attribute__((packed)) VESA_INFO {
    char signature[4];
    uint16_t version;
    uint32_t oem_string;    // far pointer, segment:offset
    uint32_t capabilities;
    uint32_t mode_list;     // far pointer, segment:offset
    uint16_t total_memory;  // in 64 KiB units
    uint8_t rest[236];
};
static_assert(sizeof(VESA_INFO) == 256);

enum : int16_t {
    VESA_ERR_NONE = 0,
    VESA_ERR_NOT_FOUND = 1,
    VESA_ERR_NO_MODE = 2,
    VESA_ERR_TOO_MANY_MODES = 3,
    VESA_ERR_BAD_SIGNATURE = 4,
    VESA_ERR_MODE_INFO = 5,
    VESA_ERR_NOT_SUPPORTED = 6,
    VESA_ERR_SET_MODE = 7,
};

extern VESA_INFO vinfo;
extern int16_t vesa_present;
extern int16_t vesa_mode;
extern int16_t verror_code;
extern const char verror_msg[8][80];

int get_vesa_info();
int is_vesa(VESA_INFO &info);
void clear_vmode_info();
int install_vesa(const int width, const int height, const int bits);
void set_text_mode();
