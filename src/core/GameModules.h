#pragma once

#include <QtGlobal>

// Parts of the game that pull in large libraries live in modules of their own, loaded the first
// time they are needed, so that starting the game does not wait for libraries it may never use.
namespace GameModules {

// The entry point `entry_name` of the module file `file_name`, or null when the module is missing
// or unusable (`what` names it in the warning). The module is looked up beside the program and in
// the installed library folder only. Modules stay loaded for the rest of the run.
QFunctionPointer find_entry(const char* what, const char* file_name, const char* entry_name);

} // namespace GameModules
