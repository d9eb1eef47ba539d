#include "quarvane/main_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <limits>
#include <utility>

#ifdef QUARVANE_X11
#include "close_request_filter.h"
#endif
#include "quarvane/dialogs.h"
#include "quarvane/settings.h"
#include "quarvane/window_layout.h"

namespace quarvane {

namespace {

// The controls are laid out for a dialog font of 8 points at 96 dots per inch.
constexpr int kFontPixels = 11;

QRect Pixels(const window::Twips& place) {
    return {window::Pixels(place.left), window::Pixels(place.top), window::Pixels(place.width),
            window::Pixels(place.height)};
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// One control of the window's table, named and placed.
QWidget* Make(const window::ControlInfo& info, QWidget* parent) {
    const QString caption = FromUtf8(info.caption);
    QWidget* control = nullptr;
    switch (info.kind) {
        case window::Kind::kLog:
            control = new MessageLog(parent);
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
    control->setObjectName(FromUtf8(info.name));
    control->setGeometry(Pixels(info.place));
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

}  // namespace

std::int16_t OptionBox::value() const {
    switch (checkState()) {
        case Qt::Checked:
            return kCheckTicked;
        case Qt::PartiallyChecked:
            return kCheckGreyed;
        default:
            return kCheckClear;
    }
}

void OptionBox::setValue(std::int16_t value) {
    setCheckState(value == kCheckGreyed   ? Qt::PartiallyChecked
                  : value == kCheckTicked ? Qt::Checked
                                          : Qt::Unchecked);
}

void OptionBox::nextCheckState() {
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    setTristate(false);
}

// The Qt window as the shared handlers see it.
class QtWindowView final : public WindowView {
  public:
    explicit QtWindowView(frm& window) : window_(window) {}

    void Disp(std::string_view text) override { window_.txtMessages->Disp(text); }
    void Clear() override { window_.txtMessages->Clear(); }
    Answer Ask(std::string_view question) override {
        window_.txtMessages->Flush();
        return MessageBox::Ask(&window_, FromUtf8(question));
    }
    void ShowError(std::string_view text) override {
        window_.txtMessages->Flush();
        MessageBox::ShowError(&window_, FromUtf8(text));
    }
    bool BeforeFile() override {
        window_.txtMessages->FlushIfDue();
        return true;
    }

    std::string DirectoryText() override { return Utf8(window_.txtDir->text()); }
    void SetDirectoryText(const std::string& text) override {
        window_.txtDir->setText(FromUtf8(text));
    }
    std::int16_t CheckValue(Check box) override { return Box(box)->value(); }
    void SetCheckValue(Check box, std::int16_t value) override { Box(box)->setValue(value); }
    std::string ChooseProgramFile(const std::string& startFolder) override {
        return Utf8(FileDialog::getOpenFileName(&window_, FromUtf8(startFolder)));
    }
    void ShowPendingLines() override { window_.txtMessages->Flush(); }

  private:
    OptionBox* Box(Check box) const {
        return box == Check::kConfirm ? window_.chkConfirm : window_.chkVerbose;
    }

    frm& window_;
};

frm::frm(SettingsStore& store, QString programFolder, Host& host, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(FromUtf8(window::kName));
    setWindowTitle(FromUtf8(window::kCaption));
    setFixedSize(Pixels(window::kClient).size());
    QFont small = font();
    small.setPixelSize(kFontPixels);
    setFont(small);
    setAcceptDrops(true);

    QWidget* controls[window::kControlCount] = {};
    for (std::size_t i = 0; i < window::kControlCount; ++i) {
        controls[i] = Make(window::kControls[i], this);
        FitCaption(controls[i]);
    }
    txtMessages = static_cast<MessageLog*>(controls[window::kMessages]);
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
    // The design's values, replaced by the settings as the window loads.
    chkConfirm->setValue(kCheckClear);
    chkVerbose->setValue(kCheckTicked);
    cmdBrowse->setAutoDefault(true);
    static_cast<QPushButton*>(controls[window::kDefaultButton])->setDefault(true);
    // The table is in tab order; labels take no focus.
    for (std::size_t i = 1; i < window::kControlCount; ++i) {
        setTabOrder(controls[i - 1], controls[i]);
    }
    txtMessages->setFocus();

    view_ = std::make_unique<QtWindowView>(*this);
    handlers_ =
        std::make_unique<WindowHandlers>(*view_, store, host, Utf8(std::move(programFolder)));
#ifdef QUARVANE_X11
    closeFilter_ = std::make_unique<CloseRequestFilter>(*this);
#endif
    connect(cmdBrowse, &QPushButton::clicked, this, &frm::cmdBrowse_Click);
    connect(cmdFix, &QPushButton::clicked, this, &frm::cmdFix_Click);
    Form_Load();
}

frm::~frm() = default;

void frm::Disp(std::string_view text) {
    view_->Disp(text);
}

void frm::Clear() {
    view_->Clear();
}

void frm::OpenPath(const QString& path) {
    handlers_->Drop(Utf8(QFileInfo(path).absoluteFilePath()));
}

void frm::Form_Load() {
    handlers_->Form_Load();
}

void frm::Form_Unload() {
    handlers_->Form_Unload();
}

void frm::cmdBrowse_Click() {
    handlers_->cmdBrowse_Click();
}

void frm::cmdFix_Click() {
    if (running_) {
        return;
    }
    running_ = true;
    handlers_->cmdFix_Click();
    running_ = false;
    if (std::exchange(closePending_, false)) {
        close();
    }
}

// A close that comes while a run holds the thread (from a question box's moment) is
// kept and carried out when the run ends; closing always goes ahead.
void frm::closeEvent(QCloseEvent* event) {
    if (running_) {
        closePending_ = true;
        event->ignore();
        return;
    }
    Form_Unload();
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

QString DroppedPath(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().isEmpty()) {
        return {};
    }
    const QUrl url = data->urls().front();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

}  // namespace

void frm::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedPath(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void frm::dropEvent(QDropEvent* event) {
    const QString path = DroppedPath(event->mimeData());
    if (!path.isEmpty()) {
        handlers_->Drop(Utf8(path));
        event->acceptProposedAction();
    }
}

}  // namespace quarvane
