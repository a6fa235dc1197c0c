// Draws the seven toolbar bitmaps of the reader (32x32, 24-bit BMP) and the reader's own icon (PNG
// with transparency, in the sizes of the hicolor icon theme) with QPainter.
//
//   make_icons <output-dir> [--sheet <file.png>] [--app-icon <hicolor-dir>]
//
// With --app-icon the icon is written as <hicolor-dir>/<N>x<N>/apps/org.tomelet.Tomelet.png.
//
// Every picture is drawn front-on in one flat style: 1 px dark outlines, the same blue for book covers,
// white pages with grey text lines, and red or green round badges for the symbols, on the toolbar grey.
// After writing, each file is read back with QPixmap to make sure the toolbar can load it.

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace tomelet {
namespace {

constexpr int kSize = 32;

// One palette for the whole set.
const QColor kBackground(0xef, 0xef, 0xef);  // the toolbar grey
const QColor kInk(0x2b, 0x33, 0x40);         // outlines, letters, door frame
const QColor kCover(0x3b, 0x6c, 0xb4);       // book covers, door leaf
const QColor kCoverDark(0x2a, 0x52, 0x8f);   // spines, shaded sides
const QColor kCoverLight(0xd6, 0xe3, 0xf5);  // cover labels, lens glass
const QColor kDoorway(0x5b, 0x66, 0x76);     // the dark beyond an open door
const QColor kPage(0xff, 0xff, 0xff);
const QColor kTextLine(0x9c, 0xa7, 0xb5);
const QColor kRed(0xd2, 0x45, 0x3a);
const QColor kGreen(0x3a, 0x9a, 0x4a);

// A rectangle covering the pixels x0..x1, y0..y1 (inclusive) whose 1 px outline lands on pixel centres.
QRectF pixelRect(int x0, int y0, int x1, int y1) { return QRectF(x0 + 0.5, y0 + 0.5, x1 - x0, y1 - y0); }

QPen inkPen(qreal width = 1.0, const QColor& color = kInk) {
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void outlinedRect(QPainter& p, const QRectF& r, const QColor& fill, qreal radius = 0.0) {
    p.setPen(inkPen());
    p.setBrush(fill);
    if (radius > 0.0) {
        p.drawRoundedRect(r, radius, radius);
    } else {
        p.drawRect(r);
    }
}

// A horizontal 1 px line over the pixels x0..x1 of row y.
void textLine(QPainter& p, int x0, int x1, int y, const QColor& color = kTextLine) {
    p.fillRect(QRectF(x0, y, x1 - x0 + 1, 1), color);
}

// The closed book used by "close" and "addtolist": front cover facing the viewer, spine on the left,
// page edges showing along the bottom. Occupies the pixels x0..x0+16, y0..y0+25.
void drawClosedBook(QPainter& p, int x0, int y0) {
    const int x1 = x0 + 16;
    const int y1 = y0 + 25;
    // Back board and cover in one outlined shape.
    outlinedRect(p, pixelRect(x0, y0, x1, y1), kCover, 1.5);
    // Spine band.
    p.fillRect(QRectF(x0 + 1, y0 + 1, 3, y1 - y0 - 1), kCoverDark);
    p.setPen(inkPen());
    p.drawLine(QPointF(x0 + 4.5, y0 + 1), QPointF(x0 + 4.5, y1));
    // Page edges between the cover and the back board.
    const QRectF pages = pixelRect(x0 + 4, y1 - 5, x1, y1 - 2);
    p.setPen(inkPen());
    p.setBrush(kPage);
    p.drawRect(pages);
    textLine(p, x0 + 6, x1 - 1, y1 - 3);
    // Title label on the cover.
    p.fillRect(QRectF(x0 + 7, y0 + 5, x1 - x0 - 9, 4), kCoverLight);
}

// A round badge in the lower right corner, separated from what lies under it by a ring of background.
void drawBadge(QPainter& p, const QColor& fill) {
    const QPointF centre(23.0, 23.0);
    p.setPen(Qt::NoPen);
    p.setBrush(kBackground);
    p.drawEllipse(centre, 7.5, 7.5);
    p.setBrush(fill);
    p.drawEllipse(centre, 6.0, 6.0);
}

// The white 2 px stroke of the symbol inside a badge.
QPen symbolPen() { return QPen(kPage, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// A white sheet with a 1 px outline; shared by "bookmark" and "index".
void drawPage(QPainter& p, int x0, int y0, int x1, int y1) {
    outlinedRect(p, pixelRect(x0, y0, x1, y1), kPage, 1.0);
}

void drawOpen(QPainter& p) {
    // An open book seen from the front, pages curving down into the spine.
    const qreal mid = 16.0;
    // Cover, a little larger than the pages, showing at the outer edges and below.
    QPainterPath cover;
    cover.moveTo(3.5, 9.5);
    cover.lineTo(3.5, 26.5);
    cover.quadTo(10.0, 25.0, mid, 28.5);
    cover.quadTo(22.0, 25.0, 28.5, 26.5);
    cover.lineTo(28.5, 9.5);
    cover.closeSubpath();
    p.setPen(inkPen());
    p.setBrush(kCover);
    p.drawPath(cover);

    auto page = [&](qreal outer) {
        QPainterPath path;
        path.moveTo(mid, 8.5);
        path.quadTo((mid + outer) / 2.0, 4.5, outer, 5.5);
        path.lineTo(outer, 23.5);
        path.quadTo((mid + outer) / 2.0, 22.5, mid, 26.5);
        path.closeSubpath();
        return path;
    };
    p.setBrush(kPage);
    p.drawPath(page(5.5));
    p.drawPath(page(26.5));

    // Text lines, following the bend of the pages.
    p.setPen(QPen(kTextLine, 1.0, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 4; ++i) {
        const qreal dy = 4.0 + i * 3.5;
        for (const qreal outer : {7.5, 24.5}) {
            const qreal inner = mid + (outer < mid ? -2.0 : 2.0);
            QPainterPath line;
            line.moveTo(outer, 6.0 + dy);
            line.quadTo((inner + outer) / 2.0, 5.0 + dy, inner, 8.0 + dy);
            p.drawPath(line);
        }
    }
    // Spine.
    p.setPen(inkPen());
    p.drawLine(QPointF(mid, 8.5), QPointF(mid, 27.0));
}

void drawClose(QPainter& p) {
    drawClosedBook(p, 5, 3);
    drawBadge(p, kRed);
    p.setPen(symbolPen());
    p.drawLine(QPointF(20.5, 20.5), QPointF(25.5, 25.5));
    p.drawLine(QPointF(25.5, 20.5), QPointF(20.5, 25.5));
}

void drawAddToList(QPainter& p) {
    drawClosedBook(p, 5, 3);
    drawBadge(p, kGreen);
    p.setPen(symbolPen());
    p.drawLine(QPointF(23.0, 19.5), QPointF(23.0, 26.5));
    p.drawLine(QPointF(19.5, 23.0), QPointF(26.5, 23.0));
}

void drawBookmark(QPainter& p) {
    drawPage(p, 7, 4, 24, 28);
    // Text lines, shorter beside the ribbon.
    for (int y : {8, 11, 14, 17, 20}) {
        textLine(p, 10, 14, y);
    }
    textLine(p, 10, 21, 23);
    // Ribbon hanging from the top edge, notched at its end.
    QPolygonF ribbon;
    ribbon << QPointF(16.5, 2.5) << QPointF(22.5, 2.5) << QPointF(22.5, 19.5) << QPointF(19.5, 16.5)
           << QPointF(16.5, 19.5);
    p.setPen(inkPen());
    p.setBrush(kRed);
    p.drawPolygon(ribbon);
}

void drawIndex(QPainter& p) {
    drawPage(p, 5, 3, 22, 28);
    // Index entries: a short heading word and its page numbers.
    for (int y : {7, 11, 15, 19, 23}) {
        textLine(p, 8, 12, y, kInk);
        textLine(p, 14, 19, y);
    }
    // Magnifier over the lower right corner.
    const QPointF centre(21.0, 20.0);
    p.setPen(QPen(kBackground, 5.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(25.0, 24.0), QPointF(28.0, 27.0));
    p.setPen(Qt::NoPen);
    p.setBrush(kBackground);
    p.drawEllipse(centre, 6.5, 6.5);
    p.setBrush(kCoverLight);
    p.drawEllipse(centre, 4.5, 4.5);
    p.setPen(QPen(kInk, 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 4.5, 4.5);
    p.setPen(QPen(kInk, 3.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24.8, 23.8), QPointF(27.5, 26.5));
}

void drawChangeFont(QPainter& p) {
    // A large capital A in ink and a small a in blue, both on the baseline.
    const qreal base = 28.0;
    QPainterPath big;
    big.moveTo(3.0, base);
    big.lineTo(10.0, 4.0);
    big.lineTo(14.0, 4.0);
    big.lineTo(21.0, base);
    big.lineTo(17.2, base);
    big.lineTo(15.6, 22.0);
    big.lineTo(8.4, 22.0);
    big.lineTo(6.8, base);
    big.closeSubpath();
    QPainterPath counter;
    counter.moveTo(9.4, 18.5);
    counter.lineTo(12.0, 9.5);
    counter.lineTo(14.6, 18.5);
    counter.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawPath(big.subtracted(counter));

    // Small a: a bowl and a stem.
    p.setPen(QPen(kCover, 2.4, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(24.6, 24.7), 2.7, 2.9);
    QPainterPath stem;
    stem.moveTo(22.0, 17.8);
    stem.quadTo(24.5, 16.2, 27.2, 18.2);
    stem.lineTo(27.4, base);
    p.drawPath(stem);
}

void drawQuit(QPainter& p) {
    // A door frame with the door swung open and an arrow leaving through it.
    p.setPen(QPen(kInk, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(kDoorway);
    p.drawRect(QRectF(5.0, 4.0, 14.0, 24.0));
    // Door leaf, hinged on the left, turned towards the viewer.
    QPolygonF leaf;
    leaf << QPointF(5.0, 4.0) << QPointF(13.5, 6.5) << QPointF(13.5, 29.5) << QPointF(5.0, 28.0);
    p.setPen(inkPen());
    p.setBrush(kCover);
    p.drawPolygon(leaf);
    p.setPen(Qt::NoPen);
    p.setBrush(kCoverLight);
    p.drawEllipse(QPointF(11.5, 17.5), 1.2, 1.2);
    // Arrow.
    p.setPen(QPen(kRed, 3.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawLine(QPointF(16.0, 16.5), QPointF(25.0, 16.5));
    QPolygonF head;
    head << QPointF(23.0, 11.0) << QPointF(29.0, 16.5) << QPointF(23.0, 22.0);
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawPolygon(head);
}

// The reader's own icon: a book lying open at two facing pages, with a red ribbon marking a place.
// Drawn on a 64-unit square scaled to `size` pixels; small sizes get fewer, bolder text lines.
void drawReaderIcon(QPainter& p, int size) {
    const qreal unit = size / 64.0;
    p.scale(unit, unit);
    // Outlines stay at least one pixel wide.
    const qreal outline = std::max(1.5, 1.0 / unit);
    const QPen ink(kInk, outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const qreal mid = 32.0;

    // Cover, showing around the pages and below them.
    QPainterPath cover;
    cover.moveTo(2.0, 15.0);
    cover.lineTo(2.0, 53.0);
    cover.quadTo(18.0, 50.0, mid, 57.0);
    cover.quadTo(46.0, 50.0, 62.0, 53.0);
    cover.lineTo(62.0, 15.0);
    cover.quadTo(46.0, 12.0, mid, 18.0);
    cover.quadTo(18.0, 12.0, 2.0, 15.0);
    cover.closeSubpath();
    p.setPen(ink);
    p.setBrush(kCover);
    p.drawPath(cover);

    // One page, from the spine to its outer edge at `outer`, whose top and bottom corners lie at `top`
    // and `bottom`; its edges dip towards the spine.
    auto page = [&](qreal outer, qreal top, qreal bottom) {
        QPainterPath path;
        path.moveTo(mid, top + 4.0);
        path.quadTo((mid + outer) / 2.0, top - 3.0, outer, top);
        path.lineTo(outer, bottom);
        path.quadTo((mid + outer) / 2.0, bottom - 3.0, mid, bottom + 5.0);
        path.closeSubpath();
        return path;
    };
    // The edges of the pages beneath (too fine for the smallest sizes), then the two open pages.
    if (size >= 32) {
        p.setBrush(kCoverLight);
        p.drawPath(page(4.5, 11.0, 49.0));
        p.drawPath(page(59.5, 11.0, 49.0));
    }
    p.setBrush(kPage);
    p.drawPath(page(6.5, 8.0, 46.0));
    p.drawPath(page(57.5, 8.0, 46.0));

    // Text lines, bending with the pages.
    const int lines = size >= 32 ? 6 : size >= 22 ? 4 : 3;
    const qreal step = 30.0 / lines;
    p.setPen(QPen(kTextLine, std::max(size >= 32 ? 2.0 : 3.0, 1.0 / unit), Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < lines; ++i) {
        const qreal y = 14.0 + (i + 0.5) * step;
        for (const qreal outer : {11.0, 53.0}) {
            const qreal inner = mid + (outer < mid ? -4.0 : 4.0);
            QPainterPath line;
            line.moveTo(outer, y);
            line.quadTo((inner + outer) / 2.0, y - 2.0, inner, y + 2.5);
            p.drawPath(line);
        }
    }
    // The spine between the pages.
    p.setPen(ink);
    p.drawLine(QPointF(mid, 12.0), QPointF(mid, 51.0));

    // The ribbon, laid over the right page and hanging out below the book, notched at its end.
    QPolygonF ribbon;
    ribbon << QPointF(44.0, 6.2) << QPointF(51.0, 6.2) << QPointF(51.0, 61.0) << QPointF(47.5, 57.5)
           << QPointF(44.0, 61.0);
    p.setPen(ink);
    p.setBrush(kRed);
    p.drawPolygon(ribbon);
}

constexpr const char* kAppIconName = "org.tomelet.Tomelet.png";
constexpr int kAppIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

QImage renderReaderIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    drawReaderIcon(p, size);
    p.end();
    return image;
}

// Writes the reader's icon in every size into a hicolor tree; false (with a message) on failure.
bool writeReaderIcons(const QString& hicolor, QTextStream& err) {
    for (const int size : kAppIconSizes) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(hicolor).arg(size);
        if (!QDir().mkpath(dir)) {
            err << "make_icons: cannot make " << dir << "\n";
            return false;
        }
        const QString path = dir + u'/' + QString::fromLatin1(kAppIconName);
        if (!renderReaderIcon(size).save(path, "PNG")) {
            err << "make_icons: cannot write " << path << "\n";
            return false;
        }
        const QImage check(path);
        if (check.isNull() || check.size() != QSize(size, size) || !check.hasAlphaChannel()) {
            err << "make_icons: " << path << " does not read back as a transparent " << size << "x" << size
                << " image\n";
            return false;
        }
    }
    return true;
}

struct Icon {
    const char* file;
    std::function<void(QPainter&)> draw;
};

const std::vector<Icon>& icons() {
    static const std::vector<Icon> list = {
        {"open.bmp", drawOpen},         {"close.bmp", drawClose}, {"addlist.bmp", drawAddToList},
        {"bookmark.bmp", drawBookmark}, {"index.bmp", drawIndex}, {"chfont.bmp", drawChangeFont},
        {"quit.bmp", drawQuit},
    };
    return list;
}

QImage render(const Icon& icon) {
    QImage image(kSize, kSize, QImage::Format_RGB32);
    image.fill(kBackground);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    icon.draw(p);
    p.end();
    return image;
}

// A strip like the toolbar: the pictures at 1x on the toolbar grey, with the same spacing as buttons.
QImage contactSheet(const std::vector<QImage>& images) {
    const int button = 42;
    QImage sheet(button * static_cast<int>(images.size()) + 8, button, QImage::Format_RGB32);
    sheet.fill(kBackground);
    QPainter p(&sheet);
    for (std::size_t i = 0; i < images.size(); ++i) {
        p.drawImage(QPoint(4 + static_cast<int>(i) * button + (button - kSize) / 2, (button - kSize) / 2),
                    images[i]);
    }
    p.setPen(QColor(0xc8, 0xc8, 0xc8));
    p.drawLine(0, button - 1, sheet.width(), button - 1);
    return sheet;
}

int run(const QStringList& args) {
    QTextStream err(stderr);
    QString sheet;
    QString hicolor;
    bool usage = args.size() < 2 || args.size() % 2 != 0;
    for (qsizetype i = 2; !usage && i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--sheet"))
            sheet = args[i + 1];
        else if (args[i] == QLatin1String("--app-icon"))
            hicolor = args[i + 1];
        else
            usage = true;
    }
    if (usage) {
        err << "usage: make_icons <output-dir> [--sheet <file.png>] [--app-icon <hicolor-dir>]\n";
        return 2;
    }
    const QDir dir(args[1]);
    if (!dir.exists()) {
        err << "make_icons: no such directory: " << args[1] << "\n";
        return 2;
    }
    std::vector<QImage> images;
    for (const Icon& icon : icons()) {
        const QString path = dir.filePath(QString::fromLatin1(icon.file));
        const QImage image = render(icon);
        if (!image.save(path, "BMP")) {
            err << "make_icons: cannot write " << path << "\n";
            return 1;
        }
        const QPixmap check(path);
        if (check.isNull() || check.width() != kSize || check.height() != kSize) {
            err << "make_icons: " << path << " does not read back as a " << kSize << "x" << kSize
                << " pixmap\n";
            return 1;
        }
        images.push_back(image);
    }
    if (!sheet.isEmpty() && !contactSheet(images).save(sheet, "PNG")) {
        err << "make_icons: cannot write " << sheet << "\n";
        return 1;
    }
    if (!hicolor.isEmpty() && !writeReaderIcons(hicolor, err)) return 1;
    return 0;
}

}  // namespace
}  // namespace tomelet

int main(int argc, char** argv) {
    // The generator needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    return tomelet::run(QGuiApplication::arguments());
}
