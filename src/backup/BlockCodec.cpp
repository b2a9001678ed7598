#include "backup/BlockCodec.h"

#include <cstring>
#include <vector>

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

namespace blockcodec {

namespace {

    // Measured on 16 KB blocks of a shop's database and photos: the ISA-L encoder at its level 1 takes a
    // fifth of zlib's level 1 time with smaller output; libdeflate at 6 takes half of zlib's default
    // with output never larger; libdeflate at 12 beats zlib's 9 in size but not always, so the maximum
    // keeps whichever of the two is smaller. Level 0 is stored blocks in both zlib and libdeflate (the
    // ISA-L level 0 compresses, so it cannot stand for "none").
    Encoder automatic(Level level) { return level == Level::Fastest ? Encoder::Isal : Encoder::Libdeflate; }

    int zlibLevel(Level level)
    {
        switch (level) {
        case Level::Fastest:
            return 1;
        case Level::None:
            return 0;
        case Level::Max:
            return 9;
        case Level::Default:
            break;
        }
        return Z_DEFAULT_COMPRESSION;
    }

    int libdeflateLevel(Level level)
    {
        switch (level) {
        case Level::Fastest:
            return 1;
        case Level::None:
            return 0;
        case Level::Max:
            return 12;
        case Level::Default:
            break;
        }
        return 6;
    }

} // namespace

struct Compressor::State {
    Level level;
    Encoder encoder;
    bool ready = false;
    z_stream z {};
    bool zReady = false;
    libdeflate_compressor* deflater = nullptr;
    std::vector<unsigned char> isalLevelBuffer;
    std::vector<char> spare; // the maximum's second try

    ~State()
    {
        if (zReady)
            deflateEnd(&z);
        libdeflate_free_compressor(deflater);
    }

    bool initZlib()
    {
        zReady = deflateInit2(&z, zlibLevel(level), Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        return zReady;
    }

    int withZlib(const char* in, int size, char* out, int room)
    {
        if (deflateReset(&z) != Z_OK)
            return -1;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
        z.avail_in = uInt(size);
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = uInt(room);
        const int result = deflate(&z, Z_FINISH);
        if (result == Z_STREAM_END)
            return room - int(z.avail_out);
        return result == Z_OK || result == Z_BUF_ERROR ? 0 : -1;
    }

    int withLibdeflate(const char* in, int size, char* out, int room)
    {
        // 0 means "does not fit"; libdeflate has no other way to fail on valid arguments.
        return int(libdeflate_zlib_compress(deflater, in, size_t(size), out, size_t(room)));
    }

    int withIsal(const char* in, int size, char* out, int room)
    {
        isal_zstream stream;
        isal_deflate_stateless_init(&stream);
        stream.level = 1;
        stream.level_buf = isalLevelBuffer.data();
        stream.level_buf_size = uint32_t(isalLevelBuffer.size());
        stream.gzip_flag = IGZIP_ZLIB;
        stream.flush = NO_FLUSH;
        stream.end_of_stream = 1;
        stream.next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(in));
        stream.avail_in = uint32_t(size);
        stream.next_out = reinterpret_cast<uint8_t*>(out);
        stream.avail_out = uint32_t(room);
        const int result = isal_deflate_stateless(&stream);
        if (result == COMP_OK)
            return int(stream.total_out);
        return result == STATELESS_OVERFLOW ? 0 : -1;
    }
};

Compressor::Compressor(Level level, Encoder encoder)
    : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.level = level;
    s.encoder = encoder == Encoder::Automatic ? automatic(level) : encoder;
    if (s.encoder == Encoder::Isal && level != Level::Fastest)
        s.encoder = Encoder::Libdeflate; // ISA-L has nothing that stands for the other levels
    switch (s.encoder) {
    case Encoder::Zlib:
        s.ready = s.initZlib();
        break;
    case Encoder::Isal:
        s.isalLevelBuffer.resize(ISAL_DEF_LVL1_DEFAULT);
        s.ready = true;
        break;
    case Encoder::Libdeflate:
    case Encoder::Automatic:
        s.deflater = libdeflate_alloc_compressor(libdeflateLevel(level));
        s.ready = s.deflater != nullptr;
        if (s.ready && level == Level::Max && encoder == Encoder::Automatic) {
            s.ready = s.initZlib();
            s.spare.resize(size_t(65536));
        }
        break;
    }
}

Compressor::~Compressor() = default;

bool Compressor::ready() const { return m_state->ready; }

int Compressor::compress(const char* in, int size, char* out, int room)
{
    State& s = *m_state;
    if (!s.ready)
        return -1;
    switch (s.encoder) {
    case Encoder::Zlib:
        return s.withZlib(in, size, out, room);
    case Encoder::Isal:
        return s.withIsal(in, size, out, room);
    case Encoder::Libdeflate:
    case Encoder::Automatic:
        break;
    }
    const int packed = s.withLibdeflate(in, size, out, room);
    if (!s.zReady)
        return packed;
    // The maximum: zlib's level 9 gets its try too, and the smaller stream is kept.
    if (int(s.spare.size()) < room)
        s.spare.resize(size_t(room));
    const int other = s.withZlib(in, size, s.spare.data(), room);
    if (other < 0)
        return -1;
    if (other > 0 && (packed == 0 || other < packed)) {
        std::memcpy(out, s.spare.data(), size_t(other));
        return other;
    }
    return packed;
}

struct Decompressor::State {
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    ~State() { libdeflate_free_decompressor(inflater); }
};

Decompressor::Decompressor()
    : m_state(std::make_unique<State>())
{
}

Decompressor::~Decompressor() = default;

bool Decompressor::ready() const { return m_state->inflater != nullptr; }

int Decompressor::inflate(const char* in, int size, char* out, int room)
{
    if (!m_state->inflater || size <= 0)
        return -1;
    size_t produced = 0;
    if (libdeflate_zlib_decompress(m_state->inflater, in, size_t(size), out, size_t(room), &produced)
        != LIBDEFLATE_SUCCESS)
        return -1;
    return int(produced);
}

} // namespace blockcodec
