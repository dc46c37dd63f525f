#pragma once

#include <QMainWindow>

namespace vantor {

// The program's window. For now an empty frame titled "Vantor".
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
};

}  // namespace vantor
