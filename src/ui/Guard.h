#pragma once

#include <functional>

class QWidget;

namespace ui {

// Runs one command; an error it raises is shown in the standard error box
// (in the operator's words, see errorText) and ends the command. Returns
// false when it failed.
bool guarded(QWidget* parent, const std::function<void()>& command);

// Runs a command whose failure the operator is not told of (a record gone
// before it could be opened, a delete that did not go through): the failure
// is written to the program's log, one line on standard error, and the
// command ends. Returns false when it failed.
bool quietly(const char* command, const std::function<void()>& body);

}  // namespace ui
