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

void wait_until_ready(int descriptor, short events)
{
    pollfd request{descriptor, events, 0};
    while (poll(&request, 1, -1) < 0 && errno == EINTR) {
    }
}

class DescriptorSource final : public ByteSource {
public:
    explicit DescriptorSource(int descriptor) : descriptor_(descriptor) {}

    std::size_t read(char* buffer, std::size_t size) override
    {
        for (;;) {
            const ssize_t count = ::read(descriptor_, buffer, size);
            if (count >= 0) {
                return static_cast<std::size_t>(count);
            }
            if (would_block(errno)) {
                wait_until_ready(descriptor_, POLLIN);
                continue;
            }
            if (errno != EINTR) {
                return 0; // a read error ends the input
            }
        }
    }

private:
    int descriptor_;
};

class DescriptorSink final : public ByteSink {
public:
    explicit DescriptorSink(int descriptor) : descriptor_(descriptor)
    {
        // A closed pipe must not kill the program: writes to it fail with EPIPE instead.
        (void)std::signal(SIGPIPE, SIG_IGN);
    }

    void write(const char* data, std::size_t size) override
    {
        while (size > 0) {
            const ssize_t count = ::write(descriptor_, data, size);
            if (count < 0 && would_block(errno)) {
                wait_until_ready(descriptor_, POLLOUT);
                continue;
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
