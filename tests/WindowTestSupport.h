#pragma once

#include "TestSupport.h"
#include "ui/Unit_Main.h"

#include <QPlainTextEdit>

inline QPlainTextEdit *memoOf(const TForm1 &form)
{
    return form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
}
