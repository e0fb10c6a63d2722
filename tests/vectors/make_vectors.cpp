// SPDX-License-Identifier: MIT
// Writes the reference vector file (see vector_file.h): distances, extractions
// and formatted values, each expected result computed by the MPFR references.
// Usage: point-distance-vectors OUTPUT
#include "vector_file.h"

#include "distance_cases.h"
#include "extraction_cases.h"
#include "format_cases.h"
#include "reference_decimal.h"
#include "reference_distance.h"
#include "reference_format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// Sized so that a build run under an emulator checks them all in seconds.
constexpr int random_distances = 300'000;
constexpr int random_number_texts = 20'000;
constexpr int near_midpoint_texts = 10'000;
constexpr int dialogue_inputs = 20'000;
constexpr int random_values = 50'000;
constexpr int tie_values = 10'000;

// Seeds other than the unit suites' own, so that the vectors add cases there too.
constexpr std::uint64_t distance_seed = distance_cases::sweep_seed + 2;
constexpr std::uint64_t text_seed = 0x5eed'2024'0003ULL;
// DialogueInputs seeds a second engine with this value plus one, so 0x5eed'2024'0005 is taken as
// well. Text, dialogue numbers and dialogue choices thus each start from a seed of their own.
constexpr std::uint64_t dialogue_seed = 0x5eed'2024'0004ULL;
constexpr std::uint32_t value_seed = 20240612U;

using vector_file::bits_of;
using vector_file::to_hex;

// Keeps the three counts that the end record needs, so each record must go through these methods.
// Construction writes the header and must come first, finish() must come last. The stream is
// borrowed: the caller opens and closes it.
class VectorWriter {
public:
    explicit VectorWriter(std::FILE* file) : file_(file)
    {
        (void)std::fprintf(file_, "%s\n", vector_file::header);
    }

    void distance(float x1, float y1, float x2, float y2)
    {
        const distance_reference::Steps steps = distance_reference::reference_steps(x1, y1, x2, y2);
        // pow reports each infinite square.
        const int reports =
            static_cast<int>(std::isinf(steps.dx)) + static_cast<int>(std::isinf(steps.dy));
        (void)std::fprintf(file_, "d %s %s %s %s %s %d\n", hex(x1).c_str(), hex(y1).c_str(),
                           hex(x2).c_str(), hex(y2).c_str(), hex(steps.distance).c_str(), reports);
        ++distances_;
    }

    // The points exchanged, the axes exchanged, and both: the same distance.
    void distance_and_variants(float x1, float y1, float x2, float y2)
    {
        // For (1, 2) and (3, 4) the records hold 1 2 3 4, then 3 4 1 2, then 2 1 4 3, then 4 3 2
        // 1. Each has its expected result computed afresh and adds one to the count.
        distance(x1, y1, x2, y2);
        distance(x2, y2, x1, y1);
        distance(y1, x1, y2, x2);
        distance(y2, x2, y1, x1);
    }

    void input(const std::string& text)
    {
        const float untouched = vector_file::float_from_bits(vector_file::untouched_bits);
        (void)std::fputc('x', file_);
        // The reader wants exactly extractions_per_input state fields, so the reference has to
        // return that many steps even when the text runs out early.
        for (const decimal_reference::Extraction& step :
             decimal_reference::extractions(text, vector_file::extractions_per_input, untouched)) {
            (void)std::fprintf(file_, " %s:%c", hex(step.stored).c_str(),
                               static_cast<char>(vector_file::state_of(step.failed, step.at_end)));
        }
        (void)std::fprintf(file_, " %s\n", vector_file::bytes_to_hex(text).c_str());
        // Counted once per text. The checker runs each input twice, whole and in chunks, and
        // halves its own tally before comparing.
        ++inputs_;
    }

    // The text goes out unescaped as the last field of a line split at blanks, so it must be
    // non-empty and hold no blank or line end. The number is written as its bits, so the checker
    // gets back the very same double.
    void value(double number, const std::string& text)
    {
        (void)std::fprintf(file_, "f %s %s\n", to_hex(bits_of(number), 16).c_str(), text.c_str());
        ++values_;
    }

    void finish() { (void)std::fprintf(file_, "end %d %d %d\n", distances_, inputs_, values_); }

private:
    // Bits keep what a decimal text could lose, such as the sign of a zero: 1.0F becomes 3f800000
    // and -0.0F becomes 80000000.
    static std::string hex(float value) { return to_hex(bits_of(value), 8); }

    std::FILE* file_;
    int distances_ = 0;
    int inputs_ = 0;
    int values_ = 0;
};

// Ends the process without returning to main, so the rename is never reached and the output path
// keeps whatever it held before.
[[noreturn]] void table_disagrees(const char* what)
{
    (void)std::fprintf(stderr, "point-distance-vectors: a table disagrees with the reference: %s\n",
                       what);
    std::exit(1);
}

void write_distances(VectorWriter& out)
{
    // Checks each row against the reference before writing it, so that a wrong table entry stops
    // the run. The comparison is by bits, which tells -0 from +0; for an expected NaN, any NaN
    // will do.
    const auto known = [&out](const auto& table) {
        for (const distance_cases::KnownCase& row : table) {
            const distance_reference::Steps steps =
                distance_reference::reference_steps(row.x1, row.y1, row.x2, row.y2);
            const bool same = std::isnan(row.expected)
                                  ? std::isnan(steps.distance)
                                  : bits_of(row.expected) == bits_of(steps.distance);
            const int reports =
                static_cast<int>(std::isinf(steps.dx)) + static_cast<int>(std::isinf(steps.dy));
            if (!same || reports != row.reports) {
                table_disagrees(row.what);
            }
            out.distance_and_variants(row.x1, row.y1, row.x2, row.y2);
        }
    };
    // Only the inputs of these rows are used; the expected distance comes from the reference when
    // the record is written.
    const auto hard = [&out](const auto& table) {
        for (const distance_cases::HardCase& row : table) {
            out.distance_and_variants(row.x1, row.y1, row.x2, row.y2);
        }
    };
    known(distance_cases::edge_cases);
    known(distance_cases::result_boundaries);
    hard(distance_cases::sum_rounded_twice_changes_distance);
    hard(distance_cases::sum_rounded_twice_changes_sum_only);
    hard(distance_cases::root_rounded_once_cases);
    distance_cases::InputGenerator inputs(distance_seed);
    for (int i = 0; i < random_distances; ++i) {
        const distance_cases::Inputs in = inputs.next();
        // One record for each draw, without the exchanged variants, so random_distances is also
        // the number of lines written here.
        out.distance(in.x1, in.y1, in.x2, in.y2);
    }
}

// Whole dialogue inputs: numbers of every kind mixed with text that stops the
// reading, separated by any white space, with carriage returns anywhere and
// now and then a 0x1A.
class DialogueInputs {
public:
    explicit DialogueInputs(std::uint64_t seed) : numbers_(seed), random_(seed + 1) {}

    std::string next()
    {
        std::string text;
        if (chance(1, 4)) {
            text += separator();
        }
        const std::size_t items = 1 + below(6);
        for (std::size_t i = 0; i < items; ++i) {
            if (i > 0) {
                // One time in ten nothing separates two items, and they run together: "12"
                // followed by "-3" becomes "12-3".
                text += chance(1, 10) ? "" : separator();
            }
            text += item();
        }
        if (chance(1, 3)) {
            text += separator();
        }
        if (chance(1, 4)) {
            for (std::size_t n = 1 + below(3); n > 0; --n) {
                // The size plus one makes the end a possible place too: a text of 5 bytes has
                // places 0 to 5. The size is read again each time round, as the text has grown.
                text.insert(below(text.size() + 1), 1, '\r');
            }
        }
        if (chance(1, 8)) {
            text.insert(below(text.size() + 1), 1, '\x1a');
        }
        return text;
    }

private:
    bool chance(unsigned in, unsigned out_of) { return below(out_of) < in; }
    // Gives 0 to n - 1, so n must not be zero. The callers pass positive constants, array sizes or
    // a text size plus one.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(random_() % n); }

    std::string separator()
    {
        static constexpr const char* spaces[] = {" ", "\t", "\n", "\v", "\f", "\r\n", "  \n"};
        std::string text;
        for (std::size_t n = 1 + below(2); n > 0; --n) {
            text += spaces[below(std::size(spaces))];
        }
        return text;
    }

    std::string fragment()
    {
        static constexpr const char* fragments[] = {
            "-",     "+",   ".",   "-.",   "e",   "E",    "e5",  "1e",    "2e+",      "3E-",
            "x",     ",",   "1,5", "inf",  "nan", "0x1f", "..",  "+-1",   "5.x",      "e-",
            "1.5.2", "--2", "+.",  "7e+x", "-0",  "00",   ".e1", "1e1e1", "\xc3\xa9", "#",
        };
        return fragments[below(std::size(fragments))];
    }

    std::string item()
    {
        // Of ten equally likely draws, four give a number, one a number near a midpoint, one a
        // short plain decimal, two a bare fragment, and two a number with a fragment attached,
        // such as "12" and "e5" making "12e5".
        switch (below(10)) {
        case 0:
        case 1:
        case 2:
        case 3:
            return numbers_.random_text();
        case 4:
            return numbers_.near_midpoint_text();
        case 5:
            // The fraction is not padded: a draw of 7 gives ".7", never ".07".
            return std::to_string(below(2000)) +
                   (chance(1, 2) ? "" : "." + std::to_string(below(100)));
        case 6:
        case 7:
            return fragment();
        default:
            return numbers_.random_text() + fragment();
        }
    }

    extraction_cases::TextGenerator numbers_;
    std::mt19937_64 random_;
};

void write_inputs(VectorWriter& out)
{
    for (const extraction_cases::GrammarCase& c : extraction_cases::grammar_cases()) {
        out.input(c.input);
    }
    for (const extraction_cases::DistinguishingCase& c : extraction_cases::distinguishing_cases) {
        out.input(c.text);
    }
    for (const extraction_cases::LongText& c : extraction_cases::long_texts()) {
        out.input(c.text);
    }
    // One generator serves both loops, the second going on where the first stopped, so changing
    // random_number_texts also changes the near-midpoint texts.
    extraction_cases::TextGenerator texts(text_seed);
    for (int i = 0; i < random_number_texts; ++i) {
        out.input(texts.random_text());
    }
    for (int i = 0; i < near_midpoint_texts; ++i) {
        out.input(texts.near_midpoint_text());
    }
    DialogueInputs dialogues(dialogue_seed);
    for (int i = 0; i < dialogue_inputs; ++i) {
        out.input(dialogues.next());
    }
}

void write_values(VectorWriter& out)
{
    for (const format_cases::FormatCase& c : format_cases::format_cases()) {
        // A NaN row is written with the table's text as it stands; every other row must agree with
        // the reference first.
        if (!std::isnan(c.value) && format_reference::formatted_general(c.value) != c.text) {
            table_disagrees(c.text);
        }
        out.value(c.value, c.text);
    }
    std::mt19937 random(value_seed);
    // Random bit patterns: every magnitude, the subnormals and both signs.
    for (int i = 0; i < random_values;) {
        const double value =
            format_cases::widened(format_cases::from_bits(static_cast<std::uint32_t>(random())));
        // The index advances only here, so a NaN pattern is drawn again and exactly random_values
        // records are written.
        if (!std::isnan(value)) {
            out.value(value, format_reference::formatted_general(value));
            ++i;
        }
    }
    // Exact ties at the sixth digit, all floats: 7-digit integers ending in 5,
    // 8-digit ones below 2^24 ending in 50, and 6-digit integers and a half.
    for (int i = 0; i < tie_values; ++i) {
        double value = 0;
        switch (i % 3) {
        case 0:
            // For example 123456 gives 1234565, halfway between 1.23456e+06 and 1.23457e+06.
            value = static_cast<double>(100'000 + random() % 900'000) * 10 + 5;
            break;
        case 1:
            // The largest draw gives 167771, hence 16777150, still below 2^24 = 16777216. One more
            // would give 16777250, past the range where every integer is a float.
            value = static_cast<double>(100'000 + random() % 67'772) * 100 + 50;
            break;
        default:
            value = static_cast<double>(100'000 + random() % 900'000) + 0.5;
            break;
        }
        // Signs alternate while the three forms rotate, so any six values in a row hold each form
        // once with either sign.
        if (i % 2 == 1) {
            value = -value;
        }
        out.value(value, format_reference::formatted_general(value));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        (void)std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const std::string partial = path + ".partial";
    // Binary mode keeps line ends as a bare newline on every platform; the checker strips only
    // that byte, and a carriage return would stay in the last field.
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr) {
        std::perror(partial.c_str());
        return 1;
    }
    try {
        VectorWriter out(file);
        write_distances(out);
        write_inputs(out);
        write_values(out);
        out.finish();
    } catch (const std::exception& error) {
        (void)std::fprintf(stderr, "point-distance-vectors: %s\n", error.what());
        (void)std::fclose(file);
        return 1;
    }
    // Renamed only once complete, so that an interrupted run leaves no file
    // that looks up to date.
    if (std::fclose(file) != 0 || std::rename(partial.c_str(), path.c_str()) != 0) {
        std::perror(path.c_str());
        return 1;
    }
    return 0;
}
