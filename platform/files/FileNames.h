#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QUrl;

// File names are bytes to the system and text to the editor. A name that is valid UTF-8 becomes
// its text; every byte that is not part of a valid UTF-8 character (a Latin-1 'é', a lone 0xFF,
// an overlong or a surrogate's form) becomes the lone surrogate U+DC80 + (byte - 0x80), so the
// name keeps its exact bytes through the editor and back to the system. Such stray bytes are
// never shown as they are held: ShowStrayBytes gives the text a window or a message shows.

// The name `bytes` as the editor holds it.
QString DecodeFileName(QByteArrayView bytes);

// The exact bytes of a name the editor holds: what every open, stat, rename and lock is given.
// A lone surrogate that no stray byte stands for becomes '?', as Qt writes it.
QByteArray EncodeFileName(const QString& name);

// The text with every stray byte of a file name in it shown as U+FFFD, for captions, messages
// and dialogs.
QString ShowStrayBytes(const QString& text);

// A path as a file dialog gives it back, matched to a file on disk: a name the dialog showed
// with U+FFFD for its stray bytes is the one file of that folder that shows so. The path is
// returned as given when it names a file as it stands, or when no single file matches.
QString FindShownFile(const QString& path);

// The file a file: URL names (isLocalFile). A file manager gives the name's bytes
// percent-encoded, and they are decoded as a file name, so a name that is not valid UTF-8 keeps
// them.
QString LocalFileOfUrl(const QUrl& url);

// Whether something (a file, folder or link) is at the path.
bool FileNameExists(const QString& path);
