#pragma once

#include <QColor>
#include <QWidget>

namespace zettors
{

// A rounded-rectangle outline (shpEdge). Two of them, one pixel apart in the
// shadow and the highlight colour, draw the etched edge of the top panel.
// It takes no mouse input: a click on it is a click on the window behind.
class EdgeShape final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EdgeShape)

public:
    explicit EdgeShape(QWidget *parent = nullptr);

    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_borderColor;
};

} // namespace zettors
