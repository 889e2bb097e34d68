// Feeds arbitrary bytes to a connection's stream framing and opens every
// packet it frames, as a receiving session does. Nothing may crash or read
// outside the chunk; a packet that opens must keep its payload when sealed
// again with its own kind and id, and then open to the same payload.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/terminal/packet.h"
#include "net/terminal/packet_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte cuts the rest into reads of that many bytes (0: one read).
    const size_t step = data[0] == 0 ? size : data[0];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    vek::int_network::PacketStream stream;
    std::string packet;
    for (size_t at = 0; at < bytes.size(); at += step) {
        stream.append(std::string_view(bytes).substr(at, step));
        for (;;) {
            const auto next = stream.next(packet);
            if (next == vek::int_network::PacketStream::Next::Broken)
                return 0;
            if (next == vek::int_network::PacketStream::Next::NeedMore)
                break;
            uint8_t kind = 0;
            uint32_t id = 0;
            if (vek::int_network::openPacket(packet, kind, id) != vek::int_network::kPacketOpened)
                continue;
            const std::string payload(vek::int_network::packetPayload(packet));
            std::string again = vek::int_network::makePacketBytes(payload, kind);
            uint32_t sameId = id;
            vek::int_network::sealPacketBytes(again, kind, sameId);
            uint8_t kindAgain = 0;
            uint32_t idAgain = 0;
            if (vek::int_network::openPacket(again, kindAgain, idAgain) != vek::int_network::kPacketOpened ||
                kindAgain != kind || (id != 0 && idAgain != id) || vek::int_network::packetPayload(again) != payload)
                std::abort();
        }
    }
    return 0;
}
