#pragma once
// The program's one window: a folder erase and a single-file erase on the "Eraser" page, the
// overwrite method and options on "Settings", and "About". It holds the shredder, the file
// counter and the two drop targets for the whole run; every setting lives in its controls.

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/shredder.h"
#include "fsiter/file_iterator.h"
#include "gui/drop_files.h"

class QCheckBox;
class QProgressBar;

namespace Ui {
class TForm1;
}

namespace vantor {

// The maker's web address: shown on the About page and opened from there.
inline constexpr char kMakerWebAddress[] = "https://vantor.example";

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The components, with the settings the window gives them.
    TShredder ShredderObj;
    TVelFileIterator VelFileIterator1;
    TVelDropFiles VelDropFiles3{this};  // active on the folder box
    TVelDropFiles VelDropFiles1{this};  // the rest of the window

    // Where both erase commands let the application process its pending events, so the window
    // stays usable while they run. Tests put a recorder in front of it.
    std::function<void()> ProcessMessages;

    // Rewrites the file at Path in place with random bytes, Passes times, showing progress on Bar,
    // and deletes it; then "Successfuly Erased" in the file result line and the window's bar back
    // at 0. Raises an error with the file error's message when a step fails, the file not deleted.
    void QuickEraseFile(const QString& Path, std::int32_t Passes, QProgressBar* Bar);

    // Handlers. Each runs through RunHandler: an error that ends one shows the error box.
    void Button4Click();  // folder picker
    void Button5Click();  // folder erase
    void Button1Click();  // file picker
    void Button3Click();  // single-file erase
    void Exit1Click();
    void About1Click();
    void Label7Click();

protected:
    // A click into a path box opens its picker; a click on the web address opens it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyStoredSettings();
    void ConnectHandlers();
    void FormCreate();
    // The six method boxes act as one choice that may also be empty.
    void MethodBoxClick(QCheckBox* Sender);
    // Copies the checked method (and, for the pseudorandom one, the pass count) into ShredderObj.
    void CopyMethod();
    // The pass count box as a number; raises when its text is not one.
    std::int32_t PassCount() const;
    void ShowFolderResult(const QString& text, bool erased);
    void VelDropFiles1FileDrop(TVelDropFiles& Sender, const QString& DropItem, const QPoint& DropPoint);
    void VelDropFiles3FileDrop(TVelDropFiles& Sender, const QString& DropItem, const QPoint& DropPoint);
    void VelDropFiles3DirectoryDrop(TVelDropFiles& Sender, const QString& DropItem, const QPoint& DropPoint);

    template <typename Sender, typename Signal, typename Handler>
    void Bind(Sender* sender, Signal signal, Handler handler);

    std::unique_ptr<Ui::TForm1> ui;
};

}  // namespace vantor
