/*
 * Checks how PacketStream cuts a received run of bytes back into packets. The tests append sealed
 * packets in pieces and take packets out with next() until it answers something else, which tells
 * a stream that waits for more from one that is broken. Nothing is opened here: packets are
 * compared still sealed.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "net/terminal/packet.h"
#include "net/terminal/packet_stream.h"

namespace vek::int_network {
namespace {

std::string sealedPacket(const std::string& payload) {
    std::string packet = makePacketBytes(payload, 1);
    uint32_t id = 0;
    sealPacketBytes(packet, 1, id);
    return packet;
}

// Takes out all packets that are complete and leaves in `last` the answer that ended the loop, so
// the caller can tell NeedMore from Broken.
std::vector<std::string> drain(PacketStream& stream, PacketStream::Next& last) {
    std::vector<std::string> packets;
    std::string packet;
    while ((last = stream.next(packet)) == PacketStream::Next::Packet)
        packets.push_back(packet);
    return packets;
}

TEST(PacketStream, FramesSplitAndJoinedPackets) {
    const std::string a = sealedPacket("first"), b = sealedPacket(std::string(300, 'b')), c = sealedPacket("");
    const std::string wire = a + b + c;
    // Every way of cutting the wire in two gives the same three packets.
    for (size_t cut = 0; cut <= wire.size(); ++cut) {
        PacketStream stream;
        PacketStream::Next last;
        stream.append(wire.substr(0, cut));
        std::vector<std::string> packets = drain(stream, last);
        ASSERT_EQ(last, PacketStream::Next::NeedMore);
        stream.append(wire.substr(cut));
        for (std::string& packet : drain(stream, last))
            packets.push_back(packet);
        ASSERT_EQ(last, PacketStream::Next::NeedMore);
        ASSERT_EQ(packets, (std::vector<std::string>{a, b, c})) << "cut at " << cut;
        EXPECT_EQ(stream.buffered(), 0u);
    }
}

TEST(PacketStream, ASizeOutsideThePacketLimitsBreaksTheStream) {
    // 12 is one below the smallest packet. Only the four size bytes are appended, so the stream
    // must break on them alone and not wait for a body.
    for (uint32_t size : {0u, 12u, uint32_t(kMaxPacketSize + 1), 0xFFFFFFFFu}) {
        PacketStream stream;
        std::string bytes(4, '\0');
        std::memcpy(bytes.data(), &size, 4);
        stream.append(bytes);
        std::string packet;
        EXPECT_EQ(stream.next(packet), PacketStream::Next::Broken) << size;
    }
    PacketStream stream;
    stream.append(sealedPacket(std::string(kMaxPacketSize - kMinPacketSize, 'x')));
    std::string packet;
    EXPECT_EQ(stream.next(packet), PacketStream::Next::Packet) << "the largest packet still frames";
}

}  // namespace
}  // namespace vek::int_network
