// SPDX-License-Identifier: MIT
// In-memory byte sources and sinks for the text stream tests.
#pragma once

#include "platform/text_stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace stream_fixtures {

// Keeps everything written, and each write() on its own.
class StringSink : public platform::ByteSink {
public:
    void write(const char* data, std::size_t size) override
    {
        text.append(data, size);
        writes.emplace_back(data, size);
    }

    std::string text;
    std::vector<std::string> writes;
};

constexpr std::size_t whole = std::numeric_limits<std::size_t>::max();

// Hands out a sequence of pieces, each repeated a number of times, without
// ever holding the whole input: a piece of 1000 zeros repeated 10^4 times is
// ten million bytes of input. Each read() hands out at most `chunk` bytes.
class PieceSource : public platform::ByteSource {
public:
    struct Piece {
        std::string text;
        std::uint64_t repeat = 1;
    };

    explicit PieceSource(std::vector<Piece> pieces, std::size_t chunk = whole,
                         const StringSink* watched = nullptr)
        : pieces_(std::move(pieces)), chunk_(chunk), watched_(watched)
    {
    }

    std::size_t read(char* buffer, std::size_t size) override
    {
        if (watched_ != nullptr && !sink_at_first_read_) {
            sink_at_first_read_ = watched_->text;
        }
        ++read_calls_;
        const std::size_t wanted = std::min(size, chunk_);
        std::size_t given = 0;
        while (given < wanted && piece_ < pieces_.size()) {
            const Piece& piece = pieces_[piece_];
            const std::size_t n = std::min(wanted - given, piece.text.size() - offset_);
            std::copy_n(piece.text.data() + offset_, n, buffer + given);
            given += n;
            offset_ += n;
            if (offset_ == piece.text.size()) {
                offset_ = 0;
                if (++repeated_ >= piece.repeat) {
                    repeated_ = 0;
                    ++piece_;
                }
            }
        }
        handed_out_ += given;
        return given;
    }

    // Bytes handed to the stream so far.
    [[nodiscard]] std::uint64_t handed_out() const { return handed_out_; }
    [[nodiscard]] std::size_t read_calls() const { return read_calls_; }
    // What the watched sink held when read() was first called, if it was.
    [[nodiscard]] const std::optional<std::string>& sink_at_first_read() const
    {
        return sink_at_first_read_;
    }

private:
    std::vector<Piece> pieces_;
    std::size_t chunk_;
    const StringSink* watched_;
    std::size_t piece_ = 0;
    std::size_t offset_ = 0;
    std::uint64_t repeated_ = 0;
    std::uint64_t handed_out_ = 0;
    std::size_t read_calls_ = 0;
    std::optional<std::string> sink_at_first_read_;
};

// One string, handed out in chunks of at most `chunk` bytes.
class StringSource : public PieceSource {
public:
    explicit StringSource(std::string text, std::size_t chunk = whole,
                          const StringSink* watched = nullptr)
        : PieceSource(text.empty() ? std::vector<Piece>{} : std::vector<Piece>{{std::move(text)}},
                      chunk, watched)
    {
    }
};

} // namespace stream_fixtures
