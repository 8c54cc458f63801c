#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/acquisition_loop.h"
#include "acquisition/kvtm37_def.h"
#include "tests/support/recording_window.h"

namespace sorvanta::test {

// A window whose event processing plays a script. Each wait for more events is one timer tick:
// the script's pending steps run there, as clicks and arriving bytes would, then the tick sets
// tim_flag. A step returns true when it is done; the next step runs in the same tick. When the
// last step is done, or the tick limit is reached, END is requested.
class ScriptedHost : public RecordingWindow {
  public:
    using Step = std::function<bool()>;

    explicit ScriptedHost(kvtm37_def& state) : state_(state) {}

    void process_events(bool wait_for_more) override;
    void set_display_text(const std::string& text) override;
    void set_status_panel(int panel, const std::string& text) override;

    // Builds the script.
    ScriptedHost& then(Step step);
    ScriptedHost& act(std::function<void()> action);
    ScriptedHost& wait_ticks(int count);

    // Runs the loop until the script is done or END is asked for, and returns false when
    // max_ticks passed first.
    [[nodiscard]] bool play(AcquisitionLoop& loop, int max_ticks = 20000);

    [[nodiscard]] int tick() const { return tick_; }
    [[nodiscard]] bool script_done() const { return next_ >= steps_.size(); }
    // Each display text and phase (panel 3) set, with the tick it was set in.
    std::vector<std::pair<int, std::string>> displays;
    std::vector<std::pair<int, std::string>> phases;
    // Event passes that did not wait for a tick.
    int quick_passes = 0;

  private:
    kvtm37_def& state_;
    AcquisitionLoop* loop_ = nullptr;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    int tick_ = 0;
    int max_ticks_ = 0;
    bool timed_out_ = false;
};

}  // namespace sorvanta::test
