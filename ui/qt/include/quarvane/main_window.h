#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <memory>

#include "quarvane/host.h"
#include "quarvane/message_log.h"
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
};

class QtWindowView;
class CloseRequestFilter;

// The main window. Loads the settings when it is made and stores them when it closes.
class frm final : public QWidget {
    Q_OBJECT

  public:
    // `programFolder` is the default of the directory box on a first start; `host` is
    // where the runs find their files.
    frm(SettingsStore& store, QString programFolder, Host& host, QWidget* parent = nullptr);
    ~frm() override;

    void Disp(std::string_view text);
    void Clear();

    // A folder, or a file in it, named when the program started: it fills the
    // directory box as a drop does.
    void OpenPath(const QString& path);

    void Form_Load();
    void Form_Unload();
    void cmdBrowse_Click();
    void cmdFix_Click();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    friend class QtWindowView;

    MessageLog* txtMessages;
    QLineEdit* txtDir;
    QLabel* lblMessages;
    QLabel* Label1;
    QPushButton* cmdBrowse;
    QPushButton* cmdFix;
    OptionBox* chkConfirm;
    OptionBox* chkVerbose;

    std::unique_ptr<QtWindowView> view_;
    std::unique_ptr<WindowHandlers> handlers_;
    std::unique_ptr<CloseRequestFilter> closeFilter_;
    bool running_ = false;       // a run holds the thread
    bool closePending_ = false;  // a close came during the run; carried out at its end
};

}  // namespace quarvane
