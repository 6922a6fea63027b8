// System helpers of the common-core library.
#pragma once

#include <QString>

class ZorSysUtils {
  public:
    // A fresh identifier, brace-wrapped and hyphenated: "{6f1c...-...}".
    static QString getGUIDString();
};
