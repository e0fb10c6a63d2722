// SPDX-License-Identifier: MIT
#include "platform/standard_bytes.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <poll.h>
#include <unistd.h>

namespace platform {

namespace {

// A descriptor shared with a parent may have been made non-blocking there. Its
// flags are the parent's too and stay as they are: a read or write that would
// block waits until the descriptor is ready instead.
bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// The request is kept by the caller's object rather than made here: a read
// then needs no stack object whose address is taken, which a sanitized build
// would give a frame of its own on every call. False when poll() itself fails
// (ENOMEM, say): an error of the stream, since retrying at once would spin.
bool wait_until_ready(pollfd& request)
{
    for (;;) {
        if (poll(&request, 1, -1) >= 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

// Both classes are literal types: their objects below are constant-initialised,
// with no code run to construct them and no guard.
class DescriptorSource final : public ByteSource {
public:
    constexpr explicit DescriptorSource(int descriptor)
        : descriptor_(descriptor), readable_{descriptor, POLLIN, 0}
    {
    }

    std::size_t read(char* buffer, std::size_t size) override
    {
        for (;;) {
            const ssize_t count = ::read(descriptor_, buffer, size);
            if (count >= 0) {
                return static_cast<std::size_t>(count);
            }
            if (would_block(errno)) {
                if (wait_until_ready(readable_)) {
                    continue;
                }
                return 0; // as any other read error
            }
            if (errno != EINTR) {
                return 0; // a read error ends the input
            }
        }
    }

private:
    int descriptor_;
    pollfd readable_;
};

class DescriptorSink final : public ByteSink {
public:
    constexpr explicit DescriptorSink(int descriptor)
        : descriptor_(descriptor), writable_{descriptor, POLLOUT, 0}
    {
    }

    void write(const char* data, std::size_t size) override
    {
        while (size > 0) {
            const ssize_t count = ::write(descriptor_, data, size);
            if (count < 0 && would_block(errno)) {
                if (wait_until_ready(writable_)) {
                    continue;
                }
                return; // as any other write error
            }
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                return; // a full disk or a closed pipe changes nothing
            }
            data += count;
            size -= static_cast<std::size_t>(count);
        }
    }

private:
    int descriptor_;
    pollfd writable_;
};

DescriptorSource input_bytes{STDIN_FILENO};
DescriptorSink output_bytes{STDOUT_FILENO};
DescriptorSink error_bytes{STDERR_FILENO};

// A closed pipe must not kill the program: writes to it fail with EPIPE
// instead. Set before main, as the streams are.
[[maybe_unused]] const bool broken_pipe_ignored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;

} // namespace

ByteSource& standard_input_bytes() { return input_bytes; }

ByteSink& standard_output_bytes() { return output_bytes; }

ByteSink& standard_error_bytes() { return error_bytes; }

} // namespace platform
