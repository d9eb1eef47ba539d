#include "quarvane/dialogs.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QHash>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QMutex>

#include "quarvane/version.h"
#include "quarvane/window_layout.h"

namespace quarvane {

std::optional<Answer> MessageBox::nextAnswer_;
bool MessageBox::skipNextError_ = false;
std::optional<QString> FileDialog::nextFileName_;

const QString& MessageBox::title() {
    static const QString text = QString::fromUtf8(kAppName);
    return text;
}

Answer MessageBox::Ask(QWidget* parent, const QString& text) {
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
        default:
            return Answer::kCancel;
    }
}

void MessageBox::ShowError(QWidget* parent, const QString& text) {
    if (std::exchange(skipNextError_, false)) {
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, title(), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void MessageBox::setNextAnswer(Answer answer) {
    nextAnswer_ = answer;
}
void MessageBox::setSkipNextError() {
    skipNextError_ = true;
}

QString FileDialog::filter() {
    return QString::fromStdString(window::Shown(window::kFilterDescription));
}

namespace {

// Qt's own dialog asks its icon provider for each file's type, and the stock provider
// reads every file to guess its type by its content, on the window's thread: over
// 100,000 files the window then answered no ping for 20 s. The type by the name is
// what the Type column needs; it is looked up once for each ending (matching the
// name patterns of the types takes 40 us a name).
class TypeByName : public QFileIconProvider {
  public:
    QString type(const QFileInfo& info) const override {
        if (!info.isFile()) {
            return QFileIconProvider::type(info);
        }
        const QString ending = info.completeSuffix();
        if (ending.isEmpty()) {
            return ByName(info.fileName());
        }
        // Qt may ask from its file-information thread as well as from the window's.
        const QMutexLocker lock(&mutex_);
        auto known = byEnding_.find(ending);
        if (known == byEnding_.end()) {
            known = byEnding_.insert(ending, ByName(info.fileName()));
        }
        return *known;
    }

  private:
    QString ByName(const QString& name) const {
        const QMimeType mime = mimes_.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

    QMimeDatabase mimes_;
    mutable QMutex mutex_;
    mutable QHash<QString, QString> byEnding_;
};

}  // namespace

QString FileDialog::getOpenFileName(QWidget* parent, const QString& startFolder) {
    if (auto name = std::exchange(nextFileName_, std::nullopt)) {
        return *name;
    }
    QFileDialog dialog(parent, QString(), startFolder, filter());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    TypeByName types;
    dialog.setIconProvider(&types);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

void FileDialog::setNextFileName(const QString& name) {
    nextFileName_ = name;
}

}  // namespace quarvane
