// TFormSim: the parameter rows, the parameter adjuster and the run edits.
//
// Each "CONST" symbol of the program gets a row: a value memo and a radio
// button with its name. The project keeps one line per parameter, "@" +
// name + "=" + value + "," + lower + "," + upper; the value is also written
// into data memory Y (the Machine's ConstTable) at the parameter's address,
// so a change reaches a running simulation at once. The slider covers the
// selected parameter's range in 100 steps.
#include <QColor>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QSlider>
#include <algorithm>
#include <cmath>

#include "app/qt_tr.h"
#include "base/project_keys.h"
#include "engine/machine.h"
#include "engine/number_text.h"
#include "engine/simulation_run.h"
#include "ui/tform_sim.h"

namespace orvex::ui {

namespace {

// With rows 22 pixels high this leaves a 4-pixel gap, so row 2 starts at y = 4 + 2 * 26 = 56.
constexpr int kRowPitch = 26;   // pixels from one parameter row to the next
constexpr int kRowHeight = 22;
constexpr int kRowTop = 4;
// TrackBarChange divides the value's size by the range's width. With bounds -1.001..0.999,
// position 50 gives -0.001, and 0.001 / 2 = 0.0005 is under the limit, so the row and memory get
// exactly 0.
constexpr double kSnapToZero = 0.001;  // of the range: a slider value this close to 0 is 0
const QColor kNewParameterColour(0xC0, 0x50, 0x00);  // a parameter the project had no line for

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Formats to four digits, the form in which rows and project lines keep values.
QString general4(double value) { return qs(engine::generalNumber(value, 4)); }

}  // namespace

// --- rows --------------------------------------------------------------------

QLineEdit* TFormSim::parameterEdit(int row) const {
  // Any out-of-range row gives nullptr, including -1, the value of `selected` when nothing is
  // chosen.
  return row >= 0 && row < parameterCount() ? rows[static_cast<std::size_t>(row)].edit : nullptr;
}

QRadioButton* TFormSim::parameterRadio(int row) const {
  return row >= 0 && row < parameterCount() ? rows[static_cast<std::size_t>(row)].radio : nullptr;
}

int TFormSim::parameterAddress(int row) const {
  return row >= 0 && row < parameterCount() ? rows[static_cast<std::size_t>(row)].address : -1;
}

// Row 0 is the form's own Edit0/Radio0 pair and stays; only the rows made by addParameterRow are
// deleted, and deleteLater defers it until control returns to the event loop.
void TFormSim::clearParameterRows() {
  for (std::size_t i = 1; i < rows.size(); ++i) {
    rows[i].edit->deleteLater();
    rows[i].radio->deleteLater();
  }
  rows.clear();
  selected = -1;
  // Drops the lambdas addParameterRow connected, so reusing Edit0 and Radio0 does not call the
  // handlers twice.
  Edit0->disconnect(this);
  Radio0->disconnect(this);
  Edit0->removeEventFilter(this);
  Edit0->hide();
  Radio0->hide();
  // An auto-exclusive radio button that is the checked one refuses setChecked(false), so
  // exclusivity is switched off around the uncheck.
  Radio0->setAutoExclusive(false);
  Radio0->setChecked(false);
  Radio0->setAutoExclusive(true);
  // Nothing is on the slider: no bounds of an earlier program's parameter.
  EditMin->clear();
  EditMax->clear();
  LabelParamAdj->clear();
  // The flag makes TrackBarChange ignore this reset even if something were still selected.
  sliderDrivesEdit = false;
  TrackBar->setValue(0);
  sliderDrivesEdit = true;
  placeParameterRows();
}

// The new row takes the index parameterCount(), so the first row reuses Edit0/Radio0 and later
// ones are created inside PanelConV and PanelConN.
void TFormSim::addParameterRow(const std::string& name, int address, const std::string& value, bool isNew) {
  const int i = parameterCount();
  QLineEdit* edit = Edit0;
  QRadioButton* radio = Radio0;
  if (i > 0) {
    edit = new QLineEdit(PanelConV);
    edit->setObjectName(QStringLiteral("Edit%1").arg(i));
    radio = new QRadioButton(PanelConN);
    radio->setObjectName(QStringLiteral("Radio%1").arg(i));
  }
  edit->setText(qs(value));
  edit->setAlignment(Qt::AlignCenter);
  // Keeps typed characters going straight into the memo rather than through an input method's
  // composition.
  edit->setAttribute(Qt::WA_InputMethodEnabled, false);
  edit->setToolTip(app::QTrF("{0} の値（Enter で確定）", name));
  edit->installEventFilter(this);
  radio->setText(qs(name));
  radio->setToolTip(app::QTrF("{0} をパラメータ調整器で調整します", name));
  // Row 0's controls are reused: the colour is set either way.
  QPalette radioColours = PanelConN->palette();
  QPalette editColours = PanelConV->palette();
  // This tooltip replaces the one set just above for the same radio.
  if (isNew) {
    radio->setToolTip(app::QTrF("{0} はこのプロジェクトに新しいパラメータです（読まれるだけで代入のない名前）。"
                                "綴りの誤りでないか確かめてください",
                                name));
    radioColours.setColor(QPalette::WindowText, kNewParameterColour);
    radioColours.setColor(QPalette::ButtonText, kNewParameterColour);
    editColours.setColor(QPalette::Text, kNewParameterColour);
  }
  radio->setPalette(radioColours);
  edit->setPalette(editColours);
  radio->setChecked(false);
  // Each lambda captures its row index, so Enter and a click act on that row even if another is
  // selected.
  connect(edit, &QLineEdit::returnPressed, this, [this, i] { Edit0KeyDown(i); });
  connect(edit, &QLineEdit::textEdited, this, [this, edit] { Edit0Change(edit); });
  connect(radio, &QRadioButton::clicked, this, [this, i] { Radio0Click(i); });
  edit->show();
  radio->show();
  // Only the low 12 bits of the address are kept, e.g. 0x1234 becomes 0x234, the same mask
  // storeParameter uses to index ConstTable.
  rows.push_back({edit, radio, address & 0xFFF, name});
  placeParameterRows();
}

void TFormSim::placeParameterRows() {
  // Value memos fill the panel less 12 pixels, never narrower than 20.
  const int valueWidth = std::max(PanelConV->width() - 12, 20);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int y = kRowTop + static_cast<int>(i) * kRowPitch;
    rows[i].edit->setGeometry(4, y, valueWidth, kRowHeight);
    // Estimates 9 pixels per character plus 16, so "gain" gets 52, but never less than the radio's
    // own size hint.
    const int nameWidth = 9 * static_cast<int>(rows[i].radio->text().size()) + 16;
    rows[i].radio->setGeometry(2, y, std::max(nameWidth, rows[i].radio->sizeHint().width()), kRowHeight);
  }
  // Panel heights follow the row count, e.g. 3 rows need 4 + 3 * 26 = 82 pixels.
  const int height = kRowTop + static_cast<int>(rows.size()) * kRowPitch;
  PanelConV->setMinimumHeight(height);
  PanelConN->setMinimumHeight(height);
}

void TFormSim::setParameterControlsEnabled() {
  const bool any = !rows.empty();
  Edit0->setVisible(any);
  Radio0->setVisible(any);
  TrackBar->setEnabled(any);
}

// --- selecting and the slider -------------------------------------------------------

void TFormSim::Radio0Click(int row) { selectParameter(row); }

// The row's project line, or kNewParameterFields when it has none, is split into value, lower and
// upper. The bounds go to EditMin/EditMax, empty when absent, and the choice is remembered under
// kConChk.
void TFormSim::selectParameter(int row) {
  if (row < 0 || row >= parameterCount()) return;
  selected = row;
  const ParameterRowWidgets& r = rows[static_cast<std::size_t>(row)];
  r.radio->setChecked(true);
  base::SetLineValue(space.projectLines(), base::projectkey::kConChk, r.name);
  LabelParamAdj->setText(app::QTrF("パラメータ {0} 調整器", r.name));
  const base::ParameterFields fields = base::SplitParameterFields(
      base::GetLineValue(space.projectLines(), base::ParameterKey(r.name), base::kNewParameterFields));
  EditMin->setText(qs(fields.lower.value_or("")));
  EditMax->setText(qs(fields.upper.value_or("")));
  positionSlider();
}

// Returns the parsed number, or shows a message for the given field and returns nothing. The name
// appears only in the message about a value.
std::optional<double> TFormSim::readField(QLineEdit* edit, Field field, const std::string& name) {
  const std::optional<double> value = engine::fieldValue(edit->text().toStdString());
  if (value) return value;
  const QString text = edit->text();
  switch (field) {
    case Field::value:
      dialogs().inform(app::QTrF("パラメータ {0} の値 「{1}」 を数値として読むことができません", name, text));
      break;
    case Field::lower:
      dialogs().inform(app::QTrF("下限値 「{0}」 を数値として読むことができません", text));
      break;
    case Field::upper:
      dialogs().inform(app::QTrF("上限値 「{0}」 を数値として読むことができません", text));
      break;
  }
  return value;
}

// Returns false when nothing is selected or a field will not read. The message has then already
// been shown and the slider stays where it was.
bool TFormSim::positionSlider() {
  if (selected < 0) return false;
  ParameterRowWidgets& r = rows[static_cast<std::size_t>(selected)];
  std::optional<double> v = readField(r.edit, Field::value, r.name);
  if (!v) return false;
  std::optional<double> lo = readField(EditMin, Field::lower);
  if (!lo) return false;
  std::optional<double> hi = readField(EditMax, Field::upper);
  if (!hi) return false;
  // The negated test also catches equal or reversed bounds, and any NaN.
  if (!(*hi > *lo)) {
    // No range to slide over: the row starts again from 0 on 0..1.
    r.edit->setText(QStringLiteral("0.0"));
    EditMin->setText(QStringLiteral("0.0"));
    EditMax->setText(QStringLiteral("1.0"));
    v = 0.0;
    lo = 0.0;
    hi = 1.0;
    writeParameterLine(selected, r.edit->text(), EditMin->text(), EditMax->text());
    storeParameter(selected, 0.0f);
  }
  // Rounds half up to a step of the range, e.g. value 0.75 on 0..2 gives 0.75 / 0.02 + 0.5 = 38.
  const double position = std::trunc((*v - *lo) / ((*hi - *lo) / 100.0) + 0.5);
  // Positioning shows where the value lies; it does not change the value.
  sliderDrivesEdit = false;
  // A value outside its bounds pins the slider to an end rather than moving it out of range.
  TrackBar->setValue(static_cast<int>(std::clamp(position, 0.0, 100.0)));
  sliderDrivesEdit = true;
  return true;
}

void TFormSim::TrackBarChange(int position) {
  if (!sliderDrivesEdit || selected < 0) return;
  const std::optional<double> lo = engine::fieldValue(EditMin->text().toStdString());
  const std::optional<double> hi = engine::fieldValue(EditMax->text().toStdString());
  if (!lo || !hi || !(*hi > *lo)) return;
  // Position 38 on bounds 0..2 gives 0 + 38 * 2 / 100 = 0.76.
  double value = *lo + position * (*hi - *lo) / 100.0;
  if (std::fabs(value) / (*hi - *lo) < kSnapToZero) value = 0.0;
  // Data memory gets the slider's value itself; only the row and the
  // project line show it to four digits.
  const QString text = general4(value);
  storeParameter(selected, static_cast<float>(value));
  ParameterRowWidgets& r = rows[static_cast<std::size_t>(selected)];
  r.edit->setText(text);
  writeParameterLine(selected, text, EditMin->text(), EditMax->text());
  space.setModified(true);
  // The value is already in ConstTable; sendPending is set only while unitRunning is.
  if (unitRunning) sendPending = true;
}

// Results are marked stale only when the float really changes, so storing the same value again
// keeps them.
void TFormSim::storeParameter(int row, float value) {
  float& cell = machine().ConstTable[static_cast<std::size_t>(rows[static_cast<std::size_t>(row)].address) & 0xFFF];
  if (cell != value) space.markResultsStale(app::Staleness::parameterChanged);
  cell = value;
}

// Stores "value,lower,upper" under the parameter's key, replacing its earlier line.
void TFormSim::writeParameterLine(int row, const QString& value, const QString& lower, const QString& upper) {
  const std::string& name = rows[static_cast<std::size_t>(row)].name;
  base::SetLineValue(space.projectLines(), base::ParameterKey(name),
                     base::JoinParameterFields(value.toStdString(), lower.toStdString(), upper.toStdString()));
}

// --- Enter in the value memos and the bounds -----------------------------------------

void TFormSim::Edit0KeyDown(int row) {
  if (row < 0 || row >= parameterCount()) return;
  // Selecting first makes EditMin/EditMax hold this row's bounds before they are read.
  if (selected != row) selectParameter(row);
  ParameterRowWidgets& r = rows[static_cast<std::size_t>(row)];
  const std::optional<double> typed = readField(r.edit, Field::value, r.name);
  if (!typed) return;
  std::optional<double> lo = readField(EditMin, Field::lower);
  if (!lo) return;
  std::optional<double> hi = readField(EditMax, Field::upper);
  if (!hi) return;
  // The row shows the value as it is kept, and that is the value used.
  const QString text = general4(*typed);
  // Reading back the four-digit text makes memory match what the row shows. If that text does not
  // parse, the typed number is used.
  const double value = engine::fieldValue(text.toStdString()).value_or(*typed);
  // A value outside the bounds widens them: bounds 0..1 with 2.5 typed become 0..2.5.
  if (value < *lo) {
    lo = value;
    EditMin->setText(general4(*lo));
  }
  if (value > *hi) {
    hi = value;
    EditMax->setText(general4(*hi));
  }
  r.edit->setText(text);
  // The bounds are reformatted to four digits in the project line even when unchanged.
  writeParameterLine(row, text, general4(*lo), general4(*hi));
  storeParameter(row, static_cast<float>(value));
  space.setModified(true);
  if (unitRunning) sendPending = true;
  // The slider moves to the new value; setting it does not write the value back.
  positionSlider();
}

// Bounds are stored trimmed and unformatted, and a lower bound not below the upper is allowed
// here. positionSlider then resets the row to 0 on 0..1.
void TFormSim::EditMinKeyDown() {
  if (selected < 0) return;
  if (!readField(EditMin, Field::lower) || !readField(EditMax, Field::upper)) return;
  const ParameterRowWidgets& r = rows[static_cast<std::size_t>(selected)];
  writeParameterLine(selected, r.edit->text(), EditMin->text().trimmed(), EditMax->text().trimmed());
  logLine(QStringLiteral("mod= @") + qs(r.name) + '=' + r.edit->text() + ',' + EditMin->text().trimmed() + ',' +
          EditMax->text().trimmed());
  space.setModified(true);
  positionSlider();
}

void TFormSim::Edit0Change(QLineEdit* edit) {
  QString text = edit->text();
  // Strips line breaks, for example from pasted text, and keeps the caret beside the same
  // character. For "1\n2" with the caret at 3, one break lies before it, so the caret goes to 2 in
  // "12".
  if (text.contains('\n') || text.contains('\r')) {
    int caret = edit->cursorPosition();
    const int before = static_cast<int>(text.left(caret).count('\n') + text.left(caret).count('\r'));
    text.remove('\n');
    text.remove('\r');
    edit->setText(text);
    edit->setCursorPosition(caret - before);
  }
  // Marks the project changed, though nothing is stored until Enter.
  space.setModified(true);
}

// --- the run edits ---------------------------------------------------------------------

void TFormSim::EditPeriodKeyPress(QLineEdit* edit) { commitRunEdit(edit); }

bool TFormSim::commitRunEdit(QLineEdit* edit) {
  // Any edit other than EditThin or EditRec is taken as the period.
  std::string_view key = base::projectkey::kDtMsec;
  // N_ only marks the text; QTr translates it when the message is shown.
  const char* complaint = base::N_("演算周期を数値として読むことができません");
  if (edit == EditThin) {
    key = base::projectkey::kThin;
    complaint = base::N_("記録頻度を数値として読むことができません");
  } else if (edit == EditRec) {
    key = base::projectkey::kRecTime;
    complaint = base::N_("記録時間を数値として読むことができません");
  }
  const std::string text = edit->text().trimmed().toStdString();
  if (!engine::fieldValue(text)) {
    dialogs().inform(app::QTr(complaint));
    return false;
  }
  // A missing line counts as "1", and the project is marked changed only when the trimmed text
  // differs.
  if (base::GetLineValue(space.projectLines(), key, "1") != text) {
    base::SetLineValue(space.projectLines(), key, text);
    space.setModified(true);
  }
  return true;
}

bool TFormSim::commitRunEdits() {
  bool allRead = true;
  // The commit comes before the &&, so every edit is stored or complains even after an earlier one
  // failed.
  for (QLineEdit* edit : {EditPeriod, EditThin, EditRec}) allRead = commitRunEdit(edit) && allRead;
  return allRead;
}

// --- the size of a run ------------------------------------------------------------------

bool TFormSim::runSizeAccepted(const engine::RunSettings& settings, std::size_t recorded) {
  // Checked before the run takes the record buffer: a refused run leaves the
  // last curves as they are.
  const Result<engine::RunPlan> plan = engine::planRun(settings, recorded);
  Status refusal = plan.status();
  // With a plan made and a record budget set, the budget check's result replaces the plan's
  // status.
  if (plan && recordBudget) refusal = engine::checkRecordBudget(plan->bufferBytes, *recordBudget);
  // A Status that tests true lets the run go; otherwise its message is shown and the run is
  // refused.
  if (refusal) return true;
  dialogs().inform(qs(refusal.message()));
  return false;
}

// These return the untrimmed text of the run edits.
QString TFormSim::periodText() const { return EditPeriod->text(); }
QString TFormSim::thinText() const { return EditThin->text(); }
QString TFormSim::recText() const { return EditRec->text(); }

}  // namespace orvex::ui
