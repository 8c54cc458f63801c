// SPDX-License-Identifier: GPL-3.0-or-later
// The program as main() wires it, publishing what a pseudo-terminal instrument sends to Debian's
// broker on a loopback port: where it publishes and how far behind in status panel 2's tooltip,
// and what it cannot mend by itself in a message box.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_program.h"
#include "pty/pty_instrument.h"
#include "tests/mqtt/publisher_fixture.h"
#include "tests/mqtt/test_broker.h"
#include "tests/mqtt/test_subscriber.h"
#include "tests/support/aliased_instrument.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_settings.h"
#include "tests/support/waiting.h"
#include "tests/ui/widget_lookup.h"
#include "ui/dir_list.h"
#include "ui/settings_window.h"

namespace sorvanta::test {
namespace {

// The three line ends a run skips at START, then a record of its own, which no count counts.
constexpr const char* kSynchronising = "sync\r\nsync\r\nsync\r\nsync\r\n";

// The numbered records received, in the order they came.
std::vector<long long> numbers_received(const TestSubscriber& subscriber) {
    std::vector<long long> numbers;
    for (const Received& message : subscriber.messages()) {
        if (const long long n = record_number(message.payload); n >= 0) {
            numbers.push_back(n);
        }
    }
    return numbers;
}

bool all_came(const TestSubscriber& subscriber, long long count) {
    long long furthest = -1;
    for (const long long n : numbers_received(subscriber)) {
        furthest = n == furthest + 1 ? n : furthest;
    }
    return furthest == count - 1;
}

// The texts of the message boxes standing on the window.
std::vector<std::string> box_texts(const MainWindow& window) {
    std::vector<std::string> texts;
    for (const QMessageBox* box : window.findChildren<QMessageBox*>()) {
        if (box->isVisible()) {
            texts.push_back(box->text().toStdString() + "\n" +
                            box->informativeText().toStdString());
        }
    }
    return texts;
}

// The instrument as COM1, a broker and a subscriber to everything, the data directory, and
// the settings that publish there with the publisher's credentials.
class ProgramPublishing : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(com1.aliased()) << com1.error();
        broker.start();
        subscriber.emplace(broker.port());
        ASSERT_TRUE(subscriber->wait_subscribed());
    }

    [[nodiscard]] Settings settings(const std::string& password = TestBroker::kPublisherPassword,
                                    mode_t mode = 0600) const {
        write_file(login, std::string("username=") + TestBroker::kPublisherUser +
                              "\npassword=" + password + "\n");
        ::chmod(login.c_str(), mode);
        Settings made = settings_in(data.path());
        made.mqtt.broker = "mqtt://127.0.0.1:" + std::to_string(broker.port());
        made.mqtt.credentials = login;
        return made;
    }

    static QLabel* port_panel(const MainProgram& program) {
        return find_control<QLabel>(program.window, "SB1_panel2");
    }
    static bool tip_is(const MainProgram& program, const std::string& tip) {
        return QTest::qWaitFor([&] { return port_panel(program)->toolTip().toStdString() == tip; },
                               kPatienceMs);
    }
    // Sends bytes a few at a time, letting the program read them meanwhile: it runs on this
    // thread, and a line held up would hold up the test.
    void send(const std::string& bytes) {
        std::size_t sent = 0;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                sent += instrument.write_some(std::string_view(bytes).substr(sent));
                return sent == bytes.size();
            },
            kPatienceMs));
    }
    static void start(MainProgram& program) {
        QTest::mouseClick(find_control<QPushButton>(program.window, "Command1"), Qt::LeftButton);
        ASSERT_TRUE(program.session.running());
    }

    AliasedInstrument com1;
    PtyInstrument& instrument = com1.instrument();
    TempDir data;
    TempDir files;
    const std::string login = files.file("mqtt-login");
    TempDir state;
    ScopedEnv state_home{"XDG_STATE_HOME", state.path().c_str()};
    TestBroker broker;
    std::optional<TestSubscriber> subscriber;
};

TEST_F(ProgramPublishing, PublishesTheRecordsAndTellsHowFarBehindInThePortTooltip) {
    MainProgram program(settings());
    program.window.show();
    ASSERT_TRUE(tip_is(program, "Flow control: None\nPublishing to 127.0.0.1: 0 behind"));
    start(program);
    send(std::string(kSynchronising) + numbered_lines(0, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return all_came(*subscriber, 2000); }, kPatienceMs));
    expect_all_in_order(numbers_received(*subscriber), 2000, 1000);

    // The broker goes: the records wait in the data file, and the tooltip counts them.
    broker.stop();
    send(numbered_lines(2000, 2150));
    EXPECT_TRUE(tip_is(program, "Flow control: None\nBroker away: 150 behind"))
        << port_panel(program)->toolTip().toStdString();
    broker.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return all_came(*subscriber, 2150); }, kPatienceMs));
    EXPECT_TRUE(tip_is(program, "Flow control: None\nPublishing to 127.0.0.1: 0 behind"))
        << port_panel(program)->toolTip().toStdString();
    // The panel's own text is the port's, as ever.
    EXPECT_EQ(port_panel(program)->text(), QStringLiteral("COM1/9600"));
    EXPECT_TRUE(box_texts(program.window).empty());
}

// The Setting window has no controls for publishing: its Close writes the keys back as they
// were, and a new data directory is published from then on.
TEST_F(ProgramPublishing, ACloseKeepsThePublishingSettingsAndMovesToTheNewDirectory) {
    MainProgram program(settings());
    program.window.show();
    ASSERT_TRUE(tip_is(program, "Flow control: None\nPublishing to 127.0.0.1: 0 behind"));
    const RecordPublisher* publisher = program.publishing.publishing().publisher();
    const TempDir other;
    QTest::mouseClick(find_control<QPushButton>(program.window, "Command2"), Qt::LeftButton);
    SettingsWindow* window = program.window.settings_window();
    ASSERT_NE(window, nullptr);
    find_control<DirList>(*window, "Dir1")->set_path(other.path());
    QTest::mouseClick(find_control<QPushButton>(*window, "Command1"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const std::string file = read_file(settings_file_path());
    EXPECT_NE(file.find("\nmqtt_broker=mqtt://127.0.0.1:" + std::to_string(broker.port()) + "\n"),
              std::string::npos)
        << file;
    EXPECT_NE(file.find("\nmqtt_credentials=" + login + "\n"), std::string::npos) << file;
    EXPECT_EQ(program.publishing.publishing().publisher(), publisher);  // the same port
    EXPECT_EQ(publisher->position().directory, other.path());

    start(program);
    send(std::string(kSynchronising) + numbered_lines(0, 100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return all_came(*subscriber, 100); }, kPatienceMs));
    EXPECT_TRUE(program.session.data_file().starts_with(other.path() + "/"));
}

TEST_F(ProgramPublishing, WithoutABrokerTheTooltipIsTheFlowControlAlone) {
    Settings unpublished = settings();
    unpublished.mqtt.broker.clear();
    MainProgram program(unpublished);
    program.window.show();
    until_quiet();
    EXPECT_EQ(port_panel(program)->toolTip(), QStringLiteral("Flow control: None"));
    EXPECT_EQ(program.publishing.publishing().publisher(), nullptr);
}

// A password the broker refuses is a box that says what to mend, never showing the password;
// the records go on into the data file.
TEST_F(ProgramPublishing, ARefusedLoginIsABoxAndTheRecordsGoOn) {
    MainProgram program(settings("not-the-password"));
    program.window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box_texts(program.window).empty(); }, kPatienceMs));
    const std::vector<std::string> boxes = box_texts(program.window);
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_TRUE(
        boxes[0].starts_with("The MQTT broker 127.0.0.1 refused the login: not "
                             "authorised.\nCheck the username= and password= lines of " +
                             login))
        << boxes[0];
    EXPECT_EQ(boxes[0].find("not-the-password"), std::string::npos);
    EXPECT_TRUE(port_panel(program)->toolTip().startsWith(
        QStringLiteral("Flow control: None\nBroker away: ")));

    start(program);
    send(std::string(kSynchronising) + numbered_lines(0, 10));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return read_file(program.session.data_file()).find(numbered_record(9) + "\r\n") !=
                   std::string::npos;
        },
        kPatienceMs));
    // Tried again meanwhile, and still one box.
    QTest::qWait(2500);
    EXPECT_EQ(box_texts(program.window).size(), 1U);
    EXPECT_TRUE(numbers_received(*subscriber).empty());
}

TEST_F(ProgramPublishing, ACredentialsFileOthersMayReadIsABoxAtStart) {
    MainProgram program(settings(TestBroker::kPublisherPassword, 0640));
    program.window.show();
    const std::vector<std::string> boxes = box_texts(program.window);
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0], "The MQTT credentials file " + login +
                            " can be read by others: it is refused.\nA password file must be "
                            "readable by its owner alone. Make it so with: chmod 600 " +
                            login +
                            " . Nothing is published until then; records go on into the data "
                            "files.");
    EXPECT_EQ(port_panel(program)->toolTip(), QStringLiteral("Flow control: None"));
}

}  // namespace
}  // namespace sorvanta::test
