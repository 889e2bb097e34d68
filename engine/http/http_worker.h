#pragma once
// The one thread that performs every HTTP transfer of the process through
// libcurl's multi interface. It loads libcurl itself, at its first transfer,
// so that neither the program's start nor the thread that runs a request
// waits for the library; requests posted meanwhile wait in its queue. It
// waits in curl_multi_poll and is woken whenever a transfer is registered or
// cancelled, so neither waits behind a stalled transfer.
namespace engine {

class HttpRequestTaskCURL;

namespace http_worker {

// Starts the thread; a second start while running does nothing. When
// libcurl cannot be loaded, the thread says so once and fails every transfer
// of this start.
void start();
// Stops and joins the thread. Transfers still registered are abandoned
// without events and their references released; start() may run again.
void stop();
// The first half of stop(), which never waits: from here on every transfer
// and cancel is refused, and the thread, woken, abandons what it still
// holds and ends. stop() then joins it (so does a later start()).
void requestStop();
bool isRunning();

// Registers the task's transfer and takes over one reference to the task,
// which the worker releases when the transfer ends. False, with the reference
// left to the caller, when the worker is not running.
bool submit(HttpRequestTaskCURL* task);
// Asks for the task's transfer to be cancelled. Takes no reference: a cancel
// that finds the transfer ended already does nothing.
void cancel(HttpRequestTaskCURL* task);

}  // namespace http_worker
}  // namespace engine
