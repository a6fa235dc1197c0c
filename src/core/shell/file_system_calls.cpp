/*
 * Keeps one table of calls, filled on first use and handed out by reference, so a change reaches
 * every later caller.
 */
#include "core/shell/file_system_calls.h"

#include <unistd.h>

#include <cstdio>

namespace tomelet {

namespace {

FileSystemCalls realCalls() { return FileSystemCalls{::write, ::fsync, std::rename}; }

}  // namespace

FileSystemCalls& fileSystemCalls() {
    static FileSystemCalls calls = realCalls();
    return calls;
}

void useRealFileSystemCalls() { fileSystemCalls() = realCalls(); }

}  // namespace tomelet
