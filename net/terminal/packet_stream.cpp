#include "net/terminal/packet_stream.h"

#include "net/terminal/packet.h"

namespace vek::int_network {

void PacketStream::append(std::string_view bytes) {
    // Consumed bytes go before new ones come, so the buffer stays no larger
    // than one packet and one read.
    if (_start > 0) {
        _bytes.erase(0, _start);
        _start = 0;
    }
    _bytes.append(bytes);
}

PacketStream::Next PacketStream::next(std::string& packet) {
    const std::string_view held = std::string_view(_bytes).substr(_start);
    if (held.size() < 4)
        return Next::NeedMore;
    const uint32_t size = packetSizeField(held);
    if (size < kMinPacketSize || size > kMaxPacketSize)
        return Next::Broken;
    if (held.size() < size)
        return Next::NeedMore;
    packet.assign(held.substr(0, size));
    _start += size;
    return Next::Packet;
}

}  // namespace vek::int_network
