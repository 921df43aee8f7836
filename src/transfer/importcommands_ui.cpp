#include "transfer/importcommands_ui.h"

#include "browse/titlelist_ui.h"
#include "editing/recordcommands_ui.h"
#include "editing/recordio_ui.h"
#include "editing/windowcommands_ui.h"
#include "startup/appstate.h"
#include "startup/commandline.h"
#include "startup/filehelpers.h"
#include "transfer/officeconverter.h"
#include "transfer/shortcuts.h"
#include "widgets/folderpicker.h"
#include "widgets/maincontrols.h"
#include "widgets/namedaction.h"
#include "widgets/prompt.h"
#include "widgets/recordtextbox.h"
#include "widgets/titlelistmodel.h"
#include "widgets/ucstatus.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMimeData>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

namespace zettors
{

namespace
{

// A file manager offers the dropped files as text too (their URLs or paths,
// one a line); that text is the file list again, not a snippet.
bool repeatsDroppedFiles(const QString &text, const QList<QUrl> &urls)
{
    QSet<QString> forms;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        forms.insert(url.toString());
        forms.insert(url.toString(QUrl::FullyEncoded));
        forms.insert(url.toLocalFile());
        forms.insert(QDir::cleanPath(url.toLocalFile()));
    }
    if (forms.isEmpty())
        return false;
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]+"));
    const QStringList lines = text.split(lineBreaks, Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QString entry = line.trimmed();
        if (!entry.isEmpty() && !forms.contains(entry))
            return false;
    }
    return true;
}

// A path of this start's command line, made absolute: the record's source
// link must still lead to the file from the program's folder.
QString absolutePath(const QString &path)
{
    return QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
}

} // namespace

QString getClipText(int format)
{
    if (format != 1 && format != 13)
        return {};
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return {};
    QString text = data->text();
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

QString browseFolder(QWidget *owner, const QString &initialFolder, const QString &title,
                     bool includeFiles, bool newStyle)
{
    FolderQuestion question;
    question.title = title;
    question.initialFolder = initialFolder;
    question.includeFiles = includeFiles;
    question.newStyle = newStyle;
    const QString chosen = FolderPicker::current().pickFolder(owner, question);
    return folderExists(chosen) ? chosen : QString();
}

DroppedData droppedData(const QMimeData &data)
{
    DroppedData dropped;
    const QList<QUrl> urls = data.hasUrls() ? data.urls() : QList<QUrl>();
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            dropped.paths.append(QDir::cleanPath(url.toLocalFile()));
    }
    if (data.hasText()) {
        const QString text = data.text();
        if (!repeatsDroppedFiles(text, urls))
            dropped.text = text;
    }
    return dropped;
}

ImportCommands &ImportCommands::attach(MainControls &window)
{
    if (auto *existing =
            window.mainWindow->findChild<ImportCommands *>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new ImportCommands(window);
}

ImportCommands::ImportCommands(MainControls &window) : QObject(window.mainWindow), m_window(window)
{
    setObjectName(QStringLiteral("importCommands"));
    mnu_import = namedAction(*window.mainWindow, QStringLiteral("mnu_import"));
    connect(mnu_import, &QAction::triggered, this, &ImportCommands::mnu_import_Click);
    mnu_lstImport = namedAction(*window.mainWindow, QStringLiteral("mnu_lstImport"));
    mnu_lstImport->setVisible(false);

    // Drops on the two scroll areas arrive at their viewports.
    m_dropTargets = {window.mainWindow, window.lstHeads->viewport(), window.txtShowWrap->viewport(),
                     window.txtShowNoWrap->viewport()};
    window.mainWindow->setAcceptDrops(true);
    for (QWidget *area :
         {static_cast<QWidget *>(window.lstHeads), static_cast<QWidget *>(window.txtShowWrap),
          static_cast<QWidget *>(window.txtShowNoWrap)})
        area->setAcceptDrops(true);
    for (QObject *target : m_dropTargets) {
        static_cast<QWidget *>(target)->setAcceptDrops(true);
        target->installEventFilter(this);
    }

    RecordCommands &records = WindowCommands::attach(window).commands();
    records.importHandOverFile = [this] { return importHandOverFile(); };
    // A window that closes during a folder import stops it (a close that
    // the save question turned down does not).
    window.whenUnloading(this, [this] { abortImport(); });
}

ImportCallbacks ImportCommands::callbacks()
{
    ImportCallbacks calls;
    calls.ask = [](const QString &text) {
        return ask(text, PromptButtons::YesNo, PromptIcon::Information, PromptAnswer::Yes) ==
               PromptAnswer::Yes;
    };
    calls.addTitle = [this](qint32 id, const QString &title) {
        m_window.lstHeadsModel->insertItem(0, title, id);
    };
    calls.progress = [this](int, int, const QString &text) {
        m_window.ucStatusLeft->setCaption(text);
    };
    calls.insertFailed = [](const QString &message) {
        ask(message, PromptButtons::Ok, PromptIcon::Information, PromptAnswer::Ok);
    };
    calls.duplicatesRemoved = [this](const DupRemovalResult &) {
        WindowCommands::attach(m_window).titleList().getRecSet();
    };
    calls.status = [this](const QString &text) { m_window.ucStatusLeft->setCaption(text); };
    calls.tell = [](const QString &message) {
        ask(message, PromptButtons::Ok, PromptIcon::Information, PromptAnswer::Ok);
    };
    return calls;
}

void ImportCommands::withImporter(const std::function<void(Importer &)> &work)
{
    MainState &state = m_window.state();
    const QString linkBefore = state.handOverLink();
    QString link = linkBefore;
    Importer importer(app().conn, app().settingsFile, callbacks(), &link);
    m_importer = &importer;
    // Esc stops a folder import wherever the focus is.
    qApp->installEventFilter(this);
    work(importer);
    qApp->removeEventFilter(this);
    m_importer = nullptr;
    // Every insert uses the hand-over link up; a link that a later start
    // handed over while the folder import yielded is kept.
    if (state.handOverLink() == linkBefore)
        state.setHandOverLink(link);

    if (m_pasteNewWaiting) {
        m_pasteNewWaiting = false;
        // Only the hand-over branch: the clipboard was not what that Paste
        // New was about.
        QTimer::singleShot(0, this, [this] { importHandOverFile(); });
    }
}

void ImportCommands::importPath(Importer &importer, const QString &path)
{
    if (fileExists(path))
        importer.importFile(path, true, true);
    else if (folderExists(path))
        importer.importFolder(path);
}

void ImportCommands::dropData(const DroppedData &data)
{
    if (isImporting())
        return;
    if (!data.paths.isEmpty()) {
        withImporter([&](Importer &importer) {
            int done = 0;
            for (const QString &path : data.paths) {
                if (!folderExists(path)) {
                    importer.importFile(path, true, true);
                } else if (ask(dropFolderQuestion(path), PromptButtons::YesNo, PromptIcon::Question,
                               PromptAnswer::Yes) == PromptAnswer::Yes) {
                    importer.importFolder(path);
                    if (importer.stopped())
                        return; // the folder import has said where it stopped
                }
                if (importer.stopped()) {
                    // Esc during a conversion: that file and the ones after
                    // it stay out.
                    m_window.ucStatusLeft->setCaption(
                        importStoppedText(done, int(data.paths.size())));
                    return;
                }
                ++done;
            }
        });
    }
    if (!data.text.isEmpty())
        insertRecordFromWindow(m_window, data.text);
}

void ImportCommands::dropData(const QMimeData &data)
{
    dropData(droppedData(data));
}

void ImportCommands::mnu_import_Click()
{
    if (isImporting())
        return;
    const QString folder =
        browseFolder(m_window.mainWindow, getSpecialFolder(0), importBrowserTitle(), false, false);
    if (folder.isEmpty() || !folderExists(folder))
        return;
    if (ask(chosenFolderQuestion(folder), PromptButtons::YesNo, PromptIcon::Question,
            PromptAnswer::Yes) != PromptAnswer::Yes)
        return;
    withImporter([&](Importer &importer) { importer.importFolder(folder); });
}

bool ImportCommands::importHandOverFile()
{
    const QString file = app().handOverFile;
    if (file.isEmpty() || !fileExists(file))
        return false;
    if (isImporting()) {
        // Taken up when the running import ends.
        m_pasteNewWaiting = true;
        return true;
    }
    const QStringList paths = readHandOverPaths(file);
    // Deleted before the imports start: a later start may write a new list
    // while a folder of this one is imported, and that list must survive.
    tryToKillFile(file);
    withImporter([&](Importer &importer) {
        for (const QString &path : paths)
            importPath(importer, path);
    });
    return true;
}

void ImportCommands::carryOutCommandLine(const FirstStartPlan &plan)
{
    if (plan.importFolder.isEmpty() && plan.paths.isEmpty())
        return;
    if (isImporting() || m_window.isUnloaded())
        return;
    // A folder import shows its progress and takes Esc in the window.
    if (!m_window.mainWindow->isVisible())
        m_window.mainWindow->show();
    withImporter([&](Importer &importer) {
        const QString folder =
            plan.importFolder.isEmpty() ? QString() : absolutePath(plan.importFolder);
        if (folderExists(folder))
            importer.importFolder(folder);
        // Closing the window or Exit ends the program: the rest is dropped.
        for (const QString &path : plan.paths) {
            if (m_window.isUnloaded())
                break;
            importPath(importer, absolutePath(path));
        }
    });
}

void ImportCommands::abortImport()
{
    if (m_importer)
        m_importer->abort();
}

bool ImportCommands::escapeStopsImport() const
{
    // A folder import, or a document's conversion, during which the window
    // takes keys.
    return m_importer && (m_importer->isRunning() || OfficeConverter::isConverting());
}

bool ImportCommands::isDropTarget(QObject *watched) const
{
    return m_dropTargets.contains(watched);
}

bool ImportCommands::dragEvent(QEvent *event)
{
    auto *drag = static_cast<QDropEvent *>(event);
    // Text dragged inside this window (a selection of a record box) keeps
    // the widgets' own behaviour.
    if (auto *source = qobject_cast<QWidget *>(drag->source());
        source && source->window() == m_window.mainWindow)
        return false;

    // While the drag moves only the offered formats count; the data itself
    // is read once, at the drop.
    const QMimeData *offered = drag->mimeData();
    const bool drop = event->type() == QEvent::Drop;
    DroppedData data;
    if (drop && offered)
        data = droppedData(*offered);
    const bool wanted = !isImporting() && offered &&
                        (drop ? !data.paths.isEmpty() || !data.text.isEmpty()
                              : offered->hasUrls() || offered->hasText());
    // Never a move: a file manager would delete what it handed over.
    const Qt::DropActions possible = drag->possibleActions();
    const Qt::DropAction action = possible.testFlag(Qt::CopyAction)   ? Qt::CopyAction
                                  : possible.testFlag(Qt::LinkAction) ? Qt::LinkAction
                                                                      : Qt::IgnoreAction;
    if (!wanted || action == Qt::IgnoreAction) {
        drag->ignore();
        return true;
    }
    drag->setDropAction(action);
    drag->accept();
    if (drop) {
        // Handled after the drop has returned, so the other program is not
        // kept waiting through questions and imports.
        QTimer::singleShot(0, this, [this, data] { dropData(data); });
    }
    return true;
}

bool ImportCommands::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        if (isDropTarget(watched))
            return dragEvent(event);
        break;
    case QEvent::ShortcutOverride:
        // Esc goes to the import as a key press, not to a shortcut.
        if (escapeStopsImport() && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (escapeStopsImport() && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            abortImport();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zettors
