#pragma once
// An SL500 byte channel in memory: the reader's requests are collected; the
// answer queued for a request arrives once the request's first bytes are
// written (stale bytes are there at once); nothing left reads as a time-out.
#include <cstdint>
#include <deque>
#include <vector>

#include "devices/rfid/sl500_reader.h"

namespace devices::testing {

struct MemoryChannel {
    std::vector<uint8_t> sent;
    std::deque<uint8_t> replies;
    std::vector<uint8_t> answer;
    bool failWrites = false;
    bool failReads = false;

    Sl500Port port() {
        return Sl500Port{this,
                         [](void* c, const uint8_t* bytes, size_t count, size_t* written) {
                             auto* self = static_cast<MemoryChannel*>(c);
                             if (self->failWrites)
                                 return false;
                             self->sent.insert(self->sent.end(), bytes, bytes + count);
                             self->replies.insert(self->replies.end(), self->answer.begin(), self->answer.end());
                             self->answer.clear();
                             *written = count;
                             return true;
                         },
                         [](void* c, uint8_t* buffer, size_t count, size_t* received, int32_t) {
                             auto* self = static_cast<MemoryChannel*>(c);
                             if (self->failReads)
                                 return false;
                             size_t n = 0;
                             while (n < count && !self->replies.empty()) {
                                 buffer[n++] = self->replies.front();
                                 self->replies.pop_front();
                             }
                             *received = n;
                             return true;
                         }};
    }

    void queue(const std::vector<uint8_t>& bytes) { answer.insert(answer.end(), bytes.begin(), bytes.end()); }
    void stale(const std::vector<uint8_t>& bytes) { replies.insert(replies.end(), bytes.begin(), bytes.end()); }
};

}  // namespace devices::testing
