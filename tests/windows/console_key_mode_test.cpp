// SPDX-License-Identifier: MIT
// The console input mode for the key wait, made from the mode in force. Wine's
// console cannot show virtual-terminal input, so the computation is checked
// alone. Exits with 1 after printing each case that fails.
#include "platform/key_read.h"

#include <cstdio>
#include <windows.h>

namespace {

constexpr DWORD line_echo_processed =
    ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT;
constexpr DWORD editing = ENABLE_INSERT_MODE | ENABLE_QUICK_EDIT_MODE | ENABLE_EXTENDED_FLAGS;

struct Case {
    DWORD mode;     // in force before the wait
    DWORD key_mode; // for the wait
    const char* what;
};

constexpr Case cases[] = {
    {line_echo_processed | editing, editing, "a console's usual mode"},
    {line_echo_processed | editing | ENABLE_VIRTUAL_TERMINAL_INPUT, editing,
     "virtual-terminal input, set by a shell: keys must come as records, not Esc [ A"},
    {ENABLE_VIRTUAL_TERMINAL_INPUT, 0, "virtual-terminal input alone"},
    {ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT, ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT,
     "other input kept as it is"},
    {0, 0, "nothing set"},
};

} // namespace

int main()
{
    int failures = 0;
    for (const Case& c : cases) {
        const unsigned long key_mode = platform::console_key_mode(c.mode);
        if (key_mode != c.key_mode) {
            std::printf("%s: mode 0x%lx gives 0x%lx, not 0x%lx\n", c.what,
                        static_cast<unsigned long>(c.mode), key_mode,
                        static_cast<unsigned long>(c.key_mode));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
