// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPlainTextEdit>

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvanta {

// The record display. The window sets its text as bytes with "\r\n" between records, and adds
// records to it; the box shows them decoded as UTF-8 (an invalid byte as a replacement
// character) one record a line, when show_text() is called: setting the text costs no layout or
// paint of its own. Decoding is not reversible, so reading gives back the very bytes last set
// unless the user has edited the box since.
class DisplayBox : public QPlainTextEdit {
    Q_OBJECT

  public:
    explicit DisplayBox(QWidget* parent = nullptr);

    void set_bytes(std::string_view bytes);
    // The bytes read as bytes() gives them, then "\r\n" and the record.
    void append_record(std::string_view record);
    [[nodiscard]] std::string bytes() const;
    // Shows the bytes last set, if the box does not show them yet.
    void show_text();

  protected:
    // What the user types, pastes or drops lands in the text the loop last set, never in an
    // older one the box had not caught up with.
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

  private:
    std::string bytes_;
    bool shown_ = true;
};

// The longest part of one record the box shows, in bytes; the rest is left out with an
// ellipsis, so no record can hold the window up. The data file gets the whole record.
inline constexpr std::size_t kShownRecordBytes = 4096;

// Text for the box: UTF-8 decoded, each "\r\n" (or lone "\r") a line break, each record cut to
// kShownRecordBytes.
[[nodiscard]] QString display_form(const std::string& bytes);
// The box's text back as bytes, with "\r\n" line ends.
[[nodiscard]] std::string stored_form(const QString& shown);

}  // namespace sorvanta
