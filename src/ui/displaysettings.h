#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QMenu;

namespace zettors
{

class frmMain;

// The font, size and colours of the record text: the hidden font and size
// lists of the main window with the "f" and "s" menus behind them, the
// handlers that apply and store a choice, Smaller / Reset / Larger, and the
// Ctrl+wheel zoom on the two record boxes. The window owns it (a child).
class DisplaySettings final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DisplaySettings)

public:
    // The window's display settings, created on the first call: makes (or
    // takes over) the Smaller, Reset and Larger entries, connects the lists
    // and hooks both record boxes for the wheel zoom.
    static DisplaySettings &attach(frmMain &window);

    // The window's initialisation, in this order: read the four settings,
    // build the lists and menus, then restore the stored choice.
    void readDisplaySettings();
    void buildFontMenus();
    void applyDisplaySettings();

    // Selection handlers: run whenever the list's current entry changes.
    void lstFontNames_Click();
    void lstFontSizes_Click();
    void mnu_fonts_Click(int index);
    // 0 Smaller, 1 Reset, 2 Larger, 4 and above: size entry index - 4.
    void mnu_sizes_Click(qint16 index);

    // The colours of the record text and both lists.
    void applyColors(const QColor &back, const QColor &fore);

    void hookWheel();
    void unhookWheel();

    // The menus the entries are put into (made when the menu tree has none).
    QMenu *fontMenu() const;
    QMenu *sizeMenu() const;
    QAction *sizeEntry(int index) const; // mnu_sizes_<index>, nullptr when none
    QAction *fontEntry(int index) const; // mnu_fonts_<index>, nullptr when none

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit DisplaySettings(frmMain &window);
    QMenu *menuNamed(const char *name, const char *title) const;
    QAction *entry(const QString &name);
    void clearEntries(QMenu *menu, const QString &prefix, int from);
    QList<QWidget *> wheelTargets() const;

    frmMain &m_window;
    QString m_storedFontName;
    qint64 m_storedSizeIndex = 3;
    QColor m_foreColor;
    QColor m_backColor;
    int m_storedFontIndex = 0;
    int m_defaultFontIndex = 0;
    bool m_hooked = false;
};

} // namespace zettors
