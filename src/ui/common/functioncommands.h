#pragma once
// The commands that function keys run, shared by the main window and the
// customize dialog, and the tag names that the customize preview colours.
#include <string>
#include <vector>

namespace sheaf::ui {

// The 17 commands that function keys run, in index order.
struct FunctionCommand {
    const char* shortName;
    const char* description;
    const char* action; // the main window's action
};
const std::vector<FunctionCommand>& functionCommands();

// The HTML tag names the customize dialog's preview colours, in order.
const std::vector<std::string>& previewTagNames();

} // namespace sheaf::ui
