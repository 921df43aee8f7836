#pragma once

#include <QMouseEvent>

namespace zettors
{

// Mouse handlers keep the button and shift codes of the window's events:
// buttons 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt.
enum : qint16 { LeftButton = 1, RightButton = 2, MiddleButton = 4 };
enum : qint16 { ShiftMask = 1, CtrlMask = 2, AltMask = 4 };

inline qint16 buttonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return LeftButton;
    case Qt::RightButton:
        return RightButton;
    case Qt::MiddleButton:
        return MiddleButton;
    default:
        return 0;
    }
}

inline qint16 shiftCode(Qt::KeyboardModifiers modifiers)
{
    qint16 code = 0;
    if (modifiers & Qt::ShiftModifier)
        code |= ShiftMask;
    if (modifiers & Qt::ControlModifier)
        code |= CtrlMask;
    if (modifiers & Qt::AltModifier)
        code |= AltMask;
    return code;
}

} // namespace zettors
