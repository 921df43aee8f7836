#pragma once

#include <QImage>
#include <QWidget>

namespace zettors
{

// picColorPicker: a 160 x 104 pixel chart of horizontal hue bands, each
// running from dark to light. While a button is held on it, the colour under
// the pointer is reported continuously: the left button picks the text
// colour, any other button the background colour.
class ColorChart final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColorChart)

public:
    static constexpr int ChartWidth = 160;
    static constexpr int ChartHeight = 104;

    explicit ColorChart(QWidget *parent = nullptr);

    // The colour of the chart's pixel at (x, y); outside the chart the
    // widget's own background.
    QColor colorAt(int x, int y) const;
    const QImage &image() const { return m_image; }
    bool mouseIsDown() const { return m_mouseDown; }

signals:
    void foreColorPicked(const QColor &color);
    void backColorPicked(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void moveStep(Qt::MouseButton button, const QPoint &at);

    QImage m_image;
    bool m_mouseDown = false;
    Qt::MouseButton m_button = Qt::NoButton;
};

} // namespace zettors
