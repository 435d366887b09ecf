#pragma once
// The folder web help is written into: which folders it must never be, the
// lock that keeps two runs apart, the temporaries a killed run left, and the
// images copied into it. A project folder may come from elsewhere, so the
// images folder is copied as what it holds, never as where its links lead.
#include "core/project/projectlock.h"

#include <optional>
#include <string>
#include <vector>

namespace sheaf::publish {

// Why outFolder cannot take the web help of the project: it is (or its
// "html" is) the project's folder, page folder or html folder, told by
// identity however it is spelt. nullopt when it can.
std::optional<std::string> siteFolderProblem(const std::string& projectPath, const std::string& outFolder);

// "OUT/.sheaf-web.lock", held while a run writes the site. take() throws
// SheafError naming the owner when another run holds it; then it removes the
// temporaries that killed runs left anywhere in the site.
class SiteFolderLock {
public:
    void take(const std::string& outFolder);

private:
    project::ProjectLock m_lock;
};

// Copies the regular files under imagesFolder into target, subfolders too.
// A symbolic link is copied as the file it names only when that lies inside
// imagesFolder; a link that leads outside, back into a folder on the way or
// deeper than a sane nesting is skipped, and a line for each goes to
// *skipped. Temporaries are not copied. Throws SheafError for a file that
// cannot be read or written.
void copySiteImages(const std::string& imagesFolder, const std::string& target, std::vector<std::string>& skipped);

} // namespace sheaf::publish
