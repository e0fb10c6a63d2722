// SPDX-License-Identifier: MIT
// The key read alone, built with its test hook: with POINT_DISTANCE_SEAM set to
// "POINT SIGNAL" (a KeyReadPoint's name and a signal number, say
// "mode_restored 20"), the signal is raised the first time the wait reaches
// that point. With "POINT SIGNAL nested" it is unblocked first, so that its
// handler runs at once even inside another handler, as where sa_mask is not
// applied. Exits with the key's code, as the program does.
#include "platform/key_read.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <signal.h>

namespace {

platform::KeyReadPoint g_point = platform::KeyReadPoint::mode_restored;
int g_signal = 0; // none
bool g_nested = false;
volatile std::sig_atomic_t g_raised = 0;

struct NamedPoint {
    const char* name;
    platform::KeyReadPoint point;
};

constexpr NamedPoint points[] = {
    {"mode_taken", platform::KeyReadPoint::mode_taken},
    {"switched", platform::KeyReadPoint::switched},
    {"mode_restored", platform::KeyReadPoint::mode_restored},
    {"handler_restored", platform::KeyReadPoint::handler_restored},
    {"switched_back", platform::KeyReadPoint::switched_back},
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
            char* rest = nullptr;
            g_signal = static_cast<int>(std::strtol(setting + length + 1, &rest, 10));
            g_nested = std::strcmp(rest, " nested") == 0;
            return g_signal > 0 && (g_nested || *rest == '\0');
        }
    }
    return false;
}

} // namespace

void platform::key_read_seam(KeyReadPoint point)
{
    if (g_signal != 0 && point == g_point && g_raised == 0) {
        g_raised = 1;
        if (g_nested) {
            sigset_t set{};
            sigemptyset(&set);
            sigaddset(&set, g_signal);
            sigprocmask(SIG_UNBLOCK, &set, nullptr);
        }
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
