#include "common/guitext.h"
#include "pc/bios/interrupts.h"
#include "pc/bios/interval_timer.h"
#include "support/gui_screen.h"

#include <cstring>
#include <functional>
#include <map>

using namespace testing_support;

namespace {

using Strings = std::vector<std::string>;

// msg_window("Note", "0123456789") at its place, (32, 9).
// clang-format off
const Strings note_box = {
    "╔══════ Note ══════╗",
    "║                  ║",
    "║ 0123456789       ║",
    "║                  ║",
    "║                  ║",
    "║       Ok   ▄     ║",
    "║     ▀▀▀▀▀▀▀▀     ║",
    "║                  ║",
    "╚══════════════════╝",
};
// clang-format on

// error_window("Error", "Bad") at (32, 9): white on red, a yellow title, Ok blue on
// grey with its shadow black on the red.
// clang-format off
const Strings error_box = {
    "╔═════ Error ══════╗",
    "║                  ║",
    "║ Bad              ║",
    "║                  ║",
    "║                  ║",
    "║       Ok   ▄     ║",
    "║     ▀▀▀▀▀▀▀▀     ║",
    "║                  ║",
    "╚══════════════════╝",
};
// clang-format on
const std::map<char, uint8_t> error_legend = {{'F', 0x4F}, {'T', 0x4E}, {'B', 0x70}, {'C', 0x71}, {'S', 0x40}};
// clang-format off
const Strings error_colours = {
    "FFFFFFFTTTTTFFFFFFFF",
    "FFFFFFFFFFFFFFFFFFFF",
    "FFFFFFFFFFFFFFFFFFFF",
    "FFFFFFFFFFFFFFFFFFFF",
    "FFFFFFFFFFFFFFFFFFFF",
    "FFFFFBBBCCBBBSFFFFFF",
    "FFFFFFSSSSSSSSFFFFFF",
    "FFFFFFFFFFFFFFFFFFFF",
    "FFFFFFFFFFFFFFFFFFFF",
};
// clang-format on

class Dialog : public GuiTest {
protected:
    // Runs the dialog with input queued piece by piece; at its first wait the screen
    // it shows is taken, and the box found on it: the top-left corner and its size.
    void run(const std::function<void()> &dialog, const script &input)
    {
        before = screen();
        pc::test::queue_action([this] { find_box(); });
        queue(input);
        dialog();
        after = screen();
    }
    void find_box()
    {
        shown = screen();
        box_x = box_y = box_width = box_height = 0;
        for (int i = 0; i < 2000 && !box_x; ++i)
            if (textvga_ptr[i * 2] == 201) {
                box_x = i % 80 + 1;
                box_y = i / 80 + 1;
            }
        if (!box_x)
            return;
        while (box_x + box_width <= 80 && character(box_x + box_width, box_y) != 187)
            ++box_width;
        ++box_width;
        while (box_y + box_height <= 25 && character(box_x, box_y + box_height) != 200)
            ++box_height;
        ++box_height;
    }
    // A rectangle of the screen as the dialog showed it.
    Strings shown_rows(int column, int row, int width, int height) const
    {
        return rows(column, row, width, height, shown.data());
    }
    Strings shown_colours(int column, int row, int width, int height, const std::map<char, uint8_t> &legend) const
    {
        return colours(column, row, width, height, legend, shown.data());
    }
    std::string shown_row(int column, int row, int width) const { return shown_rows(column, row, width, 1)[0]; }

    std::vector<uint8_t> before, shown, after;
    int box_x = 0, box_y = 0, box_width = 0, box_height = 0;
};

TEST_F(Dialog, MessageBoxGeometryAndColours)
{
    run([] { msg_window("Note", "0123456789"); }, {key::enter});
    EXPECT_EQ(shown_rows(32, 9, 20, 9), note_box);
    // A white frame on light grey, the title blue, the text and Ok's shadow black, Ok black on green.
    // clang-format off
    const Strings note_colours = {
        "FFFFFFFFTTTTFFFFFFFF",
        "FFFFFFFFFFFFFFFFFFFF",
        "FFKKKKKKKKKKFFFFFFFF",
        "FFFFFFFFFFFFFFFFFFFF",
        "FFFFFFFFFFFFFFFFFFFF",
        "FFFFFBBBBBBBBKFFFFFF",
        "FFFFFFKKKKKKKKFFFFFF",
        "FFFFFFFFFFFFFFFFFFFF",
        "FFFFFFFFFFFFFFFFFFFF",
    };
    // clang-format on
    EXPECT_EQ(shown_colours(32, 9, 20, 9, {{'F', 0x7F}, {'T', 0x71}, {'K', 0x70}, {'B', 0x20}}), note_colours);
    EXPECT_EQ(after, before);

    run([] { error_window("Error", "Bad"); }, {key::escape});
    EXPECT_EQ(shown_rows(32, 9, 20, 9), error_box);
    EXPECT_EQ(shown_colours(32, 9, 20, 9, error_legend), error_colours);
    EXPECT_EQ(after, before);
}

TEST_F(Dialog, PromptInputAndErrorColours)
{
    // clang-format off
    struct {
        const char *name;
        std::function<void()> dialog;
        script input;
        int column, row, width, height;
        std::map<char, uint8_t> legend;
        Strings picture, colour_picture;
    } cases[] = {
        {"prompt",
         [] { prompt_window("Question", "Go on?"); },
         {type("y")},
         30, 9, 26, 9,
         // White frame on light grey, a red title, black text, Yes and No black on green.
         {{'F', 0x7F}, {'T', 0x74}, {'K', 0x70}, {'B', 0x20}},
         {
             "╔═══════ Question ═══════╗",
             "║                        ║",
             "║ Go on?                 ║",
             "║                        ║",
             "║                        ║",
             "║   Yes  ▄          No  ▄║",
             "║  ▀▀▀▀▀▀▀         ▀▀▀▀▀▀║",
             "║                        ║",
             "╚════════════════════════╝",
         },
         {
             "FFFFFFFFFTTTTTTTTFFFFFFFFF",
             "FFFFFFFFFFFFFFFFFFFFFFFFFF",
             "FFKKKKKKFFFFFFFFFFFFFFFFFF",
             "FFFFFFFFFFFFFFFFFFFFFFFFFF",
             "FFFFFFFFFFFFFFFFFFFFFFFFFF",
             "FFBBBBBBBKFFFFFFFFBBBBBBKF",
             "FFFKKKKKKKFFFFFFFFFKKKKKKF",
             "FFFFFFFFFFFFFFFFFFFFFFFFFF",
             "FFFFFFFFFFFFFFFFFFFFFFFFFF",
         }},
        {"input",
         [] {
             char value[16] = "abc";
             input_window(value, 16, "Input", "Type it");
         },
         {click(50, 14)},  // Cancel
         24, 8, 37, 10,
         // The title and the field's title red on grey, its edit area light grey on black.
         {{'F', 0x7F}, {'T', 0x74}, {'K', 0x70}, {'B', 0x20}, {'E', 0x07}},
         {
             "╔══════════════ Input ══════════════╗",
             "║                                   ║",
             "║ Type it                           ║",
             "║                                   ║",
             "║   Enter Value:  abc               ║",
             "║                                   ║",
             "║         Ok  ▄          Cancel ▄   ║",
             "║        ▀▀▀▀▀▀          ▀▀▀▀▀▀▀▀   ║",
             "║                                   ║",
             "╚═══════════════════════════════════╝",
         },
         {
             "FFFFFFFFFFFFFFFFTTTTTFFFFFFFFFFFFFFFF",
             "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
             "FFKKKKKKKFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
             "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
             "FFFFTTTTTTTTTTTTFEEEEEEEEEEEEEEEEEFFF",
             "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
             "FFFFFFFFBBBBBBKFFFFFFFFFBBBBBBBBKFFFF",
             "FFFFFFFFFKKKKKKFFFFFFFFFFKKKKKKKKFFFF",
             "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
             "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
         }},
        {"error",
         [] { error_window("Error", "Bad"); },
         {key::enter},
         32, 9, 20, 9,
         error_legend,
         error_box,
         error_colours},
    };
    // clang-format on
    for (auto &c : cases) {
        run(c.dialog, c.input);
        EXPECT_EQ(shown_rows(c.column, c.row, c.width, c.height), c.picture) << c.name;
        EXPECT_EQ(shown_colours(c.column, c.row, c.width, c.height, c.legend), c.colour_picture) << c.name;
        EXPECT_EQ(after, before) << c.name;
    }
}

// The parts as the dialog classes make them, before any dialog function colours them.
TEST_F(Dialog, TheClassesOwnColours)
{
    // White on blue, the titles yellow, the buttons black on cyan with red captions
    // and black shadows, the edit area light grey on black.
    const std::map<char, uint8_t> legend = {{'F', 0x1F}, {'T', 0x1E}, {'B', 0x30},
                                            {'C', 0x34}, {'S', 0x10}, {'E', 0x07}};
    struct {
        const char *name;
        std::function<void()> open;
        script input;
        Strings picture, colour_picture;  // the box at (10, 5), 40 wide
    } cases[] = {
        {"message",
         [] {
             MESSAGE_TEXT dialog;
             dialog.open(10, 5, "Title", "text");
         },
         {key::enter},
         {
             "╔═══════════════ Title ════════════════╗",
             "║                                      ║",
             "║         text                         ║",
             "║                                      ║",
             "║                      Ok   ▄          ║",
             "║                    ▀▀▀▀▀▀▀▀          ║",
             "╚══════════════════════════════════════╝",
         },
         // clang-format off
         {
             "FFFFFFFFFFFFFFFFFTTTTTFFFFFFFFFFFFFFFFFF",
             "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
             "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
             "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
             "FFFFFFFFFFFFFFFFFFFFBBBCCBBBSFFFFFFFFFFF",
             "FFFFFFFFFFFFFFFFFFFFFSSSSSSSSFFFFFFFFFFF",
             "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
         }},
        // clang-format on
        {"prompt",
         [] {
             PROMPT_TEXT dialog;
             dialog.open(10, 5, "Title", "text");
         },
         {type("y")},
         {
             "╔═══════════════ Title ════════════════╗",
             "║                                      ║",
             "║         text                         ║",
             "║                                      ║",
             "║             Yes  ▄          No  ▄    ║",
             "║            ▀▀▀▀▀▀▀         ▀▀▀▀▀▀    ║",
             "╚══════════════════════════════════════╝",
         },
         // clang-format off
         {
             "FFFFFFFFFFFFFFFFFTTTTTFFFFFFFFFFFFFFFFFF",
             "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
             "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
             "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
             "FFFFFFFFFFFFBBCCCBBSFFFFFFFFBBCCBBSFFFFF",
             "FFFFFFFFFFFFFSSSSSSSFFFFFFFFFSSSSSSFFFFF",
             "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
         }},
        // clang-format on
        {"input",
         [] {
             INPUT_TEXT dialog;
             char value[8] = "";
             dialog.open(10, 5, "Title", value, 8, "text");
         },
         {repeat(key::tab, 3), key::enter},
         {
             "╔═══════════════ Title ════════════════╗",
             "║                                      ║",
             "║         text                         ║",
             "║                                      ║",
             "║             Enter Value:             ║",
             "║                                      ║",
             "║             Ok  ▄          Cancel ▄  ║",
             "║            ▀▀▀▀▀▀          ▀▀▀▀▀▀▀▀  ║",
             "╚══════════════════════════════════════╝",
         },
         // clang-format off
         {
             "FFFFFFFFFFFFFFFFFTTTTTFFFFFFFFFFFFFFFFFF",
             "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
             "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
             "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
             "FFFFFFFFFFFFFFTTTTTTTTTTTTFEEEEEEEEEFFFF",
             "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
             "FFFFFFFFFFFFBBCCBBSFFFFFFFFFBCCCCCCBSFFF",
             "FFFFFFFFFFFFFSSSSSSFFFFFFFFFFSSSSSSSSFFF",
             "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
         }},
        // clang-format on
    };
    for (auto &c : cases) {
        run(c.open, c.input);
        int height = static_cast<int>(c.picture.size());
        EXPECT_EQ(shown_rows(10, 5, 40, height), c.picture) << c.name;
        EXPECT_EQ(shown_colours(10, 5, 40, height, legend), c.colour_picture) << c.name;
    }
}

TEST_F(Dialog, MessageBoxesCloseOnEnterEscapeAndOk)
{
    struct {
        const char *name;
        script input;
    } cases[] = {
        {"Enter", {key::enter}},
        {"Escape", {key::escape}},
        {"Ok clicked", {click(40, 14)}},
    };
    for (const auto &c : cases) {
        pattern();
        run([] { msg_window("Note", "0123456789"); }, c.input);
        EXPECT_EQ(box_x, 32) << c.name;
        EXPECT_EQ(after, before) << c.name;  // put back where the box was last
    }
    // Dragged 10 columns left and 5 rows up, the box is seen there, and Enter then
    // puts back the screen where it was last.
    pattern();
    std::vector<uint8_t> first = screen();
    Strings moved;
    queue({press(40, 9), drag_to(30, 4), release(30, 4)});
    pc::test::queue_action([&] { moved = rows(22, 4, 20, 9); });
    queue(key::enter);
    msg_window("Note", "0123456789");
    EXPECT_EQ(moved, note_box);
    EXPECT_EQ(screen(), first);
}

TEST_F(Dialog, Heights)
{
    std::string many;
    for (int i = 1; i <= 30; ++i)
        many += "line " + std::to_string(i) + (i < 30 ? "\n" : "");
    // clang-format off
    struct {
        std::string text;
        int column, row, width;
        Strings picture;
    } cases[] = {
        {"one\ntwo\nthree",
         32, 8, 20,
         {
             "╔══════ Note ══════╗",
             "║                  ║",
             "║ one              ║",
             "║ two              ║",
             "║ three            ║",
             "║                  ║",
             "║                  ║",
             "║       Ok   ▄     ║",
             "║     ▀▀▀▀▀▀▀▀     ║",
             "║                  ║",
             "╚══════════════════╝",
         }},
        {std::string(40, 'x'),
         18, 9, 47,
         {
             "╔═══════════════════ Note ════════════════════╗",
             "║                                             ║",
             "║ xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx    ║",
             "║                                             ║",
             "║                                             ║",
             "║                     Ok   ▄                  ║",
             "║                   ▀▀▀▀▀▀▀▀                  ║",
             "║                                             ║",
             "╚═════════════════════════════════════════════╝",
         }},
        // More lines than the screen holds: H - 8 of them, the first ones, inside the box.
        {many,
         32, 1, 20,
         {
             "╔══════ Note ══════╗",
             "║                  ║",
             "║ line 1           ║",
             "║ line 2           ║",
             "║ line 3           ║",
             "║ line 4           ║",
             "║ line 5           ║",
             "║ line 6           ║",
             "║ line 7           ║",
             "║ line 8           ║",
             "║ line 9           ║",
             "║ line 10          ║",
             "║ line 11          ║",
             "║ line 12          ║",
             "║ line 13          ║",
             "║ line 14          ║",
             "║ line 15          ║",
             "║ line 16          ║",
             "║ line 17          ║",
             "║                  ║",
             "║                  ║",
             "║       Ok   ▄     ║",
             "║     ▀▀▀▀▀▀▀▀     ║",
             "║                  ║",
             "╚══════════════════╝",
         }},
    };
    // clang-format on
    for (const auto &c : cases) {
        run([&] { msg_window("Note", "%s", c.text.c_str()); }, {key::enter});
        int height = static_cast<int>(c.picture.size());
        EXPECT_EQ(shown_rows(c.column, c.row, c.width, height), c.picture) << c.text;
        EXPECT_EQ(after, before) << c.text;
    }
}

TEST_F(Dialog, BoxesStayOnTheScreenAndInsideWhatTheySave)
{
    std::string wide = "Could not set the video mode: " + std::string(60, 'v') + " and some more words at its end";
    // clang-format off
    struct {
        const char *name;
        std::function<void()> dialog;
        script input;
    } cases[] = {
        {"wide message", [&] { msg_window("Wide", "%s", wide.c_str()); }, {key::enter}},
        {"wide prompt", [&] { prompt_window("Wide", "%s", wide.c_str()); }, {type("y")}},
        {"short prompt", [] { prompt_window("Q", "Sure?"); }, {type("n")}},
        {"short input", [] {
             char value[8] = "";
             input_window(value, 8, "I", "Go");
         },
         {click(50, 14)}},  // Cancel
        {"wide input", [] {
             char value[200] = "";
             input_window(value, 200, "I", "Go");
         },
         {repeat(key::tab, 3), key::enter}},
    };
    // clang-format on
    for (const auto &c : cases) {
        pattern();
        run(c.dialog, c.input);
        ASSERT_GE(box_x, 1) << c.name;
        EXPECT_LE(box_x + box_width - 1, 80) << c.name;
        // Nothing outside the box changed while it was shown, and everything came back.
        for (int i = 0; i < 2000; ++i) {
            int column = i % 80 + 1, row = i / 80 + 1;
            bool inside = column >= box_x && column < box_x + box_width && row >= box_y && row < box_y + box_height;
            if (!inside) {
                ASSERT_EQ(shown[i * 2], before[i * 2]) << c.name << " at " << column << "," << row;
            }
        }
        EXPECT_EQ(after, before) << c.name;
    }
    // The wide message is broken into lines rather than cut.
    pattern();
    run([&] { msg_window("Wide", "%s", wide.c_str()); }, {key::enter});
    std::string text;
    for (int row = box_y + 2; row < box_y + box_height - 6; ++row)
        text += shown_row(box_x + 2, row, box_width - 4) + "|";
    EXPECT_NE(text.find("words at its end"), std::string::npos) << text;
}

TEST_F(Dialog, MessagesAreFormattedOnceAndBounded)
{
    run([] { msg_window("Note", "%s", "100% %s %n"); }, {key::enter});
    Strings box = note_box;
    box[2] = "║ 100% %s %n       ║";
    EXPECT_EQ(shown_rows(32, 9, 20, 9), box);

    std::string long_text(300, 'a');
    MESSAGE_TEXT dialog;
    pc::test::queue_action([&] { EXPECT_EQ(dialog.label->length, 255); });
    queue(key::enter);
    dialog.open(1, 1, "T", "%s", long_text.c_str());
}

TEST_F(Dialog, PromptAnswers)
{
    struct {
        script input;
        int answer;
    } cases[] = {
        {{type("y")}, 1},
        {{type("Y")}, 1},
        {{type("n")}, 0},
        {{type("N")}, 0},
        {{key::escape, key::enter, type("x"), type("y")}, 1},  // Escape and Enter do not answer
        {{key::enter, key::tab, key::space, type("n")}, 0},
        {{click(34, 14)}, 1},  // Yes clicked
        {{click(50, 14)}, 0},  // No clicked
    };
    for (const auto &c : cases) {
        int answer = -1;
        run([&] { answer = prompt_window("Question", "Go on?"); }, c.input);
        EXPECT_EQ(answer, c.answer) << c.input[0];
        EXPECT_EQ(box_y + box_height - 4, 14);
        EXPECT_EQ(after, before);
    }
}

TEST_F(Dialog, InputAnswers)
{
    // The box for a 15-wide field: the field's edit area on row 12, buttons on row 14.
    struct {
        const char *name;
        script input;
        int answer;
        const char *value;
    } cases[] = {
        {"Enter in the field", {repeat(key::tab, 3), type("x"), key::enter}, 1, "xstart"},  // the cursor starts at 0
        {"Ok clicked after editing",
         {repeat(key::tab, 3), key::end, repeat(key::backspace, 2), click(34, 14)},
         1,
         "sta"},
        {"Cancel after editing", {repeat(key::tab, 3), type("zzz"), click(50, 14)}, 0, "start"},
        {"Escape only leaves the field",
         {repeat(key::tab, 3), type("q"), key::escape, key::enter, click(50, 14)},
         0,
         "start"},
        {"Escape, then Ok", {repeat(key::tab, 3), type("q"), key::escape, click(34, 14)}, 1, "qstart"},
    };
    for (const auto &c : cases) {
        char value[16] = "start";
        int answer = -1;
        run([&] { answer = input_window(value, 16, "Input", "Type it"); }, c.input);
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_STREQ(value, c.value) << c.name;
        EXPECT_EQ(box_y + box_height - 4, 14) << c.name;
        EXPECT_TRUE(pc::text::cursor().hidden()) << c.name;  // no cursor left over the screen
        EXPECT_EQ(after, before) << c.name;
    }
}

// A value longer than the box's field holds is not cut behind the user's back.
TEST_F(Dialog, AnInputValueTooLongForTheFieldComesBackWhole)
{
    std::string long_value;
    for (int i = 0; i < 58; ++i)
        long_value += static_cast<char>('a' + i % 26);
    struct {
        const char *name;
        script input;
        std::string value;
    } cases[] = {
        {"Ok untouched", {click(34, 14)}, long_value},
        {"Enter in the untouched field", {repeat(key::tab, 3), key::enter}, long_value},
        {"edited: what the field shows",
         {repeat(key::tab, 3), key::end, key::backspace, key::enter},
         long_value.substr(0, 54)},
    };
    for (const auto &c : cases) {
        char value[59];
        std::strcpy(value, long_value.c_str());
        int answer = -1;
        run([&] { answer = input_window(value, 59, "Input", "Type it"); }, c.input);
        EXPECT_EQ(answer, 1) << c.name;
        EXPECT_EQ(std::string(value), c.value) << c.name;
        EXPECT_LE(box_x + box_width - 1, 80) << c.name;
    }
}

// A field asked wider than the screen is narrowed: the box, the whole edit area
// with all that was typed into it, and both buttons stay on the 80x25 screen.
TEST_F(Dialog, AnInputBoxForAFieldWiderThanTheScreenStaysOnIt)
{
    for (int width : {80, 200}) {
        std::vector<char> value(static_cast<size_t>(width), 0);
        script input = repeat(key::tab, 3);
        std::string typed;
        for (int i = 0; i < 90; ++i) {  // more than any field on the screen holds
            typed += static_cast<char>('0' + i % 10);
            input.push_back(typed.substr(typed.size() - 1));
        }
        // The box is found on the screen as it is just before Enter, with all the typing on it.
        before = screen();
        queue(input);
        pc::test::queue_action([this] { find_box(); });
        queue(key::enter);
        int answer = input_window(value.data(), width, "Input", "Type it");
        after = screen();
        ASSERT_EQ(answer, 1) << width;
        std::string entered = value.data();
        ASSERT_FALSE(entered.empty()) << width;
        EXPECT_EQ(typed.substr(0, entered.size()), entered) << width;

        ASSERT_GE(box_x, 1) << width;
        ASSERT_GE(box_y, 1) << width;
        EXPECT_LE(box_x + box_width - 1, 80) << width;
        EXPECT_LE(box_y + box_height - 1, 25) << width;
        // Inside the frame: the field's title and all the text typed, the edit area
        // (light grey on black) with the frame still after it, and both buttons.
        int inner_left = box_x + 1, inner_width = box_width - 2;
        int field_row = box_y + box_height - 6, buttons_row = field_row + 2;
        std::string field_line = shown_row(inner_left, field_row, inner_width);
        EXPECT_NE(field_line.find("Enter Value:"), std::string::npos) << width << ": " << field_line;
        EXPECT_NE(field_line.find(entered), std::string::npos) << width << ": " << field_line;
        std::string edit = shown_colours(1, field_row, 80, 1, {{'E', 0x07}})[0];
        EXPECT_GE(static_cast<int>(edit.find('E')) + 1, inner_left) << width << ": " << edit;
        EXPECT_LT(static_cast<int>(edit.rfind('E')) + 1, inner_left + inner_width) << width << ": " << edit;
        EXPECT_EQ(shown_row(box_x + box_width - 1, field_row, 1), "║") << width;
        std::string buttons_line = shown_row(inner_left, buttons_row, inner_width);
        for (const char *caption : {"Ok", "Cancel"})
            EXPECT_NE(buttons_line.find(caption), std::string::npos) << width << ": " << buttons_line;
        EXPECT_EQ(after, before) << width;
    }
}

// Keys, clicks beside the button and on its shadow, a drag of the frame there
// and back: the box waits for its answer.
TEST_F(Dialog, AMessageBoxEndsOnlyOnEnterEscapeOrOk)
{
    Strings after_all;
    pc::test::queue_action([] {});  // the box is drawn
    queue({type("x"), key::space, type("y"), key::tab, click(34, 11), click(45, 12), click(45, 14), click(5, 5),
           press(40, 9), drag_to(44, 11), drag_to(40, 9), release(40, 9)});
    pc::test::queue_action([&] { after_all = rows(32, 9, 20, 9); });
    queue(key::enter);
    msg_window("Note", "0123456789");
    for (int i = 0; i < 20; ++i)
        keyboard.check();            // takes up what an early end would have left queued
    EXPECT_EQ(after_all, note_box);  // still open, where it was
}

// What the caller formatted, 255 characters without a blank, is broken into
// lines of the box and shown to its last character.
TEST_F(Dialog, ALongWordIsShownWhole)
{
    std::string message;
    for (int i = 0; i < 255; ++i)
        message += "0123456789ABCDE"[i % 15];
    run([&] { msg_window("Note", "%s", message.c_str()); }, {key::enter});
    std::string shown_text;
    for (int row = box_y + 2; row < box_y + box_height - 6; ++row) {
        std::string line = shown_row(box_x + 2, row, box_width - 4);
        shown_text += line.substr(0, line.find_last_not_of(' ') + 1);
    }
    EXPECT_EQ(shown_text, message);
}

// A timer routine that hands the mouse driver some input at a chosen call into
// the PC: each call services interrupts, and each tick owes the next one.
int calls_before_input = 0;
std::string late_input;
void input_on_a_later_call()
{
    if (calls_before_input-- > 0)
        pc::test::timer_ticks(1);
    else
        pc::test::terminal_input(late_input.c_str());
}

// A pass reads the mouse's position before its events. Input may reach the driver
// at any mouse call; a release on a button and a move off it that arrive at the
// pass's last call, its third, are still a click on the button. Read the other
// way round, the position would show the pointer gone with no release yet, the
// press would be abandoned, and the release seen a pass later would press nothing.
TEST_F(Dialog, AClickWhoseReleaseArrivesWithAMoveOffStillCounts)
{
    pc::test::hold_timer_clock();  // no ticks but those of the test
    pc::interrupt_routine timer = pc::getvect(8);
    pc::setvect(8, input_on_a_later_call);
    late_input = release(34, 14) + hover(60, 20);  // released on Yes, then off it
    queue({"", press(34, 14), "", ""});            // Yes pressed, then shown pressed and lit
    pc::test::queue_action([] {
        calls_before_input = 3;
        pc::test::timer_ticks(1);  // a tick now, and one owed to each call after
    });
    queue({"", "", type("n")});  // the answer if the click were lost
    int answer = prompt_window("Question", "Go on?");
    for (int i = 0; i < 4; ++i)
        keyboard.check();  // what the prompt left queued
    pc::setvect(8, timer);
    pc::test::release_timer_clock();
    EXPECT_EQ(answer, 1);
}

TEST_F(Dialog, AnObjectOpenedAgainSavesTheScreenAfresh)
{
    MESSAGE_TEXT dialog;
    queue(key::enter);
    dialog.open(10, 5, "One", "first");
    textvga_ptr[(5 * 80 + 12) * 2] = '#';  // the screen under the box changes meanwhile
    std::vector<uint8_t> now = screen();
    queue(key::enter);
    dialog.open(10, 5, "Two", "second");
    EXPECT_EQ(screen(), now);
    queue(key::enter);
    dialog.open(20, 8, "Three", "elsewhere");
    EXPECT_EQ(screen(), now);
}

}  // namespace
