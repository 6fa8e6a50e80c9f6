// Every question, message box and file or font dialog of the desktop
// program goes through Dialogs, so that a test can answer them. The program
// uses QtDialogs; tests put a scripted one in its place.
#pragma once

#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace orvex::app {

enum class Buttons { YesNo, YesNoCancel };
enum class Answer { Yes, No, Cancel };

// Caption of every Yes/No and Yes/No/Cancel question.
inline const QString kQuestionCaption = QStringLiteral("voridozuv");

// The smallest size a file dialog opens with: the name, size, type and date
// columns all readable.
inline constexpr QSize kFileDialogSize{760, 460};

// What a file dialog starts with.
struct FileDialogSetup {
  QString title;
  QString folder;          // initial folder; empty: the user's home
  QString fileName;        // initial file name
  QStringList filters;     // "プロジェクト(*.wfp)", ...
  int filterIndex = 0;     // selected filter
  QString defaultSuffix;   // added to a name typed without one
  bool confirmOverwrite = false;
};

// What a file dialog gave back.
struct FileChoice {
  QString path;
  int filterIndex = 0;  // the filter selected when the dialog closed
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A question with the given buttons; a closed box counts as the last one
  // (No, or Cancel).
  virtual Answer ask(const QString& caption, const QString& text, Buttons buttons) = 0;
  // A plain message with an OK button.
  virtual void inform(const QString& text) = 0;
  // The standard error display: a failure that ends the operation.
  virtual void showError(const QString& text) = 0;
  virtual std::optional<FileChoice> openFile(const FileDialogSetup& setup) = 0;
  virtual std::optional<FileChoice> saveFile(const FileDialogSetup& setup) = 0;
  // Fixed-pitch fonts of 8 to 14 points.
  virtual std::optional<QFont> chooseFont(const QFont& current) = 0;
};

// The real dialogs, parented to the active window of the program, or to the
// given window when none is active.
class QtDialogs : public Dialogs {
 public:
  explicit QtDialogs(QWidget* parent = nullptr) : parent(parent) {}
  void setParent(QWidget* window) { parent = window; }

  Answer ask(const QString& caption, const QString& text, Buttons buttons) override;
  void inform(const QString& text) override;
  void showError(const QString& text) override;
  std::optional<FileChoice> openFile(const FileDialogSetup& setup) override;
  std::optional<FileChoice> saveFile(const FileDialogSetup& setup) override;
  std::optional<QFont> chooseFont(const QFont& current) override;

 private:
  QWidget* owner() const;
  QWidget* parent;
};

}  // namespace orvex::app
