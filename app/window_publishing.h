// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/session_events.h"
#include "core/settings.h"
#include "core/ticker.h"
#include "mqtt/session_publishing.h"
#include "session/acquisition_session.h"
#include "ui/main_window.h"
#include "ui/window_view.h"

namespace sorvanta {

// Publishing to a broker as the window shows it: where it stands in status panel 2's tooltip,
// again at each change of the publisher's state and once a second meanwhile (how far behind
// it is moves on by itself), and a failure to mend in a message box. The window, the ticker
// and the session must outlive it.
class WindowPublishing final : public PublisherListener {
  public:
    static constexpr std::chrono::seconds kRefresh{1};

    WindowPublishing(MainWindow& window, Ticker& ticker, AcquisitionSession& session,
                     std::string settings_file)
        : window_(window),
          publishing_(
              ticker, *this,
              [&session](SessionListener& listener) { return session.subscribe(listener); },
              std::move(settings_file)),
          refresh_(ticker.make_timer([this] { show(); })) {}

    // Publishing as the settings say, and at each Close of the Setting window as they are then.
    void start(const Settings& settings) { shown(publishing_.start(settings)); }
    void follow(const Settings& settings) { shown(publishing_.follow(settings)); }

    void on_publish_state(const PublishState& /*state*/) override { show(); }
    void on_publish_failure(const Message& message) override {
        window_.view().message_box(message);
    }

    [[nodiscard]] const SessionPublishing& publishing() const { return publishing_; }

  private:
    void shown(const std::optional<Message>& failure) {
        if (failure) {
            on_publish_failure(*failure);
        }
        if (publishing_.publisher() != nullptr) {
            refresh_->start(kRefresh);
        } else {
            refresh_->stop();
        }
        show();
    }
    void show() { window_.show_publishing(publishing_.state_text()); }

    MainWindow& window_;
    SessionPublishing publishing_;
    std::unique_ptr<Timer> refresh_;
};

}  // namespace sorvanta
