// SPDX-License-Identifier: GPL-3.0-or-later
// build/sorvanta-logger on an instrument behind a device server: ser2net, started by the test on
// a loopback port over a pseudo-terminal, as RFC 2217 or as a plain TCP stream. The records
// byte for byte, the line set up from the options, the server killed and started again in the
// middle of a run, and a server that is not there when the run starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/logger/logger_run.h"
#include "tests/support/device_servers.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {
namespace {

std::string numbered(const std::string& name, int first, int last) {
    std::string lines;
    for (int i = first; i <= last; ++i) {
        lines += name + std::to_string(i) + ",+12.5 g\r\n";
    }
    return lines;
}

// A data file without its header line.
std::string records_of(const std::string& file) {
    const auto end = file.find("\r\n");
    return end == std::string::npos ? std::string() : file.substr(end + 2);
}

class LoggerOnDeviceServer : public ::testing::Test {
  protected:
    void SetUp() override {
        if (Ser2net::program().empty()) {
            GTEST_SKIP() << "ser2net is not installed (Debian package ser2net)";
        }
    }

    // The server started, and its address.
    std::string start(Ser2net::Accepter accepter) {
        server = std::make_unique<Ser2net>(accepter);
        EXPECT_TRUE(server->start()) << server->error();
        const char* scheme = accepter == Ser2net::Accepter::kRfc2217 ? "rfc2217" : "tcp";
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(server->port());
    }
    [[nodiscard]] std::vector<std::string> arguments(const std::string& address) const {
        return {"--port", address, "--speed", "19200", "--data-directory", data.path()};
    }
    [[nodiscard]] std::string short_address() const {
        return "127.0.0.1:" + std::to_string(server->port());
    }
    [[nodiscard]] std::string day_file() const {
        const std::vector<std::string> files = data_files(data.path());
        return files.size() == 1 ? read_file(data.file(files[0])) : std::string();
    }

    std::unique_ptr<Ser2net> server;
    TempDir data;
};

TEST_F(LoggerOnDeviceServer, RecordsComeByteForByteOverRfc2217) {
    const std::string address = start(Ser2net::Accepter::kRfc2217);
    LoggerRun logger(arguments(address));
    ASSERT_TRUE(synchronise(logger, server->instrument())) << logger.errors();
    // 0xFF travels doubled in the Telnet stream and arrives once; high bytes and codes 16-31
    // are kept, codes 0-15 dropped, as from a serial line.
    ASSERT_TRUE(server->instrument().write_all("+0012.345 g\r\n\xb5\xe9\xff\x10\x1f~\r\nlast\r\n"));
    ASSERT_TRUE(logger.wait_for_output("\nlast\n")) << logger.output();

    const std::size_t probes = lines_of(logger.output(), kProbe);
    std::string recorded;
    for (std::size_t i = 0; i < probes; ++i) {
        recorded += std::string(kProbe) + "\r\n";
    }
    EXPECT_EQ(records_of(day_file()),
              recorded + "+0012.345 g\r\n\xb5\xe9\xff\x10\x1f~\r\nlast\r\n");
    // The speed went to the server, which set the line to it.
    const auto line = server->instrument().line_seen();
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->speed, 19200U);
    EXPECT_EQ(logger.errors(), "");
}

// The server goes away in the middle of a run and comes back: the logger says so, connects
// again by itself, and the records go on; none that came before the kill is lost or doubled.
TEST_F(LoggerOnDeviceServer, AServerKilledAndStartedAgainLosesNoRecord) {
    const std::string address = start(Ser2net::Accepter::kRfc2217);
    LoggerRun logger(arguments(address));
    ASSERT_TRUE(synchronise(logger, server->instrument())) << logger.errors();
    const std::string before = numbered("A", 1, 500);
    ASSERT_TRUE(server->instrument().write_all(before));
    ASSERT_TRUE(logger.wait_for_output("A500,+12.5 g\n")) << logger.errors();

    server->kill();
    const std::string port = "sorvanta-logger: " + address + ": " + short_address();
    ASSERT_TRUE(logger.wait_for_errors(port + " : Disconnection detected\n")) << logger.errors();
    ASSERT_TRUE(server->start()) << server->error();
    ASSERT_TRUE(logger.wait_for_errors(port + " : Reconnected\n")) << logger.errors();
    // What the new connection begins with up to its first line end is dropped.
    const std::string after = numbered("B", 1, 500);
    ASSERT_TRUE(server->instrument().write_all("cut\r\n" + after));
    ASSERT_TRUE(logger.wait_for_output("B500,+12.5 g\n")) << logger.errors();

    const std::string records = records_of(day_file());
    const std::size_t a = records.find(before);
    ASSERT_NE(a, std::string::npos) << records;
    EXPECT_EQ(records.substr(a), before + after);
    EXPECT_EQ(logger.errors(), port + " : Disconnection detected\n" + port + " : Reconnected\n");
}

// Nothing listens where the run connects: told once, then tried again until the server is there,
// and the records come from then on.
TEST_F(LoggerOnDeviceServer, AServerNotThereAtTheStartIsToldOnceAndTriedUntilItIs) {
    const std::string address = start(Ser2net::Accepter::kTcp);
    server->kill();
    LoggerRun logger(arguments(address));
    const std::string refused = "sorvanta-logger: " + address + ": Error : <" + address + "> 111\n";
    ASSERT_TRUE(logger.wait_for_errors(refused)) << logger.errors();
    ASSERT_TRUE(server->start()) << server->error();
    ASSERT_TRUE(logger.wait_for_errors(short_address() + " : Connected\n")) << logger.errors();
    ASSERT_TRUE(synchronise(logger, server->instrument())) << logger.errors();
    ASSERT_TRUE(server->instrument().write_all("12.5 g\r\n"));
    ASSERT_TRUE(logger.wait_for_output("\n12.5 g\n")) << logger.output();
    // The tries that failed meanwhile were quiet.
    EXPECT_EQ(logger.errors(),
              refused + "sorvanta-logger: " + address + ": " + short_address() + " : Connected\n");
}

}  // namespace
}  // namespace sorvanta::test
