/*
 * Plays the game board's side of the USB link in memory, so that a real board object can run
 * against it without hardware. A link from makeLink() forwards to the shared board: write()
 * decodes a packet, handlePacket() carries out its records and builds one reply, and read() later
 * hands that reply out. Tests script faults and data through the setters and inspect what arrived,
 * while the board's own thread is using the link; _mutex guards the state the two share. RAM is
 * kept enciphered, so the helpers that plant or inspect a bank go through BoardRam's cipher. Time
 * is a fake clock that moves with writes and pauses, except in waitFor(), which uses real time.
 */
#include "tests/board/link/support/simulated_board.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "board/link/board_packet.h"
#include "board/memory/adler32_from_zero.h"
#include "board/memory/memory_layout.h"

namespace board::testing {
namespace {

// Must stay below 256, because a chunk record states its byte count in a single byte.
constexpr size_t kChunk = 128;       // RAM bytes per streamed chunk
constexpr size_t kSasPerReply = 16;  // two groups
constexpr uint32_t kTurnMs = 2;      // what one USB turn costs on the fake clock

uint32_t le32(const uint8_t* at) { return layout::get<uint32_t>(at, 0); }

void putLe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Shares ownership of the board, so the board lives at least as long as a link to it. It has no
// state of its own: successive links to one board see the same RAM, passwords and counters.
class SimulatedLink final : public TX_BoardLink {
public:
    explicit SimulatedLink(std::shared_ptr<SimulatedBoard> board) : _board(std::move(board)) {}
    bool open() override { return _board->open(); }
    void close() override { _board->close(); }
    size_t bulkWrite(const uint8_t* bytes, size_t length) override { return _board->write(bytes, length); }
    size_t bulkRead(uint8_t* buffer, size_t capacity) override { return _board->read(buffer, capacity); }

private:
    std::shared_ptr<SimulatedBoard> _board;
};

}  // namespace

// The returned functions keep a pointer to this object, so it must outlive every BoardClock made
// from it. A pause moves the fake time on and yields, which lets other threads run although no
// real time is slept.
BoardClock FakeBoardClock::clock() {
    const auto pause = [this](uint32_t ms) {
        advance(ms);
        std::this_thread::yield();
    };
    // A stop ends nothing early here: no pause of the fake takes real time.
    return {[this] { return now(); }, [this] { return now(); }, pause,
            [pause](uint32_t ms, const engine::StopFlag&) { pause(ms); }};
}

SimulatedBoard::SimulatedBoard(base::BoardLinkParams keys) : _keys(keys), _ram(BoardRam::kSize, 0) {
    // The identify reply is the ident text, one more character and a closing zero byte.
    const std::string text = std::string(TX_BoardLink::kIdentText) + "3";
    _ident.assign(text.begin(), text.end());
    _ident.push_back(0);
    // A fresh board holds two blank banks, as a format leaves them.
    BoardRam blank;
    // format() yields enciphered records with their offsets; copying them here makes the stored
    // RAM match what the blank object would have sent to a board.
    for (const RamRecordWrite& write : blank.format(ramKey()))
        std::copy(write.bytes.begin(), write.bytes.end(), _ram.begin() + write.offset);
}

void SimulatedBoard::setAttached(bool attached) {
    std::lock_guard hold(_mutex);
    _attached = attached;
}

void SimulatedBoard::setIdentReply(std::vector<uint8_t> reply) {
    std::lock_guard hold(_mutex);
    _ident = std::move(reply);
}

void SimulatedBoard::setSerial(uint16_t serial) {
    std::lock_guard hold(_mutex);
    _serial = serial;
}

void SimulatedBoard::setFormatted(bool formatted) {
    std::lock_guard hold(_mutex);
    _formatted = formatted;
}

// Scripts the answer to a read of register 1. Given bytes replace the usual one-byte formatted
// flag, and nullopt brings the flag back. With drop set no answer is sent at all, whatever the
// bytes are.
void SimulatedBoard::setFormatAnswer(std::optional<std::vector<uint8_t>> bytes, bool drop) {
    std::lock_guard hold(_mutex);
    _formatAnswer = std::move(bytes);
    _dropFormatAnswer = drop;
}

void SimulatedBoard::setInputWord(uint32_t word) {
    std::lock_guard hold(_mutex);
    _inputs = word;
}

// The slot must exist: at() throws for one out of range.
void SimulatedBoard::setPassword(uint8_t slot, uint32_t password) {
    std::lock_guard hold(_mutex);
    _passwords.at(slot) = password;
}

uint32_t SimulatedBoard::password(uint8_t slot) {
    std::lock_guard hold(_mutex);
    return _passwords.at(slot);
}

void SimulatedBoard::setSasCredit(uint8_t credit) {
    std::lock_guard hold(_mutex);
    _sasCredit = credit;
}

// Queues items behind those still waiting. Each handled packet takes at most 16 of them, so 1200
// items need 75 packets.
void SimulatedBoard::deliverSas(std::vector<uint16_t> items) {
    std::lock_guard hold(_mutex);
    _sasToHost.insert(_sasToHost.end(), items.begin(), items.end());
}

std::vector<uint16_t> SimulatedBoard::sasFromHost() {
    std::lock_guard hold(_mutex);
    return _sasFromHost;
}

void SimulatedBoard::setSilent(bool silent) {
    std::lock_guard hold(_mutex);
    _silent = silent;
}

void SimulatedBoard::setCorruptCrc(bool corrupt) {
    std::lock_guard hold(_mutex);
    _corruptCrc = corrupt;
}

void SimulatedBoard::setEchoSameSequence(bool same) {
    std::lock_guard hold(_mutex);
    _sameSequence = same;
}

void SimulatedBoard::setShortWrite(bool shortWrite) {
    std::lock_guard hold(_mutex);
    _shortWrite = shortWrite;
}

void SimulatedBoard::setExtraAnswer(bool extra) {
    std::lock_guard hold(_mutex);
    _extraAnswer = extra;
}

// The count runs over all image writes since the board was made, not from this call. With 3, the
// first three writes reach the RAM and later ones are counted but not stored; nullopt lifts the
// cut.
void SimulatedBoard::cutImageWritesAfter(std::optional<size_t> count) {
    std::lock_guard hold(_mutex);
    _cutAfter = count;
}

// Plants a bank directly in RAM, as if it had been written earlier. The image must fit between
// kImageOffset and the end of the bank.
void SimulatedBoard::writeBank(int bank, uint8_t generation, std::span<const uint8_t> image, bool validSum) {
    std::lock_guard hold(_mutex);
    const size_t base = size_t(bank) * BoardRam::kBankSize;
    std::vector<uint8_t> plain(BoardRam::kBankSize, 0);
    std::copy(image.begin(), image.end(), plain.begin() + BoardRam::kImageOffset);
    plain[4] = generation;
    // The sum covers everything after its own four bytes, the generation at byte 4 included, so
    // both the image and the generation must be in place first.
    uint32_t sum = adler32FromZero({plain.data() + 4, plain.size() - 4});
    if (!validSum)
        sum ^= 0x00010001;
    // The sum goes in before enciphering, since it is part of the bank's first record.
    std::memcpy(plain.data(), &sum, 4);
    for (size_t at = 0; at < BoardRam::kBankSize; at += BoardRam::kRecord) {
        std::span<uint8_t, 16> record(plain.data() + at, 16);
        // The cipher takes the record's offset in the whole RAM, not in the bank; the same plain
        // record in the other bank is enciphered with a different offset.
        BoardRam::encipherRecord(record, uint32_t(base + at), ramKey());
    }
    std::copy(plain.begin(), plain.end(), _ram.begin() + base);
}

// Gives the image that BoardRam would pick from the present RAM, or nullopt when it throws because
// it finds none to load. The lock covers only the copy, so deciphering does not hold up the board
// thread.
std::optional<std::vector<uint8_t>> SimulatedBoard::loadableImage() {
    BoardRam ram;
    {
        std::lock_guard hold(_mutex);
        ram.storeChunk(0, _ram);
    }
    try {
        const auto image = ram.decipherAndPick(ramKey());
        return std::vector<uint8_t>(image.begin(), image.end());
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

uint8_t SimulatedBoard::bankGeneration(int bank) {
    BoardRam ram;
    {
        std::lock_guard hold(_mutex);
        ram.storeChunk(0, _ram);
    }
    // Only the bank's first record is deciphered, which is enough to reach the generation at byte
    // 4.
    std::span<uint8_t, 16> header(ram.plain().data() + bank * BoardRam::kBankSize, 16);
    BoardRam::decipherRecord(header, uint32_t(bank * BoardRam::kBankSize), ramKey());
    return header[4];
}

bool SimulatedBoard::bankSumValid(int bank) {
    BoardRam ram;
    {
        std::lock_guard hold(_mutex);
        ram.storeChunk(0, _ram);
    }
    // Both banks are deciphered in the copy, then the sum computed over the wanted one is compared
    // with the sum stored in it.
    for (size_t at = 0; at < BoardRam::kSize; at += BoardRam::kRecord)
        BoardRam::decipherRecord(std::span<uint8_t, 16>(ram.plain().data() + at, 16), uint32_t(at), ramKey());
    return ram.bankSum(bank) == ram.storedSum(bank);
}

uint32_t SimulatedBoard::outputWord() {
    std::lock_guard hold(_mutex);
    return _outputs;
}

size_t SimulatedBoard::imageWrites() {
    std::lock_guard hold(_mutex);
    return _imageWrites;
}

size_t SimulatedBoard::packets() {
    std::lock_guard hold(_mutex);
    return _packets;
}

// Holds one entry per decoded packet, in step with packets(), so a count taken earlier serves as
// an index here. Heartbeats and outputs are left out; a packet with nothing else has an empty
// entry.
std::vector<std::vector<std::vector<uint8_t>>> SimulatedBoard::packetRequests() {
    std::lock_guard hold(_mutex);
    return _packetRequests;
}

size_t SimulatedBoard::opens() {
    std::lock_guard hold(_mutex);
    return _opens;
}

size_t SimulatedBoard::closes() {
    std::lock_guard hold(_mutex);
    return _closes;
}

// Counts closes even when the open before them failed, whereas opens() counts successful opens
// only.
void SimulatedBoard::close() {
    std::lock_guard hold(_mutex);
    ++_closes;
}

// shared_from_this() requires that the board is already owned by a shared_ptr.
std::unique_ptr<TX_BoardLink> SimulatedBoard::makeLink() { return std::make_unique<SimulatedLink>(shared_from_this()); }

BoardSetup SimulatedBoard::setup(XMemory& memory) {
    BoardSetup setup;
    std::weak_ptr<SimulatedBoard> self = shared_from_this();
    // The setup may outlive the test's board: a link made after it is gone
    // finds no board attached.
    setup.makeLink = [self]() -> std::unique_ptr<TX_BoardLink> {
        if (auto board = self.lock())
            return board->makeLink();
        // The link made here is what keeps this detached board alive after the function returns.
        auto orphan = std::make_shared<SimulatedBoard>();
        orphan->setAttached(false);
        return orphan->makeLink();
    };
    // Memory is borrowed, and the clock points into this board: both must outlive the use of the
    // setup.
    setup.memory = &memory;
    setup.clock = _clock.clock();
    setup.keys = _keys;
    return setup;
}

// Returns once a thread is parked inside open(), or false if none arrives before waitFor() gives
// up. The lock is dropped before waiting because the condition takes it again. Follow it with
// releaseOpen(), or the parked thread never gets on.
bool SimulatedBoard::holdNextOpen() {
    {
        std::lock_guard hold(_mutex);
        _holdOpen = true;
    }
    return waitFor([this] {
        std::lock_guard hold(_mutex);
        return _openHeld;
    });
}

void SimulatedBoard::releaseOpen() {
    {
        std::lock_guard hold(_mutex);
        _holdOpen = false;
    }
    _openReleased.notify_all();
}

bool SimulatedBoard::open() {
    std::unique_lock hold(_mutex);
    if (_holdOpen) {
        _openHeld = true;
        // Waiting gives up _mutex, so tests can still call the setters. Attachment is checked only
        // afterwards, so a board detached during the hold fails this open.
        _openReleased.wait(hold, [this] { return !_holdOpen; });
        _openHeld = false;
    }
    // A new connection must not read replies, or the rest of a RAM stream, left from the one
    // before.
    _replies.clear();
    _streaming = false;
    if (!_attached)
        return false;
    ++_opens;
    return true;
}

size_t SimulatedBoard::write(const uint8_t* bytes, size_t length) {
    std::lock_guard hold(_mutex);
    if (!_attached)
        throw std::runtime_error("libusb_bulk_transfer write failed: LIBUSB_ERROR_NO_DEVICE");
    // Identification is a bare command, not a packet, so it is matched before decoding. It is not
    // counted in packets(), takes no fake time and is answered even when the board is set silent.
    if (length == sizeof TX_BoardLink::kIdentifyCommand &&
        std::memcmp(bytes, TX_BoardLink::kIdentifyCommand, length) == 0) {
        _replies.push_back(_ident);
        return length;
    }
    std::vector<uint8_t> message(bytes, bytes + length);
    std::span<const uint8_t> area;
    // A message that does not decode gets no reply, but still costs its turn on the clock.
    if (packet::decode(message, _keys.packetRounds, area)) {
        ++_packets;
        std::vector<uint8_t> reply;
        handlePacket(area, reply);
        // A silent board has already carried out the requests; only its reply is withheld.
        if (!_silent) {
            std::vector<uint8_t> encoded = packet::encode(reply, _keys.packetRounds);
            if (_corruptCrc)
                encoded.back() ^= 0x5A;
            _replies.push_back(std::move(encoded));
        }
    }
    _clock.advance(kTurnMs);
    // A short write is only reported: the whole message was handled above.
    return _shortWrite ? length - 1 : length;
}

// Hands out one queued reply per call, oldest first, and 0 when none waits. What does not fit the
// capacity is lost, not kept for the next read.
size_t SimulatedBoard::read(uint8_t* buffer, size_t capacity) {
    std::lock_guard hold(_mutex);
    if (_replies.empty())
        return 0;
    std::vector<uint8_t> reply = std::move(_replies.front());
    _replies.pop_front();
    const size_t count = std::min(capacity, reply.size());
    std::copy_n(reply.begin(), count, buffer);
    return count;
}

// Runs with _mutex held by write(). Requests take effect in packet order, but their answers are
// gathered and appended after the inputs record, still in request order, followed by the SAS
// record and any RAM chunk.
void SimulatedBoard::handlePacket(std::span<const uint8_t> area, std::vector<uint8_t>& reply) {
    std::vector<std::vector<uint8_t>> answers;
    auto& requests = _packetRequests.emplace_back();
    packet::forEachRecord(area, [&](uint8_t type, std::span<const uint8_t> p) {
        // The record's type and length stand in the two bytes before its payload; stepping back
        // over them logs the request whole, as BoardQuery's request() gives it.
        if (type != packet::kHeartbeat && type != packet::kOutputs)
            requests.emplace_back(p.data() - 2, p.data() + p.size());
        switch (type) {
        case packet::kHeartbeat: {
            if (p.size() != 8)
                break;
            std::vector<uint8_t> echo;
            // A good echo is the sequence number plus one with the second word unchanged; 7 comes
            // back as 8, or as 7 when the fault is set.
            putLe32(echo, le32(p.data()) + (_sameSequence ? 0 : 1));
            putLe32(echo, le32(p.data() + 4));
            packet::appendRecord(reply, packet::kHeartbeat, echo);
            break;
        }
        case packet::kOutputs:
            // Three bytes, lowest first: bits 4 and 12 arrive as 0x10, 0x10, 0x00 and make 0x1010.
            if (p.size() == 3)
                _outputs = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            break;
        case packet::kSas: {
            std::deque<uint16_t> items;
            packet::unpackSasGroups(p, items);
            _sasFromHost.insert(_sasFromHost.end(), items.begin(), items.end());
            break;
        }
        case packet::kImage:
            // An empty image record asks for the whole RAM; one with a payload writes to it.
            if (p.empty()) {
                _streaming = true;
                _streamAt = 0;
            } else if (p.size() >= 3) {
                // The payload is a two-byte offset, a count and the data. A 16-byte write thus has
                // 19 payload bytes, 21 with type and length. The count is held to the data really
                // present.
                const size_t offset = size_t(p[0]) | size_t(p[1]) << 8;
                const size_t count = std::min<size_t>(p[2], p.size() - 3);
                ++_imageWrites;
                if (!_cutAfter || _imageWrites <= *_cutAfter)
                    std::copy_n(p.begin() + 3, std::min(count, BoardRam::kSize - offset), _ram.begin() + offset);
            }
            break;
        case packet::kPassword:
            // Byte 0 chooses a check (0) or a change (1), byte 1 the slot; the current password
            // follows, then the new one for a change. A change succeeds only if the current
            // password matches. Malformed requests are answered too, with 0, so the query is not
            // left waiting.
            if (p.size() >= 6 && p[1] < 3) {
                const uint8_t slot = p[1];
                bool ok = false;
                if (p[0] == 0) {
                    ok = le32(&p[2]) == _passwords[slot];
                } else if (p[0] == 1 && p.size() >= 10 && le32(&p[2]) == _passwords[slot]) {
                    _passwords[slot] = le32(&p[6]);
                    ok = true;
                }
                answers.push_back({packet::kPassword, uint8_t(ok ? 1 : 0)});
            } else {
                answers.push_back({packet::kPassword, 0});
            }
            break;
        case packet::kRegister:
            // Byte 0 names the register and byte 1 tells a read (0) from a write (1).
            if (p.size() >= 2 && p[1] == 0) {
                if (p[0] == 2) {
                    answers.push_back({packet::kRegister, uint8_t(_serial), uint8_t(_serial >> 8)});
                } else if (p[0] == 1) {
                    if (_dropFormatAnswer)
                        break;
                    std::vector<uint8_t> a{packet::kRegister};
                    if (_formatAnswer)
                        a.insert(a.end(), _formatAnswer->begin(), _formatAnswer->end());
                    else
                        a.push_back(_formatted ? 1 : 0);
                    answers.push_back(std::move(a));
                } else {
                    answers.push_back({packet::kRegister});
                }
            } else if (p.size() >= 4 && p[1] == 1) {
                if (p[0] == 1)
                    _formatted = p[3] == 1;
                // Only writes to registers 1 and 4 are acknowledged.
                if (p[0] == 1 || p[0] == 4)
                    answers.push_back({packet::kRegister, 1});
            }
            break;
        default:
            break;
        }
    });
    const uint8_t inputs[3] = {uint8_t(_inputs), uint8_t(_inputs >> 8), uint8_t(_inputs >> 16)};
    packet::appendRecord(reply, packet::kInputs, inputs);
    for (const auto& a : answers)
        packet::appendRecord(reply, a[0], std::span<const uint8_t>(a).subspan(1));
    if (_extraAnswer)
        packet::appendRecord(reply, packet::kRegister, std::vector<uint8_t>{0});
    std::deque<uint16_t> sas;
    while (!_sasToHost.empty() && sas.size() < kSasPerReply) {
        sas.push_back(_sasToHost.front());
        _sasToHost.pop_front();
    }
    // Sixteen items fill two groups of a flag byte and eight item bytes, which is exactly the 18
    // bytes allowed.
    std::vector<uint8_t> groups = packet::packSasGroups(sas, 18);
    // Sent in each reply, even with no items, because it also carries the credit. The credit is
    // reported as the test set it; items received do not lower it.
    std::vector<uint8_t> sasRecord{_sasCredit, uint8_t(groups.size())};
    sasRecord.insert(sasRecord.end(), groups.begin(), groups.end());
    packet::appendRecord(reply, packet::kSas, sasRecord);
    // The first chunk goes out in the same reply as the request for it, after any image writes of
    // that packet have landed.
    if (_streaming) {
        if (_streamAt < BoardRam::kSize) {
            std::vector<uint8_t> chunk{uint8_t(_streamAt), uint8_t(_streamAt >> 8), uint8_t(kChunk)};
            const size_t count = std::min(kChunk, BoardRam::kSize - _streamAt);
            chunk[2] = uint8_t(count);
            chunk.insert(chunk.end(), _ram.begin() + _streamAt, _ram.begin() + _streamAt + count);
            packet::appendRecord(reply, packet::kImage, chunk);
            _streamAt += count;
        } else {
            // An empty image record ends the stream, one reply after the last chunk.
            packet::appendRecord(reply, packet::kImage, {});
            _streaming = false;
        }
    }
}

// Polls on the calling thread for up to 60 real seconds. The condition runs repeatedly, so it must
// take any lock it needs itself, and the caller must not already hold that lock.
bool waitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

}  // namespace board::testing
