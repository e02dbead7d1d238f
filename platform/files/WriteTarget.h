#pragma once

#include <QByteArray>
#include <optional>

// The file a save may write for a path, found the way the kernel's protected-symlinks rule
// would: a symbolic link in a sticky folder that anyone may write is followed only when it
// belongs to the user or to the folder's owner, and a link there that names nothing is never
// followed to make a file. Every link of the path is checked, the folders' ones included, so
// another user who swaps a file of a shared folder for a link cannot send a save elsewhere.
struct TWriteTarget {
    QByteArray Folder;  // absolute, every link in it resolved
    QByteArray Name;    // the last part: a file, or the name of a file to create
    bool Exists = false;
};

// nullopt when the rule refuses a link on the way, a folder is missing, or the path names
// no file (the root, a path ending in "..").
std::optional<TWriteTarget> ResolveWriteTarget(const QByteArray& path);
