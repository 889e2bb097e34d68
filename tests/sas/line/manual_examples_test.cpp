// The integrator's worked examples of the SAS line (docs/integrator.md),
// byte for byte: the interface board's input reports that carry a general
// poll and a long poll become the frames scripts receive; the long poll and
// its answer are the catalogue's frames; the answer goes out in the output
// report the page shows; and the page lists exactly the long polls whose
// frames the catalogue builds and reads.
#include <gtest/gtest.h>

#include <set>

#include "sas/codec/data_connector.h"
#include "sas/line/usb_sas_frames.h"
#include "sas/line/usb_sas_module.h"
#include "sas/messages/command_table.h"
#include "sas/messages/meter_polls.h"
#include "tests/sas/line/simulated_sas_board.h"
#include "tests/support/manual_blocks.h"

namespace sas {
namespace {

using test_support::hexBlockBytes;
using test_support::hexDump;
using test_support::manualBlock;
using testing::eventually;
using testing::SimulatedSasBoard;

constexpr const char* kManualPage = "integrator.md";

std::string textOf(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<UsbSasFrame> framesOfReport(const std::vector<uint8_t>& report) {
    SimulatedSasBoard board;
    UsbSasModule line("", board);
    EXPECT_TRUE(eventually([&] { return line.isConnected(); }));
    board.deliverRaw(report);
    return collectUsbSasFrames(line, 200);
}

TEST(SasManualExamples, InputReportsBecomeTheFramesThePageShows) {
    EXPECT_EQ(framesOfReport(hexBlockBytes(manualBlock(kManualPage, "sas-general-poll-report"))),
              (std::vector<UsbSasFrame>{{"\x81", true}}));
    EXPECT_EQ(framesOfReport(hexBlockBytes(manualBlock(kManualPage, "sas-long-poll-report"))),
              (std::vector<UsbSasFrame>{{textOf(hexBlockBytes(manualBlock(kManualPage, "sas-long-poll"))), false}}));
}

TEST(SasManualExamples, TheLongPollAndItsAnswerAreTheCataloguesFrames) {
    const command_info_t& entry = get_command_table()[0x1A];
    ASSERT_TRUE(entry.has_classes());
    const std::vector<uint8_t> pollFrame = hexBlockBytes(manualBlock(kManualPage, "sas-long-poll"));
    const std::shared_ptr<sas_data_t> poll = entry.poll_factory(default_connector);
    unpack_buffer_t in{pollFrame, 0};
    poll->unpack(in);
    EXPECT_EQ(poll->address, 1);

    const std::shared_ptr<sas_data_t> answer = entry.response_factory(default_connector);
    answer->address = 1;
    dynamic_cast<meter_fields_response_t&>(*answer).values[0] = 1500;
    std::vector<uint8_t> frame;
    answer->pack(frame);
    EXPECT_EQ(frame, hexBlockBytes(manualBlock(kManualPage, "sas-answer"))) << hexDump(textOf(frame));
}

TEST(SasManualExamples, TheAnswerGoesOutInTheOutputReportThePageShows) {
    SimulatedSasBoard board;
    board.setAcknowledging(false);
    UsbSasModule line("", board);
    ASSERT_TRUE(eventually([&] { return line.isConnected(); }));
    board.grant(31);
    line.sendFrame(textOf(hexBlockBytes(manualBlock(kManualPage, "sas-answer"))));
    ASSERT_TRUE(eventually([&] { return board.writtenReports().size() == 1; }));
    const std::vector<uint8_t> report = board.writtenReports()[0];
    const std::vector<uint8_t> shown = hexBlockBytes(manualBlock(kManualPage, "sas-answer-report"));
    ASSERT_EQ(report.size(), 65u);
    // The page shows the report up to its last item; zeros fill the rest.
    std::vector<uint8_t> filled = shown;
    filled.resize(65, 0);
    EXPECT_EQ(report, filled) << hexDump(textOf(report));
}

TEST(SasManualExamples, ThePageListsTheLongPollsTheCatalogueFramesAndReads) {
    std::set<uint8_t> catalogue;
    for (const command_info_t& entry : get_command_table())
        if (entry.known() && entry.has_classes())
            catalogue.insert(entry.command);
    const std::vector<uint8_t> listed = hexBlockBytes(manualBlock(kManualPage, "sas-long-polls"));
    EXPECT_EQ(std::set<uint8_t>(listed.begin(), listed.end()), catalogue)
        << hexDump(std::string(catalogue.begin(), catalogue.end()));
    EXPECT_EQ(listed.size(), catalogue.size()) << "a code listed twice";
}

}  // namespace
}  // namespace sas
