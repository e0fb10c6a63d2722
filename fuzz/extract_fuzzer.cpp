// SPDX-License-Identifier: MIT
// Arbitrary bytes as standard input: four extractions from a text stream tied
// to an output stream, as the dialogue makes them, checked against the
// independent reference: the values stored, the stream states after each
// extraction, the flush of the tied stream before any read, and no read from
// the source after its end or after a Ctrl+Z byte.
//
// The first byte of the input is the most the source hands out per read
// (0: all it is asked for), so that buffer refills fall anywhere; the rest is
// the input itself.
#include "platform/text_stream.h"

#include "reference_decimal.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t extractions = 4;
constexpr std::array<const char*, extractions> markers{"a", "b", "c", "d"};
// The value each coordinate holds before its extraction, so that a value
// that was not written shows.
constexpr float untouched = -777.0F;

[[noreturn]] void mismatch(const char* what, std::size_t extraction)
{
    (void)std::fprintf(stderr, "extraction %zu: %s\n", extraction + 1, what);
    std::abort();
}

class CheckedSink final : public platform::ByteSink {
public:
    void write(const char* data, std::size_t size) override { text.append(data, size); }

    std::string text;
};

class CheckedSource final : public platform::ByteSource {
public:
    CheckedSource(std::string_view input, std::size_t chunk, const CheckedSink& sink)
        : input_(input), chunk_(chunk), sink_(sink)
    {
    }

    // The extraction in progress, counted from 1.
    std::size_t started = 0;

    std::size_t read(char* buffer, std::size_t size) override
    {
        if (ended_) {
            mismatch("read from the source after its end or a Ctrl+Z byte", started - 1);
        }
        // Every read belongs to an extraction that flushed the tied stream first.
        if (sink_.text.size() != started) {
            mismatch("the source was read before the tied stream was flushed", started - 1);
        }
        const std::size_t given = std::min({size, chunk_, input_.size() - offset_});
        std::memcpy(buffer, input_.data() + offset_, given);
        ended_ = given == 0 || std::memchr(buffer, 0x1a, given) != nullptr;
        offset_ += given;
        return given;
    }

private:
    std::string_view input_;
    std::size_t chunk_;
    const CheckedSink& sink_;
    std::size_t offset_ = 0;
    bool ended_ = false;
};

std::uint32_t bits(float value)
{
    std::uint32_t result = 0;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::size_t chunk = data[0] == 0 ? SIZE_MAX : data[0];
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    CheckedSink sink;
    CheckedSource source(input, chunk, sink);
    platform::OutputStream out(sink, platform::OutputStream::Buffering::gathered);
    platform::InputStream in(source, &out);

    const auto expected =
        decimal_reference::extractions(input, static_cast<int>(extractions), untouched);
    std::size_t flushed = 0; // markers the sink must hold
    for (std::size_t i = 0; i < extractions; ++i) {
        // An extraction from a good stream flushes the tied one first.
        if (i == 0 || (!expected[i - 1].failed && !expected[i - 1].at_end)) {
            flushed = i + 1;
        }
        out << markers[i];
        source.started = i + 1;
        float value = untouched;
        in >> value;

        const decimal_reference::Extraction& want = expected[i];
        if (bits(value) != bits(want.stored)) {
            (void)std::fprintf(stderr, "stored %a, expected %a\n", static_cast<double>(value),
                               static_cast<double>(want.stored));
            mismatch("stored value", i);
        }
        if (in.failed() != want.failed || in.at_end() != want.at_end) {
            (void)std::fprintf(stderr, "failed %d at end %d, expected failed %d at end %d\n",
                               in.failed(), in.at_end(), want.failed, want.at_end);
            mismatch("stream state", i);
        }
        if (sink.text.size() != flushed) {
            mismatch("tied stream flushed when it should not be, or not flushed", i);
        }
    }
    return 0;
}
