// SPDX-License-Identifier: GPL-3.0-or-later
// The acquisition loop held up for a while (a slow disk, a record that takes long) while the
// instrument keeps sending. The serial component goes on reading into its 8192-byte receive
// buffer, and behind it the kernel holds what else arrives. What neither can hold is lost at
// the line: a pseudo-terminal refuses it to the writer, a serial line drops it and counts it as
// a buffer overrun, which the program reports in its label.

#include <QTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "serial/line_counters.h"
#include "tests/reliability/reliability_fixture.h"

namespace sorvanta {
namespace {

constexpr int kPatienceMs = 10000;

class HeldLoop : public test::ReliabilityTest {
  protected:
    // START, then L000001 to L000011; as the record of L000011 is shown, `hold` runs inside the
    // loop, which stands still until it returns.
    void up_to_the_hold(std::function<void()> hold) {
        events.on_each_record = [hold = std::move(hold), held = false](
                                    const test::RecordingListener::Record& record) mutable {
            if (!held && record.text.ends_with(test::numbered("L", 11))) {
                held = true;
                hold();
            }
        };
        start_run().feed(std::string(test::kPreamble) + test::numbered_lines("L", 1, 11));
    }
};

TEST_F(HeldLoop, LosesNothingWhileTheBuffersHoldTheLine) {
    // More than the component's buffer, less than it and the kernel's 4 KiB line buffer hold.
    constexpr int kHeldLines = 1300;  // 9 bytes each
    constexpr int kLast = 11 + kHeldLines;
    int in_buffer = 0;
    std::size_t in_kernel = 0;
    up_to_the_hold([&] {
        std::atomic<bool> sent{false};
        std::jthread sender([&] {
            EXPECT_TRUE(instrument().write_all(test::numbered_lines("L", 12, kLast)));
            sent = true;
        });
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                in_buffer = static_cast<int>(port.waiting());
                in_kernel = instrument().unread_by_program();
                return sent.load() && in_buffer == static_cast<int>(SerialPort::kInBufferSize) &&
                       in_kernel > 0;
            },
            kPatienceMs))
            << "in the buffer: " << in_buffer << ", in the kernel: " << in_kernel;
    });
    until_shown_last(test::numbered("L", kLast)).act([this] { stop(); });
    ASSERT_TRUE(play()) << "stuck at step " << script.step();

    EXPECT_EQ(in_buffer, 8192);
    EXPECT_GT(in_kernel, 0u);
    expect_records_on_disk(test::after_first(test::numbered_records("L", 1, kLast)));
    EXPECT_TRUE(events.messages.empty());
    EXPECT_EQ(events.label, ".");
    EXPECT_TRUE(session.kept().empty());
}

TEST_F(HeldLoop, PastWhatTheLineHoldsTheLabelReportsTheOverflow) {
    // The instrument counts what the line refuses where a serial line's kernel would.
    std::atomic<std::uint32_t> refused{0};
    port.set_line_counter_source([&](int) -> std::optional<LineCounters> {
        LineCounters counters;
        counters.buf_overrun = refused.load();
        return counters;
    });

    std::string delivered = std::string(test::kPreamble) + test::numbered_lines("L", 1, 11);
    std::size_t held = 0;
    std::string label_while_held;
    bool hold_done = false;
    up_to_the_hold([&] {
        // Sends on at its own pace whatever the line does, as an instrument without flow
        // control does; a line refused in whole or in part is gone.
        std::atomic<bool> release{false};
        std::string accepted;
        std::thread sender([&] {
            for (int n = 12; !release.load(); ++n) {
                const std::string line = test::numbered("L", n) + "\r\n";
                const std::size_t got = instrument().write_some(line);
                accepted.append(line, 0, got);
                if (got < line.size()) {
                    refused += static_cast<std::uint32_t>(line.size() - got);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
        });
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return refused.load() >= 1000 &&
                       events.label == "Com1 : Receive buffer overflow detected";
            },
            kPatienceMs));
        label_while_held = events.label;
        release = true;
        sender.join();
        held = accepted.size();
        delivered += accepted;
        hold_done = true;
    });
    then([&] { return hold_done; });
    const std::string after = test::numbered_lines("F", 1, 20);
    feed(after);
    until_shown_last("F000020").act([this] { stop(); });
    ASSERT_TRUE(play()) << "stuck at step " << script.step();
    delivered += after;

    RecordProperty("bytes_held_while_the_loop_stood", static_cast<int>(held));
    EXPECT_GE(held, SerialPort::kInBufferSize);
    EXPECT_GT(refused.load(), 0u);
    EXPECT_EQ(label_while_held, "Com1 : Receive buffer overflow detected");
    EXPECT_GE(events.beeps, 1);

    // Every byte the line took is in the files, in order: the model of the delivered bytes
    // (a line cut short by the refusal runs on into the next one that got through).
    expect_records_on_disk(test::expected_records(delivered));
    EXPECT_TRUE(events.messages.empty());
    EXPECT_TRUE(session.kept().empty());
}

}  // namespace
}  // namespace sorvanta
