#include "ui/displaysettings.h"

#include "startup/bilingual.h"
#include "startup/settingskeys.h"
#include "ui/frmmain.h"
#include "widgets/fontchoice.h"
#include "widgets/prompt.h"
#include "widgets/recordtextbox.h"
#include "widgets/windowservices.h"

#include <QAction>
#include <QFontDatabase>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QWheelEvent>

namespace zettors
{

namespace
{

// Reset writes these same two numbers to the settings as text, so a change here must be made there
// too.
const QColor kDefaultBack = colorFromValue(12046022);
const QColor kDefaultFore = colorFromValue(0);

QString sizeEntryName(int index)
{
    return QStringLiteral("mnu_sizes_%1").arg(index);
}

QString fontEntryName(int index)
{
    return QStringLiteral("mnu_fonts_%1").arg(index);
}

} // namespace

// Only direct children are searched, and the new object becomes one, so a second call returns the
// same object and the window deletes it.
DisplaySettings &DisplaySettings::attach(frmMain &window)
{
    if (auto *existing = window.findChild<DisplaySettings *>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new DisplaySettings(window);
}

DisplaySettings::DisplaySettings(frmMain &window) : QObject(&window), m_window(window)
{
    setObjectName(QStringLiteral("displaySettings"));
    // Smaller, Reset and Larger are connected only here, because buildFontMenus keeps these three
    // entries and does not connect them again.
    for (int i = 0; i < 3; ++i) {
        QAction *action = entry(sizeEntryName(i));
        connect(action, &QAction::triggered, this, [this, i] { mnu_sizes_Click(qint16(i)); });
    }
    connect(m_window.lstFontNames, &QListWidget::currentRowChanged, this,
            [this] { lstFontNames_Click(); });
    connect(m_window.lstFontSizes, &QListWidget::currentRowChanged, this,
            [this] { lstFontSizes_Click(); });
    hookWheel();
}

// Takes over an action of that name anywhere below the window, or makes one owned by the window.
// Callers therefore need not know whether the entry already existed.
QAction *DisplaySettings::entry(const QString &name)
{
    if (auto *existing = m_window.findChild<QAction *>(name))
        return existing;
    auto *action = new QAction(&m_window);
    action->setObjectName(name);
    return action;
}

QMenu *DisplaySettings::menuNamed(const char *name, const char *title) const
{
    const QString objectName = QLatin1String(name);
    if (auto *existing = m_window.findChild<QMenu *>(objectName))
        return existing;
    auto *menu = new QMenu(QLatin1String(title), &m_window);
    menu->setObjectName(objectName);
    return menu;
}

QMenu *DisplaySettings::fontMenu() const
{
    return menuNamed("mnu_fontfaces", "f");
}

QMenu *DisplaySettings::sizeMenu() const
{
    return menuNamed("mnu_fontsizes", "s");
}

QAction *DisplaySettings::sizeEntry(int index) const
{
    return m_window.findChild<QAction *>(sizeEntryName(index));
}

QAction *DisplaySettings::fontEntry(int index) const
{
    return m_window.findChild<QAction *>(fontEntryName(index));
}

// Entries built from a list are made again when the list is rebuilt.
void DisplaySettings::clearEntries(QMenu *menu, const QString &prefix, int from)
{
    // Names are tried upwards from the given number until one is missing, so a gap would leave
    // later entries behind. Size entries start at 4, which spares the three commands and the
    // separator.
    for (int i = from;; ++i) {
        QAction *old = m_window.findChild<QAction *>(prefix + QString::number(i));
        if (!old)
            break;
        menu->removeAction(old);
        // Deleted at once, so that entry() cannot find the old action under its name and connect
        // it a second time.
        delete old;
    }
}

// Only fills the members; no widget changes until applyDisplaySettings.
void DisplaySettings::readDisplaySettings()
{
    m_storedFontName = readSetting(Setting::fontName, defaultFontName());
    m_storedSizeIndex = readSettingNumber(Setting::fontSize);
    m_foreColor = colorFromValue(readSettingNumber(Setting::foreColor));
    m_backColor = colorFromValue(readSettingNumber(Setting::backColor));
}

void DisplaySettings::buildFontMenus()
{
    QListWidget *names = m_window.lstFontNames;
    QListWidget *sizes = m_window.lstFontSizes;
    // Clearing and filling the lists must not run the selection handlers, which would work on
    // half-built menus and could store a choice nobody made.
    const QSignalBlocker blockNames(names);
    const QSignalBlocker blockSizes(sizes);

    names->clear();
    // The default font is always there, so a system without any other
    // listed font still has one entry to select, and Reset finds it.
    names->addItems(fontList());

    QMenu *menu = fontMenu();
    clearEntries(menu, QStringLiteral("mnu_fonts_"), 0);
    const QString defaultName = defaultFontName();
    m_storedFontIndex = 0;
    m_defaultFontIndex = 0;
    bool storedFound = false;
    bool defaultFound = false;
    for (int i = 0; i < names->count(); ++i) {
        const QString name = names->item(i)->text();
        QAction *action = entry(fontEntryName(i));
        action->setText(name);
        action->setCheckable(true);
        action->setChecked(false);
        action->setVisible(true);
        connect(action, &QAction::triggered, this, [this, i] { mnu_fonts_Click(i); });
        menu->addAction(action);
        // The first match wins and case is ignored, so a stored name that differs only in case
        // still finds its entry.
        if (!storedFound && name.compare(m_storedFontName, Qt::CaseInsensitive) == 0) {
            m_storedFontIndex = i;
            storedFound = true;
        }
        if (!defaultFound && name.compare(defaultName, Qt::CaseInsensitive) == 0) {
            m_defaultFontIndex = i;
            defaultFound = true;
        }
    }

    sizes->clear();
    QMenu *sizesMenu = sizeMenu();
    // Smaller, Reset, Larger and the separator come first, whoever made them.
    for (int i = 0; i < 3; ++i) {
        QAction *action = entry(sizeEntryName(i));
        if (!sizesMenu->actions().contains(action))
            sizesMenu->addAction(action);
    }
    // The separator takes number 3 so that the numbering has no gap; loops over sizeEntry stop at
    // the first missing number and would otherwise never reach the sizes.
    QAction *separator = entry(sizeEntryName(3));
    separator->setSeparator(true);
    if (!sizesMenu->actions().contains(separator))
        sizesMenu->addAction(separator);
    clearEntries(sizesMenu, QStringLiteral("mnu_sizes_"), 4);
    const QStringList pieces = fontSizeText().split(QLatin1Char(','));
    // List row i belongs to menu entry i + 4: the first size, 6, is row 0 and entry 4, and the
    // last, 72, is row 23 and entry 27.
    for (int i = 0; i < pieces.size(); ++i) {
        sizes->addItem(pieces.at(i));
        QAction *action = entry(sizeEntryName(i + 4));
        action->setText(pieces.at(i));
        action->setCheckable(true);
        action->setVisible(true);
        const int menuIndex = i + 4;
        connect(action, &QAction::triggered, this,
                [this, menuIndex] { mnu_sizes_Click(qint16(menuIndex)); });
        sizesMenu->addAction(action);
    }
}

void DisplaySettings::applyDisplaySettings()
{
    QListWidget *sizes = m_window.lstFontSizes;
    qint64 sizeIndex = m_storedSizeIndex;
    if (sizeIndex <= 0 || sizeIndex > sizes->count() - 1)
        sizeIndex = DefaultSizeIndex;
    // The lists have no current row after building, so this selection is a change and runs
    // lstFontSizes_Click, which sets the font size and writes the index back. The font selection
    // below works the same way through lstFontNames_Click.
    sizes->setCurrentRow(int(sizeIndex));

    // Index 0 means the stored font was not found, or is the first entry:
    // both give the default font.
    const int fontIndex = m_storedFontIndex == 0 ? m_defaultFontIndex : m_storedFontIndex;
    m_window.lstFontNames->setCurrentRow(fontIndex);

    applyColors(m_backColor, m_foreColor);
}

// Changes the widgets only; a caller that wants the colours kept must write the settings itself.
void DisplaySettings::applyColors(const QColor &back, const QColor &fore)
{
    setBoxColors(m_window.txtTarget(), back, fore);
    setBoxColors(m_window.lstHeads, back, fore);
    setBoxColors(m_window.lstInLineSrch, back, fore);
}

void DisplaySettings::lstFontNames_Click()
{
    QListWidget *names = m_window.lstFontNames;
    const int current = names->currentRow();
    // Marks are updated before the check for an empty selection, so with no current row every font
    // entry ends up unchecked and nothing is stored.
    for (int i = 0; QAction *action = fontEntry(i); ++i)
        action->setChecked(i == current);
    if (current < 0)
        return;
    const QString name = names->item(current)->text();
    writeSetting(Setting::fontName, name);

    RecordTextBox *box = m_window.txtTarget();
    // The font is copied and only its family replaced, which keeps the size set by the other
    // handler. An unchanged family skips the new layout and the scrolling back to the caret.
    if (box->font().family() != name) {
        QFont font = box->font();
        font.setFamily(name);
        box->setFont(font);
        box->scrollCaret();
    }
}

void DisplaySettings::lstFontSizes_Click()
{
    QListWidget *sizes = m_window.lstFontSizes;
    const int current = sizes->currentRow();
    if (current < 0)
        return;
    // Larger is disabled on the last row and Smaller on the first, so the menu offers no step past
    // either end.
    if (QAction *larger = sizeEntry(2))
        larger->setEnabled(current != sizes->count() - 1);
    if (QAction *smaller = sizeEntry(0))
        smaller->setEnabled(current != 0);
    for (int i = 0; QAction *action = sizeEntry(i); ++i) {
        if (!action->isSeparator())
            action->setChecked(i == current + 4);
    }
    // The row is stored, not the point size: 8 points is stored as 3. Inserting or reordering
    // sizes in fontSizeText would change the meaning of settings already saved.
    writeSetting(Setting::fontSize, QString::number(current));

    bool ok = false;
    const double size = sizes->item(current)->text().toDouble(&ok);
    if (!ok || size <= 0)
        return; // a size the box cannot take leaves the old one
    RecordTextBox *box = m_window.txtTarget();
    if (box->font().pointSizeF() != size) {
        QFont font = box->font();
        font.setPointSizeF(size);
        box->setFont(font);
        box->scrollCaret();
    }
}

void DisplaySettings::mnu_fonts_Click(int index)
{
    QListWidget *names = m_window.lstFontNames;
    if (index < 0 || index >= names->count())
        return;
    // A new row reaches lstFontNames_Click through the list's signal. The current row gives no
    // signal, so its mark is put back by hand.
    if (names->currentRow() != index)
        names->setCurrentRow(index);
    else if (QAction *action = fontEntry(index))
        action->setChecked(true); // a click on the checked entry would uncheck it
}

void DisplaySettings::mnu_sizes_Click(qint16 index)
{
    QListWidget *sizes = m_window.lstFontSizes;
    const int current = sizes->currentRow();
    switch (index) {
    case 0:
        if (current > 0)
            sizes->setCurrentRow(current - 1);
        break;
    case 2:
        if (current < sizes->count() - 1)
            sizes->setCurrentRow(current + 1);
        break;
    case 1: {
        const PromptAnswer answer =
            ask(L("Load default display settings?   ", "恢复默认显示设置?   "),
                PromptButtons::YesNo, PromptIcon::Question, PromptAnswer::Yes);
        if (answer != PromptAnswer::Yes)
            break;
        // MatchFixedString compares whole names without regard to case. Selecting the item and the
        // row below stores font and size through the handlers, while the colours need the explicit
        // writes.
        const QList<QListWidgetItem *> found =
            m_window.lstFontNames->findItems(defaultFontName(), Qt::MatchFixedString);
        if (!found.isEmpty())
            m_window.lstFontNames->setCurrentItem(found.first());
        sizes->setCurrentRow(DefaultSizeIndex);
        applyColors(kDefaultBack, kDefaultFore);
        writeSetting(Setting::foreColor, QStringLiteral("0"));
        writeSetting(Setting::backColor, QStringLiteral("12046022"));
        break;
    }
    default:
        // Entry 7 selects row 3. The separator's number 3 fails the first test, and a number past
        // the list fails the last.
        if (index >= 4 && current != index - 4 && index - 4 < sizes->count())
            sizes->setCurrentRow(index - 4);
        break;
    }
    // A checkable entry inverts its own mark when clicked; the marks belong
    // to the current size only.
    for (int i = 0; QAction *action = sizeEntry(i); ++i) {
        if (!action->isSeparator())
            action->setChecked(i == sizes->currentRow() + 4);
    }
}

void DisplaySettings::hookWheel()
{
    if (m_hooked)
        return;
    m_hooked = true;
    for (QWidget *part : wheelTargets())
        part->installEventFilter(this);
}

// Hooking, unhooking and the filter all use this one list, so a part added here is covered by all
// three.
QList<QWidget *> DisplaySettings::wheelTargets() const
{
    // The text and the box's scroll bars: the wheel over a scroll bar zooms
    // as over the text.
    QList<QWidget *> parts;
    for (RecordTextBox *box : {m_window.txtShowWrap, m_window.txtShowNoWrap})
        parts << box->viewport() << box->verticalScrollBar() << box->horizontalScrollBar();
    return parts;
}

void DisplaySettings::unhookWheel()
{
    if (!m_hooked)
        return;
    m_hooked = false;
    for (QWidget *part : wheelTargets())
        part->removeEventFilter(this);
}

// One Ctrl+wheel event moves one size, however large its delta: 120 and 240 both go one row up,
// negative values one row down. Wheel events without Ctrl, or with no vertical part, go on to the
// box.
bool DisplaySettings::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel && watched->isWidgetType() &&
        wheelTargets().contains(static_cast<QWidget *>(watched))) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const int delta = wheel->angleDelta().y();
        if (wheel->modifiers().testFlag(Qt::ControlModifier) && delta != 0) {
            mnu_sizes_Click(delta < 0 ? 0 : 2);
            // Taken here: the box would otherwise scroll a page as well.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zettors
