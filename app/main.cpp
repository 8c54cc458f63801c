#include <QApplication>

#include "frm_kvtm37.h"
#include "icon.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvanta"));
    QApplication::setWindowIcon(sorvanta::main_window_icon());

    sorvanta::Frm_Kvtm37 window;
    window.show();
    return QApplication::exec();
}
