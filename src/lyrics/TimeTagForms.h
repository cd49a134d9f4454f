#pragma once

#include "text/TimeTag.h"

#include <QStringList>

namespace tunovo {

// Removes every time tag of the forms timeTagAt() knows wherever it stands, on top of the window's
// two passes: [m:ss], [mm:ss.x], [mm:ss.xxx], [mm:ss:xx], minutes of more than two digits, and word
// tags.
void removeOtherTagForms(QStringList &lines);

} // namespace tunovo
