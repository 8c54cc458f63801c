#pragma once

#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/window_ops.h"

namespace sorvanta {

// The window operations without a display: Qt Core's event loop and a timer, with the panels,
// the label and the record display kept as text. Runs the acquisition loop, the serial
// component and the data files exactly as the main window does, for tests, benchmarks and
// tools. Needs a QCoreApplication and lives on its thread.
class HeadlessWindow : public WindowOps {
  public:
    HeadlessWindow();
    HeadlessWindow(const HeadlessWindow&) = delete;
    HeadlessWindow& operator=(const HeadlessWindow&) = delete;

    void set_status_panel(StatusPanel panel, std::string_view text) override;
    void set_label_caption(std::string_view text) override { label_ = text; }
    // Recorded, then on_message runs (when set), then it returns as if OK was pressed.
    void message_box(std::string_view text) override;
    void beep() override { ++beeps_; }
    [[nodiscard]] std::string display_text() const override { return display_; }
    void set_display_text(const std::string& text) override;
    void set_timer(std::chrono::milliseconds interval, std::function<void()> on_tick) override;
    void enable_timer(bool enabled) override;
    void process_events(bool wait_for_more) override;

    // What the window shows; the clock panel stays empty.
    [[nodiscard]] const std::string& panel(StatusPanel panel) const;
    [[nodiscard]] const std::string& label() const { return label_; }
    [[nodiscard]] const std::vector<std::string>& messages() const { return messages_; }
    [[nodiscard]] int beeps() const { return beeps_; }
    // Counts, for tests and benchmarks.
    [[nodiscard]] std::uint64_t ticks() const { return ticks_; }
    [[nodiscard]] std::uint64_t display_updates() const { return display_updates_; }

    // Runs inside message_box, with the box "up": a test may act there (STOP, END) or hold
    // the box by processing events itself.
    std::function<void(const std::string& text)> on_message;
    // Runs after each display update with the record display's new text.
    std::function<void()> on_display;

  private:
    QTimer timer_;
    std::function<void()> on_tick_;
    std::array<std::string, 4> panels_;  // panels_[0] is StatusPanel::kPath
    std::string label_ = ".";
    std::string display_;
    std::vector<std::string> messages_;
    int beeps_ = 0;
    std::uint64_t ticks_ = 0;
    std::uint64_t display_updates_ = 0;
};

}  // namespace sorvanta
