/*
 * Shows the question, error and file-open boxes of the Qt window, each blocking its caller until
 * it is answered. A hook set beforehand takes the place of one box: it gives the result at once
 * and is used up by that call. Choosing a file tries the desktop's chooser first where that is
 * built in and available, then the program's own dialog.
 */
#include "quarvane/dialogs.h"

#include <QMessageBox>

#include "quarvane/catalog.h"
#include "quarvane/messages.h"
#ifdef QUARVANE_PORTAL
#include "quarvane/portal_file_chooser.h"
#endif
#include "quarvane/program_file_dialog.h"
#include "quarvane/version.h"
#include "quarvane/window_layout.h"

namespace quarvane {

// The hooks are static, so they belong to no particular window; one that is set but not used waits
// for the next call of its kind or for clearHooks.
std::optional<Answer> MessageBox::nextAnswer_;
bool MessageBox::skipNextError_ = false;
std::optional<std::string> FileDialog::nextFileName_;

const QString& MessageBox::title() {
    static const QString text = QString::fromUtf8(kAppName);
    return text;
}

Answer MessageBox::Ask(QWidget* parent, const QString& text) {
    // Reading the hook empties it: after setNextAnswer(Answer::kNo) one question is answered No,
    // and the next opens a box.
    if (const auto answer = std::exchange(nextAnswer_, std::nullopt)) {
        return *answer;
    }
    QMessageBox box(QMessageBox::Question, title(), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box.setTextFormat(Qt::PlainText);  // a file name is shown as it is, never as markup
    box.setDefaultButton(QMessageBox::Yes);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::kYes;
        case QMessageBox::No:
            return Answer::kNo;
        // Escape or closing the box ends here too, so an unanswered question never counts as Yes
        // or No.
        default:
            return Answer::kCancel;
    }
}

void MessageBox::ShowError(QWidget* parent, const QString& text) {
    if (std::exchange(skipNextError_, false)) {
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, title(), text, QMessageBox::Ok, parent);
    // The text may hold a path, as getOpenFileName's own error does, so it must not be read as
    // markup either.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void MessageBox::setNextAnswer(Answer answer) {
    nextAnswer_ = answer;
}
void MessageBox::setSkipNextError() {
    skipNextError_ = true;
}
void MessageBox::clearHooks() {
    nextAnswer_.reset();
    skipNextError_ = false;
}

QString FileDialog::filter() {
    return QString::fromStdString(window::Shown(window::kFilterDescription));
}

// Returns an empty name when nothing usable was chosen. A name from the hook is returned before
// lastChosen is reached, so it is not remembered.
std::string FileDialog::getOpenFileName(QWidget* parent, Host& host,
                                        const std::string& startFolder) {
    if (auto name = std::exchange(nextFileName_, std::nullopt)) {
        return *name;
    }
    // The last file chosen in this session is current again when its folder opens.
    static std::string lastChosen;
#ifdef QUARVANE_PORTAL
    // The desktop's own chooser where it answers; the program's dialog where it does not.
    if (PortalFileChooser::Available()) {
        PortalChoice choice = PortalFileChooser::Choose(
            parent, startFolder, QString::fromUtf8(Tr("Choose a Program File")));
        switch (choice.kind) {
            case PortalChoice::Kind::kChosen:
                lastChosen = choice.path;
                return choice.path;
            case PortalChoice::Kind::kCancelled:
                return {};
            // The choice cannot be used, so the user is told why and the caller sees the same
            // empty name as after a cancel.
            case PortalChoice::Kind::kNotCarried:
                MessageBox::ShowError(
                    parent,
                    QString::fromStdString(msg::ErrorBox({choice.path, msg::NotALocalFile()})));
                return {};
            // The one case that does not return: control leaves the switch and goes on to the
            // program's dialog below.
            case PortalChoice::Kind::kFailed:
                break;
        }
    }
#endif
    ProgramFileDialog dialog(host, startFolder, lastChosen, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    // Set only after acceptance, so a cancelled dialog keeps the earlier file.
    lastChosen = dialog.chosenFile();
    return lastChosen;
}

void FileDialog::setNextFileName(const std::string& name) {
    nextFileName_ = name;
}
void FileDialog::clearHooks() {
    nextFileName_.reset();
}

}  // namespace quarvane
