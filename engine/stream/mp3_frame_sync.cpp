/*
 * Cuts a byte stream into MP3 frames. Bytes gather in one buffer through take, and next hands out
 * frames from the read position _at, trusting a header only when others that agree with it follow
 * at the computed distances. Frames point into that buffer, so each must be used before the next
 * take, which may move the bytes. At the stream's end, last hands out the frame that has no
 * successor.
 */
#include "engine/stream/mp3_frame_sync.h"

namespace engine {
namespace {

// Layer III bit rates in kbit/s by index (0: free format, 15: invalid).
constexpr int kMpeg1Bitrates[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr int kMpeg2Bitrates[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
constexpr int kMpeg1Rates[3] = {44100, 48000, 32000};
constexpr int kVersionMpeg1 = 3;
constexpr int kVersionMpeg2 = 2;
constexpr int kVersionReserved = 1;
constexpr int kLayerThree = 1;
constexpr int kMonoMode = 3;
constexpr int kReservedEmphasis = 2;
// The bytes handed on or skipped are dropped from the buffer's front once
// this many have gathered.
constexpr size_t kCompactAt = 8192;

}  // namespace

// Reads four bytes, which the caller must have, and leaves the header untouched on failure. FF FB
// 90 00 is MPEG-1 at 128 kbit/s and 44100 Hz without padding: 144 * 128 * 1000 / 44100 gives a
// length of 417.
bool Mp3FrameSync::readHeader(const uint8_t* bytes, Header& header) {
    if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0)
        return false;
    const int version = (bytes[1] >> 3) & 3;
    const int layer = (bytes[1] >> 1) & 3;
    const int bitrateIndex = bytes[2] >> 4;
    const int rateIndex = (bytes[2] >> 2) & 3;
    if (version == kVersionReserved || layer != kLayerThree || bitrateIndex == 0 || bitrateIndex == 15 ||
        rateIndex == 3 || (bytes[3] & 3) == kReservedEmphasis)
        return false;
    const bool mpeg1 = version == kVersionMpeg1;
    // MPEG-2 halves the MPEG-1 rate and MPEG-2.5 quarters it: 44100, 22050, 11025.
    const int shift = mpeg1 ? 0 : version == kVersionMpeg2 ? 1 : 2;
    header.version = version;
    header.rateIndex = rateIndex;
    header.mono = (bytes[3] >> 6) == kMonoMode;
    header.rate = kMpeg1Rates[rateIndex] >> shift;
    const int kbits = (mpeg1 ? kMpeg1Bitrates : kMpeg2Bitrates)[bitrateIndex];
    const size_t padding = (bytes[2] >> 1) & 1;
    header.length = size_t(mpeg1 ? 144 : 72) * size_t(kbits) * 1000 / size_t(header.rate) + padding;
    return true;
}

void Mp3FrameSync::take(const uint8_t* data, size_t size) {
    // Erasing the front shifts all that remains, so it waits until enough bytes have gathered
    // instead of happening at each read.
    if (_at >= kCompactAt) {
        _bytes.erase(_bytes.begin(), _bytes.begin() + std::ptrdiff_t(_at));
        _at = 0;
    }
    _bytes.insert(_bytes.end(), data, data + size);
}

// The count includes the first header, so 2 checks one successor. When complete is false the
// answer is still open: a 417-byte frame at 0 needs 421 bytes buffered before its successor can be
// read.
bool Mp3FrameSync::headersFollow(size_t at, const Header& first, int count, bool& complete) const {
    complete = true;
    Header header = first;
    for (int i = 1; i < count; ++i) {
        at += header.length;
        if (at + 4 > _bytes.size()) {
            complete = false;
            return false;
        }
        if (!readHeader(_bytes.data() + at, header) || !header.agreesWith(first))
            return false;
    }
    return true;
}

// Giving up the lock means the next candidate must again be confirmed by kHeadersTrusted headers.
void Mp3FrameSync::skipByte() {
    ++_at;
    ++_searched;
    _locked = false;
    _framesInRow = 0;
}

bool Mp3FrameSync::next(Frame& frame) {
    while (!_lostStep && !noFrames() && available() >= 4) {
        Header header;
        // A locked search's next header was checked when the frame before
        // it was handed on; it is read again for its length.
        if (!readHeader(_bytes.data() + _at, header) || (_locked && !header.agreesWith(_stream))) {
            skipByte();
            continue;
        }
        bool complete = false;
        const bool follows = headersFollow(_at, header, _locked ? 2 : kHeadersTrusted, complete);
        // The position stays put, so the same frame is tried again once more bytes have been
        // taken.
        if (!complete)
            return false;
        if (!follows) {
            // A break while in step is not searched past: _lostStep stops this loop and makes last
            // refuse too.
            if (inStep()) {
                _lostStep = true;
                return false;
            }
            skipByte();
            continue;
        }
        // Set before _locked changes, so it marks only the first frame after a search.
        frame.firstOfStep = !_locked;
        if (!_locked)
            _stream = header;
        _locked = true;
        frame.data = _bytes.data() + _at;
        frame.size = header.length;
        _handedOn = header.length;
        _at += header.length;
        if (++_framesInRow >= kFramesInStep)
            _searched = 0;
        return true;
    }
    return false;
}

// The final frame has no following header, so next keeps waiting on it. It is accepted here if it
// is whole and agrees with the stream; giving up the lock then makes a second call return false.
bool Mp3FrameSync::last(Frame& frame) {
    Header header;
    if (!_locked || _lostStep || available() < 4 || !readHeader(_bytes.data() + _at, header) ||
        !header.agreesWith(_stream) || available() < header.length)
        return false;
    frame.data = _bytes.data() + _at;
    frame.size = header.length;
    frame.firstOfStep = false;
    _at += header.length;
    _locked = false;
    _framesInRow = 0;
    return true;
}

// The read position is already past the frame handed on, so the search resumes behind it and that
// frame's bytes count as searched.
void Mp3FrameSync::searchAgain() {
    _searched += _handedOn;
    _locked = false;
    _framesInRow = 0;
}

}  // namespace engine
