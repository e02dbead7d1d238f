#pragma once

#include <QString>

// Makes every read through this process's open descriptors of the file fail from now on, as
// a disk or a network share that goes away does: each of them is made one of its folder's.
// Returns how many there were.
int BreakReadsOf(const QString& path);
