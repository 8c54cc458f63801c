#pragma once

#include <QPlainTextEdit>

#include <string>

namespace sorvanta {

// The record display. The loop sets and reads its text as bytes with "\r\n" between records;
// the box shows them decoded as UTF-8 (an invalid byte as a replacement character) one record
// a line. Decoding is not reversible, so reading gives back the very bytes last set unless the
// user has edited the box since.
class DisplayBox : public QPlainTextEdit {
    Q_OBJECT

  public:
    explicit DisplayBox(QWidget* parent = nullptr);

    void set_bytes(const std::string& bytes);
    [[nodiscard]] std::string bytes() const;

  private:
    std::string last_set_;
};

// Text for the box: UTF-8 decoded, each "\r\n" (or lone "\r") a line break.
[[nodiscard]] QString display_form(const std::string& bytes);
// The box's text back as bytes, with "\r\n" line ends.
[[nodiscard]] std::string stored_form(const QString& shown);

}  // namespace sorvanta
