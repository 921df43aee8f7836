/*
 * Gives windows their look and placement services: picture resources, colours, text margins, label
 * fonts, icons, frames and the always-on-top state. Most functions act directly on the widget or
 * form passed in and keep nothing afterwards. The exception is the border colour, one global value
 * that every BorderFrame reads when it paints; the frames enter themselves in a static list so
 * that a colour change can repaint them all. Functions that read pictures call loadResources()
 * first, since the ":/" paths do not exist until the resources are registered.
 */
#include "widgets/windowservices.h"

#include "startup/appstate.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTextFrame>
#include <QWidget>

// The pictures live in the widget library, a static one: nothing would pull
// their registration into a program unless it is called.
static void registerPictures()
{
    // The macro declares an external function and must not be used inside a namespace, which is
    // why this helper stands at global scope.
    Q_INIT_RESOURCE(zettors);
}

namespace zettors
{

void loadResources()
{
    // The initialiser of a local static runs once, so repeated calls cost nothing and register
    // nothing twice.
    static const bool done = [] {
        registerPictures();
        return true;
    }();
    Q_UNUSED(done);
}

namespace
{

QColor g_borderColor(0xC0, 0xC0, 0xC0);

// The frame setBorderColor draws: a child that covers its widget, lets every
// mouse event through and paints nothing but the outline, above the widget's
// own children (a list's viewport would otherwise cover it).
class BorderFrame final : public QWidget
{
public:
    // The frame belongs to its owner as a child and is deleted with it. It watches the owner's
    // events to follow its size, and shows itself at once because a child added to a visible
    // parent stays hidden otherwise.
    explicit BorderFrame(QWidget *owner) : QWidget(owner)
    {
        setObjectName(QStringLiteral("borderFrame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(owner->rect());
        owner->installEventFilter(this);
        raise();
        show();
        frames().append(this);
    }
    // Leaving the list here keeps setBorderColor from reaching a deleted frame.
    ~BorderFrame() override { frames().removeAll(this); }

    static QList<BorderFrame *> &frames()
    {
        static QList<BorderFrame *> list;
        return list;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QPen(g_borderColor, 1));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size.
        // For a 100 by 20 widget the rectangle is 99 by 19, so the outline covers columns 0 to 99
        // and rows 0 to 19.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A child added later would be stacked above the frame, so the frame raises itself again.
        // Returning false lets the owner handle its events as usual.
        if (watched == parent()) {
            if (event->type() == QEvent::Resize)
                setGeometry(parentWidget()->rect());
            else if (event->type() == QEvent::ChildAdded)
                raise();
        }
        return false;
    }
};

QString iconBaseName(const QString &name)
{
    return QStringLiteral(":/icons/") + name.toLower();
}

} // namespace

// Bits above the lowest 24 are ignored. The value 33023 is 0x0080FF: red 255, green 128, blue 0.
QColor colorFromValue(qint64 value)
{
    const quint32 v = quint32(value) & 0xFFFFFFu;
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

qint64 colorValue(const QColor &color)
{
    return qint64(color.red()) + 256 * qint64(color.green()) + 65536 * qint64(color.blue());
}

void setBoxColors(QWidget *box, const QColor &back, const QColor &fore)
{
    if (!box)
        return;
    QPalette p = box->palette();
    p.setColor(QPalette::Base, back);
    p.setColor(QPalette::Text, fore);
    box->setPalette(p);
}

QColor boxBackColor(const QWidget *box)
{
    return box->palette().color(QPalette::Base);
}

QColor boxForeColor(const QWidget *box)
{
    return box->palette().color(QPalette::Text);
}

void setTopMost(QWidget *window, bool on)
{
    if (!window)
        return;
    // Leaving early when nothing changes spares the window being hidden and shown again.
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    // Changing a window flag re-creates the native window and hides it; the
    // new one gets the activation and the keyboard focus back, or typed keys
    // would go nowhere.
    const QRect place = window->geometry();
    const bool visible = window->isVisible();
    const bool active = window->isActiveWindow();
    // The guarded pointer turns null if the widget is destroyed while the window is shown again,
    // and the focus step is then skipped.
    const QPointer<QWidget> focus = window->focusWidget();
    const bool quiet = window->testAttribute(Qt::WA_ShowWithoutActivating);
    window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    window->setGeometry(place);
    if (!visible)
        return;
    if (active) {
        window->show();
        window->raise();
        window->activateWindow();
        // A platform that keeps the re-created window as its focus window
        // sends no new activation, and the widgets would stay inactive.
        if (QGuiApplication::focusWindow() == window->windowHandle() && !window->isActiveWindow())
            QApplication::setActiveWindow(window);
    } else {
        // An inactive window must come back without taking the activation from the one in use. The
        // attribute is set only around show() and then gets its former value back.
        window->setAttribute(Qt::WA_ShowWithoutActivating, true);
        window->show();
        window->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
    }
    if (focus)
        focus->setFocus(Qt::ActiveWindowFocusReason);
}

void setTextMargins(QWidget *form, int left, int right)
{
    if (!form)
        return;
    for (QLineEdit *box : form->findChildren<QLineEdit *>()) {
        const QMargins m = box->textMargins();
        box->setTextMargins(left, m.top(), right, m.bottom());
    }
    // A plain-text document has one margin for all four sides.
    for (QPlainTextEdit *box : form->findChildren<QPlainTextEdit *>())
        box->document()->setDocumentMargin(qMax(left, right));
    for (QTextEdit *box : form->findChildren<QTextEdit *>()) {
        QTextFrameFormat format = box->document()->rootFrame()->frameFormat();
        format.setLeftMargin(left);
        format.setRightMargin(right);
        box->document()->rootFrame()->setFrameFormat(format);
    }
}

QString simplifiedChineseFont()
{
    const QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    return families.isEmpty() ? QString() : families.first();
}

void setLabelCharset(QWidget *form)
{
    if (!form || !(app().chinese || app().systemChinese))
        return;
    const QString chinese = simplifiedChineseFont();
    if (chinese.isEmpty())
        return;
    for (QLabel *label : form->findChildren<QLabel *>()) {
        QFont font = label->font();
        QStringList families = font.families();
        // setFamilies replaces the whole list, so the label's own family has to be put in first.
        // The Chinese family comes after it and serves only for characters the earlier fonts lack.
        if (families.isEmpty())
            families << font.family();
        // This makes repeated calls on the same form harmless.
        if (families.contains(chinese))
            continue;
        families << chinese;
        font.setFamilies(families);
        label->setFont(font);
    }
}

bool setIcon(QWidget *window, const QString &name, bool alsoTopOwner)
{
    if (!window)
        return false;
    loadResources();
    QIcon icon;
    const QString base = iconBaseName(name);
    // For "VORN" the files are ":/icons/vorn-16.png" and so on. A missing size is skipped; only
    // when none exists does the icon stay null and the call fail.
    for (int size : {16, 24, 32, 48, 256}) {
        const QString file = QStringLiteral("%1-%2.png").arg(base).arg(size);
        if (QFile::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    if (icon.isNull())
        return false;
    if (alsoTopOwner) {
        // window() finds the enclosing top-level window and parentWidget() its owner, so from a
        // dialog opened over another dialog the loop climbs to the window that has no owner.
        QWidget *top = window->window();
        while (top->parentWidget())
            top = top->parentWidget()->window();
        top->setWindowIcon(icon);
    }
    window->setWindowIcon(icon);
    return true;
}

// A null widget adds no frame but still changes the colour of the existing ones.
void setBorderColor(QWidget *widget, const QColor &color)
{
    g_borderColor = color;
    if (widget) {
        bool framed = false;
        // BorderFrame has no Q_OBJECT macro, so qobject_cast could not tell it from other widgets.
        // The search keeps a second call from adding a second frame.
        for (QObject *child : widget->children())
            framed = framed || dynamic_cast<BorderFrame *>(child);
        if (!framed)
            new BorderFrame(widget);
    }
    for (BorderFrame *frame : BorderFrame::frames())
        frame->update();
}

QColor borderColor()
{
    return g_borderColor;
}

QString programIconThemeName()
{
    return QStringLiteral("zettors");
}

bool installProgramIcon()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return false;
    loadResources();
    bool ok = true;
    const QString name = programIconThemeName();
    // Copies one resource to one file. A failure clears ok but does not stop the copies that
    // follow.
    auto copy = [&](const QString &from, const QString &to) {
        QFile source(from);
        if (!source.open(QIODevice::ReadOnly)) {
            ok = false;
            return;
        }
        const QByteArray bytes = source.readAll();
        QFile existing(to);
        // A file that already holds the same bytes is not written again.
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
            return;
        existing.close();
        QDir().mkpath(QFileInfo(to).path());
        QFile target(to);
        // The earlier result stands last in the chain, since in front it would skip this write
        // after a previous failure.
        ok = target.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
             target.write(bytes) == bytes.size() && ok;
    };
    for (int size : {16, 24, 32, 48, 256})
        copy(QStringLiteral(":/icons/vorn-%1.png").arg(size),
             QStringLiteral("%1/icons/hicolor/%2x%2/apps/%3.png").arg(data).arg(size).arg(name));
    copy(QStringLiteral(":/icons/vorn.svg"),
         QStringLiteral("%1/icons/hicolor/scalable/apps/%2.svg").arg(data, name));
    return ok;
}

} // namespace zettors
