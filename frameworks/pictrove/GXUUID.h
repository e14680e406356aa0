#pragma once
#include <QString>

// A fresh UUID as a 36-character upper-case string.
QString stringWithNewUUID();
