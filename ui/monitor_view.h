// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractScrollArea>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/monitor_log.h"

namespace sorvanta {

// The line monitor's scrollback on the screen: the log's lines as text rows or hex rows, only
// those in sight drawn, so a hundred thousand lines cost what forty do. It follows the newest
// line until the user scrolls up (or it is frozen), and then stays on the same lines while old
// ones drop out of the log. A click selects a line, a shift-click or a drag the lines between;
// the selection and search work on whole lines, numbered as the log numbers them.
class MonitorView : public QAbstractScrollArea {
    Q_OBJECT

  public:
    enum class Form { kText, kHex };

    // The log must outlive the view.
    explicit MonitorView(const MonitorLog& log, QWidget* parent = nullptr);

    void set_form(Form form);
    [[nodiscard]] Form form() const { return form_; }
    // Shows the log as it is now: scroll range, following, the rows in sight.
    void refresh();
    // Frozen, the view shows no line that came after the freezing and does not follow; thawed,
    // it follows the newest line again.
    void set_frozen(bool frozen);
    [[nodiscard]] bool following() const { return following_; }

    // The next line (or, backwards, the one before) after the selection whose text row holds
    // `needle` in either case, wrapping round once: selected and scrolled into sight. False,
    // and nothing changed, when no line holds it.
    bool find(std::string_view needle, bool backwards = false);
    // The selected lines, first and last as the log numbers them; nothing when none is.
    [[nodiscard]] std::optional<std::pair<std::uint64_t, std::uint64_t>> selection() const;
    void select_lines(std::uint64_t from, std::uint64_t to);
    void clear_selection();
    // The selected lines held, or every line held when none is selected, in the form shown,
    // a row a line of text.
    [[nodiscard]] std::string copied_text() const;
    // The rows in sight, top first, as drawn.
    [[nodiscard]] std::vector<std::string> rows_in_sight() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    [[nodiscard]] std::uint64_t front_row() const;
    [[nodiscard]] std::uint64_t end_row() const;  // past the last row shown
    [[nodiscard]] int rows_in_view() const;
    [[nodiscard]] std::size_t index_of_row(std::uint64_t row) const;
    [[nodiscard]] std::string row_text(std::uint64_t row) const;
    [[nodiscard]] std::uint64_t first_row_of(std::size_t index) const;
    [[nodiscard]] std::optional<std::uint64_t> line_at(int y) const;
    void scrolled(int value);
    void update_horizontal();

    const MonitorLog& log_;
    Form form_ = Form::kText;
    bool following_ = true;
    std::optional<std::uint64_t> frozen_lines_;  // lines numbered from here on are not shown
    std::uint64_t top_row_ = 0;                  // the row at the top, numbered as the log does
    std::optional<std::uint64_t> anchor_;        // the selection: a line and the line it runs to
    std::optional<std::uint64_t> current_;
    int widest_ = 0;       // characters of the widest row seen in sight
    bool moving_ = false;  // the view moves its own scroll bar
};

}  // namespace sorvanta
