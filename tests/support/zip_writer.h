#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Writing a ZIP archive in memory through libzip: the EPUB and zipped FB2 books of the tests, the
// fuzz targets and the benchmarks (never of the reader itself).

namespace tomelet {

struct ZipPart {
    QString name;  // the entry's name, as it is stored (UTF-8)
    QByteArray bytes;
    bool deflated = true;    // compressed, or stored as it is
    bool encrypted = false;  // encrypted in the ZIP itself (WinZip AES-256, password "secret")
};

// The bytes of a ZIP archive of `parts`, in order; empty when libzip refuses one of them.
QByteArray zipArchiveBytes(const QList<ZipPart>& parts);

}  // namespace tomelet
