// The list boxes of the simulator window that take part in drag and drop:
// the signal list LBoxVars and the graph lists (drag sources; the graph
// lists also take drops), and PanelFrame, the area around the graph lists,
// where a drop makes a new graph or removes a signal from its graph.
//
// A drag carries where it came from (the list's name and row) and the
// signal's name in its own MIME type, so a drop is understood without
// asking the drag machinery for its source; tests build the same data.
#pragma once

#include <QListWidget>
#include <QString>
#include <functional>
#include <optional>

class QMimeData;

namespace orvex::ui {

struct SignalDrag {
  QString list;  // object name of the list the drag started in
  int row = -1;
  QString name;  // the signal
};

inline const QString kSignalDragMime = QStringLiteral("application/x-orvexs-signal");

QMimeData* signalDragData(const SignalDrag& drag);
std::optional<SignalDrag> signalDragOf(const QMimeData* data);

// What a drop target asks its window: may this drop land at that point, and
// the drop itself (copy: Ctrl was down).
struct DropHandlers {
  std::function<bool(const SignalDrag& drag, QPoint at)> accepts;
  std::function<void(const SignalDrag& drag, QPoint at, bool copy)> dropped;
};

class SignalListBox : public QListWidget {
 public:
  explicit SignalListBox(QWidget* parent);

  DropHandlers handlers;                   // none: the list takes no drops
  std::function<void(bool down)> ctrlKey;  // Ctrl pressed or released in the list

  // A drag that started here is still running: the list must stay.
  bool dragging() const { return dragRunning; }

 protected:
  void startDrag(Qt::DropActions actions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  bool dragRunning = false;
};

class DropPanel : public QWidget {
 public:
  explicit DropPanel(QWidget* parent);

  DropHandlers handlers;
  std::function<void()> clicked;  // a click on the empty area

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace orvex::ui
