// TFormSim, the simulator and operation window. It holds the open project's
// lines (ProjectLines) for every window, and after a successful compile it
// lists the program's signals and runs it.
//
// This is the shell the main window works with: the project lines, the
// settings-modified flag, the run state, the three run edits, the panel
// sizes a save records and the save buttons. The signal and graph lists,
// the parameter adjuster and the runs fill it in.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <string>

#include "app/project_model.h"
#include "app/windows.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace orvex::compiler {
struct CompileResult;
}

namespace orvex::ui {

class TFormSim : public QWidget {
  Q_OBJECT
 public:
  explicit TFormSim(QWidget* parent = nullptr);
  ~TFormSim() override;
  void attachWindows(const app::Windows& windows);

  app::ProjectLines projectLines;  // the open project's lines (all windows read and write them)
  std::string projectFolder;       // folder of the project file, ending in "/"
  bool modified = false;           // graphs, parameter values or ranges changed since the save

  // Takes over a successful compile and shows the window.
  void showCompiled(std::shared_ptr<const compiler::CompileResult> result);

  // The unit run: ToolBtnExec is down while the unit runs the program.
  bool isRunning() const;
  void releaseRunButton();
  void ToolBtnStopClick();

  // The project's save buttons follow the main window's.
  void setSaveEnabled(bool enabled);

  // Commits the three run edits (as Enter does); false when one does not
  // read as a number, which has been reported then.
  bool commitRunEdits();
  QString periodText() const;
  QString thinText() const;
  QString recText() const;

  // Panel sizes and the adjuster's visibility, as a save records them.
  struct Layout {
    int widthCon = 155;   // PanelC0
    int posSplit = 200;   // PanelV0
    int posSplitC = 70;   // left edge of SplitCon
    int posVar = 150;     // LBoxVars
    bool viewTrack = true;
  };
  Layout layoutValues() const;

 private:
  void buildUi();
  void wireUp();
  void ToolBtnSaveClick();
  void ToolBtnSaveAsClick();
  void ToolBtnStopClicked() { ToolBtnStopClick(); }

  app::Windows windows;
  std::shared_ptr<const compiler::CompileResult> compiled;  // the program on show

  QToolBar* ToolBar = nullptr;
  QToolButton* ToolBtnSave = nullptr;
  QToolButton* ToolBtnSaveAs = nullptr;
  QToolButton* ToolBtnSim = nullptr;
  QToolButton* ToolBtnExec = nullptr;
  QToolButton* ToolBtnStop = nullptr;
  QToolButton* ToolBtnRec = nullptr;
  QWidget* PanelV0 = nullptr;
  QLabel* LabelVar = nullptr;
  QListWidget* LBoxVars = nullptr;
  QWidget* PanelC0 = nullptr;
  QLineEdit* EditPeriod = nullptr;
  QLineEdit* EditThin = nullptr;
  QLineEdit* EditRec = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLabel* StatusPanel0 = nullptr;
  QLabel* StatusPanel1 = nullptr;
};

}  // namespace orvex::ui
