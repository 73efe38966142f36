// VESA detection and mode setting: the VBE controller and its modes, the 64 KiB
// window at A000:0000 and the return to text mode.
#pragma once
#include <cstdint>

// The controller information block of VBE function 00h (256 bytes).
struct __attribute__((packed)) VESA_INFO {
    char signature[4];
    uint16_t version;
    uint32_t oem_string;  // far pointer, segment:offset
    uint32_t capabilities;
    uint32_t mode_list;     // far pointer to 16-bit mode numbers ending in 0xFFFF
    uint16_t total_memory;  // in 64 KiB units
    uint8_t rest[236];
};
static_assert(sizeof(VESA_INFO) == 256);

// The mode information block of VBE function 01h (256 bytes).
struct __attribute__((packed)) VMODE_INFO {
    uint16_t mode_attributes;
    uint8_t win_a_attributes;
    uint8_t win_b_attributes;
    uint16_t win_granularity;
    uint16_t win_size;
    uint16_t win_a_segment;
    uint16_t win_b_segment;
    uint32_t win_func_ptr;
    uint16_t bytes_per_scan_line;
    uint16_t x_resolution;
    uint16_t y_resolution;
    uint8_t x_char_size;
    uint8_t y_char_size;
    uint8_t number_of_planes;
    uint8_t bits_per_pixel;
    uint8_t number_of_banks;
    uint8_t memory_model;
    uint8_t bank_size;
    uint8_t number_of_image_pages;
    uint8_t reserved;
    uint8_t rest[225];
};
static_assert(sizeof(VMODE_INFO) == 256);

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

constexpr int16_t max_vmodes = 50;

extern VESA_INFO vinfo;
extern VMODE_INFO *vmode_info[max_vmodes];
extern int16_t num_vmode_info;
extern int16_t num_vmodes;
extern int16_t vesa_present;
extern int16_t vesa_mode;
extern int16_t verror_code;
extern const char verror_msg[8][80];
extern uint8_t *const sv_screen_ptr;  // A000:0000
extern int16_t sv_xpos, sv_ypos;
extern int16_t sv_width, sv_height;
extern int16_t sv_mode;

int get_vesa_info();
int is_vesa(VESA_INFO &info);
int get_vmode_info();
void clear_vmode_info();
int install_vesa(const int width, const int height, const int bits);
void set_text_mode();
void set_vesa_bank(uint16_t bank);

// Drawing in a mode of one byte a pixel (sv_pset_15: two bytes, 1:5:5:5). Points
// off the mode's screen are left out, so nothing is written past the window; a
// line drawn partly off screen keeps the pixels it has on screen.
void sv_pset(const int16_t x, const int16_t y, const int16_t colour);
void sv_pset_15(const int16_t x, const int16_t y, uint16_t red, uint16_t green, uint16_t blue);
void sv_line(const int16_t x1, const int16_t y1, const int16_t x2, const int16_t y2, const int16_t colour);
void sv_rect(const int16_t x1, const int16_t y1, const int16_t x2, const int16_t y2, const int16_t colour);
void sv_rectfill(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const int16_t colour);

// The VBE report, on the console and in the log.
void display_vesa_info();
void display_vmodes();

// 16-bit absolute value; -32768, which has none in 16 bits, gives 32767.
int16_t abs(int16_t x);
