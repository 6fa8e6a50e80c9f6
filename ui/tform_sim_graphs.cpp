// TFormSim: the graph lists. Each graph list holds the signals of one strip
// of the curve window; a signal is checked in LBoxVars (and recorded by a
// run) exactly when some graph holds it. Signals come in by dragging them
// from LBoxVars, move between graphs by dragging (Ctrl copies), and leave by
// being dragged onto the empty area or by the popup menu.
//
// A list must not be destroyed while a drag that started in it is still
// running, so a graph emptied by a drag is only scheduled: TimerDelAfter
// deletes it a moment later if it still holds fewer than two signals.
#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <set>

#include "app/qt_tr.h"
#include "base/project_keys.h"
#include "base/scoped_flag.h"
#include "base/text_helpers.h"
#include "ui/tform_curve.h"
#include "ui/tform_sim.h"

namespace orvex::ui {

namespace {

// Lists are stacked from y = 1, each followed by this many pixels before the next one starts.
constexpr int kListGap = 5;        // pixels between graph lists
// Floor on a graph list's height, so that a graph with no signals still shows as a band that can
// take a drop.
constexpr int kMinListHeight = 17;
constexpr int kDropRoom = 40;      // empty area kept below the last graph

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Exact, case-sensitive text match over every row. Used to keep a signal at most once per graph
// and to decide which signals in LBoxVars are checked.
bool holds(const QListWidget* list, const QString& name) {
  for (int i = 0; i < list->count(); ++i) {
    if (list->item(i)->text() == name) return true;
  }
  return false;
}

}  // namespace

// --- graph lists -------------------------------------------------------------

SignalListBox* TFormSim::newGraphList() {
  // Parented to PanelFrame so the new list lies inside the drop area. graphSerial only grows in
  // this file, so each list name stays distinct; drags name their source list by object name, and
  // listNamed depends on that.
  auto* list = new SignalListBox(PanelFrame);
  list->setObjectName(QStringLiteral("LBox%1").arg(graphSerial++));
  // Scroll bars stay off because placeGraphLists makes each list exactly as tall as its rows.
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  list->setToolTip(app::QTr("ドラッグで移動（Ctrl を押しながらで複製）、空き領域へドラッグで削除"));
  wireGraphList(list);
  list->show();
  return list;
}

void TFormSim::wireGraphList(SignalListBox* list) {
  // The drop point is ignored here: any known source list may drop onto a live graph. On a drop, a
  // Ctrl press that the list saw through ctrlKey also makes the drop a copy.
  list->handlers.accepts = [this, list](const SignalDrag& drag, QPoint) { return LBox0DragOver(list, drag); };
  list->handlers.dropped = [this, list](const SignalDrag& drag, QPoint at, bool copy) {
    LBox0DragDrop(list, drag, at, copy || copyMode);
  };
  list->ctrlKey = [this](bool down) { copyMode = down; };
  // Selecting in one graph clears the selection in every other graph, so graphWithSelection and
  // the popup menu find at most one graph.
  connect(list, &QListWidget::itemSelectionChanged, this, [this, list] { LBox0Click(list); });
  connect(list, &QWidget::customContextMenuRequested, this, [this, list](QPoint at) { showGraphMenu(list, at); });
}

// Returns nullptr for an index outside 0..graphCount()-1 instead of asserting.
SignalListBox* TFormSim::graphList(int k) const {
  if (k < 0 || k >= graphCount()) return nullptr;
  return graphs[static_cast<std::size_t>(k)];
}

// -1 for LBoxVars, for any foreign list, and for a list already taken out of graphs but not yet
// destroyed by deleteLater.
int TFormSim::indexOfGraph(const QListWidget* list) const {
  const auto found = std::find(graphs.begin(), graphs.end(), list);
  return found == graphs.end() ? -1 : static_cast<int>(found - graphs.begin());
}

// LBoxVars is checked before the graphs. nullptr means the drag's source list no longer exists,
// and every drop handler then refuses the drop.
SignalListBox* TFormSim::listNamed(const QString& name) const {
  if (name == LBoxVars->objectName()) return LBoxVars;
  for (SignalListBox* list : graphs) {
    if (list->objectName() == name) return list;
  }
  return nullptr;
}

// One inner vector per graph in display order. This shape is written to the project's graph lines
// and handed to changeGraphs.
std::vector<std::vector<std::string>> TFormSim::graphNames() const {
  std::vector<std::vector<std::string>> names;
  for (const SignalListBox* list : graphs) {
    std::vector<std::string>& graph = names.emplace_back();
    for (int i = 0; i < list->count(); ++i) graph.push_back(list->item(i)->text().toStdString());
  }
  return names;
}

QStringList TFormSim::signalNames() const {
  QStringList names;
  for (int i = 0; i < LBoxVars->count(); ++i) names << LBoxVars->item(i)->text();
  return names;
}

// The result follows LBoxVars order, not graph order, so arrangeGraphs can compare two calls
// directly with !=.
std::vector<std::string> TFormSim::checkedSignals() const {
  std::vector<std::string> names;
  for (int i = 0; i < LBoxVars->count(); ++i) {
    if (LBoxVars->item(i)->checkState() == Qt::Checked) names.push_back(LBoxVars->item(i)->text().toStdString());
  }
  return names;
}

// Stopping TimerDelAfter and clearing pendingDeletion first keeps a pending deletion from reaching
// a list that is about to be replaced. graphs must not be empty: LBox0 is kept and cleared, and
// every other list is deleted later.
void TFormSim::setGraphs(const std::vector<std::vector<std::string>>& names) {
  TimerDelAfter->stop();
  pendingDeletion.clear();
  while (graphs.size() > 1) {
    SignalListBox* list = graphs.back();
    graphs.pop_back();
    list->hide();
    list->deleteLater();
  }
  graphs.front()->clear();
  std::set<std::string> distinct;
  std::vector<std::string> left;
  for (const std::vector<std::string>& graph : names) {
    SignalListBox* list = nullptr;
    for (const std::string& name : graph) {
      // The cap counts distinct names, so a name already placed in an earlier graph is kept even
      // past 32. For example, with 32 distinct names placed, a 33rd new name goes to left, while a
      // repeat of the 5th still goes in.
      if (!distinct.count(name) && static_cast<int>(distinct.size()) >= kMaxRecordedSignals) {
        left.push_back(name);
        continue;
      }
      distinct.insert(name);
      if (list == nullptr) {
        // The first graph that keeps any name reuses the emptied LBox0, and each later one gets a
        // new list. A graph whose names were all dropped creates no list at all.
        list = graphs.front()->count() == 0 && graphs.size() == 1 ? graphs.front() : newGraphList();
        if (list != graphs.front()) graphs.push_back(list);
      }
      list->addItem(qs(name));
    }
  }
  // When nothing was placed, LBox0 gets LBoxVars' first signal, so a graph always shows at least
  // one signal if the program has any.
  if (graphs.front()->count() == 0 && LBoxVars->count() > 0) graphs.front()->addItem(LBoxVars->item(0)->text());
  if (!left.empty()) {
    std::string list;
    for (const std::string& name : left) list += (list.empty() ? "" : ", ") + name;
    dialogs().inform(app::QTrF("記録できる信号は{0}個までです。次の信号はグラフから外しました: {1}",
                               kMaxRecordedSignals, list));
  }
}

void TFormSim::removeGraph(int k) {
  if (k < 0 || k >= graphCount()) return;
  // LBox0 stays first: it takes over graph 1's signals, and graph 1 is the list that goes.
  if (k == 0 && graphs.size() > 1) {
    // LBox0 stays first: it takes over graph 1's signals and graph 1 goes.
    SignalListBox* first = graphs[0];
    SignalListBox* second = graphs[1];
    first->clear();
    for (int i = 0; i < second->count(); ++i) first->addItem(second->item(i)->text());
    k = 1;
  }
  // The only remaining graph is never removed.
  if (graphs.size() <= 1) return;
  SignalListBox* list = graphs[static_cast<std::size_t>(k)];
  graphs.erase(graphs.begin() + k);
  // The list is also dropped from pendingDeletion, so ScrollVarClick never sees the pointer after
  // deleteLater has freed it.
  pendingDeletion.erase(std::remove(pendingDeletion.begin(), pendingDeletion.end(), list), pendingDeletion.end());
  list->hide();
  // deleteLater rather than delete lets events already queued for the list finish first.
  list->deleteLater();
}

// Each list is queued at most once. Starting TimerDelAfter restarts a running timer, so several
// schedules in a row end in one tick.
void TFormSim::scheduleDeletion(SignalListBox* list) {
  if (std::find(pendingDeletion.begin(), pendingDeletion.end(), list) == pendingDeletion.end()) {
    pendingDeletion.push_back(list);
  }
  TimerDelAfter->start();
}

void TFormSim::TimerDelAfterTimer() { ScrollVarClick(); }

void TFormSim::ScrollVarClick() {
  // The queue is moved out and reset first, because scheduleDeletion inside the loop pushes
  // retried lists back onto pendingDeletion for the next tick.
  const std::vector<SignalListBox*> scheduled = std::move(pendingDeletion);
  pendingDeletion.clear();
  bool deleted = false;
  for (SignalListBox* list : scheduled) {
    const int k = indexOfGraph(list);
    // A list is spared if it is no longer a graph, if it was refilled to two or more signals
    // before the tick, or if it is the only graph left.
    if (k < 0 || list->count() >= 2 || graphs.size() <= 1) continue;
    // Deleting graph 0 takes graph 1's list away instead.
    const SignalListBox* goes = k == 0 ? graphs[1] : list;
    // When k is 0, graphs[1] is the object actually deleted, so a drag from either list postpones
    // the deletion.
    if (list->dragging() || goes->dragging()) {
      // A new drag from this list is under way: try again after it.
      scheduleDeletion(list);
      continue;
    }
    removeGraph(k);
    deleted = true;
  }
  // Layout, checks and project lines are redone only when some list really went.
  if (deleted) arrangeGraphs();
}

// --- the layout step ---------------------------------------------------------

// Curves of an earlier program do not follow this program's graphs.
bool TFormSim::curveShown() const {
  return space.curvesShown() && space.staleness() != app::Staleness::programChanged;
}

bool TFormSim::recordedNow(const QString& name) const { return space.isRecorded(name.toStdString()); }

void TFormSim::recomputeChecks() {
  // The flag is held for the whole pass, so check changes made here are not taken as user clicks
  // by LBoxVarsClickCheck.
  base::ScopedFlag filling(fillingChecks, true);
  // While a new run is due for a dropped signal, the graphs say what it records.
  const bool fromRecording = curveShown() && !rerunForNewSignal;
  bool any = false;
  for (int i = 0; i < LBoxVars->count(); ++i) {
    QListWidgetItem* item = LBoxVars->item(i);
    bool held = false;
    if (fromRecording) {
      held = recordedNow(item->text());
    } else {
      held = std::any_of(graphs.begin(), graphs.end(), [&](const SignalListBox* list) { return holds(list, item->text()); });
    }
    item->setCheckState(held ? Qt::Checked : Qt::Unchecked);
    any = any || held;
  }
  // When nothing else is checked, LBox0's first signal is checked, so checkedSignals is not empty
  // while LBox0 holds a signal.
  if (!any && !graphs.empty() && graphs.front()->count() > 0) {
    const QString first = graphs.front()->item(0)->text();
    for (int i = 0; i < LBoxVars->count(); ++i) {
      if (LBoxVars->item(i)->text() == first) LBoxVars->item(i)->setCheckState(Qt::Checked);
    }
  }
}

void TFormSim::LBoxVarsClickCheck() {
  // A click on a check box changes nothing by itself: the graphs decide.
  if (fillingChecks) return;
  recomputeChecks();
}

void TFormSim::placeGraphLists() {
  if (ScrollVar == nullptr || graphs.empty()) return;
  const int viewWidth = ScrollVar->viewport()->width();
  const int viewHeight = ScrollVar->viewport()->height();
  // Graph lists sit to the right of LBoxVars. PanelFrame gets all remaining width but no less than
  // 40 pixels.
  const int frameLeft = LBoxVars->width() + 4;
  const int frameWidth = std::max(viewWidth - frameLeft, 40);
  int y = 1;
  for (SignalListBox* list : graphs) {
    const int rowHeight = std::max(list->count() > 0 ? list->sizeHintForRow(0) : 14, 14);
    // Example with 3 rows of 14 pixels and a frame width of 1: 3*14 + 2 + 2 = 46 pixels high, and
    // the next list starts at 1 + 46 + 5 = 52.
    const int height = std::max(rowHeight * list->count() + 2 * list->frameWidth() + 2, kMinListHeight);
    list->setGeometry(0, y, frameWidth, height);
    y += height + kListGap;
  }
  // The scrolled box is the tallest of three heights: the stacked lists plus kDropRoom, so there
  // is room below them to drop a new graph; LBoxVars; and the viewport.
  const int boxHeight = std::max({y + kDropRoom, LBoxVars->height() + 2, viewHeight});
  ScrollVarBox->resize(viewWidth, boxHeight);
  LBoxVars->move(0, 0);
  PanelFrame->setGeometry(frameLeft, 0, frameWidth, boxHeight);
  // LBoxMon is placed beside LBoxVars, over the graph area. ScrollVarDragOver refuses drops while
  // it is visible.
  LBoxMon->setGeometry(LBoxVars->width() + 10, 0, std::max(viewWidth - LBoxVars->width() - 26, 40), LBoxVars->height());
}

void TFormSim::arrangeGraphs() {
  // The checks before and after recomputeChecks are compared below to find whether the recorded
  // set changed.
  const std::vector<std::string> before = checkedSignals();
  recomputeChecks();
  placeGraphLists();

  // The graph lines of the project follow the lists.
  std::vector<std::string> oldLines;
  for (const std::string& line : space.projectLines()) {
    if (line.starts_with(base::projectkey::kGraphPrefix)) oldLines.push_back(line);
  }
  base::RemoveLinesWithPrefix(space.projectLines(), base::projectkey::kGraphPrefix);
  std::vector<std::string> newLines;
  const std::vector<std::vector<std::string>> names = graphNames();
  for (std::size_t k = 0; k < names.size(); ++k) {
    newLines.push_back(base::GraphKey(static_cast<int>(k)) + base::CommaJoin(names[k]));
    space.projectLines().push_back(newLines.back());
  }
  // The project is marked modified only when the rewritten graph lines differ from the old ones; a
  // reorder that gives the same text does not count.
  if (newLines != oldLines) space.setModified(true);

  // recordSetChanged can also be set earlier by mayAddSignal. It survives until a call that finds
  // curves shown, or is cleared when none are.
  if (checkedSignals() != before) recordSetChanged = true;
  if (!curveShown()) {
    recordSetChanged = false;
    return;
  }
  if (recordSetChanged) {
    recordSetChanged = false;
    // Reopened only when every graph can be drawn from the recording.
    bool drawable = true;
    for (const std::vector<std::string>& graph : names) {
      // Drawable only if every name in every graph is in the recording the curves show.
      for (const std::string& name : graph) drawable = drawable && recordedNow(qs(name));
    }
    if (!drawable && rerunForNewSignal) {
      // A simulation is made again in a moment, recording the new signal;
      // until it ends the curves so far stay in sight.
      rerunForNewSignal = false;
      // Queued with a zero delay so the run starts after the current drop handler returns. The
      // flag is cleared first so that run's own arrangeGraphs takes the normal path.
      QTimer::singleShot(0, this, &TFormSim::startSimulation);
      return;
    }
    space.closeCurves();
    if (!drawable) return;
    // The second argument is true here and false below, according to whether the recorded set
    // changed.
    space.changeGraphs(names, true);
  } else {
    space.changeGraphs(names, false);
  }
}

// --- drag and drop -------------------------------------------------------------

bool TFormSim::LBox0DragOver(SignalListBox* target, const SignalDrag& drag) const {
  // Refused unless the target is still a graph and the drag's source name contains "LBox" and
  // still resolves to a live list.
  return indexOfGraph(target) >= 0 && drag.list.contains(QStringLiteral("LBox")) && listNamed(drag.list) != nullptr;
}

bool TFormSim::ScrollVarDragOver(const SignalDrag& drag) const {
  return !LBoxMon->isVisible() && drag.list.contains(QStringLiteral("LBox")) && listNamed(drag.list) != nullptr;
}

// A drop over empty space or over the last row appends. A drop over any other row inserts before
// it: with 3 rows, row 1 gives 1 and row 2 gives 3.
int TFormSim::dropRow(SignalListBox* target, QPoint at) const {
  QListWidgetItem* item = target->itemAt(at);
  if (item == nullptr) return target->count();
  const int row = target->row(item);
  return row == target->count() - 1 ? target->count() : row;
}

// This may ask a question, close the curves or set flags, so call it only when a signal is really
// being added. A name already held in some graph passes at once, because the recorded set does not
// change.
bool TFormSim::mayAddSignal(const QString& name) {
  const bool held =
      std::any_of(graphs.begin(), graphs.end(), [&](const SignalListBox* list) { return holds(list, name); });
  if (held) return true;
  std::set<QString> distinct;
  for (const SignalListBox* list : graphs) {
    for (int i = 0; i < list->count(); ++i) distinct.insert(list->item(i)->text());
  }
  // Counts distinct names across all graphs, the same cap setGraphs applies.
  if (static_cast<int>(distinct.size()) >= kMaxRecordedSignals) {
    dialogs().inform(
        app::QTrF("記録できる信号は{0}個までです。信号 {1} を追加するには、先に他の信号をグラフから外してください",
                  kMaxRecordedSignals, name));
    return false;
  }
  if (curveShown() && !recordedNow(name) && space.recordingSimulated() && !unitRunning) {
    // Nothing is lost: the simulation is fast and runs again with it.
    rerunForNewSignal = true;
    return true;
  }
  if (curveShown() && !recordedNow(name)) {
    const app::Answer answer =
        dialogs().ask(app::QTr("voridozuv：記録信号の変更"),
                      app::QTrF("信号 {0} は記録されていません。選択すると現在の表示データは失われます。\n\n"
                                "追加しても良いですか?",
                                name),
                      app::Buttons::YesNo);
    // Any answer but Yes, such as closing the box, cancels the drop.
    if (answer != app::Answer::Yes) return false;
    space.closeCurves();
    recordSetChanged = true;
  }
  return true;
}

void TFormSim::LBox0DragDrop(SignalListBox* target, const SignalDrag& drag, QPoint at, bool copy) {
  if (!LBox0DragOver(target, drag)) return;
  SignalListBox* source = listNamed(drag.list);
  const QString& name = drag.name;
  if (source == LBoxVars) {
    // A signal may sit in several graphs but only once in each.
    if (holds(target, name) || !mayAddSignal(name)) return;
    target->insertItem(dropRow(target, at), name);
    arrangeGraphs();
    return;
  }
  // The row the drag names, checked against the name in case the list changed.
  int row = drag.row;
  if (row < 0 || row >= source->count() || source->item(row)->text() != name) {
    row = -1;
    // The last matching row wins.
    for (int i = 0; i < source->count(); ++i) {
      if (source->item(i)->text() == name) row = i;
    }
    if (row < 0) return;
  }
  if (source == target) {
    QListWidgetItem* under = target->itemAt(at);
    // Dropping below the rows moves the item to the last row. Example with 3 rows: row 0 dropped
    // on row 2 is taken out, leaving 2 rows, then inserted at 2, which is the end.
    const int to = under ? target->row(under) : target->count() - 1;
    if (to == row) return;
    QListWidgetItem* item = target->takeItem(row);
    target->insertItem(to, item);
    target->setCurrentItem(item);
    arrangeGraphs();
    return;
  }
  if (!holds(target, name)) target->insertItem(dropRow(target, at), name);
  // A source left with its only signal is not emptied while its own drag is still running. The
  // signal stays until TimerDelAfter removes the whole list.
  if (source->count() == 1) {
    scheduleDeletion(source);
  } else if (!copy) {
    delete source->takeItem(row);
  }
  arrangeGraphs();
}

void TFormSim::ScrollVarDragDrop(const SignalDrag& drag, QPoint at) {
  if (!ScrollVarDragOver(drag)) return;
  SignalListBox* source = listNamed(drag.list);
  const QString& name = drag.name;
  if (source == LBoxVars) {
    if (graphCount() >= kMaxGraphs) {
      dialogs().inform(app::QTrF("グラフは{0}個までです。信号は既存のグラフへドラッグしてください", kMaxGraphs));
      return;
    }
    if (!mayAddSignal(name)) return;
    // The new graph goes before the first graph whose bottom edge is below the drop point, or at
    // the end. Example: lists spanning y 1..46 and 52..70, a drop at y 60 gives position 1, and a
    // drop at y 30 gives 0.
    int position = graphCount();
    for (int k = 0; k < graphCount(); ++k) {
      if (graphs[static_cast<std::size_t>(k)]->geometry().bottom() > at.y()) {
        position = k;
        break;
      }
    }
    SignalListBox* list = nullptr;
    if (position == 0) {
      // LBox0 stays first: it takes the new signal and its signals move down.
      list = newGraphList();
      for (int i = 0; i < graphs.front()->count(); ++i) list->addItem(graphs.front()->item(i)->text());
      graphs.insert(graphs.begin() + 1, list);
      graphs.front()->clear();
      graphs.front()->addItem(name);
      // Deletions queued for LBox0 referred to its old signals, so they are moved to the list that
      // now holds them.
      for (SignalListBox*& pending : pendingDeletion) {
        if (pending == graphs.front()) pending = list;
      }
    } else {
      list = newGraphList();
      list->addItem(name);
      graphs.insert(graphs.begin() + position, list);
    }
    arrangeGraphs();
    return;
  }
  int row = -1;
  for (int i = 0; i < source->count(); ++i) {
    if (source->item(i)->text() == name) row = i;
  }
  if (row < 0) return;
  // Dragging a graph's signal onto the empty area removes it from that graph only.
  if (source->count() > 1) {
    delete source->takeItem(row);
    arrangeGraphs();
    return;
  }
  // The last signal of a graph takes its graph with it, unless no other
  // graph would be left.
  const bool otherRemains = std::any_of(graphs.begin(), graphs.end(), [&](SignalListBox* list) {
    return list != source &&
           std::find(pendingDeletion.begin(), pendingDeletion.end(), list) == pendingDeletion.end();
  });
  if (!otherRemains) {
    dialogs().inform(app::QTr("全ての信号を削除することはできません"));
    return;
  }
  scheduleDeletion(source);
}

void TFormSim::LBox0Click(SignalListBox* list) {
  // A selection being cleared by another graph's click returns here without clearing further.
  if (list->selectedItems().isEmpty()) return;
  for (SignalListBox* other : graphs) {
    if (other != list) other->clearSelection();
  }
}

// --- popup menu ------------------------------------------------------------------

void TFormSim::showGraphMenu(SignalListBox* list, QPoint at) {
  // A right-click first makes the row under the pointer current, so the menu acts on that row.
  if (QListWidgetItem* item = list->itemAt(at)) list->setCurrentItem(item);
  pUpMenu->popup(list->viewport()->mapToGlobal(at));
}

int TFormSim::graphWithSelection() const {
  for (int k = 0; k < graphCount(); ++k) {
    if (!graphs[static_cast<std::size_t>(k)]->selectedItems().isEmpty()) return k;
  }
  return -1;
}

void TFormSim::MenuUpperClick() {
  // All four menu actions share this handler and are told apart by the sender's object name. Any
  // other sender leaves to equal to k and does nothing.
  const QString name = sender() ? sender()->objectName() : QString();
  const int k = graphWithSelection();
  if (k < 0) return;
  int to = k;
  if (name == "MenuUpper") to = std::max(k - 1, 0);
  if (name == "MenuLower") to = std::min(k + 1, graphCount() - 1);
  if (name == "MenuTop") to = 0;
  if (name == "MenuBottom") to = graphCount() - 1;
  if (to == k) return;
  const int selectedRow = graphs[static_cast<std::size_t>(k)]->currentRow();
  // Only contents are swapped, never list objects, so LBox0 stays graphs[0].
  auto swapContents = [this](int a, int b) {
    SignalListBox* first = graphs[static_cast<std::size_t>(a)];
    SignalListBox* second = graphs[static_cast<std::size_t>(b)];
    QStringList one;
    QStringList two;
    for (int i = 0; i < first->count(); ++i) one << first->item(i)->text();
    for (int i = 0; i < second->count(); ++i) two << second->item(i)->text();
    first->clear();
    second->clear();
    first->addItems(two);
    second->addItems(one);
  };
  // Successive swaps with the neighbours carry the graph along.
  for (int at = k; at != to; at += (to > k ? 1 : -1)) swapContents(at, at + (to > k ? 1 : -1));
  for (SignalListBox* list : graphs) list->clearSelection();
  SignalListBox* moved = graphs[static_cast<std::size_t>(to)];
  // The same row is selected again in the graph at its new place.
  if (selectedRow >= 0 && selectedRow < moved->count()) moved->setCurrentRow(selectedRow);
  arrangeGraphs();
}

void TFormSim::DeleteVarClick() {
  const int k = graphWithSelection();
  if (k < 0) {
    dialogs().inform(app::QTr("削除する変数を選んでください"));
    return;
  }
  SignalListBox* list = graphs[static_cast<std::size_t>(k)];
  int total = 0;
  for (const SignalListBox* graph : graphs) total += graph->count();
  // Counted across all graphs, so the last signal anywhere cannot be deleted.
  if (total <= 1) {
    dialogs().inform(app::QTr("全ての信号を削除することはできません"));
    return;
  }
  // Falls back to the first selected item when there is no current row.
  delete list->takeItem(list->currentRow() >= 0 ? list->currentRow() : list->row(list->selectedItems().front()));
  // An emptied graph goes at once. No drag is running here, so it need not wait for TimerDelAfter.
  if (list->count() == 0) removeGraph(k);
  arrangeGraphs();
}

}  // namespace orvex::ui
