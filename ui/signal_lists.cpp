/*
 * Packs a signal's list, row and name into a private MIME type, unpacks it again, and gives both
 * the list boxes and the panel one way to judge drags. A drag over either widget is accepted only
 * when the window's accepts handler agrees for that point, and a drop reaches the dropped handler
 * with the Ctrl state as the copy flag. The list box starts its own drags and keeps a flag that is
 * set for exactly the length of the drag loop.
 */
#include "ui/signal_lists.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace orvex::ui {

QMimeData* signalDragData(const SignalDrag& drag) {
  auto* data = new QMimeData;
  // Three lines, list, row and name: {"ListA", 3, "x1"} becomes "ListA\n3\nx1". The plain text
  // holds the name alone, for targets outside these widgets.
  const QString text = drag.list + '\n' + QString::number(drag.row) + '\n' + drag.name;
  data->setData(kSignalDragMime, text.toUtf8());
  data->setText(drag.name);
  return data;
}

std::optional<SignalDrag> signalDragOf(const QMimeData* data) {
  if (data == nullptr || !data->hasFormat(kSignalDragMime)) return std::nullopt;
  const QStringList parts = QString::fromUtf8(data->data(kSignalDragMime)).split('\n');
  // A name that itself held a line break splits into more parts and is refused here.
  if (parts.size() != 3) return std::nullopt;
  bool ok = false;
  SignalDrag drag{parts[0], parts[1].toInt(&ok), parts[2]};
  // A row that is not an integer, or an empty name, makes the data unusable.
  if (!ok || drag.name.isEmpty()) return std::nullopt;
  return drag;
}

namespace {

// Accepts the drag while the handlers take it at this point.
template <typename Event>
void offer(Event* event, const DropHandlers& handlers) {
  const std::optional<SignalDrag> drag = signalDragOf(event->mimeData());
  if (drag && handlers.accepts && handlers.accepts(*drag, event->position().toPoint())) {
    // Ctrl asks for a copy and anything else for a move, so the cursor shows which one the drop
    // will do.
    event->setDropAction((event->modifiers() & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void deliver(QDropEvent* event, const DropHandlers& handlers) {
  const std::optional<SignalDrag> drag = signalDragOf(event->mimeData());
  const QPoint at = event->position().toPoint();
  // A target without both handlers takes nothing; accepts is asked again because the drop point
  // may differ from the last move.
  if (!drag || !handlers.accepts || !handlers.dropped || !handlers.accepts(*drag, at)) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);  // the source never removes anything itself
  event->accept();
  handlers.dropped(*drag, at, (event->modifiers() & Qt::ControlModifier) != 0);
}

}  // namespace

SignalListBox::SignalListBox(QWidget* parent) : QListWidget(parent) {
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

void SignalListBox::startDrag(Qt::DropActions) {
  QListWidgetItem* item = currentItem();
  if (item == nullptr) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(signalDragData({objectName(), row(item), item->text()}));
  // Whatever the target does, this list changes only through its window.
  dragRunning = true;
  // exec returns only once the drag has ended, so dragRunning stays true for the whole drag, drop
  // handlers included.
  drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  dragRunning = false;
}

void SignalListBox::dragEnterEvent(QDragEnterEvent* event) { offer(event, handlers); }

void SignalListBox::dragMoveEvent(QDragMoveEvent* event) { offer(event, handlers); }

void SignalListBox::dropEvent(QDropEvent* event) { deliver(event, handlers); }

void SignalListBox::keyPressEvent(QKeyEvent* event) {
  // Ctrl is passed to ctrlKey, when set, before the base class handles the key, so the list's own
  // keys keep working.
  if (event->key() == Qt::Key_Control && ctrlKey) ctrlKey(true);
  QListWidget::keyPressEvent(event);
}

void SignalListBox::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Control && ctrlKey) ctrlKey(false);
  QListWidget::keyReleaseEvent(event);
}

DropPanel::DropPanel(QWidget* parent) : QWidget(parent) { setAcceptDrops(true); }

void DropPanel::dragEnterEvent(QDragEnterEvent* event) { offer(event, handlers); }

void DropPanel::dragMoveEvent(QDragMoveEvent* event) { offer(event, handlers); }

void DropPanel::dropEvent(QDropEvent* event) { deliver(event, handlers); }

void DropPanel::mousePressEvent(QMouseEvent* event) {
  if (clicked) clicked();
  QWidget::mousePressEvent(event);
}

}  // namespace orvex::ui
