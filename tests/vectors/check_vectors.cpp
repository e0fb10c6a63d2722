// SPDX-License-Identifier: MIT
// Checks this build's distance, extraction and "%.6g" output against a
// reference vector file (see vector_file.h), bit for bit and byte for byte.
// Needs nothing beyond the program's own libraries, so that it runs on every
// build, under an emulator too.
// Usage: point-distance-check-vectors VECTORS SCRATCH
// Standard error is sent to the file SCRATCH, where the range-error reports
// of each distance are read back.
#include "vector_file.h"

#include "platform/number_format.h"
#include "platform/text_stream.h"
#include "point_distance.h"
#include "stream_fixtures.h"

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

using vector_file::State;

// ---------------------------------------------------------------------------
// Standard error, sent to a file and read back case by case.

#ifdef _WIN32
int open_for_writing(const char* path)
{
    return _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int open_for_reading(const char* path) { return _open(path, _O_RDONLY | _O_BINARY); }
// The program writes to the process's standard error handle: it follows descriptor 2.
int replace_descriptor(int from, int to)
{
    if (_dup2(from, to) != 0) {
        return -1;
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(to));
    return SetStdHandle(STD_ERROR_HANDLE, handle) != FALSE ? 0 : -1;
}
int close_descriptor(int descriptor) { return _close(descriptor); }
int read_descriptor(int descriptor, char* buffer, unsigned size)
{
    // The C runtime remembers reaching the end of a file and reads nothing more;
    // a seek to where the descriptor stands makes it read what was added since.
    (void)_lseek(descriptor, 0, SEEK_CUR);
    return _read(descriptor, buffer, size);
}
#else
int open_for_writing(const char* path) { return open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644); }
int open_for_reading(const char* path) { return open(path, O_RDONLY); }
int replace_descriptor(int from, int to) { return dup2(from, to); }
int close_descriptor(int descriptor) { return close(descriptor); }
int read_descriptor(int descriptor, char* buffer, unsigned size)
{
    return static_cast<int>(read(descriptor, buffer, size));
}
#endif

class StandardErrorWatch {
public:
    // Must come before anything is written to standard error.
    explicit StandardErrorWatch(const std::string& path)
    {
        const int writer = open_for_writing(path.c_str());
        if (writer < 0 || replace_descriptor(writer, 2) < 0) {
            return;
        }
        (void)close_descriptor(writer);
        reader_ = open_for_reading(path.c_str());
    }
    StandardErrorWatch(const StandardErrorWatch&) = delete;
    StandardErrorWatch& operator=(const StandardErrorWatch&) = delete;
    ~StandardErrorWatch()
    {
        if (reader_ >= 0) {
            (void)close_descriptor(reader_);
        }
    }

    [[nodiscard]] bool ready() const { return reader_ >= 0; }

    // What has been written to standard error since the last call.
    std::string added()
    {
        std::string text;
        char buffer[512];
        int count = 0;
        while ((count = read_descriptor(reader_, buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        }
        return text;
    }

private:
    int reader_ = -1;
};

// The vector file, read with the C library's streams: the C++ streams are
// for a C library that libstdc++ was built for (the musl build has none).
class File {
public:
    explicit File(const char* path) : stream(std::fopen(path, "rb")) {}
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File()
    {
        if (stream != nullptr) {
            (void)std::fclose(stream);
        }
    }

    std::FILE* const stream;
};

// The next line, without its line end; false at the end of the file.
bool read_line(std::FILE* stream, std::string& line)
{
    line.clear();
    int byte = 0;
    while ((byte = std::getc(stream)) != EOF && byte != '\n') {
        line.push_back(static_cast<char>(byte));
    }
    return byte != EOF || !line.empty();
}

// ---------------------------------------------------------------------------
// Describing values and texts in messages.

std::string describe(float value)
{
    char text[64];
    (void)std::snprintf(text, sizeof text, "%.9g [%08lx]", static_cast<double>(value),
                        static_cast<unsigned long>(vector_file::bits_of(value)));
    return text;
}

std::string printable(std::string_view bytes)
{
    std::string text;
    for (const char c : bytes.substr(0, 120)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            text += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7f) {
            text += c;
        } else {
            char escape[8];
            (void)std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            text += escape;
        }
    }
    return bytes.size() > 120 ? text + "... (" + std::to_string(bytes.size()) + " bytes)" : text;
}

// ---------------------------------------------------------------------------
// The checks, one per kind of record.

constexpr int shown_per_kind = 10;

struct Tally {
    const char* kind;
    long checked = 0;
    long mismatches = 0;

    // Counts a mismatch; true while it is one of the first few, to be shown.
    bool mismatch()
    {
        ++mismatches;
        return mismatches <= shown_per_kind;
    }
};

std::vector<std::string_view> fields_of(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t blank = line.find(' ', start);
        fields.push_back(line.substr(start, blank - start));
        if (blank == std::string_view::npos) {
            return fields;
        }
        start = blank + 1;
    }
}

std::optional<float> float_field(std::string_view field)
{
    const auto bits = vector_file::parse_hex(field, 8);
    if (!bits) {
        return std::nullopt;
    }
    return vector_file::float_from_bits(static_cast<std::uint32_t>(*bits));
}

bool same_distance(float a, float b)
{
    // A NaN's sign and payload carry no meaning.
    return std::isnan(a) ? std::isnan(b) : vector_file::bits_of(a) == vector_file::bits_of(b);
}

std::string repeated_report(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += vector_file::range_error_report;
    }
    return text;
}

// d X1 Y1 X2 Y2 DISTANCE REPORTS; false if malformed.
bool check_distance(const std::vector<std::string_view>& fields, long line,
                    StandardErrorWatch& standard_error, Tally& tally)
{
    if (fields.size() != 7 || fields[6].size() != 1 || fields[6][0] < '0' || fields[6][0] > '2') {
        return false;
    }
    float in[5] = {};
    for (std::size_t i = 0; i < 5; ++i) {
        const auto value = float_field(fields[i + 1]);
        if (!value) {
            return false;
        }
        in[i] = *value;
    }
    const int reports = fields[6][0] - '0';

    errno = 0;
    const float distance = point_distance(in[0], in[1], in[2], in[3]);
    const int error_number = errno;
    const std::string written = standard_error.added();
    ++tally.checked;

    const bool same = same_distance(distance, in[4]);
    const bool reported = written == repeated_report(reports);
    const bool error_set = error_number == (reports > 0 ? ERANGE : 0);
    if ((!same || !reported || !error_set) && tally.mismatch()) {
        std::printf("line %ld: distance (%s, %s) - (%s, %s):", line, describe(in[0]).c_str(),
                    describe(in[1]).c_str(), describe(in[2]).c_str(), describe(in[3]).c_str());
        if (!same) {
            std::printf(" gives %s, expected %s;", describe(distance).c_str(),
                        describe(in[4]).c_str());
        }
        if (!reported) {
            std::printf(" wrote \"%s\" to standard error, expected %d range-error report(s);",
                        printable(written).c_str(), reports);
        }
        if (!error_set) {
            std::printf(" errno %d, expected %d;", error_number, reports > 0 ? ERANGE : 0);
        }
        std::printf("\n");
    }
    return true;
}

struct ExpectedStep {
    float stored;
    State state;
};

// x S1 S2 S3 S4 INPUT; false if malformed.
bool check_input(const std::vector<std::string_view>& fields, long line, Tally& tally)
{
    constexpr std::size_t steps = vector_file::extractions_per_input;
    if (fields.size() != steps + 2) {
        return false;
    }
    ExpectedStep expected[steps] = {};
    for (std::size_t i = 0; i < steps; ++i) {
        const std::string_view field = fields[i + 1];
        if (field.size() != 10 || field[8] != ':') {
            return false;
        }
        const auto stored = float_field(field.substr(0, 8));
        const auto state = vector_file::parse_state(field[9]);
        if (!stored || !state) {
            return false;
        }
        expected[i] = {*stored, *state};
    }
    const auto input = vector_file::hex_to_bytes(fields[steps + 1]);
    if (!input) {
        return false;
    }

    // Whole, and in small chunks that end inside numbers, at CRs and at 0x1A.
    const std::size_t small_chunk = 1 + static_cast<std::size_t>(line % 7);
    for (const std::size_t chunk : {stream_fixtures::whole, small_chunk}) {
        stream_fixtures::StringSink sink;
        stream_fixtures::StringSource source(*input, chunk);
        platform::OutputStream out(sink, platform::OutputStream::Buffering::gathered);
        platform::InputStream in(source, &out);
        ++tally.checked;
        for (std::size_t i = 0; i < steps; ++i) {
            float value = vector_file::float_from_bits(vector_file::untouched_bits);
            in >> value;
            const State state = vector_file::state_of(in.failed(), in.at_end());
            if (vector_file::bits_of(value) != vector_file::bits_of(expected[i].stored) ||
                state != expected[i].state) {
                if (tally.mismatch()) {
                    std::printf(
                        "line %ld: input \"%s\"%s, extraction %zu: stored %s (%s), "
                        "expected %s (%s)\n",
                        line, printable(*input).c_str(),
                        chunk == small_chunk ? (" in chunks of " + std::to_string(chunk)).c_str()
                                             : "",
                        i + 1, describe(value).c_str(), vector_file::name(state),
                        describe(expected[i].stored).c_str(), vector_file::name(expected[i].state));
                }
                break;
            }
        }
    }
    return true;
}

// f VALUE TEXT; false if malformed.
bool check_value(const std::vector<std::string_view>& fields, long line, Tally& tally)
{
    if (fields.size() != 3 || fields[2].empty()) {
        return false;
    }
    const auto bits = vector_file::parse_hex(fields[1], 16);
    if (!bits) {
        return false;
    }
    const double value = vector_file::double_from_bits(*bits);
    const std::string_view expected = fields[2];

    platform::FormattedNumber formatted{};
    platform::format_general(value, formatted);
    stream_fixtures::StringSink sink;
    {
        platform::OutputStream out(sink, platform::OutputStream::Buffering::gathered);
        out << value;
    }
    ++tally.checked;
    if ((expected != formatted.data() || expected != sink.text) && tally.mismatch()) {
        std::printf("line %ld: value %.17g [%016llx]: formatted \"%s\", streamed \"%s\", "
                    "expected \"%s\"\n",
                    line, value, static_cast<unsigned long long>(*bits), formatted.data(),
                    printable(sink.text).c_str(), std::string(expected).c_str());
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::printf("usage: %s VECTORS SCRATCH\n", argv[0]);
        return 2;
    }
    StandardErrorWatch standard_error(argv[2]);
    if (!standard_error.ready()) {
        std::printf("cannot send standard error to %s\n", argv[2]);
        return 1;
    }
    // Written by the target reference-vectors of a build with the MPFR references.
    const File file(argv[1]);
    if (file.stream == nullptr) {
        std::printf("cannot read %s: build the target reference-vectors of the native build "
                    "first\n",
                    argv[1]);
        return 1;
    }
    std::string line_text;
    if (!read_line(file.stream, line_text) || line_text != vector_file::header) {
        std::printf("%s is not a vector file of this version\n", argv[1]);
        return 1;
    }

    Tally distances{"distances"};
    Tally inputs{"inputs (each whole and in chunks)"};
    Tally values{"formatted values"};
    long line = 1;
    bool ended = false;
    while (read_line(file.stream, line_text)) {
        ++line;
        const std::vector<std::string_view> fields = fields_of(line_text);
        bool well_formed = !ended;
        if (!well_formed) {
            // Nothing may follow the end record.
        } else if (fields[0] == "d") {
            well_formed = check_distance(fields, line, standard_error, distances);
        } else if (fields[0] == "x") {
            well_formed = check_input(fields, line, inputs);
        } else if (fields[0] == "f") {
            well_formed = check_value(fields, line, values);
        } else if (fields[0] == "end" && fields.size() == 4) {
            ended = true;
            well_formed = fields[1] == std::to_string(distances.checked) &&
                          fields[2] == std::to_string(inputs.checked / 2) &&
                          fields[3] == std::to_string(values.checked);
        } else {
            well_formed = false;
        }
        if (!well_formed) {
            std::printf("%s, line %ld: not a valid record: \"%s\"\n", argv[1], line,
                        printable(line_text).c_str());
            return 1;
        }
    }
    if (!ended) {
        std::printf("%s ends before its end record: cut short?\n", argv[1]);
        return 1;
    }

    bool all_match = true;
    for (const Tally* tally : {&distances, &inputs, &values}) {
        std::printf("%s: %ld checked, %ld mismatches\n", tally->kind, tally->checked,
                    tally->mismatches);
        all_match = all_match && tally->mismatches == 0;
    }
    return all_match ? 0 : 1;
}
