#include "editing/recordcommands_ui.h"

#include "browse/recorddisplay_ui.h"
#include "browse/titlelist_ui.h"
#include "editing/recordio_ui.h"
#include "startup/appstate.h"
#include "startup/bilingual.h"
#include "startup/clock.h"
#include "store/engine.h"
#include "store/records.h"
#include "widgets/maincontrols.h"
#include "widgets/prompt.h"
#include "widgets/recordtextbox.h"
#include "widgets/titlelistmodel.h"
#include "widgets/ucstatus.h"
#include "widgets/windowservices.h"

#include <QAction>
#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>

namespace zettors
{

namespace
{

bool clipboardHoldsText()
{
    // mimeData() may return a null pointer, so it is tested before use.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

QAction *windowAction(MainControls &window, const QString &name, const QString &caption,
                      const QKeySequence &key = {})
{
    auto *action = new QAction(caption, window.mainWindow);
    action->setObjectName(name);
    if (!key.isEmpty()) {
        action->setShortcut(key);
        // Acts while a text box has the focus.
        action->setShortcutContext(Qt::WindowShortcut);
    }
    window.mainWindow->addAction(action);
    return action;
}

QString recordsCreatedText(bool fromClipboard)
{
    return fromClipboard ? L("1 record created from the Clipboard.", "已从剪贴板新增 1 条记录")
                         : L("1 record created.", "已新建 1 条记录");
}

} // namespace

RecordCommands::RecordCommands(MainControls &window, TitleList &list, RecordDisplay &display)
    : QObject(window.mainWindow), m_window(window), m_list(list), m_display(display)
{
    const QString names[6][2] = {{QStringLiteral("&Insert"), QStringLiteral("插入记录(&I)")},
                                 {QStringLiteral("D&uplicate"), QStringLiteral("创建副本(&M)")},
                                 {QStringLiteral("&Delete"), QStringLiteral("删除记录(&D)")},
                                 {QStringLiteral("&Save"), QStringLiteral("保存记录(&S)")},
                                 {QString(), QString()},
                                 {QStringLiteral("&Refresh"), QStringLiteral("刷新(&R)")}};
    const QKeySequence keys[6] = {QKeySequence(Qt::CTRL | Qt::Key_N),
                                  QKeySequence(Qt::CTRL | Qt::Key_M),
                                  QKeySequence(Qt::CTRL | Qt::Key_D),
                                  QKeySequence(Qt::CTRL | Qt::Key_S),
                                  QKeySequence(),
                                  QKeySequence(Qt::CTRL | Qt::Key_R)};
    for (int i = 0; i < 6; ++i) {
        mnu_sqlman[i] = windowAction(window, QStringLiteral("mnu_sqlman_%1").arg(i),
                                     L(names[i][0], names[i][1]), keys[i]);
        connect(mnu_sqlman[i], &QAction::triggered, this, [this, i] { mnu_sqlman_Click(i); });
    }
    mnu_sqlman[4]->setSeparator(true);

    mnu_Paste = windowAction(window, QStringLiteral("mnu_Paste"), L("&Paste New", "从剪贴板新增"),
                             QKeySequence(Qt::Key_F5));
    connect(mnu_Paste, &QAction::triggered, this, &RecordCommands::mnu_Paste_Click);

    mnu_chkwrap = windowAction(window, QStringLiteral("mnu_chkwrap"), L("&Word Wrap", "自动换行"),
                               QKeySequence(Qt::CTRL | Qt::Key_W));
    mnu_chkwrap->setCheckable(true);
    mnu_chkwrap->setChecked(true);
    // A checkable action has inverted its mark before triggered() arrives.
    connect(mnu_chkwrap, &QAction::triggered, this, &RecordCommands::switchWrap);

    mnu_ezdel =
        windowAction(window, QStringLiteral("mnu_ezdel"), L("Eas&y Delete", "快速删除(&Y)"));
    mnu_ezdel->setCheckable(true);

    window.mnu_hidelst->setShortcut(QKeySequence(Qt::Key_F4));
    window.mnu_hidelst->setShortcutContext(Qt::WindowShortcut);
    window.mainWindow->addAction(window.mnu_hidelst);
    connect(window.mnu_hidelst, &QAction::triggered, this, [&window] { window.toggleTitleList(); });

    // The command bar entries that run these commands.
    const char *symbols[4] = {"+", "#", "x", "="};
    for (int i = 0; i < 4; ++i) {
        window.mnu_top[i]->setText(QString::fromLatin1(symbols[i]));
        connect(window.mnu_top[i], &QAction::triggered, this, [this, i] { mnu_sqlman_Click(i); });
    }
    window.mnu_top[7]->setText(QStringLiteral("@"));
    connect(window.mnu_top[7], &QAction::triggered, &list, &TitleList::getRecSet);
    window.mnu_top[8]->setText(QStringLiteral("Z"));
    connect(window.mnu_top[8], &QAction::triggered, this, &RecordCommands::mnu_chkwrap_Click);

    for (RecordTextBox *box : {window.txtShowWrap, window.txtShowNoWrap}) {
        // The inner margin belongs to the box's document, so setting it raises
        // the change notification although the text stays; that is no edit.
        connect(box, &QPlainTextEdit::textChanged, this,
                [this, box, margin = box->document()->documentMargin()]() mutable {
                    const qreal now = box->document()->documentMargin();
                    if (now != margin) {
                        margin = now;
                        return;
                    }
                    m_window.state().modified = true;
                    m_window.mnu_top[3]->setEnabled(true);
                });
    }

    list.deleteRecords = [this] { mnu_sqlman_Click(2); };
    window.setCloseGuard([this] { return Form_QueryUnload(); });
    window.lblDate->installEventFilter(this);
    window.txtType->installEventFilter(this);
}

void RecordCommands::setStatus(const QString &text)
{
    m_window.ucStatusLeft->setCaption(text);
}

void RecordCommands::mnu_sqlman_Click(int index)
{
    switch (index) {
    case 0:
        insertCommand();
        break;
    case 1:
        duplicateCommand();
        break;
    case 2:
        deleteCommand();
        break;
    case 3:
        saveCommand();
        break;
    case 5:
        m_list.getRecSet();
        break;
    default:
        break;
    }
}

// Stores a new record from the clipboard text, or from the current date when the clipboard holds
// no text, after settling typed text that belongs to no stored record.
void RecordCommands::insertCommand()
{
    MainState &state = m_window.state();
    RecordTextBox *target = m_display.txtTarget();
    if (!state.showsStoredRecord() && !target->isEmpty()) {
        const PromptAnswer answer =
            ask(L("Save a new snippet?", "是否保存当前记录?"), PromptButtons::YesNo,
                PromptIcon::Question, PromptAnswer::Yes);
        // Yes with a failed save stops here, so the typed text stays in the box. No goes on and
        // gives the text up by clearing the flag.
        if (answer == PromptAnswer::Yes && !storePendingEdits(m_window))
            return;
        state.modified = false;
    }
    // Edits of a stored record stay flagged, so leaving it for the new record
    // asks whether to keep them.

    const bool fromClipboard = clipboardHoldsText();
    const QString text =
        fromClipboard ? clipboardText() : toGeneralDate(toStoredDate(Clock::now()));
    const qint32 id = insertRecordFromWindow(m_window, text);
    // An ID below 1 means that nothing was inserted.
    if (id < 1)
        return; // the reason is in the status pane

    m_list.clearSelection();
    if (m_list.count() > 0) {
        m_list.selectItem(0);
        m_list.setCurrentItem(0);
    }
    // When the shown record's edits could not be stored, the pane still
    // shows it and the status its reason; that stays in sight.
    if (state.modified && state.currentRecordId() != id)
        return;
    setStatus(recordsCreatedText(fromClipboard));
}

void RecordCommands::duplicateCommand()
{
    // The ID is passed on unchecked; if dupRecord reports an error, that becomes the status text
    // and the list is not reloaded.
    const qint32 id = m_list.listItemId(-1);
    const EngineError error = dupRecord(app().conn, id);
    if (error.isError()) {
        setStatus(dupRecordStatus(id, error));
        return;
    }
    m_list.getRecSet();
}

void RecordCommands::deleteCommand()
{
    const QList<int> selected = m_list.getSelItems();
    if (selected.isEmpty())
        return;
    if (!mnu_ezdel->isChecked()) {
        const PromptAnswer answer =
            ask(L("Are you sure to delete selected records?    ", "确定删除选定的记录?   "),
                PromptButtons::YesNo, PromptIcon::Question, PromptAnswer::Yes);
        if (answer == PromptAnswer::No)
            return;
    }
    MainState &state = m_window.state();
    // Cleared before rows are removed and the selection moves, so edits of a record being deleted
    // no longer count as pending.
    state.modified = false;

    // Last selected first, so a failure part-way has removed a tail of them.
    QList<qint32> ids;
    ids.reserve(selected.size());
    for (auto it = selected.crbegin(); it != selected.crend(); ++it)
        ids.append(m_list.listItemId(*it));
    // IDs are collected before any row goes, since removal shifts row numbers. With rows 2, 5 and
    // 9 selected in that order, the IDs run 9, 5, 2; if two deletes succeed, mid(3 - 2) yields
    // rows 5 and 9, exactly the ones that are gone.
    const DeleteResult result = delRecord(app().conn, ids);

    // The deletes done before a failure stay done; their items go too, so the
    // list never offers records that are gone.
    const QList<int> removed = selected.mid(selected.size() - result.deleted);
    // The row to select afterwards: the first removed one, which now holds the item that followed,
    // or 0 when nothing was removed.
    int first = 0;
    if (!removed.isEmpty()) {
        m_window.lstHeads->setEnabled(false);
        m_list.removeItems(removed);
        m_window.lstHeads->setEnabled(true);
        first = removed.first();
    }

    // Removing rows 8 and 9 of ten leaves first at 8 with a count of 8, so the last row, 7, is
    // chosen instead. An empty list has no row to show, so the pane is cleared.
    if (first < m_list.count()) {
        m_list.selectItem(first);
        m_list.setCurrentItem(first);
    } else if (m_list.count() > 0) {
        m_list.selectItem(m_list.count() - 1);
        m_list.setCurrentItem(m_list.count() - 1);
    } else {
        clearShownRecord(m_window);
    }

    // After a partial failure the error is reported rather than the number deleted.
    if (result.error.isError()) {
        setStatus(result.statusText());
        return;
    }
    const QString count = QString::number(result.deleted);
    setStatus(app().chinese ? QStringLiteral("已删除 %1 条记录").arg(count)
                            : QStringLiteral("%1 record(s) deleted.").arg(count));
}

void RecordCommands::saveCommand()
{
    MainState &state = m_window.state();
    RecordTextBox *target = m_display.txtTarget();
    const qint32 currentItemId = m_list.listItemId(-1);
    // Updating in place requires that a stored record is shown and that it is also the list's
    // current item. In every other case, non-empty text is stored as a new record.
    if (state.showsStoredRecord() && m_list.currentRecordId() == currentItemId) {
        storePendingEdits(m_window);
        return;
    }

    if (target->isEmpty())
        return;
    const qint32 id = insertRecordFromWindow(m_window, target->text());
    if (id < 1)
        return; // still unsaved: the flag and the Save button stay
    // The flag goes down before the new row becomes current, so the text just stored is not
    // pending when the list moves.
    state.modified = false;
    m_window.mnu_top[3]->setEnabled(false);
    const int row = m_list.indexOfRecord(id);
    m_list.setCurrentItem(row);
    m_list.selectItem(row);
    setStatus(L("1 record added.", "已添加 1 条记录"));
}

void RecordCommands::mnu_Paste_Click()
{
    // Calling an empty std::function throws, so the hook is tested before it is called.
    if (importHandOverFile && importHandOverFile())
        return;
    // Unlike insertCommand, this creates nothing when the clipboard has no text; there is no
    // fallback to the date.
    if (!clipboardHoldsText())
        return;
    if (insertRecordFromWindow(m_window, clipboardText()) >= 1)
        setStatus(recordsCreatedText(true));
}

void RecordCommands::mnu_chkwrap_Click()
{
    mnu_chkwrap->setChecked(!mnu_chkwrap->isChecked());
    switchWrap();
}

void RecordCommands::switchWrap()
{
    MainState &state = m_window.state();
    const bool wasModified = state.modified;
    QAction *saveButton = m_window.mnu_top[3];
    const bool saveWasEnabled = saveButton->isEnabled();

    const bool toNoWrap = !m_window.txtShowWrap->isHidden();
    RecordTextBox *from = toNoWrap ? m_window.txtShowWrap : m_window.txtShowNoWrap;
    RecordTextBox *to = toNoWrap ? m_window.txtShowNoWrap : m_window.txtShowWrap;
    // The displayed record ID lives in the window state, shared by both boxes.
    const int selStart = from->selStart();
    const int selLength = from->selLength();
    if (from->isPartial() || from->textLength() > RecordDisplay::kPiecewiseCharacters) {
        // A long text goes into the other box piecewise, as showing it does;
        // the hidden one lets its text go. Edits are kept: the box answers
        // with the whole text, so a save meanwhile stores all of it.
        const QString whole = from->text();
        from->setBoxText(QString());
        to->loadBoxText(whole);
    } else {
        to->setBoxText(from->text());
    }
    QFont font = to->font();
    font.setFamily(from->font().family());
    font.setPointSizeF(from->font().pointSizeF());
    to->setFont(font);
    QPalette palette = to->palette();
    palette.setColor(QPalette::Text, from->palette().color(QPalette::Text));
    palette.setColor(QPalette::Base, from->palette().color(QPalette::Base));
    to->setPalette(palette);
    to->setSelection(selStart, selLength);
    m_window.mnu_top[8]->setText(mnu_chkwrap->isChecked() ? QStringLiteral("Z")
                                                          : QString(QChar(0x039E)));

    // The copy is not an edit.
    state.modified = wasModified;
    saveButton->setEnabled(saveWasEnabled);

    m_window.txtShowWrap->setVisible(mnu_chkwrap->isChecked());
    m_window.txtShowNoWrap->setVisible(!mnu_chkwrap->isChecked());
    m_window.placeBoxFrames();

    RecordTextBox *target = m_display.txtTarget();
    target->setFocus(Qt::OtherFocusReason);
    setTextMargins(m_window.mainWindow, 1, 1);
    target->scrollCaret();
}

bool RecordCommands::Form_QueryUnload()
{
    MainState &state = m_window.state();
    RecordTextBox *target = m_display.txtTarget();
    // An emptied box closes without a question, even when the flag is set.
    if (target->isEmpty() || !state.modified)
        return true;
    const PromptAnswer answer =
        ask(L("Save changes to the current snippet?", "是否保存当前记录所作修改?"),
            PromptButtons::YesNoCancel, PromptIcon::Question, PromptAnswer::Yes);
    if (answer == PromptAnswer::Cancel)
        return false;
    if (answer == PromptAnswer::No)
        return true;
    // Yes: a failed save keeps the window open with the reason in the status
    // pane, rather than closing over the edits the user asked to keep. Typed
    // text of no record becomes a record, or a Yes would lose it.
    return storePendingEdits(m_window);
}

void RecordCommands::toggleTypeBox()
{
    // Hiding the type box while it has the focus sends it a FocusOut, which eventFilter would
    // answer by toggling again. The flag blocks that until both widgets have been switched.
    m_togglingTypeBox = true;
    // Each widget inverts its own state, so the label and the type box alternate only as long as
    // they start out opposite.
    m_window.lblDate->setVisible(m_window.lblDate->isHidden());
    m_window.txtType->setVisible(m_window.txtType->isHidden());
    // The box needs the focus so that losing it later can close it again.
    if (!m_window.txtType->isHidden())
        m_window.txtType->setFocus(Qt::OtherFocusReason);
    m_togglingTypeBox = false;
}

void RecordCommands::lblDate_DblClick()
{
    toggleTypeBox();
}

void RecordCommands::txtType_LostFocus()
{
    m_window.state().popupTarget = -1;
    toggleTypeBox();
}

bool RecordCommands::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window.lblDate && event->type() == QEvent::MouseButtonDblClick) {
        lblDate_DblClick();
        // The double click is consumed here, while FocusOut below is passed on so that the type
        // box still does its own handling of it.
        return true;
    }
    // A box that is already hidden is left alone, since toggling would bring it back.
    if (watched == m_window.txtType && event->type() == QEvent::FocusOut && !m_togglingTypeBox &&
        !m_window.txtType->isHidden()) {
        // Switching to another program or opening a popup leaves the focus
        // where it was as far as the window is concerned.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            txtType_LostFocus();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zettors
