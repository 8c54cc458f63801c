#pragma once

#include <string>
#include <utility>
#include <vector>

#include "acquisition/acquisition_loop.h"
#include "tests/support/recording_window.h"
#include "tests/support/script.h"

namespace sorvanta::test {

// A window whose event processing plays a script, without real time: each wait for more
// events is one timer tick. The script's pending steps run there (a turn), as clicks and
// arriving bytes would, then the tick runs the timer's handler. When the script is done, or
// the tick limit is reached, END is asked for.
class ScriptedHost : public RecordingWindow {
  public:
    void process_events(bool wait_for_more) override;
    void set_display_text(const std::string& text) override;
    void set_status_panel(StatusPanel panel, std::string_view text) override;

    // Runs the loop until the script is done or END is asked for, and returns false when
    // max_ticks passed first.
    [[nodiscard]] bool play(AcquisitionLoop& loop, int max_ticks = 20000);

    Script script;
    [[nodiscard]] int ticks() const { return ticks_; }
    // Each display text and phase set, with the tick it was set in.
    std::vector<std::pair<int, std::string>> displays;
    std::vector<std::pair<int, std::string>> phases;
    // Event passes that did not wait for a tick.
    int quick_passes = 0;

  private:
    AcquisitionLoop* loop_ = nullptr;
    int ticks_ = 0;
    int max_ticks_ = 0;
    bool timed_out_ = false;
};

}  // namespace sorvanta::test
