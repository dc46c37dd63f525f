// Shows the progress dialog part-way through an overwrite, driven as the engine drives it, and
// saves a picture of the screen where it stands: the picture of the documentation, taken by
// scripts/screenshot-progress. Usage: progress_dialog_demo OUTPUT.png
#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdint>
#include <cstdio>

#include "gui/progress_dialog.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }

    // The clock is held still so the picture shows the same estimate every time.
    vantor::TDateTime now = vantor::CurrentLocalDateTime();
    vantor::TVelProgressDialog dialog;
    dialog.Clock = [&now] { return now; };
    dialog.SetEstimateShown(true);
    dialog.SetCaption("Eraser Progress (Pseudorandom data pass 1/3) /home/user/Videos/holiday.mkv");
    dialog.Show();

    // A 1.5 GB file, 40 % of the pass written in 1 minute 57 seconds.
    const std::int64_t size = 1500000000;
    dialog.SetRangeLow64(0);
    dialog.SetRangeHigh64(size);
    dialog.SetPosition64(0);
    now += 117.0 / 86400;
    dialog.SetPosition64(size * 2 / 5);

    // Taken from the screen rather than rendered by the widget, so a window manager's frame,
    // when one runs, is in the picture too.
    QTimer::singleShot(500, &dialog, [&] {
        const QRect area = dialog.frameGeometry();
        const QPixmap shot = dialog.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        if (!shot.save(QString::fromLocal8Bit(argv[1]))) {
            std::fprintf(stderr, "cannot write %s\n", argv[1]);
            app.exit(1);
            return;
        }
        app.exit(0);
    });
    return app.exec();
}
