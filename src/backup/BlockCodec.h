#pragma once

#include <memory>

// One archive block at a time: compressing up to 16384 bytes into one complete zlib stream, and
// inflating such a stream again. Any reader of standard zlib streams reads what these write, and
// these read what any zlib writer wrote; only the speed differs from zlib's own deflate and inflate.
//
// An object keeps the state of one encoder or decoder and is used by one thread at a time.
namespace blockcodec {

// The archive's levels, each kept to its meaning.
enum class Level {
    Fastest, // fast and within a few per cent of zlib's level 1
    None, // stored blocks only
    Default, // at least as small as zlib's default level
    Max, // never larger than zlib's level 9
};

// The library behind a compressor. Automatic takes the fastest one that keeps the level's meaning.
enum class Encoder { Automatic, Zlib, Libdeflate, Isal };

class Compressor {
public:
    explicit Compressor(Level level, Encoder encoder = Encoder::Automatic);
    ~Compressor();
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    // False when the encoder could not be set up (memory).
    bool ready() const;
    // Compresses `size` bytes into at most `room` bytes of `out`: the stream's length, 0 when the
    // stream would not fit, -1 when the encoder failed.
    int compress(const char* in, int size, char* out, int room);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

class Decompressor {
public:
    Decompressor();
    ~Decompressor();
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    bool ready() const;
    // Inflates one complete zlib stream (anything after its end is ignored) into at most `room`
    // bytes: how many it produced, or -1 when it is damaged, incomplete or larger than `room`.
    int inflate(const char* in, int size, char* out, int room);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace blockcodec
