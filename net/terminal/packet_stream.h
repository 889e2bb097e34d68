#pragma once
// TCP keeps no message boundaries: a packet may arrive split over several
// reads, and several packets in one. Each connection keeps one PacketStream
// that collects what was read and hands out one whole packet at a time,
// found by its plain size field. A size field below the smallest packet or
// above kMaxPacketSize cannot be framed again: the stream is broken and the
// connection must end.
#include <string>
#include <string_view>

namespace vek::int_network {

class PacketStream {
public:
    enum class Next { NeedMore, Packet, Broken };

    void append(std::string_view bytes);
    // Moves the next whole packet (still sealed) into `packet`.
    Next next(std::string& packet);
    // A read's bytes: appends them and hands every whole packet now held to
    // onPacket(std::string&). False when the stream broke.
    template <class OnPacket>
    bool feed(std::string_view bytes, OnPacket&& onPacket) {
        append(bytes);
        std::string packet;
        for (;;) {
            const Next result = next(packet);
            if (result == Next::NeedMore)
                return true;
            if (result == Next::Broken)
                return false;
            onPacket(packet);
        }
    }
    // Bytes held that do not form a whole packet yet.
    size_t buffered() const { return _bytes.size() - _start; }

private:
    std::string _bytes;
    size_t _start = 0;  // where the next packet begins in _bytes
};

}  // namespace vek::int_network
