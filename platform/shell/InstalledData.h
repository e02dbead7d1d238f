#pragma once

#include <QString>

// Where a data file of the installed program lies: in the data folder that the installation
// puts beside the program's folder (share/quillet next to bin), found from the running
// executable, so any prefix works, /usr for the package as /usr/local or a private one.
QString InstalledDataFile(const QString& name);
