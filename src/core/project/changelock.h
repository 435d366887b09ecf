#pragma once
// Taking a project's lock for a change, the one routine of the windows and
// the commands: take it; when another live program holds it, the caller's
// decision (a question in a window, --force on the command line) says
// whether to take it over; once taken, what a killed writer left behind goes.
#include "core/project/projectlock.h"

#include <functional>
#include <string>

namespace sheaf::project {

enum class ChangeLock {
    Taken,
    Declined, // a live owner holds it and takeOver answered false
    Failed, // the lock file cannot be made (errno tells why)
};

// takeOver is asked only when a live owner holds the lock.
ChangeLock takeLockForChange(
    const std::string& projectPath, ProjectLock& lock, const std::function<bool(const LockOwner& owner)>& takeOver);

} // namespace sheaf::project
