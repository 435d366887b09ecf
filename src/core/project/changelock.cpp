/*
 * Takes a project's lock for a change, letting the caller decide about a lock held by a live
 * owner, and clears leftover temporaries once the lock is held.
 */
#include "core/project/changelock.h"

#include "core/project/project.h"

namespace sheaf::project {

ChangeLock takeLockForChange(
    const std::string& projectPath, ProjectLock& lock, const std::function<bool(const LockOwner& owner)>& takeOver)
{
    std::optional<LockOwner> owner;
    ProjectLock::Outcome taken = lock.take(projectPath, false, &owner);
    if (taken == ProjectLock::Outcome::HeldByOther) {
        if (!takeOver(owner.value_or(LockOwner {})))
            return ChangeLock::Declined;
        // The first take, without force, reports the owner; only takeOver's yes leads to this
        // forced take.
        taken = lock.take(projectPath, true);
    }
    if (taken != ProjectLock::Outcome::Taken)
        return ChangeLock::Failed;
    // Nobody else writes now: what a killed writer left behind can go.
    removeProjectTemporaries(projectPath);
    return ChangeLock::Taken;
}

} // namespace sheaf::project
