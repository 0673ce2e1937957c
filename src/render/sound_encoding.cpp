// WAV encoding of sound samples with libsndfile, built in memory like the pictures.
#include "render/sound_encoding.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// A growing byte buffer that libsndfile reads, writes and seeks in as in a file: the WAV header is
// written first and filled in at the close, so the writer needs to seek back.
struct MemoryFile {
    // Borrowed from the caller of EncodeWavPcm16; growth may move the bytes, so each access asks
    // data() again.
    std::vector<std::uint8_t>* Bytes;
    sf_count_t Position = 0;
};

MemoryFile& Of(void* context) { return *static_cast<MemoryFile*>(context); }

sf_count_t Length(void* context) { return static_cast<sf_count_t>(Of(context).Bytes->size()); }

// A target before the start returns -1 and leaves Position alone; one past the end is accepted.
// With 100 bytes, SEEK_END and -4 give 96.
sf_count_t Seek(sf_count_t offset, int whence, void* context) {
    MemoryFile& file = Of(context);
    sf_count_t base = whence == SEEK_CUR ? file.Position : whence == SEEK_END ? Length(context) : 0;
    if (base + offset < 0) return -1;
    file.Position = base + offset;
    return file.Position;
}

sf_count_t Read(void* destination, sf_count_t count, void* context) {
    MemoryFile& file = Of(context);
    // After a seek past the end the difference is negative: 10 bytes at position 12 give 0 here,
    // not -2, so nothing is copied.
    sf_count_t available = std::max<sf_count_t>(0, Length(context) - file.Position);
    sf_count_t taken = std::min(count, available);
    if (taken > 0) std::memcpy(destination, file.Bytes->data() + file.Position, static_cast<std::size_t>(taken));
    file.Position += taken;
    return taken;
}

sf_count_t Write(const void* source, sf_count_t count, void* context) {
    MemoryFile& file = Of(context);
    auto end = static_cast<std::size_t>(file.Position + count);
    // Only a write past the end grows the buffer, zeroing any gap a seek left; rewriting bytes 4
    // to 7 of 100 keeps the size.
    if (end > file.Bytes->size()) file.Bytes->resize(end, 0);
    std::memcpy(file.Bytes->data() + file.Position, source, static_cast<std::size_t>(count));
    file.Position += count;
    return count;
}

sf_count_t Tell(void* context) { return Of(context).Position; }

}  // namespace

std::string EncodeWavPcm16(std::span<const std::int16_t> samples, int rateHz, std::vector<std::uint8_t>& wav) {
    wav.clear();
    // Must outlive the sf_close below, which still writes through it.
    MemoryFile file{&wav};
    SF_VIRTUAL_IO io{&Length, &Seek, &Read, &Write, &Tell};
    SF_INFO info{};
    info.samplerate = rateHz;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* sound = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (sound == nullptr) return std::string("cannot encode the WAV: ") + sf_strerror(nullptr);
    sf_count_t wrote = sf_write_short(sound, samples.data(), static_cast<sf_count_t>(samples.size()));
    std::string error;
    // The message is copied before the close, while the handle it is asked from still exists.
    if (wrote != static_cast<sf_count_t>(samples.size()))
        error = std::string("cannot encode the WAV: ") + sf_strerror(sound);
    // Closing also frees the handle, so it runs after a short write too; the earlier error is
    // kept.
    if (sf_close(sound) != 0 && error.empty()) error = "cannot encode the WAV: libsndfile could not finish it";
    if (!error.empty()) wav.clear();
    return error;
}
