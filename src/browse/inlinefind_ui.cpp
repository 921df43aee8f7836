#include "browse/inlinefind_ui.h"

#include "resources/stringtable.h"
#include "startup/appstate.h"
#include "startup/bilingual.h"
#include "widgets/maincontrols.h"
#include "widgets/recordtextbox.h"
#include "widgets/ucstatus.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>

#include <memory>

namespace zettors
{

namespace
{

constexpr int OffsetRole = Qt::UserRole;

QString arrayName(const char *name, int index)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index);
}

// While a long search runs, the window repaints but takes no input: Esc
// stops the search, every other key and click is dropped (acting on them
// mid-search would change the text being searched).
class SearchInputGuard final : public QObject
{
public:
    SearchInputGuard() { qApp->installEventFilter(this); }
    ~SearchInputGuard() override { qApp->removeEventFilter(this); }
    bool escPressed = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                escPressed = true;
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Drop:
        case QEvent::Close:
            return true;
        default:
            return false;
        }
    }
};

// Past this, a running search looks at the window's events between steps.
constexpr qint64 kPollEveryMs = 30;

} // namespace

InlineFind &InlineFind::attach(MainControls &window)
{
    if (auto *existing =
            window.mainWindow->findChild<InlineFind *>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new InlineFind(window);
}

InlineFind::InlineFind(MainControls &window) : QObject(window.mainWindow), m_window(window)
{
    setObjectName(QStringLiteral("inlineFind"));
    openPopup = [](QMenu *menu, const QPoint &global) { menu->popup(global); };

    for (int i = 0; i < 3; ++i) {
        mnu_find[i] = namedAction(arrayName("mnu_find", i));
        connect(mnu_find[i], &QAction::triggered, this, [this, i] { mnu_find_Click(i); });
    }
    for (int i = 0; i < 2; ++i) {
        mnu_ilsCopyCmds[i] = namedAction(arrayName("mnu_ilsCopyCmds", i));
        connect(mnu_ilsCopyCmds[i], &QAction::triggered, this,
                [this, i] { mnu_ilsCopyCmds_Click(i); });
    }
    mnu_ilsPopUp = namedMenu(QStringLiteral("mnu_ilsPopUp"));
    // The menu tree may have filled it already; then its order stands.
    if (mnu_ilsPopUp->actions().isEmpty())
        mnu_ilsPopUp->addActions({mnu_ilsCopyCmds[0], mnu_ilsCopyCmds[1]});
    mnu_rePopUp = namedMenu(QStringLiteral("mnu_rePopUp"));
    // The language is settled before the window exists, so the character
    // menu can be complete from the start; the window's initialisation
    // builds it again in its place in the order.
    buildRegExMenu();

    QListWidget *list = m_window.lstInLineSrch;
    // Every row has the same height, so the pane lays out thousands of
    // results without measuring each one.
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(list, &QListWidget::currentRowChanged, this, [this] { lstInLineSrch_Click(); });
    // Clicking the current result again selects its match again (the caret
    // may have moved since).
    connect(list, &QListWidget::itemClicked, this, [this] { lstInLineSrch_Click(); });
    list->viewport()->installEventFilter(this);
    m_window.txtInline->installEventFilter(this);
}

QAction *InlineFind::namedAction(const QString &name)
{
    if (auto *existing = m_window.mainWindow->findChild<QAction *>(name))
        return existing;
    auto *action = new QAction(m_window.mainWindow);
    action->setObjectName(name);
    return action;
}

QMenu *InlineFind::namedMenu(const QString &name)
{
    if (auto *existing = m_window.mainWindow->findChild<QMenu *>(name))
        return existing;
    auto *menu = new QMenu(m_window.mainWindow);
    menu->setObjectName(name);
    return menu;
}

void InlineFind::fillResults(const QList<InlineMatch> &matches)
{
    QListWidget *list = m_window.lstInLineSrch;
    list->setUpdatesEnabled(false);
    for (const InlineMatch &match : matches) {
        auto *item = new QListWidgetItem(inlineItemText(match));
        item->setData(OffsetRole, match.offset);
        list->addItem(item);
    }
    list->setUpdatesEnabled(true);
}

void InlineFind::doInlineSearch()
{
    QListWidget *list = m_window.lstInLineSrch;
    const QString pattern = m_window.txtInline->text();
    list->clear();
    m_window.state().inlinePattern = pattern;
    list->setEnabled(false);

    // A search normally ends long before the first look at the events. One
    // that takes longer keeps the window painted and can be stopped with Esc;
    // at the time budget it stops by itself.
    QElapsedTimer clock;
    clock.start();
    qint64 lastPoll = 0;
    std::unique_ptr<SearchInputGuard> guard;
    const auto keepGoing = [&] {
        const qint64 elapsed = clock.elapsed();
        if (elapsed >= timeBudgetMs)
            return false;
        if (elapsed - lastPoll >= kPollEveryMs) {
            lastPoll = elapsed;
            if (!guard)
                guard = std::make_unique<SearchInputGuard>();
            QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        }
        return !(guard && guard->escPressed);
    };
    const InlineSearch found =
        searchInline(m_window.txtTarget()->text(), pattern, MaxInlineMatches, keepGoing);
    guard.reset();
    const bool stopped = found.outcome == InlineSearch::Outcome::Stopped;
    if (stopped && found.matches.isEmpty())
        m_window.ucStatusLeft->setCaption(searchStoppedText());
    else if (found.outcome != InlineSearch::Outcome::BadPattern && found.matches.isEmpty() &&
             !pattern.isEmpty())
        m_window.ucStatusLeft->setCaption(L("No match found.", "没有找到匹配项。"));
    // A pattern that does not compile ends the search without a word.
    if (found.outcome == InlineSearch::Outcome::BadPattern || found.matches.isEmpty())
        return;
    fillResults(found.matches);

    // The list keeps the first matches when there are more than it holds or
    // the search stopped early; the status says that the rest are missing.
    const QString status = found.outcome == InlineSearch::Outcome::TooMany ? tooManyMatchesText()
                           : stopped                                       ? searchStoppedText()
                                     : inlineFoundText(static_cast<int>(found.matches.size()));
    m_window.showInlineResults(true);
    list->setEnabled(true);
    makeCurrent(0);
    m_window.ucStatusLeft->setCaption(status);
}

void InlineFind::makeCurrent(int row)
{
    QListWidget *list = m_window.lstInLineSrch;
    if (list->currentRow() != row)
        list->setCurrentRow(row); // raises the click
    else
        lstInLineSrch_Click();
}

void InlineFind::lstInLineSrch_Click()
{
    const QListWidgetItem *item = m_window.lstInLineSrch->currentItem();
    if (!item)
        return;
    bool ok = false;
    const int offset = item->data(OffsetRole).toInt(&ok);
    if (!ok || offset < 0)
        return;
    const QString match = inlineItemMatchText(item->text());
    RecordTextBox *box = m_window.txtTarget();
    box->setSelection(offset, static_cast<int>(match.size()));
    // In the middle of the pane, with the lines around it to read, rather
    // than on its bottom line.
    box->centreCaret();
    box->setFocus(Qt::OtherFocusReason);
}

int InlineFind::getCaretPos(const RecordTextBox *box) const
{
    return box->selStart();
}

void InlineFind::mnu_find_Click(int index)
{
    QLineEdit *findBox = m_window.txtInline;
    QListWidget *list = m_window.lstInLineSrch;
    if ((index == 1 || index == 2) && !findBox->text().isEmpty()) {
        if (m_window.state().inlinePattern != findBox->text() || list->count() == 0) {
            doInlineSearch();
            return;
        }
        const int caret = getCaretPos(m_window.txtTarget());
        QList<int> offsets;
        offsets.reserve(list->count());
        for (int i = 0; i < list->count(); ++i)
            offsets.append(list->item(i)->data(OffsetRole).toInt());
        const int chosen =
            index == 1 ? findPreviousItem(offsets, caret) : findNextItem(offsets, caret);
        m_window.showInlineResults(true);
        makeCurrent(chosen);
        return;
    }

    // Find Inline: propose a pattern, do not search yet.
    const QString proposal =
        inlineFindProposal(m_window.txtTarget()->selectedText(), m_window.txtKey->text(),
                           QGuiApplication::clipboard()->text());
    findBox->setFocus(Qt::ShortcutFocusReason);
    if (!proposal.isEmpty() && findBox->text().isEmpty())
        findBox->insert(proposal); // undoable, as typing it would be
    findBox->selectAll();
}

void InlineFind::mnu_RegExChar_Click(int index)
{
    if (index < 0 || index >= mnu_RegExChar.size())
        return;
    QLineEdit *findBox = m_window.txtInline;
    findBox->setFocus(Qt::OtherFocusReason);
    findBox->insert(regExCharInsertion(mnu_RegExChar.at(index)->data().toString()));
}

void InlineFind::mnu_ilsCopyCmds_Click(int index)
{
    QListWidget *list = m_window.lstInLineSrch;
    QString text;
    if (index == 0) {
        if (const QListWidgetItem *item = list->currentItem())
            text = item->text();
    } else if (index == 1) {
        QStringList lines;
        lines.reserve(list->count());
        for (int i = 0; i < list->count(); ++i)
            lines.append(list->item(i)->text());
        // Text on a Linux clipboard breaks its lines with LF.
        text = lines.join(u'\n');
    } else {
        return;
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

bool InlineFind::txtInline_KeyPress(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        mnu_find_Click(1);
        // The match is selected in the record box, but the focus stays here
        // so that the next Enter steps on instead of breaking a record line.
        m_window.txtInline->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (key == Qt::Key_Escape) {
        m_window.txtInline->clear();
        m_window.showInlineResults(false);
        return true;
    }
    return false;
}

void InlineFind::lstInLineSrch_MouseDown(Qt::MouseButton button, const QPoint &pos)
{
    QListWidget *list = m_window.lstInLineSrch;
    if (button != Qt::RightButton || list->count() == 0)
        return;
    // Below the last result there is nothing to copy: no menu there.
    QListWidgetItem *item = list->itemAt(pos);
    if (!item)
        return;
    if (!item->isSelected())
        list->clearSelection();
    makeCurrent(list->row(item));
    item->setSelected(true);
    openPopup(mnu_ilsPopUp, list->viewport()->mapToGlobal(pos));
}

void InlineFind::buildRegExMenu()
{
    for (QAction *old : std::as_const(mnu_RegExChar)) {
        mnu_rePopUp->removeAction(old);
        delete old;
    }
    mnu_RegExChar.clear();
    const QList<RegExCharEntry> entries =
        regExCharEntries(resourceString(app().chinese ? 110 : 111));
    for (int i = 0; i < entries.size(); ++i) {
        QAction *entry = namedAction(arrayName("mnu_RegExChar", i));
        entry->setText(entries.at(i).caption);
        entry->setData(entries.at(i).tag);
        connect(entry, &QAction::triggered, this, [this, i] { mnu_RegExChar_Click(i); });
        mnu_rePopUp->addAction(entry);
        mnu_RegExChar.append(entry);
    }
}

bool InlineFind::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window.txtInline && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter goes on to the box as well, which reports it (returnPressed)
        // and does nothing else with it.
        if (txtInline_KeyPress(key))
            return key == Qt::Key_Escape;
    } else if (watched == m_window.lstInLineSrch->viewport() &&
               event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            lstInLineSrch_MouseDown(mouse->button(), mouse->position().toPoint());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zettors
