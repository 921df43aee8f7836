#include "ui/program.h"

#include <QApplication>
#include <QMainWindow>

namespace zettors {

int runProgram(QApplication &application)
{
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Zettors"));
    window.resize(800, 600);
    window.show();
    return application.exec();
}

} // namespace zettors
