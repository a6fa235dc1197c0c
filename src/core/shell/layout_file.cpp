/*
 * Turns layout values into text lines and back by position, so a bad line leaves its own element
 * empty without shifting the rest.
 */
#include "core/shell/layout_file.h"

#include <cmath>

#include "core/shell/rounding.h"

namespace tomelet {

QStringList layoutFileLines(const LayoutValues& values) {
    QStringList lines;
    for (int i = 0; i < kLayoutLines; ++i) {
        const double v = values[static_cast<size_t>(i)];
        if (i == 14 && v != std::floor(v))
            lines << QString::number(std::round(v * 2) / 2, 'f', 1);
        else
            lines << QString::number(roundHalfEven(v));
    }
    return lines;
}

ReadLayoutValues parseLayoutFileLines(const QStringList& lines) {
    ReadLayoutValues out;
    for (int i = 0; i < kLayoutLines && i < lines.size(); ++i) {
        bool ok = false;
        const double v = lines[i].trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v)) continue;
        const long long rounded = roundHalfEven(v);
        // Checked after rounding: 32767.4 is kept as 32767, 32767.5 becomes 32768 and is dropped.
        if (rounded < -32768 || rounded > 32767) continue;
        out[static_cast<size_t>(i)] = static_cast<int>(rounded);
    }
    return out;
}

}  // namespace tomelet
