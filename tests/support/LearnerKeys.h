#pragma once
// The key a learner presses on the study pad for an engine input: a letter or space for a
// character, the digit for a choice, Shift+Return for another shortcut (skip), Return for the rest.

#include <QKeyEvent>

#include "QWCore/Records.h"

namespace testsupport {

inline QKeyEvent keyFor(const qwcore::InputEvent &input) {
    if (input.type == qwcore::InputEvent::Type::char_) {
        const QString text = QString::fromStdString(input.text);
        const QChar c = text.front().toLower();
        const int key = text == QStringLiteral(" ")                ? Qt::Key_Space
                        : text.size() == 1 && c >= 'a' && c <= 'z' ? Qt::Key_A + (c.unicode() - 'a')
                                                                   : Qt::Key_unknown;
        return {QEvent::KeyPress, key, Qt::NoModifier, text};
    }
    if (input.type == qwcore::InputEvent::Type::shortcut &&
        input.shortcut.type == qwcore::ShortcutCmd::Type::choose)
        return {QEvent::KeyPress, Qt::Key_0 + input.shortcut.value, Qt::NoModifier,
                QString::number(input.shortcut.value)};
    if (input.type == qwcore::InputEvent::Type::shortcut)
        return {QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r")};
    return {QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};
}

} // namespace testsupport
