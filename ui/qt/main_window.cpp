#include "quarvane/main_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "quarvane/dialogs.h"
#include "quarvane/folder_run.h"
#include "quarvane/paths.h"
#include "quarvane/settings.h"

namespace quarvane {

namespace {

constexpr int kTwipsPerPixel = 15;
// The controls are laid out for a dialog font of 8 points at 96 dots per inch.
constexpr int kFontPixels = 11;

// Positions and sizes in twips within the client area: left, top, width, height.
struct Place {
    int left, top, width, height;
    QRect pixels() const {
        return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
                height / kTwipsPerPixel};
    }
};

constexpr Place kClient{0, 0, 4680, 4890};
constexpr Place kMessages{120, 960, 4455, 3135};
constexpr Place kDir{120, 360, 3375, 285};
constexpr Place kMessagesLabel{120, 720, 765, 195};
constexpr Place kDirLabel{120, 120, 675, 195};
constexpr Place kBrowse{3600, 360, 975, 375};
constexpr Place kFix{3120, 4200, 1455, 375};
constexpr Place kConfirm{120, 4200, 1575, 255};
constexpr Place kVerbose{120, 4560, 1575, 255};

template <class Control, class... Args>
Control* Make(QWidget* parent, const char* name, const Place& place, Args&&... args) {
    auto* control = new Control(std::forward<Args>(args)..., parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(place.pixels());
    return control;
}

// A check-box caption wider than its place at the host's font widens the box to the
// right, so that the caption is shown whole.
void FitCaption(QWidget* control) {
    const int needed = control->sizeHint().width();
    if (needed > control->width()) {
        control->resize(needed, control->height());
    }
}

std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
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

// The window as the run sees it: the log and the two boxes.
class WindowFrontEnd final : public FrontEnd {
  public:
    WindowFrontEnd(frm& window, MessageLog& log) : window_(window), log_(log) {}
    void Disp(std::string_view text) override { log_.Disp(text); }
    void Clear() override { log_.Clear(); }
    Answer Ask(std::string_view question) override {
        log_.Flush();
        return MessageBox::Ask(&window_, FromUtf8(question));
    }
    void ShowError(std::string_view text) override {
        log_.Flush();
        MessageBox::ShowError(&window_, FromUtf8(text));
    }

  private:
    frm& window_;
    MessageLog& log_;
};

frm::frm(SettingsStore& store, QString programFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      store_(store),
      programFolder_(std::move(programFolder)) {
    setObjectName(QStringLiteral("frm"));
    setWindowTitle(QStringLiteral("TI83+ Quarvane"));
    setFixedSize(kClient.pixels().size());
    QFont small = font();
    small.setPixelSize(kFontPixels);
    setFont(small);
    setAcceptDrops(true);

    txtMessages = Make<MessageLog>(this, "txtMessages", kMessages);
    txtDir = Make<QLineEdit>(this, "txtDir", kDir);
    lblMessages = Make<QLabel>(this, "lblMessages", kMessagesLabel, QStringLiteral("Messages:"));
    Label1 = Make<QLabel>(this, "Label1", kDirLabel, QStringLiteral("Directory:"));
    cmdBrowse = Make<QPushButton>(this, "cmdBrowse", kBrowse, QStringLiteral("&Browse..."));
    cmdFix = Make<QPushButton>(this, "cmdFix", kFix, QStringLiteral("&Fix Programs"));
    chkConfirm = Make<OptionBox>(this, "chkConfirm", kConfirm, QStringLiteral("Confirm Changes"));
    chkVerbose = Make<OptionBox>(this, "chkVerbose", kVerbose, QStringLiteral("Verbose"));
    lblMessages->adjustSize();
    Label1->adjustSize();
    FitCaption(chkConfirm);
    FitCaption(chkVerbose);
    chkConfirm->setValue(kCheckClear);
    chkVerbose->setValue(kCheckTicked);

    cmdBrowse->setAutoDefault(true);
    cmdFix->setDefault(true);
    setTabOrder(txtMessages, txtDir);
    setTabOrder(txtDir, cmdBrowse);
    setTabOrder(cmdBrowse, cmdFix);
    setTabOrder(cmdFix, chkConfirm);
    setTabOrder(chkConfirm, chkVerbose);
    txtMessages->setFocus();

    frontEnd_ = std::make_unique<WindowFrontEnd>(*this, *txtMessages);
    connect(cmdBrowse, &QPushButton::clicked, this, &frm::cmdBrowse_Click);
    connect(cmdFix, &QPushButton::clicked, this, &frm::cmdFix_Click);
    Form_Load();
}

frm::~frm() = default;

void frm::Disp(std::string_view text) {
    txtMessages->Disp(text);
}

void frm::Clear() {
    txtMessages->Clear();
}

void frm::Form_Load() {
    LoadSettings();
}

void frm::Form_Unload() {
    SaveSettings();
}

void frm::LoadSettings() {
    const WindowSettings values = quarvane::LoadSettings(store_, Utf8(programFolder_));
    txtDir->setText(FromUtf8(values.directory));
    chkConfirm->setValue(values.confirm);
    chkVerbose->setValue(values.verbose);
}

void frm::SaveSettings() {
    quarvane::SaveSettings(store_, {.directory = Utf8(txtDir->text()),
                                    .confirm = chkConfirm->value(),
                                    .verbose = chkVerbose->value()});
}

void frm::SetDirectoryFor(const QString& path) {
    if (const auto text = DirectoryTextFor(Utf8(path))) {
        txtDir->setText(FromUtf8(*text));
    }
}

void frm::cmdBrowse_Click() {
    const QString name = FileDialog::getOpenFileName(this, txtDir->text());
    if (const auto folder = FolderPart(Utf8(name))) {
        txtDir->setText(FromUtf8(*folder));
    }
}

void frm::cmdFix_Click() {
    FolderRun({.directoryText = Utf8(txtDir->text()),
               .confirm = chkConfirm->value(),
               .verbose = chkVerbose->value()},
              *frontEnd_);
    txtMessages->Flush();
}

void frm::closeEvent(QCloseEvent* event) {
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
        SetDirectoryFor(path);
        event->acceptProposedAction();
    }
}

}  // namespace quarvane
