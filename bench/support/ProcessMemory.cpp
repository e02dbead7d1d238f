/*
 * Reads and resets this process's memory figures through Linux's /proc files.
 */
#include "bench/support/ProcessMemory.h"

#include <fstream>
#include <string>

qint64 StatusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ':';
    while (std::getline(status, line)) {
        // stoll skips the blanks and stops at the unit: "12 kB" gives 12288.
        if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size())) * 1024;
    }
    return 0;
}

void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
