// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include <utility>

#include "core/settings.h"
#include "acquisition/rescue_file.h"
#include "core/texts.h"
#include "app/command_line.h"
#include "app/main_program.h"
#include "settings/start_settings.h"
#include "session/termination_signals.h"
#include "ui/icon.h"

int main(int argc, char* argv[]) {
    // --help, --version, a bad option and a missing display end here, before Qt would need one.
    const sorvanta::CommandLine command =
        sorvanta::read_command_line(argc, argv, sorvanta::DisplayEnvironment::of_this_process());
    if (command.action == sorvanta::CommandLine::Action::kExit) {
        return sorvanta::tell(command);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvanta"));
    QGuiApplication::setDesktopFileName(QStringLiteral(SORVANTA_APP_ID));
    QApplication::setWindowIcon(sorvanta::main_window_icon());

    // The settings file's, or with --default-settings the start values, the file then waiting
    // for the next Close.
    sorvanta::SettingsRead start = sorvanta::start_settings_read(!command.default_settings);
    sorvanta::MainProgram program(std::move(start.settings));
    program.settings_file_refused = std::move(start.refused);

    // A shutdown, a logout or Ctrl+C presses END: the port is closed, records still kept get
    // their last try, and the status is 0. One that comes before the window is shown waits in
    // the event loop for it.
    const sorvanta::TerminationSignals termination(
        [&program](int) { program.window.end_clicked(); });
    if (termination.failure() != 0) {
        sorvanta::write_standard_error(sorvanta::text::signals_not_handled(termination.failure()));
    }

    program.window.show();
    return QApplication::exec();
}
