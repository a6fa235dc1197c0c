#include "ui/opening/last_place.h"

#include <utility>

#include "core/shell/reader_options.h"
#include "ui/pages/book_pages.h"
#include "ui/shell/reader_shell.h"

namespace tomelet {

namespace {

using Option = ReaderOptions::Option;

// `place`, counted in pages of the text with its wrapped lines joined or not as `countedJoined` says,
// as a count in pages of the text as it is laid out now (`joinedNow`).
qint64 inCurrentMode(qint64 place, bool countedJoined, bool joinedNow) {
    if (countedJoined == joinedNow) return place;
    // MAPPING: the count is to be carried through the joining of the wrapped lines here (the text
    // position it reaches in one mode, as a count of page characters in the other). Until then it
    // is taken as it stands, which lands near the place.
    return place;
}

}  // namespace

LastPlace::LastPlace(ReaderShell& shell, ReaderOptions& options, const BookPages& pages)
    : m_shell(shell), m_options(options), m_pages(pages) {}

qint64 LastPlace::placeToOpen(const QString& path) {
    m_openPath = path;
    if (!m_options.isOn(Option::OpenWhereLeftOff)) return 0;
    const qint64 place = m_options.lastPlace(path);
    if (place <= 0) return 0;
    return inCurrentMode(place, m_options.lastPlaceJoined(path), m_options.isOn(Option::JoinWrappedLines));
}

void LastPlace::keep() {
    const QString path = std::exchange(m_openPath, QString());
    if (path.isEmpty() || !m_options.isOn(Option::OpenWhereLeftOff)) return;
    const ReaderState& state = m_shell.state();
    if (!state.BookIsOpen || m_pages.layoutRunning()) return;
    const int left = state.CurrentPage;
    if (left < 1 || left > state.PageCount || static_cast<size_t>(left) > state.Pages.size()) return;
    qint64 place = 0;
    for (int i = 0; i < left; ++i) place += state.Pages[static_cast<size_t>(i)].size();
    m_options.setLastPlace(path, place, m_options.isOn(Option::JoinWrappedLines));
}

}  // namespace tomelet
