#pragma once

// The desktop's own file chooser where the desktop runs one out of the program's
// process: the file chooser of the XDG desktop portal (org.freedesktop.portal.
// FileChooser on the session bus), which GNOME, KDE and the sandboxes of Flatpak and
// Snap give. The places, recent files, bookmarks and keys users know are then the
// desktop's. It is asked over D-Bus without blocking the window's thread, which goes
// on painting and answering while the chooser is open. Where no portal answers (a
// bare X server), Browse shows the program's own dialog instead.

#include <QDialog>
#include <QObject>
#include <QVariantMap>
#include <QWidget>
#include <optional>
#include <string>

namespace quarvane {

struct PortalChoice {
    enum class Kind {
        kChosen,      // `path` is the file's path, as its bytes
        kCancelled,   // the user closed the chooser
        kNotCarried,  // the chooser gave what names no file here: `path` is what it gave
        kFailed,      // the portal did not answer: the program's own dialog stands in
    };
    Kind kind = Kind::kFailed;
    std::string path;
};

// The path of a local file URI, percent-decoded to its bytes; nothing for any other
// URI (another scheme, a host, an empty path).
std::optional<std::string> LocalPathOf(const QString& uri);

class PortalFileChooser final : public QObject {
    Q_OBJECT

  public:
    // Asks the session bus whether a portal's file chooser answers there, without
    // waiting: the answer counts from when it comes.
    static void Probe();
    // Whether it has answered.
    static bool Available();

    // Shows the desktop's chooser of program files over `parent`, opened on the folder
    // `startFolder` (a directory text, as its bytes), and waits for the user in an event
    // loop of its own; meanwhile the window paints and answers, but takes no input.
    static PortalChoice Choose(QWidget* parent, const std::string& startFolder,
                               const QString& title);

  private slots:
    void Response(uint response, const QVariantMap& results);

  private:
    PortalChoice choice_;
    bool answered_ = false;
    QDialog* holder_ = nullptr;  // the wait, ended by the answer
};

}  // namespace quarvane
