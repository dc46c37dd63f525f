#include "gui/drop_files.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

#include "platform/platform.h"

namespace vantor {

namespace {

std::vector<TVelDropFiles*>& Targets() {
    static std::vector<TVelDropFiles*> targets;
    return targets;
}

QObject*& Hook() {
    static QObject* hook = nullptr;
    return hook;
}

// Where a widget keeps its own drop acceptance while a component has taken it over.
constexpr char kAcceptDropsBefore[] = "vantorAcceptDropsBefore";

// Only local paths are ours: a drag that carries none (text, web addresses) is left to the widget.
QStringList LocalPaths(const QMimeData* mime) {
    QStringList paths;
    if (!mime || !mime->hasUrls()) return paths;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) paths << url.toLocalFile();
    }
    return paths;
}

// A move would invite the drag source to delete what it believes we took over; the component
// only reads names, so it offers copy (or link) and refuses a drag that allows neither.
bool OfferHarmlessAction(QDropEvent* event) {
    for (Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
        if (event->possibleActions() & action) {
            event->setDropAction(action);
            event->accept();
            return true;
        }
    }
    return false;
}

}  // namespace

// The one application-wide filter for every instance. Qt hands a drag to the widget under the
// cursor and then to its parents that accept drops, within one window; the drop belongs to the
// nearest of them that an active instance has registered (the first activated, if several).
class DropHookFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
        if (!watched->isWidgetType()) return false;
        auto* receiver = static_cast<QWidget*>(watched);
        QWidget* window = receiver;
        TVelDropFiles* target = nullptr;
        while (window) {
            target = RegisteredFor(window);
            if (target || window->isWindow()) break;
            window = window->parentWidget();
        }
        if (!target) return false;

        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = LocalPaths(drop->mimeData());
        if (paths.isEmpty() || !OfferHarmlessAction(drop)) return false;
        if (type == QEvent::Drop) {
            target->HandleDrop(paths, receiver->mapTo(window, drop->position().toPoint()));
        }
        return true;
    }

private:
    static TVelDropFiles* RegisteredFor(const QWidget* window) {
        for (TVelDropFiles* candidate : Targets()) {
            if (candidate->dropWindow_ == window) return candidate;
        }
        return nullptr;
    }
};

TVelDropFiles::TVelDropFiles(QObject* owner) : QObject(owner) {}

TVelDropFiles::~TVelDropFiles() {
    // Not through SetActive: that could attach to an owner that is being destroyed.
    if (active_) Unregister();
}

const std::vector<TVelDropFiles*>& TVelDropFiles::DropTargets() { return Targets(); }

const QObject* TVelDropFiles::DropHook() { return Hook(); }

void TVelDropFiles::SetActive(bool value) {
    if (value == active_) return;
    if (!dropControl_) {
        if (auto* owner = qobject_cast<QWidget*>(parent())) SetDropControl(owner);
    }
    if (dropControl_) {
        if (value) Register();
        else Unregister();
    }
    // Also without a drop control: the component counts as active, but nothing accepts drops.
    active_ = value;
}

void TVelDropFiles::SetDropControl(QWidget* value) {
    const bool wasActive = active_;
    if (active_) {
        Unregister();
        active_ = false;
    }
    dropControl_ = value;
    UpdateDropWindow();
    SetActive(wasActive);
}

void TVelDropFiles::UpdateDropWindow() { dropWindow_ = dropControl_; }

void TVelDropFiles::Register() {
    UpdateDropWindow();
    Targets().push_back(this);
    if (!Hook()) {
        Hook() = new DropHookFilter;
        if (auto* app = QCoreApplication::instance()) app->installEventFilter(Hook());
    }
    // Widgets such as line edits take text drops of their own; they get that back when the last
    // component lets them go.
    if (dropWindow_ && !dropWindow_->property(kAcceptDropsBefore).isValid()) {
        dropWindow_->setProperty(kAcceptDropsBefore, dropWindow_->acceptDrops());
        dropWindow_->setAcceptDrops(true);
    }
}

void TVelDropFiles::Unregister() {
    auto& targets = Targets();
    targets.erase(std::remove(targets.begin(), targets.end(), this), targets.end());
    const QWidget* window = dropWindow_;
    const bool stillHeld = std::any_of(targets.begin(), targets.end(),
                                       [window](const TVelDropFiles* other) { return other->dropWindow_ == window; });
    if (dropWindow_ && !stillHeld) {
        const QVariant before = dropWindow_->property(kAcceptDropsBefore);
        dropWindow_->setProperty(kAcceptDropsBefore, QVariant());
        if (before.isValid()) dropWindow_->setAcceptDrops(before.toBool());
    }
    if (targets.empty() && Hook()) {
        if (auto* app = QCoreApplication::instance()) app->removeEventFilter(Hook());
        delete Hook();
        Hook() = nullptr;
    }
}

void TVelDropFiles::HandleDrop(const QStringList& items, const QPoint& point) {
    // Queued with this component as context: a component destroyed before its turn gets nothing.
    QMetaObject::invokeMethod(
        this, [this, items, point] { DeliverDrop(items, point); }, Qt::QueuedConnection);
}

void TVelDropFiles::DeliverDrop(const QStringList& items, const QPoint& point) {
    try {
        if (OnItemsDrop) OnItemsDrop(*this, items, point);
        for (const QString& item : items) {
            // The folder test comes first; anything else that exists (a link too) is a file.
            const platform::EntryKind kind = platform::KindOf(QFile::encodeName(item).toStdString());
            if (kind == platform::EntryKind::Directory) {
                if (OnDirectoryDrop) OnDirectoryDrop(*this, item, point);
            } else if (kind != platform::EntryKind::Missing) {
                if (OnFileDrop) OnFileDrop(*this, item, point);
            }
        }
    } catch (...) {
        // A failing handler ends only this drop, silently: the drop has no one to report to.
    }
}

}  // namespace vantor
