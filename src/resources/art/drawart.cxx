// Draws the program's pictures: the icons "VORN" (the program) and "TABLE"
// (the name input dialog) and the options dialog's 600 x 48 banner. Each
// picture is a list of filled paths, written once as SVG (the source kept in
// the repository) and rendered by the same paths into the PNG files the
// program loads, so the two never drift apart.
//
// Not part of the build. To redraw, from the repository root:
//   g++ -std=c++20 -fPIC src/resources/art/drawart.cxx \
//       $(pkg-config --cflags --libs Qt6Gui) -o /tmp/drawart
//   QT_QPA_PLATFORM=offscreen /tmp/drawart src/resources

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextStream>

#include <vector>

namespace
{

// An invalid QColor works as "off": without fillTo the fill is flat, without stroke there is no
// outline. writeSvg() and render() both test these fields, so a new one has to be handled in both.
struct Shape {
    QPainterPath path;
    QColor fill;
    QColor fillTo; // valid: a vertical gradient from fill to fillTo
    bool horizontal = false;
    QColor stroke; // valid: outlined
    double strokeWidth = 0;
};

// Shapes are painted in list order, a later one over an earlier one. width and height set the
// units the paths are written in; render() scales them to the pixel size it is given.
struct Picture {
    int width;
    int height;
    std::vector<Shape> shapes;
};

QPainterPath roundedRect(double x, double y, double w, double h, double r)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

QPainterPath rect(double x, double y, double w, double h)
{
    QPainterPath path;
    path.addRect(QRectF(x, y, w, h));
    return path;
}

// Closing the path draws the last edge back to the first point, so callers do not repeat that
// point.
QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF &p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    path.closeSubpath();
    return path;
}

// The program icon in a 256-unit square: a green tile, a white snippet card
// with lines of text, a red pin ribbon and a small magnifier.
std::vector<Shape> vornShapes(double x0, double y0, double scale)
{
    // A point is scaled first and moved second. With the banner's 6, 6 and 28 / 256, the tile's
    // left edge at 8 lands at 6 + 8 * 0.109375 = 6.875.
    QTransform t;
    t.translate(x0, y0);
    t.scale(scale, scale);
    std::vector<Shape> shapes;
    auto add = [&](const QPainterPath &path, QColor fill, QColor fillTo = QColor(),
                   QColor stroke = QColor(), double width = 0) {
        // t.map() changes only the path, so the outline width has to be scaled separately.
        shapes.push_back({t.map(path), fill, fillTo, false, stroke, width * scale});
    };
    add(roundedRect(8, 8, 240, 240, 44), QColor(0x7C, 0xB3, 0x6E), QColor(0x4E, 0x86, 0x4A));
    add(polygon({{60, 40}, {170, 40}, {210, 80}, {210, 222}, {60, 222}}), QColor(0xFF, 0xFF, 0xFF),
        QColor(0xEE, 0xF3, 0xEA));
    add(polygon({{170, 40}, {210, 80}, {170, 80}}), QColor(0xC9, 0xD8, 0xC2));
    for (int i = 0; i < 5; ++i) {
        // After the 70-unit heading the widths alternate 118 and 96. The longest bar ends at 80 +
        // 118 = 198, inside the card's edge at 210.
        const double width = i == 0 ? 70 : (i % 2 ? 118 : 96);
        add(roundedRect(80, 96 + i * 22, width, 9, 4.5),
            i == 0 ? QColor(0x3F, 0x6E, 0x3C) : QColor(0x9A, 0xAE, 0x94));
    }
    add(polygon({{84, 40}, {112, 40}, {112, 84}, {98, 72}, {84, 84}}), QColor(0xD9, 0x4A, 0x3A));
    QPainterPath lens;
    lens.addEllipse(QPointF(176, 186), 30, 30);
    QPainterPath hole;
    hole.addEllipse(QPointF(176, 186), 19, 19);
    // Cut out as a ring, so that the translucent glass drawn next shows the card and text behind
    // it, not a dark disc.
    add(lens.subtracted(hole), QColor(0x2F, 0x4F, 0x2D));
    QPainterPath glass;
    glass.addEllipse(QPointF(176, 186), 19, 19);
    add(glass, QColor(0xE3, 0xF1, 0xFB, 0xC0));
    QTransform handle;
    // The bar is laid out from the origin, turned by 45 degrees, then moved. Its start at (196,
    // 206) is about 28.3 units from the lens centre, inside the outer radius of 30, so handle and
    // ring overlap.
    handle.translate(196, 206);
    handle.rotate(45);
    add(handle.map(roundedRect(0, -8, 44, 16, 8)), QColor(0x2F, 0x4F, 0x2D));
    return shapes;
}

// The name input dialog's icon: a table with a header row and a grid.
std::vector<Shape> tableShapes()
{
    std::vector<Shape> shapes;
    // The 10-unit outline is centred on the edge and reaches 5 units inward; the grid lines below
    // stop just short of it.
    shapes.push_back({roundedRect(16, 32, 224, 192, 24), QColor(0xFF, 0xFF, 0xFF),
                      QColor(0xEC, 0xF1, 0xEA), false, QColor(0x4E, 0x86, 0x4A), 10});
    // The added rectangle squares off the header's lower corners at y = 88, where the columns
    // begin; the upper ones keep the card's radius.
    QPainterPath header = roundedRect(16, 32, 224, 56, 24).united(rect(16, 60, 224, 28));
    shapes.push_back({header, QColor(0x7C, 0xB3, 0x6E), QColor(0x5A, 0x94, 0x52)});
    for (int row = 1; row < 3; ++row)
        shapes.push_back({rect(24, 88 + row * 45, 208, 6), QColor(0xA8, 0xC2, 0xA0)});
    for (int column = 1; column < 3; ++column)
        shapes.push_back({rect(16 + column * 75, 88, 6, 130), QColor(0xA8, 0xC2, 0xA0)});
    return shapes;
}

// 600 x 48: a light gradient, the program icon and its name.
std::vector<Shape> bannerShapes()
{
    std::vector<Shape> shapes;
    shapes.push_back(
        {rect(0, 0, 600, 48), QColor(0xFF, 0xFF, 0xFF), QColor(0xE4, 0xEF, 0xE0), true});
    shapes.push_back({rect(0, 47, 600, 1), QColor(0xD0, 0xDC, 0xCC)});
    for (Shape &shape : vornShapes(6, 6, 28.0 / 256))
        shapes.push_back(shape);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(19);
    font.setBold(true);
    QPainterPath name;
    // The name is stored as glyph outlines, so the SVG needs no font to be shown. The font is
    // looked up here, which is why main() creates the QGuiApplication first.
    name.addText(40, 27, font, QStringLiteral("Zettors"));
    shapes.push_back({name, QColor(0x3F, 0x6E, 0x3C)});
    return shapes;
}

QString number(double value)
{
    // Two decimals are written before zeros are stripped, which protects the zeros of whole
    // numbers: 100 goes through 100.00 back to 100, and 4.5 through 4.50 to 4.5.
    return QString::number(value, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

QString color(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

QString pathData(const QPainterPath &path)
{
    QString d;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            d += QStringLiteral("M%1 %2").arg(number(e.x), number(e.y));
        } else if (e.isLineTo()) {
            d += QStringLiteral("L%1 %2").arg(number(e.x), number(e.y));
        } else if (e.isCurveTo()) {
            // Qt stores a cubic curve as three elements in a row: two control points and the end
            // point. One C command takes all three, and i then moves past the two already used.
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            d += QStringLiteral("C%1 %2 %3 %4 %5 %6")
                     .arg(number(e.x), number(e.y), number(c2.x), number(c2.y), number(end.x),
                          number(end.y));
            i += 2;
        }
    }
    return d;
}

bool writeSvg(const Picture &picture, const QString &file)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream s(&out);
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << picture.width << "\" height=\""
      << picture.height << "\" viewBox=\"0 0 " << picture.width << ' ' << picture.height
      << "\">\n  <defs>\n";
    // A gradient is named after its shape's index, g0 for the first shape, and the path loop
    // refers to it by the same index. Both loops must therefore count over the same full list.
    for (size_t i = 0; i < picture.shapes.size(); ++i) {
        const Shape &shape = picture.shapes[i];
        if (!shape.fillTo.isValid())
            continue;
        // The gradient line follows the bounding box in picture units, as in render(): from (8, 8)
        // to (8, 248) for the program icon's tile, from (0, 0) to (600, 0) for the banner's
        // background.
        const QRectF box = shape.path.boundingRect();
        s << "    <linearGradient id=\"g" << i << "\" gradientUnits=\"userSpaceOnUse\" x1=\""
          << number(box.left()) << "\" y1=\"" << number(box.top()) << "\" x2=\""
          << number(shape.horizontal ? box.right() : box.left()) << "\" y2=\""
          << number(shape.horizontal ? box.top() : box.bottom()) << "\">"
          << "<stop offset=\"0\" stop-color=\"" << color(shape.fill) << "\"/>"
          << "<stop offset=\"1\" stop-color=\"" << color(shape.fillTo) << "\"/>"
          << "</linearGradient>\n";
    }
    s << "  </defs>\n";
    for (size_t i = 0; i < picture.shapes.size(); ++i) {
        const Shape &shape = picture.shapes[i];
        s << "  <path d=\"" << pathData(shape.path) << "\" fill-rule=\""
          << (shape.path.fillRule() == Qt::WindingFill ? "nonzero" : "evenodd") << "\" fill=\"";
        if (shape.fillTo.isValid())
            s << "url(#g" << i << ")\"";
        else
            s << color(shape.fill) << '"';
        // color() leaves alpha out, so it is written separately; the glass with 0xC0 gets 192 /
        // 255, written as 0.75.
        if (shape.fill.alpha() != 255)
            s << " fill-opacity=\"" << number(shape.fill.alphaF()) << '"';
        if (shape.stroke.isValid())
            s << " stroke=\"" << color(shape.stroke) << "\" stroke-width=\""
              << number(shape.strokeWidth) << '"';
        s << "/>\n";
    }
    s << "</svg>\n";
    return true;
}

QImage render(const Picture &picture, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before anything is blended onto it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Pen widths scale too: the table's 10-unit outline is 10 * 16 / 256 = 0.625 pixels wide in
    // the 16-pixel icon.
    p.scale(double(width) / picture.width, double(height) / picture.height);
    for (const Shape &shape : picture.shapes) {
        if (shape.fillTo.isValid()) {
            const QRectF box = shape.path.boundingRect();
            QLinearGradient gradient(box.topLeft(),
                                     shape.horizontal ? box.topRight() : box.bottomLeft());
            gradient.setColorAt(0, shape.fill);
            gradient.setColorAt(1, shape.fillTo);
            p.setBrush(gradient);
        } else {
            p.setBrush(shape.fill);
        }
        if (shape.stroke.isValid())
            p.setPen(QPen(shape.stroke, shape.strokeWidth));
        else
            p.setPen(Qt::NoPen);
        p.drawPath(shape.path);
    }
    return image;
}

} // namespace

// Writes below the folder given as first argument, or below the current one. Its art, icons and
// images folders must exist already, as saving a file creates no folder.
int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    bool ok = true;

    const Picture vorn{256, 256, vornShapes(0, 0, 1)};
    const Picture table{256, 256, tableShapes()};
    const Picture banner{600, 48, bannerShapes()};
    // The call stands before "&& ok" so that one failure does not keep the remaining files from
    // being written; the exit code still becomes 1.
    ok = writeSvg(vorn, root + QStringLiteral("/art/vorn.svg")) && ok;
    ok = writeSvg(table, root + QStringLiteral("/art/table.svg")) && ok;
    ok = writeSvg(banner, root + QStringLiteral("/art/banner.svg")) && ok;
    // The program icon also in the sizes the desktop's icon theme asks for.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        ok = render(vorn, size, size).save(root + QStringLiteral("/icons/vorn-%1.png").arg(size)) &&
             ok;
    for (int size : {16, 24, 32, 48, 256}) {
        ok = render(table, size, size)
                 .save(root + QStringLiteral("/icons/table-%1.png").arg(size)) &&
             ok;
    }
    QImage bannerImage = render(banner, 600, 48).convertToFormat(QImage::Format_RGB32);
    ok = bannerImage.save(root + QStringLiteral("/images/banner.png")) && ok;
    return ok ? 0 : 1;
}
