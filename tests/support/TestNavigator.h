#pragma once

#include <functional>

#include "ui/Navigator.h"

namespace testing_support {

// The navigator a test hands to the windows under test: each request runs the
// test's hook when it has set one (otherwise nothing opens and no number is
// given), and `reports` is the report module, if any.
struct TestNavigator : ui::Navigator {
    std::function<void(const QString& ssn)> openEmployer;
    std::function<void(const QString& psnsn, const QString& ssn, const QString& corpName)> openPerson;
    std::function<std::optional<QString>(const QString& oldSsn)> askNumber;
    TForm_print1* module = nullptr;

    void openStoredEmployer(const QString& ssn) override {
        if (openEmployer) openEmployer(ssn);
    }
    void openStoredPerson(const QString& psnsn, const QString& ssn, const QString& corpName) override {
        if (openPerson) openPerson(psnsn, ssn, corpName);
    }
    std::optional<QString> askNewRegistrationNumber(const QString& oldSsn) override {
        return askNumber ? askNumber(oldSsn) : std::nullopt;
    }
    TForm_print1* reports() override { return module; }
};

}  // namespace testing_support
