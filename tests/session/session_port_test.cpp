// SPDX-License-Identifier: GPL-3.0-or-later
// The session's port: a line of the kind each opening's location needs, made anew when the kind
// changes, its listener kept; over a plain TCP server of the test's on loopback and a
// pseudo-terminal.
#include "session/session_port.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QTest>

#include <cerrno>
#include <string>

#include "net/network_port.h"
#include "pty/pty_instrument.h"
#include "serial/serial_port.h"
#include "session/qt_ticker.h"
#include "tests/support/loopback_server.h"
#include "tests/support/waiting.h"

namespace sorvanta::test {
namespace {

// The listener the tests hang on the port: each readable notice is drained at once into one
// growing string. A hang-up, once seen, stays noted, since no later event clears the flag. None of
// the three is reset by a new opening, so a test that opens twice must reckon with what the first
// one left.
class Heard final : public PortListener {
  public:
    explicit Heard(Port& port) : port_(port) {}
    void on_readable() override { received += port_.read(0).bytes; }
    void on_line_event(LineEvent event) override {
        hung_up = hung_up || event == LineEvent::kHangUp;
    }
    void on_line_up() override { ++line_ups; }

    std::string received;
    bool hung_up = false;
    int line_ups = 0;

  private:
    Port& port_;
};

// The members stand in order of need: the port takes the ticker and the owner, the listener takes
// the port. They are destroyed in reverse, so the port goes while the ticker and owner it was
// given still exist.
class SessionPortTest : public testing::Test {
  protected:
    // The line of that kind among the owner's children, if there is one.
    template <typename Line>
    [[nodiscard]] Line* line() const {
        // Only direct children are looked at, and both the type and the object name must match.
        // The pointer is good until an opening of another kind replaces the line, so it is looked
        // up afresh after each change.
        for (QObject* child : owner.children()) {
            if (auto* found = dynamic_cast<Line*>(child);
                found != nullptr && child->objectName() == QStringLiteral("port")) {
                return found;
            }
        }
        return nullptr;
    }

    QObject owner;
    QtTicker ticker;
    SessionPort port{ticker, system_local_time, &owner, ComPort{1}};
    Heard heard{port};
};

TEST_F(SessionPortTest, EachOpeningGetsTheLineItsLocationNeeds) {
    port.set_listener(&heard);
    // A serial line is there before any opening, from the COM port given to the constructor.
    ASSERT_NE(line<SerialPort>(), nullptr);
    EXPECT_EQ(line<NetworkPort>(), nullptr);

    LoopbackServer server;
    const PortConfig to_server{server.address("tcp"), 9600, {}};
    // An empty error here says only that the opening has begun; the connection itself is told
    // later, by the line-up event awaited below.
    ASSERT_EQ(port.open(to_server), PortError{});
    EXPECT_EQ(line<SerialPort>(), nullptr) << "the serial line went with its kind";
    ASSERT_NE(line<NetworkPort>(), nullptr);
    EXPECT_EQ(port.config(), to_server);
    EXPECT_EQ(port.where(), "tcp://127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(port.device_of(to_server.where), "") << "a device server has no device to look for";
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.line_ups == 1; }, kPatienceMs))
        << "the listener was handed on to the new line";
    EXPECT_TRUE(port.reached());
    ASSERT_TRUE(server.send("12.5 g\r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.received == "12.5 g\r\n"; }, kPatienceMs));
    server.close_client();
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.hung_up; }, kPatienceMs));
    EXPECT_TRUE(port.reached()) << "a line lost, not an opening that failed";
    EXPECT_EQ(port.failure(), PortError{ECONNRESET});

    // The same kind again keeps the line; another kind makes a serial line again.
    NetworkPort* network = line<NetworkPort>();
    // Opened again after the loss, so keeping the line is shown to depend on the kind of location
    // alone and not on the state the line was left in.
    ASSERT_EQ(port.open(to_server), PortError{});
    EXPECT_EQ(line<NetworkPort>(), network);
    PtyInstrument instrument;
    const PortConfig to_device{DevicePath{instrument.slave_path()}, 9600, {}};
    ASSERT_EQ(port.open(to_device), PortError{});
    EXPECT_EQ(line<NetworkPort>(), nullptr);
    ASSERT_NE(line<SerialPort>(), nullptr);
    EXPECT_TRUE(port.is_open());
    EXPECT_EQ(port.device_of(to_device.where), instrument.slave_path());
    // The listener still holds "12.5 g\r\n" from the server; left there, the comparison for
    // equality below would never come true.
    heard.received.clear();
    ASSERT_TRUE(instrument.write_all("13.0 g\r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.received == "13.0 g\r\n"; }, kPatienceMs));
    EXPECT_TRUE(port.reached());
    // The ECONNRESET of the network line does not outlive the change to another line.
    EXPECT_EQ(port.failure(), PortError{});
    // The instrument is local to the test and is destroyed before the fixture's port, so the port
    // is closed while the other end still exists.
    port.close();
}

TEST_F(SessionPortTest, AnOpeningThatFailsInTheBackgroundIsNoLineLost) {
    port.set_listener(&heard);
    const PortConfig nobody{NetworkAddress{"tcp", "127.0.0.1", free_loopback_port()}, 9600, {}};
    ASSERT_EQ(port.open(nobody), PortError{}) << "the outcome comes later";
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.hung_up; }, kPatienceMs));
    // The listener gets the same hang-up event as for a line lost; what tells the two apart is
    // whether the port was ever reached.
    EXPECT_FALSE(port.reached());
    EXPECT_EQ(port.failure(), PortError{ECONNREFUSED});
    EXPECT_EQ(heard.line_ups, 0);
}

}  // namespace
}  // namespace sorvanta::test
