#pragma once

// Extended attributes of open files. A file's POSIX ACL is the attribute
// system.posix_acl_access, so copying every attribute copies the ACL with it.

// Gives `to` every extended attribute of `from`, with the same values. False when one of them
// cannot be read or given; attributes the filesystem does not have at all are no failure.
bool CopyExtendedAttributes(int from, int to);
