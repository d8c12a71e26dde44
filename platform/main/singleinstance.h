// One instance at a time, per user: the first start listens on a local
// socket; a later start tells it to come to the front and ends.
#pragma once

#include <QString>

namespace platform {

// True when this process is the one instance; it then brings the main window
// to the front whenever a later start knocks. False when another instance
// answered: it has been asked to come to the front.
bool ClaimSingleInstance(const QString& strName);

} // namespace platform
