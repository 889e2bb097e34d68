#pragma once
// Finds the MP3 frames (MPEG-1, MPEG-2 and MPEG-2.5 layer III) of a stream
// joined at any byte, as every listener of a live stream joins it, and
// hands them on one whole frame at a time. A frame's header alone proves
// little: eleven set bits and a few valid fields turn up inside the audio
// data of almost every frame. So the search trusts a header only when the
// next two frames' headers follow it where its length says and agree with
// it (version, sample rate, mono or not); after that a frame is handed on
// only once the header after it is where it should be, so a frame cut
// short (the source switched, bytes lost) is never decoded.
//
// Before the stream is in step (three frames in a row) a header that does
// not follow sends the search on from the next byte; once in step it ends
// the stream (lostStep). A stream that is no MP3 (an Ogg mount, a page of
// text) gives no frames: past 16 KB searched without coming in step,
// noFrames() is true. Frames the decoder refused count as searched, so a
// stream of well-spaced headers around data no decoder takes ends too.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Mp3FrameSync {
public:
    static constexpr size_t kMostBytesSearched = 16 * 1024;

    // The fields of a layer III header that a frame's length and the
    // stream's agreement need.
    struct Header {
        int version = 0;    // the two version bits: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
        int rateIndex = 0;  // of the version's three rates
        bool mono = false;
        int rate = 0;       // samples per second
        size_t length = 0;  // the frame's bytes, its header included
        bool agreesWith(const Header& other) const {
            return version == other.version && rateIndex == other.rateIndex && mono == other.mono;
        }
    };
    // The header at `bytes` (four of them), or false: not a layer III
    // header (free format, which gives no length, included).
    static bool readHeader(const uint8_t* bytes, Header& header);

    struct Frame {
        const uint8_t* data = nullptr;  // valid until the next take()
        size_t size = 0;
        bool firstOfStep = false;  // the first frame since the search found the stream
    };

    void take(const uint8_t* data, size_t size);
    // The next whole frame, or false when more bytes are needed, the stream
    // lost its step or no frames were found.
    bool next(Frame& frame);
    // At the end of the stream: the last frame, which no header follows,
    // if the stream is locked and all of its bytes came.
    bool last(Frame& frame);
    // Searches afresh from the byte after the frame just handed on (the
    // decoder refused it before the stream was in step: the search had
    // found a false one). Its bytes count as searched.
    void searchAgain();

    bool inStep() const { return _framesInRow >= kFramesInStep; }
    bool lostStep() const { return _lostStep; }
    bool noFrames() const { return _searched > kMostBytesSearched; }

private:
    static constexpr int kFramesInStep = 3;
    static constexpr int kHeadersTrusted = 3;

    size_t available() const { return _bytes.size() - _at; }
    // Whether `count` headers follow each other from `at`, agreeing with
    // `first` (read there); `complete` false when the bytes ran out first.
    bool headersFollow(size_t at, const Header& first, int count, bool& complete) const;
    void skipByte();

    std::vector<uint8_t> _bytes;
    size_t _at = 0;  // the first byte not handed on or skipped
    bool _locked = false;
    Header _stream;  // what the headers agree on while locked
    int _framesInRow = 0;
    bool _lostStep = false;
    size_t _searched = 0;  // bytes skipped or refused since the stream was last in step
    size_t _handedOn = 0;  // the length of the frame handed on last
};

}  // namespace engine
