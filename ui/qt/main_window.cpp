#include "quarvane/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>
#include <QStyle>
#include <QTextCursor>
#include <QUrl>
#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#ifdef QUARVANE_X11
#include "close_request_filter.h"
#endif
#include "focus_style.h"
#include "quarvane/check_box.h"
#include "quarvane/dialogs.h"
#include "quarvane/messages.h"
#include "quarvane/settings.h"
#include "quarvane/window_layout.h"

namespace quarvane {

namespace {

// The controls are laid out for a dialog font of 8 points at 96 dots per inch, 11
// pixels. The window takes the desktop's font and scales the whole layout by it, so
// a larger font gives a larger window in the same proportions: as if the screen had
// that many more dots per inch (which the layout follows already).
constexpr int kDesignFontPixels = 11;

int LayoutDpi(const QFont& font) {
    const int pixels = QFontInfo(font).pixelSize();
    return (window::kDesignDpi * std::max(pixels, 1) + kDesignFontPixels / 2) / kDesignFontPixels;
}

QRect Pixels(const window::Twips& place, int dpi) {
    return {window::Pixels(place.left, dpi), window::Pixels(place.top, dpi),
            window::Pixels(place.width, dpi), window::Pixels(place.height, dpi)};
}

// One control of the window's table, named and placed.
QWidget* Make(std::size_t index, int dpi, QWidget* parent) {
    const window::ControlInfo& info = window::kControls[index];
    const QString caption = QString::fromUtf8(window::Caption(index));
    QWidget* control = nullptr;
    switch (info.kind) {
        case window::Kind::kLog:
            control = new QPlainTextEdit(parent);
            break;
        case window::Kind::kTextBox:
            control = new QLineEdit(parent);
            break;
        case window::Kind::kLabel:
            control = new QLabel(caption, parent);
            break;
        case window::Kind::kButton:
            control = new QPushButton(caption, parent);
            break;
        case window::Kind::kCheckBox:
            control = new OptionBox(caption, parent);
            break;
    }
    control->setObjectName(QString::fromUtf8(info.name));
    control->setGeometry(Pixels(info.place, dpi));
    return control;
}

// A label sizes itself to its caption; a check-box caption wider than its place at the
// host's font widens the box to the right, so that the caption is shown whole.
void FitCaption(QWidget* control) {
    if (qobject_cast<QLabel*>(control) != nullptr) {
        control->adjustSize();
    } else if (qobject_cast<QCheckBox*>(control) != nullptr) {
        const int needed = control->sizeHint().width();
        if (needed > control->width()) {
            control->resize(needed, control->height());
        }
    }
}

// Ctrl+Down and Ctrl+Up in the log go to the next file's paragraph and to the start of
// this one (or the one before), as in a word processor; Shift keeps the selection's
// other end. A read-only QPlainTextEdit would scroll a line instead.
class ParagraphKeys final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() != Qt::Key_Down && key->key() != Qt::Key_Up) ||
            (modifiers != Qt::ControlModifier &&
             modifiers != (Qt::ControlModifier | Qt::ShiftModifier))) {
            return false;
        }
        auto* log = static_cast<QPlainTextEdit*>(watched);
        QTextCursor cursor = log->textCursor();
        const auto mode = (modifiers & Qt::ShiftModifier) != 0 ? QTextCursor::KeepAnchor
                                                               : QTextCursor::MoveAnchor;
        if (key->key() == Qt::Key_Down) {
            if (!cursor.movePosition(QTextCursor::NextBlock, mode)) {
                cursor.movePosition(QTextCursor::End, mode);
            }
        } else if (cursor.atBlockStart()) {
            cursor.movePosition(QTextCursor::PreviousBlock, mode);
        } else {
            cursor.movePosition(QTextCursor::StartOfBlock, mode);
        }
        log->setTextCursor(cursor);
        return true;
    }
};

// The log: Qt's own read-only text box, selectable by mouse and keys, with no undo;
// a long path wraps anywhere rather than running out of the box. Its frame shows the
// focus: two pixels of the highlight colour focused, one of the frame's own colour and
// one of padding not (so the text stays where it is); as a style sheet border it keeps
// all four sides at fractional scales too.
void SetUpLog(QPlainTextEdit& log) {
    log.installEventFilter(new ParagraphKeys(&log));
    log.setStyleSheet(QStringLiteral(
        "QPlainTextEdit { border: 1px solid palette(mid); padding: 1px; }"
        "QPlainTextEdit:focus { border: 2px solid palette(highlight); padding: 0px; }"));
    log.setReadOnly(true);
    log.setUndoRedoEnabled(false);
    log.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    log.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    log.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette palette = log.palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    log.setPalette(palette);
}

// Lines at the end of the log in one insert. A paragraph is a block of the document,
// its lines parted by line separators (which copies and plain text give as line
// ends): a block per file instead of one per line keeps a verbose run's log about
// twice as quick to fill and half the size. The log follows them as LogPlace says.
void Append(QPlainTextEdit& log, std::span<const LogLine> lines) {
    if (lines.empty()) {
        return;
    }
    QScrollBar* bar = log.verticalScrollBar();
    const LogPlace place{.atEnd = bar->value() == bar->maximum(),
                         .selection = log.textCursor().hasSelection()};
    bool first = log.document()->isEmpty();
    QString text;
    for (const LogLine& line : lines) {
        if (!std::exchange(first, false)) {
            text += line.opens ? QChar(QChar::ParagraphSeparator) : QChar(QChar::LineSeparator);
        }
        text += QString::fromUtf8(line.text);
    }
    QTextCursor end(log.document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    if (place.Follows()) {
        log.moveCursor(QTextCursor::End);
        bar->setValue(bar->maximum());
    }
}

}  // namespace

namespace {

constexpr CheckStates<Qt::CheckState> kStates{Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked};

}  // namespace

std::int16_t OptionBox::value() const {
    return kStates.ValueOf(checkState());
}

void OptionBox::setValue(std::int16_t value) {
    setCheckState(kStates.StateOf(value));
}

void OptionBox::nextCheckState() {
    setCheckState(kStates.Clicked(checkState()));
    setTristate(false);
}

bool OptionBox::event(QEvent* event) {
    if (event->type() == QEvent::Shortcut && isEnabled()) {
        setFocus(Qt::ShortcutFocusReason);
        click();
        return true;
    }
    return QCheckBox::event(event);
}

// The Qt window as the shared handlers and the run's worker see it.
class QtWindowView final : public WindowView, public RunWorker::Face {
  public:
    explicit QtWindowView(frm& window) : window_(window) {}

    // A path given as bytes (a start path, a drop) is shown as Qt can show it and kept
    // as it was given: while the box holds what it showed, a run takes the bytes.
    void SetDirectoryText(const std::string& text) override {
        raw_ = text;
        window_.txtDir->setText(QFile::decodeName(QByteArray::fromStdString(text)));
        shown_ = window_.txtDir->text().toStdString();
    }
    std::string DirectoryText() override {
        const std::string typed = window_.txtDir->text().toStdString();
        return !raw_.empty() && typed == shown_ ? raw_ : typed;
    }
    std::string RunText(const std::string& text) override {
#ifdef _WIN32
        return text;
#else
        if (text == "~") {  // the home folder itself
            return window_.host_.HomeFolder() + "/";
        }
        if (text.starts_with("~/")) {
            return window_.host_.HomeFolder() + text.substr(1);
        }
        return text;
#endif
    }
    std::int16_t CheckValue(Check box) override {
        return Box(box)->value();
    }
    void SetCheckValue(Check box, std::int16_t value) override {
        Box(box)->setValue(value);
    }
    // The dialog gives the chosen path as its bytes, a name that is not UTF-8 too.
    std::string ChooseProgramFile(const std::string& startFolder) override {
        return FileDialog::getOpenFileName(&window_, window_.host_, startFolder);
    }
    void StartRun(std::function<void(TextFace&)> run) override {
        window_.worker_->Start(std::move(run));
    }
    bool Running() override {
        return window_.running();
    }

    bool Post(std::function<void()> task) override {
        return QMetaObject::invokeMethod(&window_, std::move(task), Qt::QueuedConnection);
    }
    void Frames(bool on) override {
        if (on) {
            window_.frames_.start();
        } else {
            window_.frames_.stop();
        }
    }
    void ShowLines(bool cleared, std::span<const LogLine> lines) override {
        if (cleared) {
            window_.txtMessages->clear();
        }
        Append(*window_.txtMessages, lines);
    }
    Answer AskNow(std::string_view question) override {
        return MessageBox::Ask(&window_, QString::fromUtf8(question));
    }
    void ShowErrorNow(std::string_view text) override {
        MessageBox::ShowError(&window_, QString::fromUtf8(text));
    }
    void CancelQuestion() override {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box->done(QMessageBox::Cancel);
        }
    }
    void RunEnded() override {
        emit window_.runFinished();
    }
    void CloseNow() override {
        window_.close();
    }

  private:
    OptionBox* Box(Check box) const {
        return box == Check::kConfirm ? window_.chkConfirm : window_.chkVerbose;
    }

    frm& window_;
    std::string raw_;    // the bytes of the last path given, when it was given as bytes
    std::string shown_;  // what the box showed of them
};

frm::frm(SettingsStore& store, QString programFolder, Host& host, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      host_(host) {
    setObjectName(QString::fromUtf8(window::kName));
    setWindowTitle(QString::fromUtf8(window::Shown(window::kCaption)));
    const int dpi = LayoutDpi(font());
    setFixedSize(Pixels(window::kClient, dpi).size());
    setAcceptDrops(true);
    // The buttons show their focus, the default one too.
    focusStyle_ = std::make_unique<FocusStyle>(style()->name());

    QWidget* controls[window::kControlCount] = {};
    for (std::size_t i = 0; i < window::kControlCount; ++i) {
        controls[i] = Make(i, dpi, this);
    }
    txtMessages = static_cast<QPlainTextEdit*>(controls[window::kMessages]);
    SetUpLog(*txtMessages);
    txtDir = static_cast<QLineEdit*>(controls[window::kDir]);
    txtDir->setMaxLength(std::numeric_limits<int>::max());  // a folder text is kept whole
    lblMessages = static_cast<QLabel*>(controls[window::kMessagesLabel]);
    Label1 = static_cast<QLabel*>(controls[window::kDirLabel]);
    cmdBrowse = static_cast<QPushButton*>(controls[window::kBrowse]);
    cmdFix = static_cast<QPushButton*>(controls[window::kFix]);
    chkConfirm = static_cast<OptionBox*>(controls[window::kConfirm]);
    chkVerbose = static_cast<OptionBox*>(controls[window::kVerbose]);

    // A label names the control it stands for, to assistive technology too.
    for (std::size_t i = 0; i < window::kControlCount; ++i) {
        if (window::kControls[i].names != window::kNone) {
            static_cast<QLabel*>(controls[i])->setBuddy(controls[window::kControls[i].names]);
        }
    }
    // Sized once the labels know their buddies, which shows their access keys.
    for (QWidget* control : controls) {
        FitCaption(control);
    }
    // The design's values, replaced by the settings as the window loads.
    chkConfirm->setValue(kCheckClear);
    chkVerbose->setValue(kCheckTicked);
    cmdBrowse->setAutoDefault(true);
    cmdBrowse->setStyle(focusStyle_.get());
    cmdFix->setStyle(focusStyle_.get());
    static_cast<QPushButton*>(controls[window::kDefaultButton])->setDefault(true);
    // The table is in tab order; labels take no focus.
    for (std::size_t i = 1; i < window::kControlCount; ++i) {
        setTabOrder(controls[i - 1], controls[i]);
    }
    txtMessages->setFocus();

    view_ = std::make_unique<QtWindowView>(*this);
    worker_ = std::make_unique<RunWorker>(*view_);
    frames_.setInterval(RunWorker::kFrame);
    connect(&frames_, &QTimer::timeout, this, [this] { worker_->ShowWaitingLines(); });
    handlers_ = std::make_unique<WindowHandlers>(*view_, store, host, programFolder.toStdString());
#ifdef QUARVANE_X11
    closeFilter_ = std::make_unique<CloseRequestFilter>(*this);
#endif
    connect(cmdBrowse, &QPushButton::clicked, this, &frm::cmdBrowse_Click);
    connect(cmdFix, &QPushButton::clicked, this, [this] { handlers_->cmdFix_Click(); });
    handlers_->Form_Load();
}

// A run still going is stopped and waited for before the window goes.
frm::~frm() {
    worker_.reset();
    // The buttons go back to the desktop's style before theirs goes.
    cmdBrowse->setStyle(nullptr);
    cmdFix->setStyle(nullptr);
}

void frm::Disp(std::string_view text) {
    const LogLine line{text};
    Append(*txtMessages, {&line, 1});
}

void frm::Clear() {
    txtMessages->clear();
}

bool frm::running() const {
    return worker_->Running();
}

void frm::OpenPath(const std::string& path) {
    handlers_->Drop(path.starts_with('/') || path.empty()
                        ? path
                        : QFile::encodeName(QDir::currentPath()).toStdString() + "/" + path);
}

// After the dialog the focus is in the directory box, which shows what was picked.
void frm::cmdBrowse_Click() {
    if (handlers_->cmdBrowse_Click()) {
        txtDir->setFocus();
    }
}

// A close during a run stops it before its next file (an open question is answered
// Cancel) and is carried out when it has ended; closing always goes ahead.
void frm::closeEvent(QCloseEvent* event) {
    if (!worker_->MayClose()) {
        event->ignore();
        return;
    }
    handlers_->Form_Unload();
    event->accept();
}

void frm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        cmdFix->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace {

// The dropped file's path as its bytes, decoded from the URL's own percent-encoding
// (toLocalFile() would lose bytes that are not UTF-8).
std::string DroppedPath(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().isEmpty()) {
        return {};
    }
    const QUrl url = data->urls().front();
    if (!url.isLocalFile()) {
        return {};
    }
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

}  // namespace

void frm::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedPath(event->mimeData()).empty()) {
        event->acceptProposedAction();
    }
}

void frm::dropEvent(QDropEvent* event) {
    const std::string path = DroppedPath(event->mimeData());
    if (!path.empty() && handlers_->Drop(path)) {
        event->acceptProposedAction();
    }
}

}  // namespace quarvane
