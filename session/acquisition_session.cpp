#include "session/acquisition_session.h"

#include "serial/init_comm.h"
#include "serial/mscomm.h"
#include "serial/port_events.h"

namespace sorvanta {

AcquisitionSession::AcquisitionSession(kvtm37_def& state, WindowOps& window, SessionOptions options,
                                       QObject* parent)
    : QObject(parent),
      state_(state),
      window_(window),
      port_(new MSComm(this)),
      channel_(*options.files),
      loop_(
          state_, *port_, window_, [this] { Init_Comm(*port_, state_, window_); },
          std::move(options.clock), channel_, options.kept_limit_bytes) {
    setObjectName(QStringLiteral("session"));
    port_->setObjectName(QStringLiteral("MSComm1"));
    if (options.port_events == PortEvents::kShown) {
        port_->OnComm = [this] { MSComm1_OnComm(*port_, state_, window_); };
    }
}

AcquisitionSession::~AcquisitionSession() = default;

}  // namespace sorvanta
