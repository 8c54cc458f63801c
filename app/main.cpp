#include <QApplication>
#include <QPointer>

#include "acquisition/rescue_file.h"
#include "acquisition/texts.h"
#include "app/command_line.h"
#include "session/termination_signals.h"
#include "ui/frm_kvtm37.h"
#include "ui/icon.h"

int main(int argc, char* argv[]) {
    // --help, --version, a bad option and a missing display end here, before Qt would need one.
    const sorvanta::CommandLine command =
        sorvanta::read_command_line(argc, argv, sorvanta::DisplayEnvironment::of_this_process());
    if (command.action == sorvanta::CommandLine::Action::exit) {
        return sorvanta::tell(command);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvanta"));
    QGuiApplication::setDesktopFileName(QStringLiteral(SORVANTA_APP_ID));
    QApplication::setWindowIcon(sorvanta::main_window_icon());

    // A shutdown, a logout or Ctrl+C presses END: the port is closed, the loop unwinds, records
    // still kept get their last try, and the status is 0. Taken from here on, so one that comes
    // before the window is shown or its loop is entered waits in the event loop for it; the
    // handlers outlive the window.
    QPointer<sorvanta::Frm_Kvtm37> main_window;
    const sorvanta::TerminationSignals termination([&main_window](int) {
        if (main_window != nullptr) {
            main_window->end_clicked();
        }
    });
    if (termination.failure() != 0) {
        sorvanta::write_standard_error(sorvanta::text::signals_not_handled(termination.failure()));
    }

    sorvanta::Frm_Kvtm37 window;
    main_window = &window;
    window.show();
    return QApplication::exec();
}
