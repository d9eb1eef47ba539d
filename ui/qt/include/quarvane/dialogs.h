#pragma once

// The modal boxes and the file-open dialog of the window, with hooks that let tests
// answer them without showing anything.

#include <QString>
#include <QWidget>
#include <optional>
#include <string>

#include "quarvane/file_system.h"
#include "quarvane/front_end.h"

namespace quarvane {

class MessageBox {
  public:
    // The question box: Yes, No and Cancel, question icon, Yes the default.
    static Answer Ask(QWidget* parent, const QString& text);
    // The error box: one OK button, no icon.
    static void ShowError(QWidget* parent, const QString& text);

    // The next question is answered with this instead of being shown.
    static void setNextAnswer(Answer answer);
    // The next error box is taken as read instead of being shown.
    static void setSkipNextError();
    // Forgets what a test set up and no box used.
    static void clearHooks();

    static const QString& title();

  private:
    static std::optional<Answer> nextAnswer_;
    static bool skipNextError_;
};

class FileDialog {
  public:
    // The file-open dialog for program files (ProgramFileDialog) over `host`: the path
    // chosen as its bytes, or an empty one when it was cancelled.
    static std::string getOpenFileName(QWidget* parent, Host& host, const std::string& startFolder);

    // The next dialog returns this name instead of being shown.
    static void setNextFileName(const std::string& name);
    // Forgets a name a test set up and no dialog used.
    static void clearHooks();

    static QString filter();

  private:
    static std::optional<std::string> nextFileName_;
};

}  // namespace quarvane
