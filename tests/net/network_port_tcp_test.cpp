// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "net/network_address.h"
#include "tests/net/port_fixture.h"
#include "tests/support/loopback_server.h"

namespace sorvanta {
namespace {

using State = NetworkPort::State;
using test::LoopbackServer;

// Repeats the values 0 to 255 in order, so every_byte(40) is 10240 bytes. Pushing byte by byte
// keeps the zero that a C string literal would end at.
std::string every_byte(int times) {
    std::string out;
    for (int t = 0; t < times; ++t) {
        for (int v = 0; v < 256; ++v) {
            out.push_back(static_cast<char>(v));
        }
    }
    return out;
}

class NetworkPortTcp : public test::NetworkPortTest {
  protected:
    // Opens tcp:// to the server and waits until it is connected.
    void connect_to_server() {
        // A failed ASSERT returns from this helper only: the failure is recorded, but the calling
        // test goes on with its next line.
        ASSERT_EQ(open(server.address("tcp")), PortError{});
        ASSERT_TRUE(server.accept());
        ASSERT_TRUE(wait_for(State::kConnected));
    }

    // Destroyed before the base fixture's port, so a port still open at the end of a test outlives
    // its server.
    LoopbackServer server;
};

TEST_F(NetworkPortTcp, ReceivesTheBytesAsTheyCome) {
    connect_to_server();
    EXPECT_TRUE(port.is_open());
    EXPECT_TRUE(port.reached());
    EXPECT_EQ(port.where(), "tcp://127.0.0.1:" + std::to_string(server.port()));

    // Every byte value, 0xFF and Telnet-like sequences included: a plain stream has no
    // commands.
    const std::string sent = every_byte(40) + "\xFF\xFA\x2C\x65\xFF\xF0" + "\r\n";
    // Two sends, of 1000 and 9248 bytes, so the text may arrive in more than one piece and has to
    // be joined in order.
    ASSERT_TRUE(server.send(sent.substr(0, 1000)));
    ASSERT_TRUE(server.send(sent.substr(1000)));
    ASSERT_TRUE(wait_for_received(sent.size()));
    EXPECT_EQ(listener.received, sent);
    // Neither connecting nor receiving on a plain stream counts as a line event.
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(NetworkPortTcp, SendsTheBytesUnchanged) {
    connect_to_server();
    const std::string command = "\xFF\x00?R\r\n" + every_byte(1);
    EXPECT_EQ(port.write(std::string_view(command.data(), command.size())), PortError{});
    EXPECT_EQ(server.receive(command.size()), command);
}

TEST_F(NetworkPortTcp, WhatIsWrittenWhileConnectingGoesOnceConnected) {
    ASSERT_EQ(open(server.address("tcp")), PortError{});
    // The event loop has not run since open(), so the port is still connecting, yet is_open()
    // already holds and writes are taken.
    EXPECT_EQ(port.state(), State::kConnecting);
    EXPECT_TRUE(port.is_open());
    EXPECT_EQ(port.waiting(), 0U);
    EXPECT_EQ(port.write("first\r"), PortError{});
    ASSERT_TRUE(server.accept());
    EXPECT_EQ(server.receive(6), "first\r");
}

TEST_F(NetworkPortTcp, ALostLinkLeavesEveryByteReceivedReadable) {
    struct Row {
        const char* name;
        bool reset;
    };
    // Both rows use the one port and listener, so each row has to clear and reset what the row
    // before left behind.
    for (const Row row : {Row{"closed", false}, Row{"reset", true}}) {
        SCOPED_TRACE(row.name);
        // Without this the second row's wait for kHangUp would be satisfied at once by the first
        // row's event.
        listener.events.clear();
        listener.take = false;  // the reader is busy elsewhere
        connect_to_server();
        std::string records;
        for (int i = 0; i < 2000; ++i) {
            // Records grow with the digits of i, from 18 to 21 bytes, which makes 40890 bytes in
            // all.
            records += "000" + std::to_string(i) + ",+0001.037 g\r\n";
        }
        ASSERT_TRUE(server.send(records));
        // All the records must be in the port before the link goes: a TCP reset can throw away
        // bytes that the system still holds, and the reset row would then come up short.
        ASSERT_TRUE(wait_for_waiting(records.size()));
        if (row.reset) {
            server.reset_client();
        } else {
            server.close_client();
        }
        ASSERT_TRUE(wait_for(LineEvent::kHangUp));
        EXPECT_FALSE(port.is_open());
        EXPECT_TRUE(port.reached()) << "a link that was up, not a failed opening";
        // An orderly close by the server and a reset are reported alike, as ECONNRESET.
        EXPECT_EQ(port.failure(), PortError{ECONNRESET});
        EXPECT_EQ(port.waiting(), records.size());
        // A count of 0 reads everything that waits, so the next read finds nothing.
        EXPECT_EQ(port.read(0).bytes, records);
        EXPECT_EQ(port.read(0).bytes, "");
        EXPECT_EQ(port.write("x"), PortError{EIO});
        port.close();
    }
}

TEST_F(NetworkPortTcp, StampsBytesWhenTheyReachThePortNotWhenRead) {
    LocalTime now{2024, 5, 25, 10, 0, 0, 1};
    // The clock reads now by reference, so the test sets the port's time by changing
    // now.millisecond. The fixture's own port has no such clock, hence a second port and listener
    // here.
    NetworkPort stamped(ticker, [&now] { return now; });
    test::RecordingListener quiet(stamped);
    quiet.take = false;
    stamped.set_listener(&quiet);
    ASSERT_EQ(stamped.open(PortConfig{server.address("tcp"), 9600, {}}), PortError{});
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(QTest::qWaitFor([&] { return stamped.state() == State::kConnected; }));

    ASSERT_TRUE(server.send("A\r"));
    // The clock may move only after the port has announced these bytes. Moved sooner, it could
    // stamp "A\r" with 2, and the two sends could arrive as one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return quiet.readable == 1; }, test::kPatienceMs));
    now.millisecond = 2;
    ASSERT_TRUE(server.send("B\r"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return quiet.readable == 2; }, test::kPatienceMs));
    now.millisecond = 3;

    // Three bytes reach across both arrivals: "A\r" came at 1 and "B\r" at 2. The result carries
    // the time of its first byte, 1. The "\r" left over keeps its own time, 2, and the clock's
    // present 3 shows up nowhere.
    const Received a = stamped.read(3);
    EXPECT_EQ(a.bytes, "A\rB");
    EXPECT_EQ(a.arrived.millisecond, 1);
    const Received b = stamped.read(0);
    EXPECT_EQ(b.bytes, "\r");
    EXPECT_EQ(b.arrived.millisecond, 2);
    // quiet is declared after stamped and so destroyed before it; the port must let go of the
    // listener first.
    stamped.set_listener(nullptr);
}

TEST_F(NetworkPortTcp, LineSettingsAreTheServersBusiness) {
    // A speed of 0 or nine data bits makes an rfc2217 address fail with EINVAL, as
    // RejectsAtOnceWhatItCannotOpen shows. Over tcp the same settings are accepted and have no
    // effect on the stream.
    ASSERT_EQ(open(server.address("tcp"), 0, LineFormat{9, Parity::kOdd, 3, FlowControl::kRtsCts}),
              PortError{});
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(wait_for(State::kConnected));
    EXPECT_EQ(server.receive_now(), "") << "nothing but the line's own bytes is ever sent";
}

TEST_F(NetworkPortTcp, AReaderThatFallsBehindSlowsTheServerAndLosesNothing) {
    listener.take = false;
    connect_to_server();
    // Far more than the port holds: the rest waits in the system and at the server.
    std::string sent;
    // Stops at the first record that brings the text to four times the receive limit or more.
    for (int i = 0; sent.size() < 4 * NetworkPort::kReceiveLimit; ++i) {
        sent += std::to_string(i) + "\r\n";
    }
    std::string got;
    std::size_t offset = 0;
    std::size_t most_waiting = 0;
    // Nothing is read until the port is full, however fast the machine reads.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // offset marks the first byte not yet sent. Once everything is sent it equals the
            // size, and substr() then gives an empty view. The port itself receives between calls
            // of this predicate, when qWaitFor runs the event loop.
            offset += server.send_some(std::string_view(sent).substr(offset));
            // Measured before the read below, so the peak is seen before it is drained.
            most_waiting = std::max(most_waiting, port.waiting());
            // The maximum never falls, so once the port has been full this stays true and every
            // later turn reads, down to the last bytes, which would not fill the port again.
            if (most_waiting >= NetworkPort::kReceiveLimit) {
                got += port.read(100000).bytes;
            }
            return got.size() == sent.size();
        },
        test::kPatienceMs));
    EXPECT_EQ(got, sent);
    EXPECT_GE(most_waiting, NetworkPort::kReceiveLimit) << "the port filled up";
    // The port may go past its limit, but by no more than 65536 bytes.
    EXPECT_LE(most_waiting, NetworkPort::kReceiveLimit + (64 << 10)) << "and held no more";
}

TEST_F(NetworkPortTcp, AWriteThatDoesNotFitSendsNothing) {
    ASSERT_EQ(port.write("x"), PortError{EIO}) << "closed";
    ASSERT_EQ(open(server.address("tcp")), PortError{});
    // Held while connecting, up to the send limit.
    ASSERT_EQ(port.write(std::string(NetworkPort::kSendLimit - 1, 'a')), PortError{});
    // Only one byte of room is left, so the two bytes are refused together; "b" is not taken on
    // its own.
    EXPECT_EQ(port.write("bc"), PortError{EIO});
    // The refused write also raises a line event, besides returning EIO.
    ASSERT_TRUE(wait_for(LineEvent::kTxFull));
    // Exactly fills the limit, which shows that the refused write used up no room.
    EXPECT_EQ(port.write("b"), PortError{});
    ASSERT_TRUE(server.accept());
    const std::string got = server.receive(NetworkPort::kSendLimit);
    EXPECT_EQ(got, std::string(NetworkPort::kSendLimit - 1, 'a') + "b");
}

TEST_F(NetworkPortTcp, ReachesIpv6Loopback) {
    LoopbackServer v6(AF_INET6);
    ASSERT_EQ(open(v6.address("tcp")), PortError{});
    // An IPv6 host is put in brackets, which keeps its colons apart from the one before the port
    // number.
    EXPECT_EQ(port.where(), "tcp://[::1]:" + std::to_string(v6.port()));
    ASSERT_TRUE(v6.accept());
    ASSERT_TRUE(wait_for(State::kConnected));
    ASSERT_TRUE(v6.send("v6\r\n"));
    ASSERT_TRUE(wait_for_received(4));
    EXPECT_EQ(listener.received, "v6\r\n");
}

// Whether the hosts file gives "localhost" a loopback address, so resolving it asks no name
// server.
bool hosts_file_names_localhost() {
    // If the file cannot be opened, the first getline fails and the answer is false, so the test
    // by name is skipped.
    std::ifstream hosts("/etc/hosts");
    std::string line;
    while (std::getline(hosts, line)) {
        // Cuts off a comment; with no '#', find() gives npos and substr() keeps the whole line. A
        // blank line leaves address empty, which is not a loopback address.
        std::istringstream fields(line.substr(0, line.find('#')));
        std::string address;
        std::string name;
        fields >> address;
        const bool loopback = address.rfind("127.", 0) == 0 || address == "::1";
        while (loopback && fields >> name) {
            if (name == "localhost") {
                return true;
            }
        }
    }
    return false;
}

TEST_F(NetworkPortTcp, ReachesAServerByName) {
    if (!hosts_file_names_localhost()) {
        GTEST_SKIP() << "/etc/hosts gives localhost no loopback address: resolving it could "
                        "reach a name server";
    }
    ASSERT_EQ(open(NetworkAddress{"tcp", "localhost", server.port()}), PortError{});
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(wait_for(State::kConnected));
}

TEST_F(NetworkPortTcp, DiscardDropsWhatWaitsAndWhatTheSystemHolds) {
    listener.take = false;
    connect_to_server();
    ASSERT_TRUE(server.send("old\r\n"));
    ASSERT_TRUE(wait_for_waiting(5));
    ASSERT_TRUE(server.send("older\r\n"));
    // Gives "older" time to arrive. Whether the port has taken it in by then or the system still
    // holds it, discard() has to drop it.
    QTest::qWait(50);
    port.discard();
    EXPECT_EQ(port.waiting(), 0U);
    ASSERT_TRUE(server.send("new\r\n"));
    // "new\r\n" is as long as "old\r\n", so old bytes left behind would satisfy this wait too; the
    // comparison of the text is what tells them apart.
    ASSERT_TRUE(wait_for_waiting(5));
    EXPECT_EQ(port.read(0).bytes, "new\r\n");
}

// Opening: what fails at once, what fails later, and that nothing waits on the caller.
class NetworkPortOpen : public test::NetworkPortTest {};

TEST_F(NetworkPortOpen, RejectsAtOnceWhatItCannotOpen) {
    struct Row {
        const char* name;
        PortConfig config;
        std::string where;
    };
    const Row rows[] = {
        {"com port", PortConfig{ComPort{3}, 9600, {}}, "COM3"},
        {"device path", PortConfig{DevicePath{"/dev/pts/99"}, 9600, {}}, "/dev/pts/99"},
        {"other scheme", PortConfig{NetworkAddress{"http", "localhost", 80}, 9600, {}},
         "http://localhost:80"},
        {"port zero", PortConfig{NetworkAddress{"tcp", "localhost", 0}, 9600, {}},
         "tcp://localhost:0"},
        {"no host", PortConfig{NetworkAddress{"tcp", "", 4001}, 9600, {}}, "tcp://:4001"},
        {"speed zero", PortConfig{NetworkAddress{"rfc2217", "localhost", 4001}, 0, {}},
         "rfc2217://localhost:4001"},
        {"nine data bits",
         PortConfig{NetworkAddress{"rfc2217", "localhost", 4001}, 9600,
                    LineFormat{9, Parity::kNone, 1, FlowControl::kNone}},
         "rfc2217://localhost:4001"},
    };
    for (const Row& row : rows) {
        // Calls the port directly, since the fixture's open() takes network addresses only. A
        // refused configuration still sets where(), so the caller can name what failed.
        EXPECT_EQ(port.open(row.config), PortError{EINVAL}) << row.name;
        EXPECT_FALSE(port.is_open()) << row.name;
        EXPECT_EQ(port.where(), row.where) << row.name;
    }
    // Lets the loop run, so an event queued by a refused opening would show up.
    QTest::qWait(20);
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(NetworkPortOpen, AClosedPortIsRefused) {
    for (const char* scheme : {"tcp", "rfc2217"}) {
        SCOPED_TRACE(scheme);
        listener.events.clear();
        const NetworkAddress nobody{scheme, "127.0.0.1", test::free_loopback_port()};
        ASSERT_EQ(open(nobody), PortError{}) << "the outcome comes later";
        EXPECT_TRUE(port.is_open());
        ASSERT_TRUE(wait_for(LineEvent::kHangUp));
        EXPECT_FALSE(port.is_open());
        EXPECT_FALSE(port.reached()) << "an opening that failed, not a lost link";
        EXPECT_EQ(port.failure(), PortError{ECONNREFUSED});
        EXPECT_EQ(port.where(), address_text(nobody));
        // The count is not reset between the two schemes, so it stays 0 over both rounds.
        EXPECT_EQ(listener.readable, 0);
    }
}

TEST_F(NetworkPortOpen, AServerThatNeverAnswersTimesOutWithoutHoldingUpTheLoop) {
    LoopbackServer deaf(AF_INET, 0);
    // With the backlog full a new connection gets no answer, which holds the port in kConnecting.
    deaf.fill_backlog();
    int loop_turns = 0;
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] { ++loop_turns; });
    turns.start(5);

    ASSERT_EQ(open(deaf.address("tcp")), PortError{});
    QTest::qWait(300);
    // A 5 ms timer could fire about 60 times in 300 ms; asking for 10 leaves room for a slow
    // machine.
    EXPECT_GE(loop_turns, 10) << "the event loop went on while the port connected";
    EXPECT_EQ(port.state(), State::kConnecting);
    EXPECT_TRUE(listener.events.empty());

    // The timeout runs on the manual ticker, so the real 300 ms above do not count. One
    // millisecond short of the limit the port must still be connecting, and the next one ends the
    // attempt.
    ticker.advance(NetworkPort::kConnectTimeout - std::chrono::milliseconds(1));
    QTest::qWait(20);
    EXPECT_EQ(port.state(), State::kConnecting);
    ticker.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(wait_for(LineEvent::kHangUp));
    EXPECT_EQ(port.failure(), PortError{ETIMEDOUT});
    EXPECT_FALSE(port.reached());
}

TEST_F(NetworkPortOpen, ANameThatDoesNotResolve) {
    // Stands in for the real lookup, so no name server is asked. open() still succeeds, and the
    // ENOENT comes later with the hang-up.
    port.set_resolver([](const std::string&, std::uint16_t) { return Resolution{ENOENT, {}}; });
    ASSERT_EQ(open(NetworkAddress{"rfc2217", "no-such-server.lab", 4001}), PortError{});
    ASSERT_TRUE(wait_for(LineEvent::kHangUp));
    EXPECT_EQ(port.failure(), PortError{ENOENT});
    EXPECT_EQ(port.where(), "rfc2217://no-such-server.lab:4001");
}

TEST_F(NetworkPortOpen, ResolvesOffTheLoopsThread) {
    LoopbackServer server;
    std::atomic<bool> release{false};
    // Starts as true, so the last check fails unless the resolver has really run on another
    // thread. Both flags are atomic because two threads use them.
    std::atomic<bool> on_loop_thread{true};
    const std::thread::id loop_thread = std::this_thread::get_id();
    port.set_resolver([&](const std::string&, std::uint16_t port_number) {
        on_loop_thread = std::this_thread::get_id() == loop_thread;
        // Keeps the name unresolved until the test has counted the loop's turns.
        while (!release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The name asked for is made up; resolving the loopback address instead leads the
        // connection to the test's server.
        return resolve_name("127.0.0.1", port_number);
    });
    ASSERT_EQ(open(NetworkAddress{"tcp", "slow-name-server.lab", server.port()}), PortError{});
    int loop_turns = 0;
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] { ++loop_turns; });
    turns.start(5);
    QTest::qWait(200);
    EXPECT_GE(loop_turns, 10);
    EXPECT_EQ(port.state(), State::kConnecting);
    release = true;
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(wait_for(State::kConnected));
    EXPECT_FALSE(on_loop_thread);
}

TEST_F(NetworkPortOpen, ClosingWhileConnectingEndsTheAttemptQuietly) {
    LoopbackServer deaf(AF_INET, 0);
    deaf.fill_backlog();
    ASSERT_EQ(open(deaf.address("rfc2217")), PortError{});
    QTest::qWait(20);
    port.close();
    EXPECT_FALSE(port.is_open());
    // Goes well past the connect timeout: a timer left running by close() would now report a
    // hang-up.
    ticker.advance(NetworkPort::kConnectTimeout * 2);
    QTest::qWait(50);
    EXPECT_TRUE(listener.events.empty());

    // And the port opens again.
    LoopbackServer server;
    ASSERT_EQ(open(server.address("tcp")), PortError{});
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(wait_for(State::kConnected));
}

TEST_F(NetworkPortOpen, OpeningAgainClosesFirstAndForgetsTheOldBytes) {
    LoopbackServer server;
    listener.take = false;
    ASSERT_EQ(open(server.address("tcp")), PortError{});
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(server.send("old\r\n"));
    ASSERT_TRUE(wait_for_waiting(5));
    // There is no close() in between: opening drops the old link and the five bytes still unread,
    // before the loop runs again.
    ASSERT_EQ(open(server.address("tcp")), PortError{});
    EXPECT_EQ(port.waiting(), 0U);
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(server.send("new\r\n"));
    ASSERT_TRUE(wait_for_waiting(5));
    EXPECT_EQ(port.read(0).bytes, "new\r\n");
}

}  // namespace
}  // namespace sorvanta
