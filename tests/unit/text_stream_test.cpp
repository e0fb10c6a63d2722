// SPDX-License-Identifier: MIT
// The text streams: line ends, buffering and flushing on output; dropped
// carriage returns, the end-of-file byte and buffer refills on input.
#include "platform/text_stream.h"

#include "stream_fixtures.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>

namespace {

using Buffering = platform::OutputStream::Buffering;
using stream_fixtures::StringSink;
using stream_fixtures::StringSource;
using stream_fixtures::whole;

TEST(TextStream, LineFeedIsWrittenAsCarriageReturnLineFeed)
{
    // The sink is declared outside the block because the stream's destructor writes the gathered
    // text into it; the check has to come after that.
    StringSink sink;
    {
        platform::OutputStream out(sink, Buffering::gathered);
        out << "a\nb\n\n"
            << ""
            << "\nc"
            << "\r\n";
    }
    // A CR already in the text stays, as in any text-mode output.
    EXPECT_EQ(sink.text, "a\r\nb\r\n\r\n\r\nc\r\r\n");
}

TEST(TextStream, GatheredOutputWaitsForFlush)
{
    StringSink sink;
    platform::OutputStream out(sink, Buffering::gathered);
    out << "one " << 2.5 << " three";
    EXPECT_TRUE(sink.writes.empty());
    // The three insertions, 13 bytes together, reach the sink as a single write, so the count must
    // still be 1 after the second flush.
    out.flush();
    EXPECT_EQ(sink.text, "one 2.5 three");
    out.flush(); // nothing left: no empty write
    EXPECT_EQ(sink.writes.size(), 1U);
}

TEST(TextStream, GatheredOutputIsWrittenOnDestruction)
{
    StringSink sink;
    {
        platform::OutputStream out(sink, Buffering::gathered);
        out << "first"
            << " second\n";
        // A line feed by itself does not flush in gathered mode; the text stays back until the
        // stream is destroyed.
        EXPECT_TRUE(sink.writes.empty());
    }
    EXPECT_EQ(sink.text, "first second\r\n");
}

TEST(TextStream, EndlWritesLineEndAndFlushes)
{
    StringSink sink;
    platform::OutputStream out(sink, Buffering::gathered);
    out << "La distanza: " << 5.0 << platform::endl;
    EXPECT_EQ(sink.text, "La distanza: 5\r\n");
    // Without an endl behind it this stays in the buffer, so the sink must look the same as
    // before.
    out << "more";
    EXPECT_EQ(sink.text, "La distanza: 5\r\n");
    out << platform::endl;
    EXPECT_EQ(sink.text, "La distanza: 5\r\nmore\r\n");
}

TEST(TextStream, PerWriteOutputHandsOnEachInsertion)
{
    StringSink sink;
    platform::OutputStream out(sink, Buffering::per_write);
    out << "ab\n";
    // ASSERT rather than EXPECT: indexing `writes` below would be out of range if the write were
    // missing.
    ASSERT_EQ(sink.writes.size(), 1U);
    EXPECT_EQ(sink.writes[0], "ab\r\n");
    out << 1e6;
    ASSERT_EQ(sink.writes.size(), 2U);
    EXPECT_EQ(sink.writes[1], "1e+06");
    // An empty insertion must not reach the sink as a write of zero bytes, so the count stays at
    // 2.
    out << "";
    EXPECT_EQ(sink.writes.size(), 2U);
    EXPECT_EQ(sink.text, "ab\r\n1e+06");
}

// Longer than the 1024-byte buffer, with line ends falling on and around
// its boundaries: everything arrives, in order.
TEST(TextStream, LongTextArrivesWholeAndInOrder)
{
    std::string text;
    std::string expected;
    // The fixed seed gives the same text on every run. About one character in five is a line feed,
    // so 5000 characters grow to roughly 6000 bytes, several buffers' worth.
    std::mt19937 random(3);
    for (int i = 0; i < 5000; ++i) {
        const char c = random() % 5 == 0 ? '\n' : static_cast<char>('a' + random() % 26);
        text += c;
        expected += c == '\n' ? "\r\n" : std::string(1, c);
    }
    for (const Buffering buffering : {Buffering::gathered, Buffering::per_write}) {
        StringSink sink;
        {
            platform::OutputStream out(sink, buffering);
            out << text.c_str() << "|" << text.c_str();
            // Per-write output must be complete before the stream is destroyed; gathered output
            // may still hold a remainder here, so it is compared only after the block.
            if (buffering == Buffering::per_write) {
                EXPECT_EQ(sink.text, expected + "|" + expected);
            }
        }
        EXPECT_EQ(sink.text, expected + "|" + expected);
        for (const std::string& write : sink.writes) {
            EXPECT_LE(write.size(), 1024U);
        }
    }
}

TEST(TextStream, DoubleIsWrittenAsPercentPointSixG)
{
    StringSink sink;
    {
        platform::OutputStream out(sink, Buffering::gathered);
        // The values sit on both sides of the switch to exponent form, which %g makes for a
        // decimal exponent below -4 or from 6 on: 1e-5 switches and -0.0001 does not, 123456789
        // (exponent 8) switches and 100000 (exponent 5) does not.
        out << 3.14159265358979 << " " << 1e-5 << " " << -0.0001 << " " << 123456789.0 << " "
            << 100000.0;
    }
    EXPECT_EQ(sink.text, "3.14159 1e-05 -0.0001 1.23457e+08 100000");
}

// Everything an input stream yields, character by character.
std::string read_all(platform::InputStream& in)
{
    std::string result;
    // `c` stays an int until it has been compared with end_of_input; narrowed to char first, a
    // byte such as 0xff could be mistaken for the end.
    for (int c = in.peek(); c != platform::InputStream::end_of_input; c = in.peek()) {
        result += static_cast<char>(c);
        in.advance();
    }
    return result;
}

TEST(TextStream, InputDropsCarriageReturnsAndEndsAtEndOfFileByte)
{
    // Literals are split after \x1a where a hex digit follows, since the escape would swallow it.
    // The case with a NUL passes its length, as a plain literal would stop at the NUL.
    const struct {
        std::string input;
        std::string seen;
    } cases[] = {
        {"a\r\nb\r\r\nc\r", "a\nb\nc"},
        {"\r\r\r", ""},
        {"12\x1a"
         "34",
         "12"},
        {"\x1a"
         "abc",
         ""},
        {"x\r\x1a\ry", "x"},
        {"\xff\x80 \x7f", "\xff\x80 \x7f"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        for (const std::size_t chunk : {whole, std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
            // Reading uses up the source, so each chunk size gets a fresh one. In chunks of one
            // byte, a read can bring nothing but a CR, which must lead to another read and not to
            // the end.
            StringSource source(c.input, chunk);
            platform::InputStream in(source, nullptr);
            EXPECT_EQ(read_all(in), c.seen) << "chunks of " << chunk;
            // The end stays the end.
            EXPECT_EQ(in.peek(), platform::InputStream::end_of_input);
        }
    }
}

TEST(TextStream, PeekDoesNotConsume)
{
    // The first one-byte chunk is just the dropped CR, so the first peek has to read again to
    // reach 'a'.
    StringSource source("\rab", 1);
    platform::InputStream in(source, nullptr);
    EXPECT_EQ(in.peek(), 'a');
    EXPECT_EQ(in.peek(), 'a');
    in.advance();
    EXPECT_EQ(in.peek(), 'b');
    in.advance();
    EXPECT_EQ(in.peek(), platform::InputStream::end_of_input);
}

// Input several times the stream's 4096-byte buffer, in chunks that are and
// are not aligned with it, with CRs everywhere, some at chunk ends.
TEST(TextStream, InputResumesAcrossChunkBoundaries)
{
    std::string input;
    std::string expected;
    std::mt19937 random(11);
    for (int i = 0; i < 20'000; ++i) {
        const auto pick = random() % 6;
        const char c = pick == 0 ? '\r' : pick == 1 ? '\n' : static_cast<char>('0' + random() % 10);
        input += c;
        if (c != '\r') {
            expected += c;
        }
    }
    // The source hands out the smaller of `chunk` and the size asked for, so large chunks are
    // limited by the stream's own requests. With chunks of 1 every CR arrives alone.
    for (const std::size_t chunk : {whole, std::size_t{1}, std::size_t{7}, std::size_t{4095},
                                    std::size_t{4096}, std::size_t{4097}, std::size_t{10'000}}) {
        StringSource source(input, chunk);
        platform::InputStream in(source, nullptr);
        EXPECT_EQ(read_all(in), expected) << "chunks of " << chunk;
    }
}

} // namespace
