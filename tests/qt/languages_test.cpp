// The window in the user's language: its captions and its boxes' buttons in French,
// and every caption of every language within the space the window gives it.

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

#include "modal_answerer.h"
#include "quarvane/app.h"
#include "quarvane/catalog.h"
#include "quarvane/dialogs.h"
#include "quarvane/main_window.h"
#include "quarvane/program_file_dialog.h"
#include "quarvane/qt_settings_store.h"
#include "quarvane/window_layout.h"

using namespace quarvane;

namespace {

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

// What a caption shows: its access-key mark is no width.
QString Shown(const QString& caption) {
    QString text = caption;
    return text.remove(text.indexOf('&'), 1);
}

}  // namespace

class LanguagesTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir scratch_;

    // A fresh window in `language`, Qt's own texts with it.
    std::unique_ptr<frm> makeWindow(const char* language, QtSettingsStore& store) {
        i18n::UseLanguage(language);
        UseQtTranslations(*qApp);
        return std::make_unique<frm>(store, scratch_.filePath("bin"), SystemHost());
    }

  private slots:
    void initTestCase() {
        QFont font = QApplication::font();
        font.setPixelSize(11);  // the design's dialog font
        QApplication::setFont(font);
    }
    void cleanup() {
        i18n::UseEnglish();
        UseQtTranslations(*qApp);
    }

    void frenchCaptionsAndBoxButtons();
    void theFileDialogSpeaksEachLanguage_data();
    void theFileDialogSpeaksEachLanguage();
    void captionsFit_data();
    void captionsFit();
};

void LanguagesTest::frenchCaptionsAndBoxButtons() {
    QtSettingsStore store(scratch_.filePath("Quarvane.conf"));
    const auto window = makeWindow("fr", store);
    QCOMPARE(Text(i18n::Language()), QStringLiteral("fr"));
    QCOMPARE(window->findChild<QLabel*>("Label1")->text(), QString::fromUtf8("&Dossier\u00a0:"));
    QCOMPARE(window->findChild<QPushButton*>("cmdFix")->text(), QStringLiteral("&Réparer"));
    QCOMPARE(window->findChild<QCheckBox*>("chkConfirm")->text(),
             QStringLiteral("&Confirmer les modifications"));
    QCOMPARE(FileDialog::filter(), QStringLiteral("Programmes TI-83+ (*.8xp)"));

    QStringList buttons;
    test::WhenModalShows<QMessageBox>([&](QMessageBox* box) {
        for (const auto button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
            buttons << box->button(button)->text();
        }
        box->button(QMessageBox::No)->click();
    });
    QCOMPARE(MessageBox::Ask(window.get(), QStringLiteral("?")), Answer::kNo);
    QCOMPARE(buttons, (QStringList{"&Oui", "&Non", "Annuler"}));
}

// The program file dialog speaks the window's language, its buttons in Qt's own words
// (Open, the default button, has no access key), and no two of its access keys are
// alike in any language.
void LanguagesTest::theFileDialogSpeaksEachLanguage_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("lookIn");
    QTest::addColumn<QString>("open");
    QTest::newRow("English") << ""
                             << "Look &in:"
                             << "Open";
    QTest::newRow("French") << "fr" << QString::fromUtf8("Re&garder dans\u00a0:") << "Ouvrir";
    QTest::newRow("German") << "de"
                            << "Suchen &in:" << QString::fromUtf8("\u00d6ffnen");
}

void LanguagesTest::theFileDialogSpeaksEachLanguage() {
    QFETCH(QString, language);
    QFETCH(QString, lookIn);
    QFETCH(QString, open);
    QtSettingsStore store(scratch_.filePath("Quarvane.conf"));
    const auto window = makeWindow(qPrintable(language), store);
    QStringList captions;
    QString shownLookIn;
    test::WhenModalShows<ProgramFileDialog>([&](ProgramFileDialog* dialog) {
        shownLookIn = dialog->findChild<QLabel*>("lookInLabel")->text();
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            captions << label->text();
        }
        for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            captions << button->text();
        }
        dialog->reject();
    });
    window->cmdBrowse_Click();
    QCOMPARE(shownLookIn, lookIn);
    QVERIFY2(captions.contains(open), qPrintable(captions.join('|')));
    QString keys;
    for (const QString& caption : captions) {
        if (const qsizetype mark = caption.indexOf('&'); mark >= 0) {
            QVERIFY2(!keys.contains(caption.at(mark + 1).toLower()), qPrintable(caption));
            keys += caption.at(mark + 1).toLower();
        }
    }
    QCOMPARE(keys.size(), 7);  // Look in, Up, places, the list, hidden, File name, type
}

// Each caption of each language, with its box or a button's edges, within the space
// the window gives its control, at the font the window shows it in. (The Windows
// window's test keeps a tenth to spare for fonts that Wine has not got.)
void LanguagesTest::captionsFit_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("control");
    for (const char* language : {"", "fr", "de"}) {
        for (std::size_t i = 0; i < window::kControlCount; ++i) {
            if (!window::kControls[i].caption.empty()) {
                const QString row = QStringLiteral("%1:%2").arg(
                    *language ? language : "en", Text(std::string(window::kControls[i].name)));
                QTest::newRow(row.toUtf8()) << QString(language) << int(i);
            }
        }
    }
}

void LanguagesTest::captionsFit() {
    QFETCH(QString, language);
    QFETCH(int, control);
    QtSettingsStore store(scratch_.filePath("Quarvane.conf"));
    const auto window = makeWindow(language.toUtf8().constData(), store);
    const window::ControlInfo& info = window::kControls[static_cast<std::size_t>(control)];
    auto* widget = window->findChild<QWidget*>(Text(std::string(info.name)));
    QVERIFY(widget != nullptr);
    const QStyle* style = widget->style();
    int decoration = 0;
    if (info.kind == window::Kind::kCheckBox) {
        decoration = style->pixelMetric(QStyle::PM_IndicatorWidth) +
                     style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    } else if (info.kind == window::Kind::kButton) {
        decoration = 2 * (style->pixelMetric(QStyle::PM_ButtonMargin) +
                          style->pixelMetric(QStyle::PM_DefaultFrameWidth));
    }
    const QString caption = Text(window::Caption(static_cast<std::size_t>(control)));
    const int text = widget->fontMetrics().horizontalAdvance(Shown(caption));
    const int space = window::Pixels(window::CaptionSpace(static_cast<std::size_t>(control)));
    QVERIFY2(text + decoration <= space,
             qPrintable(QStringLiteral("%1: %2 px and %3 px of decoration in %4 px")
                            .arg(caption)
                            .arg(text)
                            .arg(decoration)
                            .arg(space)));
}

QTEST_MAIN(LanguagesTest)
#include "languages_test.moc"
