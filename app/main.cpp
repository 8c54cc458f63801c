#include <QApplication>

#include "ui/frm_kvtm37.h"
#include "ui/icon.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvanta"));
    QGuiApplication::setDesktopFileName(QStringLiteral(SORVANTA_APP_ID));
    QApplication::setWindowIcon(sorvanta::main_window_icon());

    sorvanta::Frm_Kvtm37 window;
    window.show();
    return QApplication::exec();
}
