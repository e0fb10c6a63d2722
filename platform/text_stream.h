// SPDX-License-Identifier: MIT
// Text streams over byte descriptors, with the console runtime's text-mode
// rules on every platform: input drops carriage returns and ends at the first
// Ctrl+Z byte (0x1A); output writes each line feed as CR LF.
#pragma once

#include <array>
#include <cstddef>

namespace platform {

// The byte interfaces are never deleted through: their destructors are
// protected and not virtual, so the program needs no operator delete, and a
// derived class can be constant-initialised.
class ByteSource {
public:
    // Reads up to `size` bytes; 0 means the end of the input or an error.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;

protected:
    constexpr ByteSource() = default;
    ByteSource(const ByteSource&) = default;
    ByteSource& operator=(const ByteSource&) = default;
    ~ByteSource() = default;
};

class ByteSink {
public:
    // Writes all of `data` or gives up silently: output errors are not reported.
    virtual void write(const char* data, std::size_t size) = 0;

protected:
    constexpr ByteSink() = default;
    ByteSink(const ByteSink&) = default;
    ByteSink& operator=(const ByteSink&) = default;
    ~ByteSink() = default;
};

class OutputStream {
public:
    enum class Buffering {
        gathered,  // held until a flush, a full buffer or destruction
        per_write, // handed on at the end of every insertion
    };

    OutputStream(ByteSink& sink, Buffering buffering) : sink_(sink), buffering_(buffering) {}
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;
    ~OutputStream() { flush(); }

    OutputStream& operator<<(const char* text);
    // Written as "%.6g" writes it.
    OutputStream& operator<<(double value);
    OutputStream& operator<<(OutputStream& (*manipulator)(OutputStream&))
    {
        return manipulator(*this);
    }

    void flush();

private:
    void put(char c); // a line feed becomes CR LF
    void put_byte(char c);
    void end_insertion();

    ByteSink& sink_;
    Buffering buffering_;
    std::array<char, 1024> buffer_{};
    std::size_t used_ = 0;
};

// Writes a line end and flushes.
OutputStream& endl(OutputStream& out);

class InputStream {
public:
    static constexpr int end_of_input = -1;

    // Every extraction that starts while the stream is good flushes `tied` first.
    InputStream(ByteSource& source, OutputStream* tied) : source_(source), tied_(tied) {}
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    InputStream& operator>>(float& value);

    [[nodiscard]] bool good() const { return !failed_ && !at_end_; }
    [[nodiscard]] bool failed() const { return failed_; }
    [[nodiscard]] bool at_end() const { return at_end_; }
    void set_failed() { failed_ = true; }
    void set_at_end() { at_end_ = true; }

    // Character access after the text-mode translation, for the extractors.
    int peek();
    void advance() { ++position_; }
    void flush_tied();

private:
    ByteSource& source_;
    OutputStream* tied_;
    std::array<char, 4096> buffer_{};
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    bool source_ended_ = false;
    bool failed_ = false;
    bool at_end_ = false;
};

} // namespace platform
