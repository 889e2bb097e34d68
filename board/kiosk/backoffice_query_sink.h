#pragma once
// The kiosk credit's queries on the back-office client: each "vlt_credit"
// query goes to the process-wide vek::ClientMain, whose per-frame update
// calls the reply function when the service has answered.
#include "board/kiosk/kiosk_query_sink.h"

namespace board {

class BackOfficeQuerySink : public KioskQuerySink {
public:
    static constexpr int32_t kApplication = 1000;

    // Without a client the query ends at once as failed: the transfer stays
    // open, to be sent again.
    std::shared_ptr<KioskQuery> queue(std::string parameter, std::function<void()> onReply) override;
};

}  // namespace board
