// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/session_publishing.h"

#include <utility>

#include "mqtt/publisher_setup.h"

namespace sorvanta {

// Runs a single publisher beside the session and replaces it when the settings call for it. Both
// start and follow end the old one before begin stores the settings, builds the config, starts a
// publisher and subscribes it. A step that fails leaves no publisher, and its message goes back to
// the caller. Call start first, since follow compares with the settings stored last.
SessionPublishing::SessionPublishing(Ticker& ticker, PublisherListener& listener,
                                     Subscribe subscribe, std::string settings_file)
    : ticker_(ticker),
      listener_(listener),
      subscribe_(std::move(subscribe)),
      settings_file_(std::move(settings_file)) {}

SessionPublishing::~SessionPublishing() {
    end();
}

std::optional<Message> SessionPublishing::start(const Settings& settings) {
    end();
    return begin(settings, true);
}

std::optional<Message> SessionPublishing::follow(const Settings& settings) {
    // Worked out before begin overwrites settings_; the new port must not resume from the old
    // one's position.
    const bool other_port = settings.port != settings_.port;
    if (!publisher_ || other_port || settings.mqtt != settings_.mqtt) {
        end();
        // A publisher that could not begin resumes where it stood, as at a start.
        return begin(settings, !other_port);
    }
    if (settings.data_directory != settings_.data_directory) {
        publisher_->set_data_directory(settings.data_directory);
    }
    settings_ = settings;
    return std::nullopt;
}

std::optional<Message> SessionPublishing::begin(const Settings& settings, bool resume) {
    // Stored before anything can fail, so that the next follow compares with what was tried, even
    // when no publisher came of it.
    settings_ = settings;
    PublisherSetup setup = publisher_setup(
        settings.mqtt, this_place(settings.port, settings.data_directory, settings_file_));
    if (!setup.config) {
        return std::move(setup.failure);
    }
    setup.config->resume = resume;
    RecordPublisher::Started started =
        RecordPublisher::start(std::move(*setup.config), ticker_, &listener_);
    if (!started.publisher) {
        return std::move(started.failure);
    }
    publisher_ = std::move(started.publisher);
    listening_ = subscribe_(*publisher_);
    return std::nullopt;
}

void SessionPublishing::end() {
    // The subscription points at the publisher, so it goes first and no event can reach a
    // destroyed one.
    listening_.reset();
    publisher_.reset();
}

std::string SessionPublishing::state_text() const {
    return publisher_ ? sorvanta::state_text(publisher_->state()) : std::string();
}

}  // namespace sorvanta
