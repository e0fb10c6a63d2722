// SPDX-License-Identifier: MIT
// The key read alone, built with its test hook: with POINT_DISTANCE_SEAM set to
// "POINT SIGNAL" (a KeyReadPoint's name and a signal number, say
// "mode_restored 20"), the signal is raised the first time the wait reaches
// that point. Exits with the key's code, as the program does.
#include "platform/key_read.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

platform::KeyReadPoint g_point = platform::KeyReadPoint::mode_restored;
int g_signal = 0; // none
volatile std::sig_atomic_t g_raised = 0;

struct NamedPoint {
    const char* name;
    platform::KeyReadPoint point;
};

constexpr NamedPoint points[] = {
    {"mode_restored", platform::KeyReadPoint::mode_restored},
    {"handler_restored", platform::KeyReadPoint::handler_restored},
};

// Read before the wait: the hook itself runs in signal handlers.
bool configure(const char* setting)
{
    if (setting == nullptr) {
        return true;
    }
    for (const NamedPoint& named : points) {
        const std::size_t length = std::strlen(named.name);
        if (std::strncmp(setting, named.name, length) == 0 && setting[length] == ' ') {
            g_point = named.point;
            g_signal = std::atoi(setting + length + 1);
            return g_signal > 0;
        }
    }
    return false;
}

} // namespace

void platform::key_read_seam(KeyReadPoint point)
{
    if (g_signal != 0 && point == g_point && g_raised == 0) {
        g_raised = 1;
        (void)std::raise(g_signal);
    }
}

int main()
{
    if (!configure(std::getenv("POINT_DISTANCE_SEAM"))) {
        return 2;
    }
    return platform::read_key();
}
