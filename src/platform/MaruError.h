#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

// The one exception type of the program: a failure with a message the user can read.
// Every user action runs through guarded() (Guard.h), which shows the message in the
// error box and keeps the window usable.
class MaruError : public std::runtime_error {
public:
    explicit MaruError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// The message a caught exception carries for the user.
QString errorMessage(std::exception_ptr error);
