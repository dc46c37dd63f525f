#include "gui/main_window.h"

namespace vantor {

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Vantor"));
}

}  // namespace vantor
