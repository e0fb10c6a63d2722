// SPDX-License-Identifier: MIT
// Extraction of single-precision values from a text stream: the grammar, the
// stream states, the tie to the output stream, and the stored values against
// an independent MPFR reference.
#include "platform/text_stream.h"

#include "extraction_cases.h"
#include "reference_decimal.h"
#include "stream_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using stream_fixtures::PieceSource;
using stream_fixtures::StringSink;
using stream_fixtures::StringSource;
using stream_fixtures::whole;

using extraction_cases::distinguishing_cases;
using extraction_cases::DistinguishingCase;
using extraction_cases::grammar_cases;
using extraction_cases::GrammarCase;
using extraction_cases::inf;
using extraction_cases::long_texts;
using extraction_cases::LongText;
using extraction_cases::name;
using extraction_cases::State;
using extraction_cases::Step;
using extraction_cases::TextGenerator;
using extraction_cases::untouched;

std::uint32_t bits(float value)
{
    std::uint32_t result = 0;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

std::string describe(float value)
{
    char text[64];
    (void)std::snprintf(text, sizeof text, "%a (%.9g, bits %08x)", static_cast<double>(value),
                        static_cast<double>(value), static_cast<unsigned>(bits(value)));
    return text;
}

std::string printable(const std::string& text)
{
    std::string result;
    for (const char c : text) {
        if (c == '\r') {
            result += "\\r";
        } else if (c == '\n') {
            result += "\\n";
        } else if (c == '\t') {
            result += "\\t";
        } else if (c == '\v') {
            result += "\\v";
        } else if (c == '\f') {
            result += "\\f";
        } else if (c == '\x1a') {
            result += "\\x1a";
        } else {
            result += c;
        }
    }
    return result.size() > 200 ? result.substr(0, 200) + "..." : result;
}

// An input stream over a source, tied to a gathered output stream over a sink.
template <class Source> struct Streams {
    template <class... Args>
    explicit Streams(Args&&... source_args) : source(std::forward<Args>(source_args)...)
    {
    }

    float extract()
    {
        float value = untouched;
        in >> value;
        return value;
    }

    StringSink sink;
    Source source;
    platform::OutputStream out{sink, platform::OutputStream::Buffering::gathered};
    platform::InputStream in{source, &out};
};

// ---------------------------------------------------------------------------
// The grammar and the stream states.

State state_of(const platform::InputStream& in)
{
    return extraction_cases::state_of(in.failed(), in.at_end());
}

void check_grammar_case(const GrammarCase& c, std::size_t chunk)
{
    Streams<StringSource> streams(c.input, chunk);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        const float stored = streams.extract();
        const State state = state_of(streams.in);
        EXPECT_EQ(bits(stored), bits(step.stored))
            << "input \"" << printable(c.input) << "\", chunks of " << chunk << ", extraction "
            << i + 1 << ": stored " << describe(stored) << ", expected " << describe(step.stored);
        EXPECT_EQ(state, step.state)
            << "input \"" << printable(c.input) << "\", chunks of " << chunk << ", extraction "
            << i + 1 << ": " << name(state) << ", expected " << name(step.state);
    }
}

TEST(Extraction, GrammarAndStates)
{
    for (const GrammarCase& c : grammar_cases()) {
        check_grammar_case(c, whole);
    }
}

// Where the source's chunks end (inside a number, at a CR, at 0x1A) changes nothing.
TEST(Extraction, GrammarAndStatesInSmallChunks)
{
    for (const std::size_t chunk :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}}) {
        for (const GrammarCase& c : grammar_cases()) {
            check_grammar_case(c, chunk);
        }
    }
}

// The table's hand-made expectations agree with the reference, values and
// states, and the cases said to distinguish the 17-digit truncation or the
// two roundings do.
TEST(Extraction, TableAgreesWithReference)
{
    for (const GrammarCase& c : grammar_cases()) {
        const auto expected =
            decimal_reference::extractions(c.input, static_cast<int>(c.steps.size()), untouched);
        ASSERT_EQ(expected.size(), c.steps.size());
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const State state = extraction_cases::state_of(expected[i].failed, expected[i].at_end);
            EXPECT_EQ(bits(expected[i].stored), bits(c.steps[i].stored))
                << "input \"" << printable(c.input) << "\", extraction " << i + 1 << ": reference "
                << describe(expected[i].stored);
            EXPECT_EQ(state, c.steps[i].state)
                << "input \"" << printable(c.input) << "\", extraction " << i + 1 << ": reference "
                << name(state);
        }
    }
    using decimal_reference::exact_to_double;
    using decimal_reference::exact_to_float;
    // Truncation: rounding every digit in would change the float.
    for (const char* text : {"1.00000005960464489", "7.00649232162408614e-46",
                             "1.00000005960464488641292746251565404236316680908203125000001"}) {
        EXPECT_NE(bits(static_cast<float>(exact_to_double(text))),
                  bits(decimal_reference::extracted_float(text)))
            << text;
    }
    // Two roundings: one rounding straight to float would give another float.
    for (const char* text :
         {"1.0000000596046448", "3.4028235677973366e38", "7.0064923216240854e-46"}) {
        EXPECT_NE(bits(exact_to_float(text)), bits(decimal_reference::extracted_float(text)))
            << text;
    }
}

TEST(Extraction, SeventeenDigitsAndTwoRoundings)
{
    for (const DistinguishingCase& c : distinguishing_cases) {
        Streams<StringSource> streams(c.text);
        const float stored = streams.extract();
        EXPECT_EQ(bits(stored), bits(c.stored))
            << c.text << ": stored " << describe(stored) << ", expected " << describe(c.stored);
        EXPECT_EQ(state_of(streams.in), State::at_end) << c.text;

        // The reference agrees, and the other path really gives another float.
        EXPECT_EQ(bits(decimal_reference::extracted_float(c.text)), bits(c.stored)) << c.text;
        const float other = c.distinguishes == extraction_cases::truncation
                                ? static_cast<float>(decimal_reference::exact_to_double(c.text))
                                : decimal_reference::exact_to_float(c.text);
        EXPECT_EQ(bits(other), bits(c.other)) << c.text << ": " << c.distinguishes;
        EXPECT_NE(bits(c.other), bits(c.stored)) << c.text;
    }
}

// ---------------------------------------------------------------------------
// The tie to the output stream.

TEST(Extraction, PromptReachesTheSinkBeforeTheSourceIsRead)
{
    StringSink sink;
    platform::OutputStream out(sink, platform::OutputStream::Buffering::gathered);
    StringSource source("3 4\n", whole, &sink);
    platform::InputStream in(source, &out);

    out << "Prompt: ";
    EXPECT_EQ(sink.text, "");
    float x = untouched;
    in >> x;
    ASSERT_TRUE(source.sink_at_first_read().has_value());
    EXPECT_EQ(*source.sink_at_first_read(), "Prompt: ");
    EXPECT_EQ(x, 3.0F);
}

TEST(Extraction, TiedOutputIsFlushedBeforeEachExtractionFromAGoodStream)
{
    Streams<StringSource> streams(std::string("1 2 x 5"));
    streams.out << "a";
    streams.extract();
    EXPECT_EQ(streams.sink.text, "a");

    // The second number is already in the stream's buffer: no read is needed,
    // the flush still happens.
    const std::size_t reads = streams.source.read_calls();
    streams.out << "b";
    EXPECT_EQ(streams.sink.text, "a");
    EXPECT_EQ(streams.extract(), 2.0F);
    EXPECT_EQ(streams.sink.text, "ab");
    EXPECT_EQ(streams.source.read_calls(), reads);

    // The extraction that fails still started from a good stream.
    streams.out << "c";
    EXPECT_EQ(streams.extract(), 0.0F);
    EXPECT_EQ(streams.sink.text, "abc");
    ASSERT_TRUE(streams.in.failed());

    // A failed stream flushes nothing.
    streams.out << "d";
    EXPECT_EQ(streams.extract(), untouched);
    EXPECT_EQ(streams.sink.text, "abc");
}

TEST(Extraction, StreamAtEndFlushesNothing)
{
    Streams<StringSource> streams(std::string("7"));
    streams.out << "a";
    EXPECT_EQ(streams.extract(), 7.0F);
    ASSERT_EQ(state_of(streams.in), State::at_end);
    EXPECT_EQ(streams.sink.text, "a");

    streams.out << "b";
    EXPECT_EQ(streams.extract(), untouched);
    EXPECT_EQ(streams.sink.text, "a");
    streams.out.flush();
    EXPECT_EQ(streams.sink.text, "ab");
}

TEST(Extraction, UntiedStreamReads)
{
    StringSource source("1.5");
    platform::InputStream in(source, nullptr);
    float x = untouched;
    in >> x;
    EXPECT_EQ(x, 1.5F);
    EXPECT_EQ(state_of(in), State::at_end);
}

// After 0x1A, the stream asks its source for nothing more.
TEST(Extraction, NothingAfterEndOfFileByteIsTakenFromTheSource)
{
    Streams<StringSource> streams(std::string("1\x1a"
                                              "2 3"),
                                  std::size_t{1});
    EXPECT_EQ(streams.extract(), 1.0F);
    EXPECT_EQ(streams.extract(), untouched);
    EXPECT_EQ(streams.extract(), untouched);
    EXPECT_EQ(streams.source.handed_out(), 2U);
}

// ---------------------------------------------------------------------------
// Random number texts against the reference, bit for bit.

float extract_one(const std::string& text, std::size_t chunk, State& state)
{
    Streams<StringSource> streams(text, chunk);
    const float value = streams.extract();
    state = state_of(streams.in);
    return value;
}

void check_against_reference(const std::string& text, std::size_t chunk, int& mismatches)
{
    State state = State::good;
    const float stored = extract_one(text, chunk, state);
    const float expected = decimal_reference::extracted_float(text);
    if (bits(stored) != bits(expected) || state != State::at_end) {
        if (++mismatches <= 20) {
            ADD_FAILURE() << "text \"" << printable(text) << "\" (" << text.size()
                          << " characters), chunks of " << chunk << ": stored " << describe(stored)
                          << " (" << name(state) << "), reference " << describe(expected);
        }
    }
}

TEST(Extraction, RandomTextsMatchReference)
{
    TextGenerator generator(0x5eed'2024'0001ULL);
    std::mt19937 chunks(7);
    int mismatches = 0;
    for (int i = 0; i < 100'000; ++i) {
        // Mostly whole, sometimes in small chunks to cross buffer refills.
        const std::size_t chunk = i % 8 == 0 ? 1 + chunks() % 7 : whole;
        check_against_reference(generator.random_text(), chunk, mismatches);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Extraction, TextsNearMidpointsMatchReference)
{
    TextGenerator generator(0x5eed'2024'0002ULL);
    int mismatches = 0;
    for (int i = 0; i < 50'000; ++i) {
        check_against_reference(generator.near_midpoint_text(), whole, mismatches);
    }
    EXPECT_EQ(mismatches, 0);
}

// Long runs of zeros and exponents of 10^5 digits, against the reference and
// against the value they plainly stand for.
TEST(Extraction, LongTextsMatchReference)
{
    int mismatches = 0;
    for (const LongText& c : long_texts()) {
        EXPECT_EQ(bits(decimal_reference::extracted_float(c.text)), bits(c.value))
            << printable(c.text);
        for (const std::size_t chunk : {whole, std::size_t{1000}, std::size_t{7}}) {
            check_against_reference(c.text, chunk, mismatches);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// ---------------------------------------------------------------------------
// Inputs of any length in constant memory: ten million digits produced by the
// source as they are read, never held.

TEST(Extraction, TenMillionDigits)
{
    const std::string thousand_zeros(1000, '0');
    const struct {
        std::vector<PieceSource::Piece> pieces;
        float value;
        State state;
    } cases[] = {
        // "1" and 10^7 zeros, then "e-10000000".
        {{{"1"}, {thousand_zeros, 10'000}, {"e-10000000"}}, 1, State::at_end},
        // "0." and 10^7 zeros, then "1e10000001".
        {{{"0."}, {thousand_zeros, 10'000}, {"1e10000001"}}, 1, State::at_end},
        // 10^7 threes with the point behind the first: the first 17 count.
        {{{"3."}, {std::string(1000, '3'), 10'000}, {" "}}, 3.33333325F, State::good},
        // Ten million zeros behind the point and a 1: far below any float.
        {{{"-0."}, {thousand_zeros, 10'000}, {"1"}}, -0.0F, State::at_end},
        // "1" and 10^7 zeros: far beyond any float.
        {{{"1"}, {thousand_zeros, 10'000}, {"\n"}}, inf, State::good},
    };
    for (const auto& c : cases) {
        Streams<PieceSource> streams(c.pieces,
                                     std::size_t{4093}); // chunks that do not divide the pieces
        const float stored = streams.extract();
        EXPECT_EQ(bits(stored), bits(c.value))
            << "stored " << describe(stored) << ", expected " << describe(c.value);
        EXPECT_EQ(state_of(streams.in), c.state);
        EXPECT_GT(streams.source.handed_out(), 10'000'000U);
    }
}

} // namespace
