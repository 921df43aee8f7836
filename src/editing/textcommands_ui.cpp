#include "editing/textcommands_ui.h"

#include "editing/edittarget_ui.h"
#include "editing/textoperations.h"
#include "startup/clock.h"
#include "store/normaliser.h"
#include "widgets/maincontrols.h"
#include "widgets/namedaction.h"
#include "widgets/recordtextbox.h"

#include <QAction>

namespace zettors
{

TextCommands::TextCommands(MainControls &window) : QObject(window.mainWindow), m_window(window)
{
    setObjectName(QStringLiteral("TextCommands"));
    for (int i = 0; i < 7; ++i) {
        const QString name = QStringLiteral("mnu_txtops_%1").arg(i);
        if (i == 2 || i == 6) {
            mnu_txtops[i] = namedSeparator(*window.mainWindow, name);
            continue;
        }
        mnu_txtops[i] = namedAction(*window.mainWindow, name);
        connect(mnu_txtops[i], &QAction::triggered, this, [this, i] {
            // A checkable entry has already inverted its mark when it fires;
            // Switch Case inverts the mark itself, and only when it runs.
            QAction *entry = mnu_txtops[i];
            if (entry->isCheckable()) {
                const QSignalBlocker quiet(entry);
                entry->setChecked(!entry->isChecked());
            }
            mnu_txtops_Click(i);
        });
    }
    mnu_txtops[SwitchCase]->setCheckable(true);
    mnu_txtops[SwitchCase]->setChecked(false);

    mnu_txtjoinlines = namedAction(*window.mainWindow, QStringLiteral("mnu_txtjoinlines"));
    connect(mnu_txtjoinlines, &QAction::triggered, this, &TextCommands::mnu_txtjoinlines_Click);
    mnu_txtcomplines = namedAction(*window.mainWindow, QStringLiteral("mnu_txtcomplines"));
    connect(mnu_txtcomplines, &QAction::triggered, this, &TextCommands::mnu_txtcomplines_Click);
}

void TextCommands::mnu_txtops_Click(int index)
{
    // The target gates every entry, even those that then work on the record box instead of the
    // target.
    EditTarget target = txtPopUpTarget(m_window);
    if (target.isNull())
        return;
    switch (index) {
    case SelectAll:
        target.selectAll();
        break;
    case ClearText:
        target.selectAll();
        target.replaceSelection(QString());
        break;
    case InsertDate:
        insertDate();
        break;
    case SwitchCase:
        switchCase();
        break;
    case TrimText:
        trimText();
        break;
    default:
        break;
    }
}

void TextCommands::insertDate()
{
    m_window.txtTarget()->replaceSelection(insertDateText(Clock::now()));
}

void TextCommands::switchCase()
{
    QAction *mark = mnu_txtops[SwitchCase];
    mark->setChecked(!mark->isChecked());
    const bool upper = mark->isChecked();

    RecordTextBox *box = m_window.txtTarget();
    const int start = box->selStart();
    const int end = start + box->selLength();
    // Without a selection the whole text changes. The zettors:: prefix is needed because the
    // member of the same name hides the free function.
    if (end <= start)
        box->setBoxText(zettors::switchCase(box->text(), upper));
    else
        box->replaceSelection(zettors::switchCase(getSelText(), upper));
    // The case mapping keeps the length, so the old positions still fit.
    box->setSelection(start, end - start);
    box->scrollCaret();
}

void TextCommands::trimText()
{
    RecordTextBox *box = m_window.txtTarget();
    // Trims the whole text whatever is selected; no selection is put back, as trimming can shift
    // positions.
    box->setBoxText(zettors::trimText(box->text()));
}

void TextCommands::mnu_txtjoinlines_Click()
{
    RecordTextBox *box = m_window.txtTarget();
    const int start = box->selStart();
    const QString selected = getSelText();
    if (selected.isEmpty())
        return;
    // Seven characters "ab", CR LF, tab, "cd" selected at 10 become "abcd", and the selection is
    // then set to 10 with length 4.
    const QString joined = joinLines(selected);
    box->replaceSelection(joined);
    box->setSelection(start, static_cast<int>(joined.size()));
}

void TextCommands::mnu_txtcomplines_Click()
{
    RecordTextBox *box = m_window.txtTarget();
    const int start = box->selStart();
    const QString selected = getSelText();
    if (selected.isEmpty())
        return;
    // Three CR LF pairs between "a" and "b" shrink to two, then one, so 8 selected characters
    // become 4.
    const QString compressed = compressLines(selected);
    box->replaceSelection(compressed);
    box->setSelection(start, static_cast<int>(compressed.size()));
}

QString TextCommands::getSelText() const
{
    const RecordTextBox *box = m_window.txtTarget();
    const int start = box->selStart();
    // With no selection both positions are equal and the result is empty, which makes the join and
    // compress handlers return early.
    return selectedText(box->text(), start, start + box->selLength());
}

} // namespace zettors
