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

class DescriptorSource final : public ByteSource {
public:
    explicit DescriptorSource(int descriptor)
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
    explicit DescriptorSink(int descriptor)
        : descriptor_(descriptor), writable_{descriptor, POLLOUT, 0}
    {
        // A closed pipe must not kill the program: writes to it fail with EPIPE instead.
        (void)std::signal(SIGPIPE, SIG_IGN);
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

} // namespace

ByteSource& standard_input_bytes()
{
    static DescriptorSource source{STDIN_FILENO};
    return source;
}

ByteSink& standard_output_bytes()
{
    static DescriptorSink sink{STDOUT_FILENO};
    return sink;
}

ByteSink& standard_error_bytes()
{
    static DescriptorSink sink{STDERR_FILENO};
    return sink;
}

} // namespace platform
