#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "quarvane/file_system.h"
#include "quarvane/run_worker.h"
#include "quarvane/settings_store.h"
#include "quarvane/window_handlers.h"

namespace quarvane {

// A check box whose value is 0 clear, 1 ticked or 2 greyed. Greyed comes only from
// the settings; a click always gives clear or ticked.
class OptionBox final : public QCheckBox {
    Q_OBJECT

  public:
    using QCheckBox::QCheckBox;

    std::int16_t value() const;
    void setValue(std::int16_t value);

  protected:
    void nextCheckState() override;
    // The access key toggles the box at once: Qt's own toggle comes a tenth of a second
    // later, after a close that follows at once has stored the settings.
    bool event(QEvent* event) override;
};

class QtWindowView;
class CloseRequestFilter;
class FocusStyle;

// The main window. Loads the settings when it is made and stores them when it closes.
// A run goes on a thread of its own (RunWorker): the window keeps painting and
// answering while it works, takes the run's lines once a frame, and asks the run's
// questions itself.
class frm final : public QWidget {
    Q_OBJECT

  public:
    // `programFolder` is the default of the directory box on a first start; `host` is
    // where the runs find their files.
    frm(SettingsStore& store, QString programFolder, Host& host, QWidget* parent = nullptr);
    ~frm() override;

    // The log's own lines, outside a run.
    void Disp(std::string_view text);
    void Clear();
    // Whether a run is going.
    bool running() const;

    // A folder, or a file in it, named when the program started: it fills the
    // directory box as a drop does. The path is kept as its bytes, so that a name that
    // is not UTF-8 still names that folder while the box shows it.
    void OpenPath(const std::string& path);

    // The file dialog; the focus then goes to the directory box.
    void cmdBrowse_Click();

  signals:
    // A run has ended and its lines are shown.
    void runFinished();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    friend class QtWindowView;

    QPlainTextEdit* txtMessages;
    QLineEdit* txtDir;
    QLabel* lblMessages;
    QLabel* Label1;
    QPushButton* cmdBrowse;
    QPushButton* cmdFix;
    OptionBox* chkConfirm;
    OptionBox* chkVerbose;

    Host& host_;
    std::unique_ptr<FocusStyle> focusStyle_;
    std::unique_ptr<QtWindowView> view_;
    std::unique_ptr<WindowHandlers> handlers_;
    std::unique_ptr<CloseRequestFilter> closeFilter_;
    QTimer frames_;  // once a frame during a run: its waiting lines
    std::unique_ptr<RunWorker> worker_;
};

}  // namespace quarvane
