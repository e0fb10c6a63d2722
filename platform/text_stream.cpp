// SPDX-License-Identifier: MIT
#include "platform/text_stream.h"

#include "platform/number_extraction.h"
#include "platform/number_format.h"

namespace platform {

namespace {
// Translates between program text and raw bytes. Insertions go through put into a buffer that
// flush hands to the sink; extraction goes through peek, which refills its buffer from the source.
// Both buffers hold untranslated bytes, so translation happens per character.
constexpr char carriage_return = '\r';
constexpr char end_of_file_byte = '\x1a';
} // namespace

OutputStream& OutputStream::operator<<(const char* text)
{
    for (; *text != '\0'; ++text) {
        put(*text);
    }
    end_insertion();
    return *this;
}

OutputStream& OutputStream::operator<<(double value)
{
    FormattedNumber text{};
    format_general(value, text);
    return *this << text.data();
}

void OutputStream::put(char c)
{
    if (c == '\n') {
        put_byte(carriage_return);
    }
    put_byte(c);
}

void OutputStream::put_byte(char c)
{
    // Flushing before the store keeps used_ a valid index; a CR LF pair may fall into two writes.
    if (used_ == buffer_.size()) {
        flush();
    }
    buffer_[used_++] = c;
}

void OutputStream::end_insertion()
{
    if (buffering_ == Buffering::per_write) {
        flush();
    }
}

void OutputStream::flush()
{
    if (used_ > 0) {
        sink_.write(buffer_.data(), used_);
        used_ = 0;
    }
}

OutputStream& endl(OutputStream& out)
{
    out << "\n";
    out.flush();
    return out;
}

// The returned character stays current until advance(), which must follow a peek() that returned
// one.
int InputStream::peek()
{
    for (;;) {
        if (position_ < length_) {
            const char c = buffer_[position_];
            if (c == carriage_return) {
                ++position_;
                continue;
            }
            if (c == end_of_file_byte) {
                // Nothing after Ctrl+Z is ever read, not even from the source.
                source_ended_ = true;
                // Cutting the buffer here makes later calls reach the source_ended_ check and
                // return end_of_input again.
                length_ = position_;
                return end_of_input;
            }
            // Byte 0xFF becomes 255 here; as a signed char it would equal end_of_input, -1.
            return static_cast<unsigned char>(c);
        }
        if (source_ended_) {
            return end_of_input;
        }
        position_ = 0;
        length_ = source_.read(buffer_.data(), buffer_.size());
        if (length_ == 0) {
            source_ended_ = true;
        }
    }
}

void InputStream::flush_tied()
{
    if (tied_ != nullptr) {
        tied_->flush();
    }
}

InputStream& InputStream::operator>>(float& value)
{
    extract_float(*this, value);
    return *this;
}

} // namespace platform
