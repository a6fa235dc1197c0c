#pragma once

#include <sys/types.h>

namespace tomelet {

// The system calls through which the reader writes its files. Everything uses the real calls; a test
// puts in calls that fail as a full or failing disk does, or that watch what is synced.
struct FileSystemCalls {
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
};

// The calls in use; the real ones unless a test has changed them.
FileSystemCalls& fileSystemCalls();

// Puts back the real calls.
void useRealFileSystemCalls();

}  // namespace tomelet
