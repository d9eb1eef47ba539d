#pragma once

// The dialog Browse shows: a folder's sub-folders and program files, read and sorted on
// a thread of the pool, so that the window answers while a folder of 100,000 files is
// read (Qt's own dialog sorts and lays out its model on the window's thread, and the
// window then answered no ping for a second). The user moves through folders in the
// list, with Up, or by typing a path, and chooses a program file.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFutureWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <string>
#include <vector>

#include "quarvane/file_system.h"

namespace quarvane {

// One line of the dialog's list.
struct DialogEntry {
    std::string name;  // bare name, as the system gives it
    QString shown;     // the name as the list shows it
    bool folder = false;
};

// What the dialog shows of a folder: its folders, then the files a run takes (or every
// file), each part in the order of names a person expects ("P2" before "P10", letter
// case ignored) in every language, the C locale too; hidden entries only when asked.
struct DialogListing {
    std::vector<DialogEntry> entries;
    bool missing = false;  // the folder does not exist
    std::string error;     // the system's description when it can't be read
};
struct ListingChoice {
    bool hidden = false;    // hidden entries too
    bool allFiles = false;  // every file, not only program files
};
DialogListing ListForDialog(Host& host, const std::string& folder, ListingChoice choice = {});

class DialogEntryModel;

// The box of file types. A screen reader hears it by its label: Qt names a box of
// choices by its value on Linux, and the label only as a relation, which readers
// pass over.
class TypeBox final : public QComboBox {
    Q_OBJECT

  public:
    using QComboBox::QComboBox;
};

// The line that says what the folder could not give: a screen reader is told each of
// its messages as an alert.
class StatusLine final : public QLabel {
    Q_OBJECT

  public:
    using QLabel::QLabel;
    // Shows `text` and tells assistive technology of it.
    void Announce(const QString& text);
};

class ProgramFileDialog final : public QDialog {
    Q_OBJECT

  public:
    // Opens on `startFolder` (a directory text, as its bytes), on the folder it is in
    // when it names none, or else on the home folder; `lastChosen`, a file in the
    // folder opened, is made current there.
    ProgramFileDialog(Host& host, const std::string& startFolder,
                      const std::string& lastChosen = {}, QWidget* parent = nullptr);
    ~ProgramFileDialog() override;

    // The path of the file chosen, as its bytes, once the dialog was accepted.
    const std::string& chosenFile() const { return chosen_; }
    // The folder shown, without a trailing separator (but "/").
    const std::string& folder() const { return folder_; }
    // Whether the folder shown is still being read.
    bool reading() const { return reading_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowFolder(const std::string& folder, const std::string& select = {});
    void Reread();
    void Listed();
    void Activate(const QModelIndex& index);
    void OpenTyped();
    void OpenLookIn();
    void FocusLookIn(const QString& typed = {});
    void AddPlaces();
    void GoUp();
    void CurrentChanged(const QModelIndex& index);
    std::string Resolved(const std::string& typed) const;
    std::string StartFolder(const std::string& text) const;

    Host& host_;
    std::string folder_;
    std::string select_;  // the entry to make current once the listing comes
    std::string chosen_;
    bool reading_ = false;
    QLineEdit* lookIn_;
    QPushButton* up_;
    QListWidget* places_;
    QListView* list_;
    DialogEntryModel* model_;
    QLineEdit* name_;
    TypeBox* types_;
    QCheckBox* hidden_;
    StatusLine* status_;
    QFutureWatcher<DialogListing> watcher_;
};

}  // namespace quarvane
