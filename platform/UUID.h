#pragma once
#include <QString>

namespace pw {
// A fresh UUID in the canonical 36-character upper-case form.
QString newUUIDString();
} // namespace pw
