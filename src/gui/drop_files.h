#pragma once
// Makes one widget accept files and folders dragged onto it from the desktop, and reports each
// drop through events: once with every dropped path, then once per path that names an existing
// folder or file.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

namespace vantor {

class TVelDropFiles;

// DropItems holds the local paths in the order the drag source gave them; it is valid only
// during the call. DropPoint is the cursor in the coordinates of the widget that holds the drop.
using TNotifyItemsDropEvent =
    std::function<void(TVelDropFiles& Sender, const QStringList& DropItems, const QPoint& DropPoint)>;
using TNotifyFileDirectoryDropEvent =
    std::function<void(TVelDropFiles& Sender, const QString& DropItem, const QPoint& DropPoint)>;

class TVelDropFiles : public QObject {
    Q_OBJECT
public:
    // The owner stands in for the drop control while none is set, if it is a widget.
    explicit TVelDropFiles(QObject* owner = nullptr);
    ~TVelDropFiles() override;

    bool Active() const { return active_; }
    void SetActive(bool value);
    QWidget* DropControl() const { return dropControl_; }
    // Re-targets: an active component moves its drops to the new control (or to its owner).
    void SetDropControl(QWidget* value);

    // Unassigned events are not called. An exception from a handler ends the delivery of that
    // drop (its remaining events are not raised) and is discarded without a message.
    TNotifyItemsDropEvent OnItemsDrop;
    TNotifyFileDirectoryDropEvent OnFileDrop;
    TNotifyFileDirectoryDropEvent OnDirectoryDrop;

    // The active instances, in the order of their activation; and the one application-wide
    // event filter that catches their drops, present exactly while that list is not empty.
    static const std::vector<TVelDropFiles*>& DropTargets();
    static const QObject* DropHook();

private:
    friend class DropHookFilter;

    void UpdateDropWindow();
    // Into and out of the list of active targets, with the filter and the widget's acceptance.
    void Register();
    void Unregister();
    // Queues the delivery: the events run after the filter that caught the drop has returned.
    void HandleDrop(const QStringList& items, const QPoint& point);
    void DeliverDrop(const QStringList& items, const QPoint& point);

    bool active_ = false;
    QPointer<QWidget> dropControl_;
    // The widget this instance is registered under; captured on activation and re-targeting.
    QPointer<QWidget> dropWindow_;
};

}  // namespace vantor
