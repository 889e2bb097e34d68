#pragma once
// The rate conversion of a decoded sound: libsoxr's high-quality resampler
// (opened at the first conversion, soxr_library.h), 16-bit interleaved
// frames in and out. Its filter follows the lower of the
// two rates, so that a file of a higher rate than the device's loses its top
// octave rather than folding it back down into the band that is heard.
// The conversion carries its state from block to block: a file converted in
// pieces comes out as it would whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct soxr;

namespace engine {

class RateConverter {
public:
    RateConverter(int inputRate, int outputRate, int channels);
    ~RateConverter();
    RateConverter(const RateConverter&) = delete;
    RateConverter& operator=(const RateConverter&) = delete;

    // Empty when the converter was made; else the reason (the library's own,
    // or that it could not be loaded).
    const std::string& error() const { return _error; }

    // Appends what `count` frames make at the output rate.
    void convert(const int16_t* frames, size_t count, std::vector<int16_t>& out);
    // Appends the frames still held in the filter; the end of the input.
    void finish(std::vector<int16_t>& out);

private:
    void run(const int16_t* frames, size_t count, std::vector<int16_t>& out);

    soxr* _soxr = nullptr;
    double _ratio = 1.0;
    size_t _channels = 1;
    std::string _error;
};

}  // namespace engine
