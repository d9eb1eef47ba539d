#include "quarvane/program_file_dialog.h"

#include <QAbstractListModel>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCollator>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QGridLayout>
#include <QKeyEvent>
#include <QShortcut>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <filesystem>

#include "quarvane/catalog.h"
#include "quarvane/dialogs.h"
#include "quarvane/listing.h"

namespace quarvane {

namespace {

// The order of names a person expects: the user's language, or English where the
// locale is C, whose collation is the characters' codes.
QCollator NameOrder() {
    const QLocale locale;
    QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// A name as the list shows it: the system's encoding of file names, in which a byte
// that is not UTF-8 still shows as something.
QString ShownName(std::string_view name) {
    return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

}  // namespace

DialogListing ListForDialog(Host& host, const std::string& folder, ListingChoice choice) {
    const auto keep = [choice](const FolderEntry& entry) {
        return (choice.hidden || !entry.hidden) &&
               (entry.kind == EntryKind::kFolder ||
                (entry.kind == EntryKind::kFile &&
                 (choice.allFiles || MatchesProgramName(entry.name, ""))));
    };
    FolderListing listed;
    try {
        listed = host.ListFolder(folder, keep);
    } catch (const FileError& error) {
        listed.error = error.what();
    }
    DialogListing listing{.entries = {}, .missing = listed.missing, .error = listed.error};
    // Each name's key is made once: comparing by the collator itself takes several
    // times as long over 100,000 names.
    const QCollator collator = NameOrder();
    struct Keyed {
        bool file;
        QCollatorSortKey key;
        DialogEntry entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(listed.entries.size());
    for (const FolderEntry& entry : listed.entries) {
        QString shown = ShownName(entry.name);
        const bool isFolder = entry.kind == EntryKind::kFolder;
        keyed.push_back(
            {!isFolder, collator.sortKey(shown), {std::string(entry.name), shown, isFolder}});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.file != b.file) {
            return b.file;
        }
        const int order = a.key.compare(b.key);
        return order != 0 ? order < 0 : a.entry.name < b.entry.name;
    });
    listing.entries.reserve(keyed.size());
    for (Keyed& one : keyed) {
        listing.entries.push_back(std::move(one.entry));
    }
    return listing;
}

// The list's lines: a name and its icon, nothing read from the file system.
class DialogEntryModel final : public QAbstractListModel {
  public:
    using QAbstractListModel::QAbstractListModel;

    void Set(std::vector<DialogEntry> entries) {
        beginResetModel();
        entries_ = std::move(entries);
        endResetModel();
    }
    const DialogEntry& at(int row) const { return entries_.at(static_cast<std::size_t>(row)); }
    int Find(const std::string& name) const {
        return Row([&](const DialogEntry& entry) { return entry.name == name; });
    }
    int FindShown(const QString& shown) const {
        return Row([&](const DialogEntry& entry) { return entry.shown == shown; });
    }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(entries_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) {
            return {};
        }
        const DialogEntry& entry = at(index.row());
        switch (role) {
            case Qt::DisplayRole:
                return entry.shown;
            case Qt::DecorationRole:
                return entry.folder ? folderIcon_ : fileIcon_;
            default:
                return {};
        }
    }

  private:
    template <class Matches>
    int Row(Matches matches) const {
        const auto found = std::find_if(entries_.begin(), entries_.end(), matches);
        return found == entries_.end() ? -1 : static_cast<int>(found - entries_.begin());
    }

    std::vector<DialogEntry> entries_;
    QIcon folderIcon_ = QFileIconProvider().icon(QAbstractFileIconProvider::Folder);
    QIcon fileIcon_ = QFileIconProvider().icon(QAbstractFileIconProvider::File);
};

namespace {

// The type box as a box of choices named by its label, whose value is the type
// chosen, and whose one child is the list it drops down.
class TypeBoxAccessible final : public QAccessibleWidget {
  public:
    explicit TypeBoxAccessible(QWidget* box) : QAccessibleWidget(box, QAccessible::ComboBox) {
        addControllingSignal(QStringLiteral("currentIndexChanged(int)"));
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return box()->currentText();
        }
        if (kind == QAccessible::Name && !box()->accessibleName().isEmpty()) {
            return box()->accessibleName();
        }
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && child->object() == box()->view() ? 0 : -1;
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = box()->view()->isVisible();
        state.hasPopup = true;
        return state;
    }
    QStringList actionNames() const override {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction()) {
            box()->showPopup();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

  private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

// The status line as an alert, named by its text.
class StatusAccessible final : public QAccessibleWidget {
  public:
    explicit StatusAccessible(QWidget* line) : QAccessibleWidget(line, QAccessible::AlertMessage) {}
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return static_cast<QLabel*>(widget())->text();
        }
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* DialogAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("quarvane::TypeBox")) {
        return new TypeBoxAccessible(static_cast<QWidget*>(object));
    }
    if (className == QLatin1String("quarvane::StatusLine")) {
        return new StatusAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

// A translated text, with its values put in.
QString Shown(const char* text) {
    return QString::fromUtf8(text);
}
QString Shown(const char* text, const std::string& path, const std::string& reason = {}) {
    return QString::fromStdString(i18n::Format(text, {{"path", path}, {"reason", reason}}));
}

// A label whose access key moves to `buddy`, and which names it to a screen reader
// (a list is otherwise named by nothing).
QLabel* LabelFor(QWidget* buddy, const QString& text, const char* name) {
    auto* label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    label->setBuddy(buddy);
    buddy->setAccessibleName(QString(text).remove(QLatin1Char('&')));
    return label;
}

}  // namespace

// Shown again, so that assistive technology sees an alert appear, and told as one.
void StatusLine::Announce(const QString& text) {
    hide();
    setText(text);
    show();
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

ProgramFileDialog::ProgramFileDialog(Host& host, const std::string& startFolder,
                                     const std::string& lastChosen, QWidget* parent)
    : QDialog(parent),
      host_(host),
      lookIn_(new QLineEdit),
      up_(new QPushButton(Shown(Tr("&Up")))),
      places_(new QListWidget),
      list_(new QListView),
      model_(new DialogEntryModel(this)),
      name_(new QLineEdit),
      types_(new TypeBox),
      hidden_(new QCheckBox(Shown(Tr("Show &hidden files")))),
      status_(new StatusLine) {
    static const bool accessible = [] {
        QAccessible::installFactory(DialogAccessible);
        return true;
    }();
    (void)accessible;
    setWindowTitle(Shown(Tr("Choose a Program File")));
    lookIn_->setObjectName("lookIn");
    lookIn_->installEventFilter(this);
    up_->setObjectName("up");
    up_->setAutoDefault(false);
    list_->setObjectName("entries");
    list_->setModel(model_);
    // Every line is one height: the view then places 100,000 of them without measuring
    // each.
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->installEventFilter(this);
    name_->setObjectName("fileName");
    name_->installEventFilter(this);
    types_->setObjectName("fileType");
    types_->addItem(FileDialog::filter());
    types_->addItem(Shown(Tr("All files (*)")));
    hidden_->setObjectName("showHidden");
    places_->setObjectName("places");
    status_->setObjectName("status");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
    QPushButton* open = buttons->button(QDialogButtonBox::Open);

    auto* grid = new QGridLayout(this);
    grid->addWidget(LabelFor(lookIn_, Shown(Tr("Look &in:")), "lookInLabel"), 0, 0);
    grid->addWidget(lookIn_, 0, 1, 1, 2);
    grid->addWidget(up_, 0, 3);
    grid->addWidget(LabelFor(places_, Shown(Tr("&Places:")), "placesLabel"), 1, 0);
    grid->addWidget(LabelFor(list_, Shown(Tr("&Files and folders:")), "entriesLabel"), 1, 1, 1, 3);
    grid->addWidget(places_, 2, 0);
    grid->addWidget(list_, 2, 1, 1, 3);
    grid->addWidget(status_, 3, 1, 1, 2);
    grid->addWidget(hidden_, 3, 3);
    grid->addWidget(LabelFor(name_, Shown(Tr("File &name:")), "fileNameLabel"), 4, 0);
    grid->addWidget(name_, 4, 1, 1, 3);
    grid->addWidget(LabelFor(types_, Shown(Tr("Files of &type:")), "fileTypeLabel"), 5, 0);
    grid->addWidget(types_, 5, 1, 1, 3);
    grid->addWidget(buttons, 6, 0, 1, 4);
    grid->setColumnStretch(2, 1);
    // Open is the default button once it is in the dialog: before, the dialog would
    // take no default, and Enter in the name box would click whatever button had
    // last had the focus.
    open->setDefault(true);
    QWidget* order[] = {list_, name_, types_, buttons, hidden_, lookIn_, up_, places_};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
    resize(680, 440);
    AddPlaces();

    connect(open, &QPushButton::clicked, this, &ProgramFileDialog::OpenTyped);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(up_, &QPushButton::clicked, this, &ProgramFileDialog::GoUp);
    connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), this), &QShortcut::activated, this,
            &ProgramFileDialog::GoUp);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this), &QShortcut::activated, this,
            [this] { FocusLookIn(); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this), &QShortcut::activated, hidden_,
            &QCheckBox::toggle);
    connect(hidden_, &QCheckBox::toggled, this, &ProgramFileDialog::Reread);
    connect(types_, &QComboBox::currentIndexChanged, this, &ProgramFileDialog::Reread);
    connect(places_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        ShowFolder(QByteArray::fromBase64(item->data(Qt::UserRole).toByteArray()).toStdString());
    });
    connect(list_, &QListView::activated, this, &ProgramFileDialog::Activate);
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ProgramFileDialog::CurrentChanged);
    connect(&watcher_, &QFutureWatcher<DialogListing>::finished, this, &ProgramFileDialog::Listed);

    const std::string start = StartFolder(startFolder);
    const std::filesystem::path last(lastChosen);
    ShowFolder(start, last.parent_path() == std::filesystem::path(start) ? last.filename().string()
                                                                         : std::string());
    list_->setFocus();
}

// The places a person goes to first: the home folder, Documents and Desktop where
// they are folders of their own, and each mounted volume of a device.
void ProgramFileDialog::AddPlaces() {
    const std::string home = host_.HomeFolder();
    const auto add = [&](const QString& shown, const std::string& path) {
        auto* item = new QListWidgetItem(shown, places_);
        item->setData(Qt::UserRole, QByteArray::fromStdString(path).toBase64());
        item->setToolTip(ShownName(path));
    };
    add(Shown(Tr("Home")), home);
    const std::pair<const char*, QStandardPaths::StandardLocation> standard[] = {
        {Tr("Documents"), QStandardPaths::DocumentsLocation},
        {Tr("Desktop"), QStandardPaths::DesktopLocation}};
    for (const auto& [shown, location] : standard) {
        const std::string path =
            QFile::encodeName(QStandardPaths::writableLocation(location)).toStdString();
        if (!path.empty() && path != home && host_.IsFolder(path)) {
            add(Shown(shown), path);
        }
    }
    bool root = false;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady() && volume.device().startsWith("/dev/")) {
            const QString name = volume.isRoot() || volume.displayName().isEmpty()
                                     ? volume.rootPath()
                                     : volume.displayName();
            add(name, QFile::encodeName(volume.rootPath()).toStdString());
            root = root || volume.rootPath() == "/";
        }
    }
    // The root folder is a place even where no device is mounted there (a chroot, a
    // container's overlay).
    if (!root) {
        add("/", "/");
    }
}

ProgramFileDialog::~ProgramFileDialog() = default;

// The folder is read on a thread of the pool; a folder shown after it replaces its
// listing, which then comes to nothing.
void ProgramFileDialog::ShowFolder(const std::string& folder, const std::string& select) {
    std::error_code unknown;  // the working folder gone: the path stays as it is
    std::filesystem::path whole = std::filesystem::absolute(folder, unknown);
    std::string shown =
        (unknown ? std::filesystem::path(folder) : whole).lexically_normal().string();
    while (shown.size() > 1 && shown.ends_with('/')) {
        shown.pop_back();
    }
    if (shown != folder_) {
        name_->clear();
    }
    folder_ = shown;
    select_ = select;
    lookIn_->setText(ShownName(folder_));
    up_->setEnabled(folder_ != std::filesystem::path(folder_).parent_path().string());
    model_->Set({});
    reading_ = true;
    status_->setText(Shown(Tr("Reading the folder...")));
    const ListingChoice choice{.hidden = hidden_->isChecked(),
                               .allFiles = types_->currentIndex() == 1};
    watcher_.setFuture(QtConcurrent::run([&host = host_, shown = std::move(shown), choice] {
        return ListForDialog(host, shown, choice);
    }));
}

// The folder shown read anew, as the hidden box and the type now say, with its current
// entry kept.
void ProgramFileDialog::Reread() {
    const QModelIndex current = list_->currentIndex();
    ShowFolder(folder_, current.isValid() ? model_->at(current.row()).name : select_);
}

void ProgramFileDialog::Listed() {
    DialogListing listing = watcher_.future().takeResult();
    reading_ = false;
    if (listing.missing) {
        status_->Announce(Shown(Tr("The folder {path} does not exist."), folder_));
    } else if (!listing.error.empty()) {
        status_->Announce(
            Shown(Tr("The folder {path} cannot be read: {reason}"), folder_, listing.error));
    } else {
        status_->clear();
    }
    model_->Set(std::move(listing.entries));
    if (const int row = select_.empty() ? -1 : model_->Find(select_); row >= 0) {
        list_->setCurrentIndex(model_->index(row));
    }
}

void ProgramFileDialog::Activate(const QModelIndex& index) {
    if (!index.isValid()) {
        return;
    }
    const DialogEntry& entry = model_->at(index.row());
    const std::string path = (folder_ == "/" ? folder_ : folder_ + "/") + entry.name;
    if (entry.folder) {
        ShowFolder(path);
        return;
    }
    chosen_ = path;
    accept();
}

// A name or path typed into the name box, from the folder shown: a folder is shown,
// a file is chosen. A name as the list shows it stands for its entry, whose name may
// not be UTF-8.
void ProgramFileDialog::OpenTyped() {
    const QString typed = name_->text();
    if (typed.isEmpty()) {
        Activate(list_->currentIndex());
        return;
    }
    if (const int row = model_->FindShown(typed); row >= 0) {
        Activate(model_->index(row));
        return;
    }
    const std::string path = Resolved(QFile::encodeName(typed).toStdString());
    if (host_.IsFolder(path)) {
        ShowFolder(path);
    } else if (host_.IsFile(path)) {
        chosen_ = std::filesystem::path(path).lexically_normal().string();
        accept();
    } else {
        MessageBox::ShowError(this, Shown(Tr("There is no file or folder {path}."), path));
    }
}

// A path typed into "Look in", from the folder shown: a folder is shown; anything else
// is said, and the box keeps the text to mend. The text shown for the folder stands for
// it, whose name may not be UTF-8.
void ProgramFileDialog::OpenLookIn() {
    const QString typed = lookIn_->text();
    if (typed == ShownName(folder_)) {
        ShowFolder(folder_);
        list_->setFocus();
        return;
    }
    const std::string path = Resolved(QFile::encodeName(typed).toStdString());
    if (host_.IsFolder(path)) {
        ShowFolder(path);
        list_->setFocus();
    } else {
        MessageBox::ShowError(this, Shown(Tr("The folder {path} does not exist."), path));
    }
}

// "Look in" takes the focus with its text selected, or with `typed` in place of it.
void ProgramFileDialog::FocusLookIn(const QString& typed) {
    lookIn_->setFocus(Qt::ShortcutFocusReason);
    if (typed.isEmpty()) {
        lookIn_->selectAll();
    } else {
        lookIn_->setText(typed);
    }
}

// The folder a directory text names, or the one it is in (the text may end in the
// start of a name, as a run takes it), or else the home folder.
std::string ProgramFileDialog::StartFolder(const std::string& text) const {
    std::filesystem::path start = std::filesystem::path(Resolved(text)).lexically_normal();
    if (start.has_parent_path() && !start.has_filename()) {
        start = start.parent_path();
    }
    for (const std::filesystem::path& folder : {start, start.parent_path()}) {
        if (!folder.empty() && host_.IsFolder(folder.string())) {
            return folder.string();
        }
    }
    return host_.HomeFolder();
}

// A typed path as the folder shown and the home folder make it whole.
std::string ProgramFileDialog::Resolved(const std::string& typed) const {
    if (typed == "~" || typed.starts_with("~/")) {
        return host_.HomeFolder() + typed.substr(1);
    }
    if (typed.empty() || QDir::isAbsolutePath(QString::fromStdString(typed)) || folder_.empty()) {
        return typed;
    }
    return (folder_ == "/" ? folder_ : folder_ + "/") + typed;
}

void ProgramFileDialog::GoUp() {
    const std::filesystem::path here(folder_);
    if (here.parent_path() != here) {
        ShowFolder(here.parent_path().string(), here.filename().string());
    }
}

// A file made current in the list is put into the name box, as the one to open.
void ProgramFileDialog::CurrentChanged(const QModelIndex& index) {
    if (index.isValid() && !model_->at(index.row()).folder) {
        name_->setText(model_->at(index.row()).shown);
    }
}

// Enter in the list opens its current entry, in "Look in" the folder typed there, in
// the name box the name typed; Backspace in the list goes up, and "/" or "~" there
// starts a path in "Look in", as in other file dialogs.
bool ProgramFileDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return QDialog::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && (watched == list_ || watched == lookIn_ || watched == name_)) {
        if (watched == list_) {
            Activate(list_->currentIndex());
        } else if (watched == lookIn_) {
            OpenLookIn();
        } else {
            OpenTyped();
        }
        return true;
    }
    if (watched == list_ && key->key() == Qt::Key_Backspace) {
        GoUp();
        return true;
    }
    if (watched == list_ && (key->text() == "/" || key->text() == "~")) {
        FocusLookIn(key->text());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace quarvane
