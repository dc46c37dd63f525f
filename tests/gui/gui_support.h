#pragma once
// Shared by the GUI tests: dialogs that answer from a script and record what was asked, and a
// drag from a file manager played onto a widget.

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "engine/shredder.h"
#include "gui/dialogs.h"

// Failure messages show a QString as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace vantor::testing {

// Installed for its lifetime. Each question is recorded as "Kind" or "Kind:text"; pickers
// answer with the path set beforehand (empty = the user cancels).
class ScriptedDialogs : public Dialogs {
public:
    ScriptedDialogs() : scope_(*this) {}

    QString OpenFileName(QWidget*) override { return Record("OpenFileName", {}), fileAnswer; }
    QString BrowseFolder(QWidget*, const QString& title) override {
        return Record("BrowseFolder", title), folderAnswer;
    }
    void Information(QWidget*, const QString& text) override { Record("Information", text); }
    void Plain(QWidget*, const QString& text) override { Record("Plain", text); }
    void Warning(QWidget*, const QString& text) override { Record("Warning", text); }
    void Critical(QWidget*, const QString& text) override { Record("Critical", text); }
    bool ConfirmErase(QWidget*, const QString& text) override { return Record("ConfirmErase", text), confirmAnswer; }
    bool Question(QWidget*, const QString& text) override { return Record("Question", text), questionAnswer; }
    void OpenUrl(const QUrl& url) override { Record("OpenUrl", url.toString()); }
    bool EraseAnyway(QWidget*, const QString& text) override { return Record("EraseAnyway", text), eraseAnywayAnswer; }
    QString SaveFileName(QWidget*, const QString& caption, const QString& proposed, const QString&,
                         QString* chosenFilter) override {
        Record("SaveFileName", caption);
        saveProposed = proposed;
        if (chosenFilter) *chosenFilter = saveFilterAnswer;
        return saveAnswer;
    }

    QString fileAnswer;
    QString folderAnswer;
    bool confirmAnswer = true;
    bool questionAnswer = true;
    bool eraseAnywayAnswer = true;
    QString saveAnswer;        // empty: the user cancels
    QString saveFilterAnswer;  // the filter chosen with it
    QString saveProposed;      // the path the last save dialog proposed
    std::vector<std::string> calls;

private:
    void Record(const char* kind, const QString& text) {
        calls.push_back(text.isEmpty() ? std::string(kind) : std::string(kind) + ":" + text.toStdString());
    }

    ScopedDialogs scope_;
};

inline QList<QUrl> LocalUrls(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    return urls;
}

// Drags `urls` over `widget` and drops them at `at` (widget coordinates), as Qt delivers a drag
// from a file manager, which offers the addresses as plain text too (so a line edit would take
// them as text of its own). Returns the action the drop was taken with, Qt::IgnoreAction when nobody
// took it.
inline Qt::DropAction DropOn(QWidget* widget, const QList<QUrl>& urls, QPoint at = QPoint(4, 4),
                   Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) {
    QMimeData mime;
    mime.setUrls(urls);
    QStringList text;
    for (const QUrl& url : urls) text << url.toString();
    mime.setText(text.join(QLatin1Char('\n')));
    QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &enter);
    if (!enter.isAccepted()) return Qt::IgnoreAction;
    QDropEvent drop(QPointF(at), offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

// Holds the worker where it is, as a slow device holds a sync, until the test lets it go.
class Gate {
public:
    // On the worker: blocks until Open().
    void Wait() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        opened_.wait(lock, [this] { return open_; });
        --waiting_;
    }
    void Open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    // Closed again, for the next round.
    void Reset() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    bool Waiting() { return Waiters() > 0; }
    // How many workers are held.
    int Waiters() {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
    int waiting_ = 0;
};

// Stands between the engine and the window's progress view: forwards every call, and lets a
// test watch the positions (on the worker) or hold the worker at one of them.
class SpyView : public ProgressView {
public:
    explicit SpyView(std::unique_ptr<ProgressView> inner) : inner_(std::move(inner)) {}

    void SetCaption(const std::string& caption) override { inner_->SetCaption(caption); }
    void SetEstimateShown(bool shown) override { inner_->SetEstimateShown(shown); }
    void Show() override { inner_->Show(); }
    void SetRangeLow64(std::int64_t value) override { inner_->SetRangeLow64(value); }
    void SetRangeHigh64(std::int64_t value) override { inner_->SetRangeHigh64(value); }
    std::int64_t RangeHigh64() const override { return inner_->RangeHigh64(); }
    void SetPosition64(std::int64_t value) override {
        if (OnPosition) OnPosition(value);
        inner_->SetPosition64(value);
    }
    bool CancelRequested() const override { return inner_->CancelRequested(); }

    std::function<void(std::int64_t)> OnPosition;

private:
    std::unique_ptr<ProgressView> inner_;
};

// Puts a SpyView around every view the shredder's factory makes; `setUp` (run on the worker)
// receives each with its number, from 1.
inline void SpyOnViews(TShredder& shredder, std::function<void(SpyView&, int)> setUp) {
    auto made = std::make_shared<std::atomic<int>>(0);
    shredder.ProgressFactory = [real = shredder.ProgressFactory, made, setUp]() -> std::unique_ptr<ProgressView> {
        auto spy = std::make_unique<SpyView>(real());
        setUp(*spy, ++*made);
        return spy;
    };
}

}  // namespace vantor::testing
