/*
 * Joins the state, port, window and file channel to one acquisition loop; the callbacks capture
 * this, so the object must stay at its address while they can run.
 */
#include "headless/headless_logger.h"

#include <utility>

#include "serial/init_comm.h"
#include "serial/port_events.h"

namespace sorvanta {

HeadlessLogger::HeadlessLogger(Clock clock, FileSystem& files, PortEvents port_events)
    : window(state),
      channel(files),
      loop(
          state, port, window, [this] { Init_Comm(port, state, window); }, std::move(clock),
          channel) {
    if (port_events == PortEvents::Shown) {
        port.OnComm = [this] { MSComm1_OnComm(port, state, window); };
    }
}

}  // namespace sorvanta
