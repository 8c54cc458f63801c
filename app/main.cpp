// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "acquisition/rescue_file.h"
#include "app/command_line.h"
#include "app/main_program.h"
#include "app/start_notices.h"
#include "core/settings.h"
#include "core/texts.h"
#include "session/termination_signals.h"
#include "settings/settings_file.h"
#include "settings/start_settings.h"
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
    const sorvanta::SettingsRead read = sorvanta::read_start_settings(!command.default_settings);
    sorvanta::MainProgram program(read.settings);
    program.settings_file_refused = read.unreadable;

    // A shutdown, a logout or Ctrl+C presses END: the port is closed, records still kept get
    // their last try, and the status is 0. One that comes before the window is shown waits in
    // the event loop for it.
    const sorvanta::TerminationSignals termination(
        [&program](int) { program.window.end_clicked(); });
    if (termination.failure() != 0) {
        sorvanta::write_standard_error(sorvanta::text::signals_not_handled(termination.failure()));
    }

    program.window.show();
    // What standard error told at start, where the user looks.
    for (const auto& notice : {sorvanta::settings_notice(read, sorvanta::settings_file_path()),
                               sorvanta::rescue_notice(sorvanta::rescue_files_not_named(
                                   sorvanta::user_rescue_directory()))}) {
        if (notice) {
            program.window.view().message_box(*notice);
        }
    }
    return QApplication::exec();
}
