#pragma once

#include <QString>

namespace store {

// A coded attribute as chosen from its code table: the name shown and the
// code of the chosen row; both empty when nothing is chosen (or a stored code
// is not among the list's rows).
struct Choice {
    QString code;
    QString name;
    bool empty() const { return name.isEmpty(); }
};

}  // namespace store
