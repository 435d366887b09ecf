#pragma once
// The one way the windows show a failure (the rule is in core's error.h): an
// exception's message decoded by errorMessage(), in an error box.
#include "core/error.h"

#include <QString>

#include <exception>
#include <string>

class QWidget;

namespace sheaf::ui {

// The exception's message as text.
QString messageText(const std::exception& e);
// An error box: prefix (when given) and the exception's message.
void reportError(QWidget* parent, const std::exception& e, const QString& prefix = {});
// A box of the kind the severity names.
void showMessage(QWidget* parent, Severity severity, const QString& text);

// Runs work; an exception it throws is shown in an error box. Answers false
// when one was.
template <class Work> bool reportingErrors(QWidget* parent, Work&& work, const QString& prefix = {})
{
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        reportError(parent, e, prefix);
        return false;
    }
}

} // namespace sheaf::ui
