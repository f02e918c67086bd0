#pragma once

#include <QString>
#include <optional>

class TForm_print1;

namespace ui {

// What a window asks of the others: one object, made by the program and handed
// to every window that opens another (a test hands its own). It opens a stored
// record in its registration window, asks the change-number dialog and reaches
// the report module; results come back as values.
class Navigator {
  public:
    virtual ~Navigator() = default;

    // The employer window on a stored employer, shown modally until it closes.
    // Throws when the employer cannot be opened; the window is then not shown.
    virtual void openStoredEmployer(const QString& ssn) = 0;
    // The person window on a stored person, likewise: its serial, and its
    // employer's number and name as the list shows them.
    virtual void openStoredPerson(const QString& psnsn, const QString& ssn, const QString& corpName) = 0;
    // The change-number dialog for a registration number: the new number when
    // it was confirmed, none otherwise.
    virtual std::optional<QString> askNewRegistrationNumber(const QString& oldSsn) = 0;
    // The report module; null when there is none.
    virtual TForm_print1* reports() = 0;
};

}  // namespace ui
