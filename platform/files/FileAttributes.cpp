/*
 * Makes the extended attributes of one open file match those of another. Both name lists are read
 * first, then the names that only the target has are removed, and then each value of the source is
 * set on the target. The helpers ask for a size, then read, and start over when the data grew in
 * between.
 */
#include "platform/files/FileAttributes.h"

#include <sys/xattr.h>

#include <QByteArray>
#include <cerrno>
#include <cstring>

namespace {

// The names of the attributes, NUL-separated; false on failure.
bool AttributeNames(int fd, QByteArray& names) {
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) return errno == ENOTSUP;  // none on this filesystem
        names.resize(size);
        if (size == 0) return true;
        const ssize_t got = ::flistxattr(fd, names.data(), static_cast<size_t>(size));
        if (got >= 0) {
            // The list may also have shrunk since it was measured: with 40 bytes expected and 25
            // read, the cut keeps leftover bytes from being walked as names.
            names.truncate(got);
            return true;
        }
        if (errno != ERANGE) return false;  // grew meanwhile: once more
    }
}

bool AttributeValue(int fd, const char* name, QByteArray& value) {
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
        if (size < 0) return false;
        value.resize(size);
        const ssize_t got = ::fgetxattr(fd, name, value.data(), static_cast<size_t>(size));
        if (got >= 0) {
            value.truncate(got);
            return true;
        }
        if (errno != ERANGE) return false;
    }
}

}  // namespace

bool CopyExtendedAttributes(int from, int to) {
    QByteArray names;
    if (!AttributeNames(from, names)) return false;
    // What `to` has of its own (an ACL inherited from its folder's default) goes first.
    QByteArray own;
    if (!AttributeNames(to, own)) return false;
    // Each step passes one name and its NUL: "user.a" and "user.b" fill 14 bytes and start at 0
    // and 7.
    for (const char* p = own.constData(); p < own.constData() + own.size();
         p += std::strlen(p) + 1) {
        if (::fgetxattr(from, p, nullptr, 0) >= 0) continue;
        if (::fremovexattr(to, p) != 0) return false;
    }
    const char* p = names.constData();
    const char* const end = p + names.size();
    QByteArray value;
    while (p < end) {
        const char* name = p;
        p += std::strlen(p) + 1;
        if (!AttributeValue(from, name, value)) return false;
        // Flags of 0 create the attribute or replace its value, so names that both files have need
        // no removal first.
        if (::fsetxattr(to, name, value.constData(), static_cast<size_t>(value.size()), 0) != 0) {
            return false;
        }
    }
    return true;
}
