/*
 * Sizes a content with one Produce pass, dropping the blocks.
 */
#include "platform/files/ContentSource.h"

qint64 TContentSource::Size() const {
    qint64 size = 0;
    Produce([&size](const char*, qsizetype n) {
        size += n;
        // False would cut the count short.
        return true;
    });
    return size;
}
