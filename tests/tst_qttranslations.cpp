// Qt's own texts follow the interface language: the real window in Chinese
// asks a real question and opens the real folder dialog, and neither shows an
// English word; the English window keeps Qt's English texts.

#include "menuwindow.h"
#include "startup/qttranslations.h"
#include "transfer/exportwiring_ui.h"
#include "widgets/folderpicker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace zettors;
using namespace zettors::test;

namespace
{

// The words a user reads on a dialog's buttons, labels and column headers.
QStringList shownTexts(QWidget *dialog)
{
    QStringList texts;
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
        if (button->isVisible() && !button->text().isEmpty())
            texts << button->text();
    for (QLabel *label : dialog->findChildren<QLabel *>())
        if (label->isVisible() && !label->text().isEmpty())
            texts << label->text();
    for (QTreeView *tree : dialog->findChildren<QTreeView *>()) {
        if (!tree->isVisible())
            continue;
        for (int column = 0; column < tree->model()->columnCount(); ++column)
            if (!tree->header()->isSectionHidden(column))
                texts << tree->model()->headerData(column, Qt::Horizontal).toString();
    }
    return texts;
}

// A Latin word in a text, leaving out the access key "(&Y)" Chinese
// captions carry and the dialog's own folder paths.
bool hasEnglishWord(const QString &text, const QString &folder)
{
    QString rest = text;
    rest.remove(folder);
    rest.remove(QRegularExpression(QStringLiteral("\\(&[A-Za-z]\\)")));
    return rest.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}")));
}

// Runs `inspect` on the first modal dialog of the given kind once it is open.
template <typename Dialog> void whenOpen(std::function<void(Dialog *)> inspect)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, inspect] {
        if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            inspect(dialog);
        }
    });
    timer->start();
}

} // namespace

class TestQtTranslations : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { installQtTranslations(*qApp, false); }

    void questionAndFolderDialog_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::newRow("Chinese") << true;
        QTest::newRow("English") << false;
    }
    void questionAndFolderDialog()
    {
        QFETCH(bool, chinese);
        MenuWindow w(chinese);
        QVERIFY(installQtTranslations(*qApp, chinese));
        w.createTable("Zettors.mdb", "Memo");
        w.addRow("Zettors.mdb", "Memo", "a record");
        w.use("Zettors.mdb", "Memo");
        w.open([](frmMain &window) { ExportWiring::attach(window); });
        Prompt *scripted = Prompt::setCurrent(nullptr); // the real message box
        FolderPicker *picker = FolderPicker::setCurrent(nullptr); // the real folder dialog

        // Delete asks whether to delete the record.
        QStringList questionTexts;
        whenOpen<QMessageBox>([&questionTexts](QMessageBox *box) {
            for (QAbstractButton *button : box->buttons())
                questionTexts << button->text();
            box->button(QMessageBox::No)->click();
        });
        QVERIFY(w.trigger("mnu_sqlman_2"));
        QCOMPARE(w.count("Zettors.mdb", "Memo"), qint64(1)); // answered No
        QCOMPARE(questionTexts.size(), 2);

        // Export asks for a folder.
        QStringList folderTexts;
        QString shownFolder;
        whenOpen<QFileDialog>([&](QFileDialog *dialog) {
            QTest::qWait(100); // the folder view fills in
            folderTexts = shownTexts(dialog);
            shownFolder = dialog->directory().absolutePath();
            dialog->reject();
        });
        QVERIFY(w.trigger("mnu_export"));
        QVERIFY2(folderTexts.size() >= 4, qPrintable(folderTexts.join(" | ")));

        Prompt::setCurrent(scripted);
        FolderPicker::setCurrent(picker);

        for (const QString &text : questionTexts + folderTexts) {
            QVERIFY2(hasEnglishWord(text, shownFolder) != chinese,
                     qPrintable(QStringLiteral("%1: \"%2\"")
                                    .arg(chinese ? "English text in the Chinese window"
                                                 : "Chinese text in the English window",
                                         text)));
        }
        if (chinese) {
            QVERIFY(questionTexts.contains(QString::fromUtf8("是(&Y)")));
            QVERIFY(questionTexts.contains(QString::fromUtf8("否(&N)")));
        } else {
            QCOMPARE(questionTexts, (QStringList{"&Yes", "&No"}));
        }
    }

    void missingTranslationsAreReported()
    {
        QVERIFY(!installQtTranslations(*qApp, true, QDir::tempPath() + "/no such folder"));
        QVERIFY(installQtTranslations(*qApp, false, QDir::tempPath() + "/no such folder"));
    }
};

QTEST_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
