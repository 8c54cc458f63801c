// SPDX-License-Identifier: GPL-3.0-or-later
// A publisher in a process of its own, as a program runs one, for the tests that kill it:
//   mqtt_publisher_child <broker port> <data directory> <position file> <user> <password>
// It publishes until it is killed, looking at the data files every 50 ms.
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "mqtt/record_publisher.h"
#include "session/qt_ticker.h"
#include "tests/support/manual_ticker.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 6) {
        std::fputs("usage: mqtt_publisher_child PORT DATA POSITION USER PASSWORD\n", stderr);
        return 2;
    }
    sorvanta::PublisherConfig config;
    config.link.broker = {false, "127.0.0.1", static_cast<std::uint16_t>(std::atoi(argv[1]))};
    config.link.credentials = sorvanta::Credentials{argv[4], argv[5]};
    config.topic = "sorvanta/test/COM1";
    config.data_directory = argv[2];
    config.position_file = argv[3];
    sorvanta::QtTicker ticker;
    sorvanta::RecordPublisher::Started started = sorvanta::RecordPublisher::start(config, ticker);
    if (!started.publisher) {
        std::fprintf(stderr, "%s\n", started.failure->text.c_str());
        return 1;
    }
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] { started.publisher->on_data_file_made({}); });
    look.start(50);
    return QCoreApplication::exec();
}
