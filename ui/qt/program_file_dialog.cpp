#include "quarvane/program_file_dialog.h"

#include <QAbstractListModel>
#include <QCollator>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileIconProvider>
#include <QGridLayout>
#include <QKeyEvent>
#include <QShortcut>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <filesystem>

#include "quarvane/catalog.h"
#include "quarvane/dialogs.h"
#include "quarvane/listing.h"

namespace quarvane {

DialogListing ListForDialog(Host& host, const std::string& folder) {
    const auto keep = [](const FolderEntry& entry) {
        return !entry.hidden &&
               (entry.kind == EntryKind::kFolder ||
                (entry.kind == EntryKind::kFile && MatchesProgramName(entry.name, "")));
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
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    struct Keyed {
        bool file;
        QCollatorSortKey key;
        DialogEntry entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(listed.entries.size());
    for (const FolderEntry& entry : listed.entries) {
        QString shown =
            QString::fromUtf8(entry.name.data(), static_cast<qsizetype>(entry.name.size()));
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
        const auto found =
            std::find_if(entries_.begin(), entries_.end(),
                         [&](const DialogEntry& entry) { return entry.name == name; });
        return found == entries_.end() ? -1 : static_cast<int>(found - entries_.begin());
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
    std::vector<DialogEntry> entries_;
    QIcon folderIcon_ = QFileIconProvider().icon(QAbstractFileIconProvider::Folder);
    QIcon fileIcon_ = QFileIconProvider().icon(QAbstractFileIconProvider::File);
};

namespace {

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

ProgramFileDialog::ProgramFileDialog(Host& host, const QString& startFolder, QWidget* parent)
    : QDialog(parent),
      host_(host),
      lookIn_(new QLineEdit),
      up_(new QPushButton(Shown(Tr("&Up")))),
      list_(new QListView),
      model_(new DialogEntryModel(this)),
      name_(new QLineEdit),
      types_(new QComboBox),
      status_(new QLabel) {
    setWindowTitle(Shown(Tr("Choose a Program File")));
    lookIn_->setObjectName("lookIn");
    lookIn_->setReadOnly(true);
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
    types_->setObjectName("fileType");
    types_->addItem(FileDialog::filter());
    status_->setObjectName("status");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
    QPushButton* open = buttons->button(QDialogButtonBox::Open);
    open->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(LabelFor(lookIn_, Shown(Tr("Look &in:")), "lookInLabel"), 0, 0);
    grid->addWidget(lookIn_, 0, 1);
    grid->addWidget(up_, 0, 2);
    grid->addWidget(LabelFor(list_, Shown(Tr("&Files and folders:")), "entriesLabel"), 1, 0, 1, 3);
    grid->addWidget(list_, 2, 0, 1, 3);
    grid->addWidget(status_, 3, 0, 1, 3);
    grid->addWidget(LabelFor(name_, Shown(Tr("File &name:")), "fileNameLabel"), 4, 0);
    grid->addWidget(name_, 4, 1, 1, 2);
    grid->addWidget(LabelFor(types_, Shown(Tr("Files of &type:")), "fileTypeLabel"), 5, 0);
    grid->addWidget(types_, 5, 1, 1, 2);
    grid->addWidget(buttons, 6, 0, 1, 3);
    QWidget* order[] = {list_, name_, types_, buttons, lookIn_, up_};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
    resize(560, 420);

    connect(open, &QPushButton::clicked, this, &ProgramFileDialog::OpenTyped);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(up_, &QPushButton::clicked, this, &ProgramFileDialog::GoUp);
    connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), this), &QShortcut::activated, this,
            &ProgramFileDialog::GoUp);
    connect(list_, &QListView::activated, this, &ProgramFileDialog::Activate);
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ProgramFileDialog::CurrentChanged);
    connect(&watcher_, &QFutureWatcher<DialogListing>::finished, this, &ProgramFileDialog::Listed);

    ShowFolder(StartFolder(startFolder.toStdString()));
    list_->setFocus();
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
    folder_ = shown;
    select_ = select;
    lookIn_->setText(QString::fromStdString(folder_));
    up_->setEnabled(folder_ != std::filesystem::path(folder_).parent_path().string());
    model_->Set({});
    reading_ = true;
    status_->setText(Shown(Tr("Reading the folder...")));
    watcher_.setFuture(QtConcurrent::run(
        [&host = host_, shown = std::move(shown)] { return ListForDialog(host, shown); }));
}

void ProgramFileDialog::Listed() {
    DialogListing listing = watcher_.future().takeResult();
    reading_ = false;
    if (listing.missing) {
        status_->setText(Shown(Tr("The folder {path} does not exist."), folder_));
    } else if (!listing.error.empty()) {
        status_->setText(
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
// a file is chosen. The name the list put there stands for its entry, whose name may
// not be UTF-8.
void ProgramFileDialog::OpenTyped() {
    const QString typed = name_->text();
    const QModelIndex current = list_->currentIndex();
    if (typed.isEmpty() || (current.isValid() && !model_->at(current.row()).folder &&
                            model_->at(current.row()).shown == typed)) {
        Activate(current);
        return;
    }
    const std::string path = Resolved(typed.toStdString());
    if (host_.IsFolder(path)) {
        name_->clear();
        ShowFolder(path);
    } else if (host_.IsFile(path)) {
        chosen_ = std::filesystem::path(path).lexically_normal().string();
        accept();
    } else {
        MessageBox::ShowError(this, Shown(Tr("There is no file or folder {path}."), path));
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

// Enter opens the list's current entry (the dialog's default button would act on it
// too), and Backspace goes up, as in other file dialogs.
bool ProgramFileDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Activate(list_->currentIndex());
            return true;
        }
        if (key == Qt::Key_Backspace) {
            GoUp();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace quarvane
