/*
 * Reads Qt's platform name; the prefix test also covers wayland-egl.
 */
#include "platform/shell/WindowSystem.h"

#include <QGuiApplication>

bool CanPlaceWindows() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
