// SPDX-License-Identifier: GPL-3.0-or-later
// An instrument that answers only when asked (a balance on SI CR LF): the request goes as the
// port opens, then every interval; the answers that come while synchronising count toward the
// line ends START skips, and every answer after them is recorded once, in order, also across an
// adapter pulled out and plugged back in, where the request goes again at once and its answer is
// recorded.

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/reliability/reliability_fixture.h"

namespace sorvanta {
namespace {

using std::chrono::milliseconds;

constexpr std::string_view kRequest = "SI\r\n";
constexpr milliseconds kInterval{100};

// The balance: each request read from its end of the current line gets the next weighing,
// "A000001", "A000002", ... Answers are checked between the program's turns, on its own thread,
// so none goes to a line being replaced.
class Polled : public test::ReliabilityTest {
  protected:
    Polled() {
        Settings settings = session.settings();
        settings.request = "SI\\r\\n";
        settings.request_interval = kInterval;
        session.set_settings(settings);
        QObject::connect(&balance, &QTimer::timeout, [this] { answer(); });
        balance.start(1);
    }

    void answer() {
        if (!answering || !instrument().live()) {
            return;
        }
        heard += instrument().read_available();
        for (std::size_t at = heard.find(kRequest); at != std::string::npos;
             at = heard.find(kRequest)) {
            heard.erase(0, at + kRequest.size());
            ++answers;
            ASSERT_TRUE(instrument().write_all(test::numbered("A", answers) + "\r\n"));
        }
    }
    // At least `least` answers given, the last of them recorded, and nothing waiting.
    [[nodiscard]] bool recorded(int least) {
        return answers >= least && port.waiting() == 0 && instrument().unread_by_program() == 0 &&
               events.last_record() == test::numbered("A", answers);
    }

    QTimer balance;
    bool answering = true;
    std::string heard;  // what the balance has read and not answered yet
    int answers = 0;
};

TEST_F(Polled, EveryAnswerAfterTheSkippedOnesIsRecordedAcrossAReplug) {
    int answers_before_pull = 0;
    start_run().then([this] { return recorded(8); });
    act([&] {
        answers_before_pull = answers;
        // The line goes with the instrument; another takes the COM number, and sends the tail of
        // a line before anyone asks it: that is what the reopening drops.
        plug_in_instrument();
        heard.clear();
        ASSERT_TRUE(instrument().write_all("TAIL-OF-A-LINE\r\n"));
    })
        .then([this] { return events.label == "Com1 : Reconnected"; })
        .then([&] { return recorded(answers_before_pull + 5); })
        .act([this] { stop(); });
    ASSERT_TRUE(play()) << "stuck at step " << script.step();

    // The first three answers were the synchronisation's; the first after the reopening is a
    // record, and nothing else the new line brought.
    expect_records_on_disk(test::numbered_records("A", 4, answers));
    EXPECT_GE(answers, answers_before_pull + 5);
    EXPECT_GE(session.requests().sent(), static_cast<std::uint64_t>(answers));
    // One may meet the line going before its hang-up is seen, and none after.
    EXPECT_LE(session.requests().refused(), 1u);
    EXPECT_FALSE(session.requests().asking());  // STOP ended them
    EXPECT_TRUE(events.messages.empty());
    EXPECT_EQ(std::count(events.port_events.begin(), events.port_events.end(),
                         PortEvent::Kind::kReconnected),
              1);
}

// A line that takes nothing more: the port refuses the requests, and the label says so once for
// the spell, whatever the number refused.
TEST_F(Polled, ARefusedRequestIsToldOnceForItsSpell) {
    answering = false;  // the balance reads nothing: its line fills up
    Settings settings = session.settings();
    settings.request = std::string(600, 'R');  // more than the port's send buffer holds
    session.set_settings(settings);
    start_run().then([this] { return session.requests().refused() >= 5; }).act([this] { stop(); });
    ASSERT_TRUE(play()) << "stuck at step " << script.step();

    const auto not_sent = std::count(events.port_events.begin(), events.port_events.end(),
                                     PortEvent::Kind::kRequestNotSent);
    EXPECT_EQ(not_sent, 1);
    EXPECT_GE(events.beeps, 1);
    EXPECT_EQ(session.requests().sent(), 0u);
    EXPECT_TRUE(events.records.empty());
}

}  // namespace
}  // namespace sorvanta
