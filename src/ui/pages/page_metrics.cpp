#include "ui/pages/page_metrics.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QString>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "core/pages/page_layout.h"
#include "ui/pages/page_box.h"
#include "ui/pages/text_layout_box.h"

namespace tomelet {

namespace {

// Printable ASCII, the Latin-1 and Latin Extended-A letters and signs, and the dashes, quotes and
// marks books use.
QString widthSample() {
    QString sample;
    for (char16_t c = 0x20; c <= 0x7E; ++c) sample.append(QChar(c));
    for (char16_t c = 0xA1; c <= 0x17F; ++c) {
        if (c != 0xAD) sample.append(QChar(c));  // the soft hyphen has no width of its own
    }
    sample += QStringLiteral(
        u"\u2010\u2011\u2012\u2013\u2014\u2015\u2018\u2019\u201A\u201B\u201C\u201D\u201E"
        u"\u201F\u2020\u2021\u2022\u2026\u2030\u2032\u2033\u2039\u203A\u20AC\u2122");
    return sample;
}

}  // namespace

qreal pageLineWidth(const QPlainTextEdit& box) {
    return qreal(box.width() - 2 * box.frameWidth()) - 2 * box.document()->documentMargin();
}

QFont measuringFont(const QFont& italicBoxFont, const QFont& uprightPageFont) {
    static const QString sample = widthSample();
    const QFontMetricsF italic(italicBoxFont);
    const QFontMetricsF upright(uprightPageFont);
    // A line fits when its advance plus the overhang of its last glyph past that glyph's advance
    // (a negative right bearing) is within the width. Italic is safe when neither is smaller.
    const auto overhang = [](const QFontMetricsF& metrics, QChar c) {
        return std::max(0.0, -metrics.rightBearing(c));
    };
    for (const QChar c : sample) {
        const qreal italicAdvance = italic.horizontalAdvance(c);
        const qreal uprightAdvance = upright.horizontalAdvance(c);
        if (italicAdvance < uprightAdvance ||
            italicAdvance + overhang(italic, c) < uprightAdvance + overhang(upright, c))
            return uprightPageFont;
    }
    return italicBoxFont;
}

qreal pageLineSpacing(const QPlainTextEdit& box) {
    const auto* page = qobject_cast<const PageBox*>(&box);
    return page ? page->lineSpacing() / 100.0 : 1.0;
}

TextLayoutBox pageMeasuringBox(const QPlainTextEdit& measuringBox, const QPlainTextEdit& page,
                               TextLayoutBox::Breaking breaking) {
    const QTextDocument& document = *measuringBox.document();
    return TextLayoutBox(measuringFont(measuringBox.font(), page.font()), pageLineWidth(measuringBox),
                         document.defaultTextOption(), document.documentMargin(), pageLineSpacing(page),
                         breaking);
}

int pageLineBudget(const QPlainTextEdit& page, int labelLineHeight) {
    const qreal spacing = pageLineSpacing(page);
    const int byLabel = linesPerPageFor(page.height(), labelLineHeight * spacing);
    const qreal room = page.height() - 2 * page.frameWidth() - 2 * page.document()->documentMargin() - 1;
    const qreal line = TextLayoutBox::emptyLineRoom(page.font()) * spacing;
    if (!(line > 0)) return byLabel;
    const int fitting = static_cast<int>(std::floor(room / line + 1e-6)) - 3;
    return std::max(kSmallestLineBudget, std::min(byLabel, fitting));
}

}  // namespace tomelet
