#pragma once

#include <QString>
#include <vector>

#include "core/shell/reader_state.h"

namespace tomelet {

// The first of the shelf's rows `rows` whose path names the same file as `path`: both lead to one
// file once symbolic links, "." and ".." are resolved, however each is spelled. -1 when none does, or
// when `path` names no file that exists.
int shelfRowOfFile(const std::vector<BookEntry>& rows, const QString& path);

}  // namespace tomelet
