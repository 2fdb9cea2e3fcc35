#pragma once

#include <QString>

namespace suite {

// An exclusive lock on a folder, held while the object lives: flock on the
// folder itself, so nothing is left behind and the lock goes with its process
// however that ends. Creates the folder (readable by its owner only) when it
// is missing. A folder another process holds is refused at once, not waited
// for: throws db::DatabaseError saying so.
class FolderLock {
public:
    FolderLock(const QString &dir, const QString &whatFor);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd = -1;
};

} // namespace suite
