/*
 * Runs a command and turns any std::exception it throws into a false result: guarded shows the
 * error text to the operator, while quietly only logs it under the command's name.
 */
#include "ui/Guard.h"

#include "store/Error.h"
#include "store/ErrorText.h"
#include "ui/Dialogs.h"

namespace ui {

bool guarded(QWidget* parent, const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        dialogs().error(parent, store::errorText(e));
    }
    return false;
}

bool quietly(const char* command, const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        store::logFailure(command, e);
    }
    return false;
}

}  // namespace ui
