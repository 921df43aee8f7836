#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

class QLabel;

namespace zettors
{

// One pane of the status bar: a one-pixel border (lblBorder) around a single
// line of text (lblCaption, one pixel inside). The properties read and write
// the text label; mouse events come only from the text label, never from the
// border. The tooltip always repeats the caption, so a text wider than the
// pane can be read in full.
class ucStatus final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ucStatus)
    Q_PROPERTY(QColor BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(QColor ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(QFont Font READ Font WRITE setCaptionFont)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(qint16 Alignment READ Alignment WRITE setAlignment)

public:
    enum : qint16 { AlignLeft = 0, AlignRight = 1, AlignCenter = 2 };

    explicit ucStatus(QWidget *parent = nullptr);

    QColor BackColor() const;
    void setBackColor(const QColor &color);
    QColor ForeColor() const;
    void setForeColor(const QColor &color);
    QFont Font() const;
    void setCaptionFont(const QFont &font);
    QString Caption() const;
    void setCaption(const QString &caption);
    qint16 Alignment() const { return m_alignment; }
    void setAlignment(qint16 alignment);

    QLabel *lblBorder = nullptr;
    QLabel *lblCaption = nullptr;

signals:
    void Click();
    void DblClick();
    // button and shift codes of widgets/mouseargs.h; x and y in twips inside the text
    void MouseUp(qint16 button, qint16 shift, float x, float y);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    qint16 m_alignment = AlignLeft;
    bool m_pressedOnCaption = false;
    bool m_doubleClicked = false;
};

} // namespace zettors
