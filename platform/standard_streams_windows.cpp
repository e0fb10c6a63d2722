// SPDX-License-Identifier: MIT
// The standard streams' bytes: the process's standard handles. The handles are
// read and written as bytes: the text-mode rules (CR dropped, Ctrl+Z ends the
// input, LF written as CR LF) are the text streams' own, as on every platform.
#include "platform/standard_bytes.h"

#include <cstddef>
#include <windows.h>

namespace platform {

namespace {

// Larger requests are split: ReadFile and WriteFile count in DWORDs, and a
// console refuses a very large write.
constexpr DWORD largest_request = 32768;

DWORD request_size(std::size_t size)
{
    return size < largest_request ? static_cast<DWORD>(size) : largest_request;
}

// A process started without some standard handle gets NULL or
// INVALID_HANDLE_VALUE for it; that stream is then empty or goes nowhere.
bool usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// The handle is looked up at each request, not when the object is made: the
// streams over these objects are set up before main, and a standard handle
// may be replaced after that (SetStdHandle, or _dup2 on 0, 1 or 2).
class HandleSource final : public ByteSource {
public:
    constexpr explicit HandleSource(DWORD which) : which_(which) {}

    std::size_t read(char* buffer, std::size_t size) override
    {
        const HANDLE handle = GetStdHandle(which_);
        if (!usable(handle)) {
            return 0;
        }
        for (;;) {
            DWORD count = 0;
            SetLastError(ERROR_SUCCESS);
            if (ReadFile(handle, buffer, request_size(size), &count, nullptr) != FALSE &&
                count > 0) {
                return count;
            }
            // Ctrl+C or Ctrl+Break cuts a console read short while the console's
            // handler ends the process on another thread. Reading on lets the
            // process end with no further output, rather than running the rest
            // of the dialogue against an input that seemed to end.
            if (GetLastError() == ERROR_OPERATION_ABORTED) {
                continue;
            }
            return 0; // end of file, a closed pipe or a read error
        }
    }

private:
    DWORD which_;
};

class HandleSink final : public ByteSink {
public:
    constexpr explicit HandleSink(DWORD which) : which_(which) {}

    void write(const char* data, std::size_t size) override
    {
        const HANDLE handle = GetStdHandle(which_);
        if (!usable(handle)) {
            return;
        }
        while (size > 0) {
            DWORD count = 0;
            if (WriteFile(handle, data, request_size(size), &count, nullptr) == FALSE ||
                count == 0) {
                return; // a full disk or a closed pipe changes nothing
            }
            data += count;
            size -= count;
        }
    }

private:
    DWORD which_;
};

HandleSource input_bytes{STD_INPUT_HANDLE};
HandleSink output_bytes{STD_OUTPUT_HANDLE};
HandleSink error_bytes{STD_ERROR_HANDLE};

} // namespace

ByteSource& standard_input_bytes() { return input_bytes; }

ByteSink& standard_output_bytes() { return output_bytes; }

ByteSink& standard_error_bytes() { return error_bytes; }

} // namespace platform
